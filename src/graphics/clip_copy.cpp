/*
 * Decides visibility by cutting the padded rectangle down to its overlap with the narrowed
 * rectangles, then looking for a clip rectangle that meets the rest.
 */
#include "graphics/clip_copy.h"

#include <algorithm>

namespace zephyl {

bool ClipCopy::mayShow(RectF r) const {
    float left = r.x - 0.5f, top = r.y - 0.5f, right = r.x + std::max(r.w, 0.0f) + 0.5f,
          bottom = r.y + std::max(r.h, 0.0f) + 0.5f;
    for (const RectF& n : narrowed) {
        left = std::max(left, n.x);
        top = std::max(top, n.y);
        right = std::min(right, n.x + n.w);
        bottom = std::min(bottom, n.y + n.h);
    }
    // With a narrowed right edge at 10, x = 10.4 gives left 9.9 and passes; 10.5 gives 10 and
    // fails.
    if (left >= right || top >= bottom) return false;
    if (!clipped) return true;
    return std::any_of(rects.begin(), rects.end(), [&](const RectI& c) {
        return left < static_cast<float>(c.x + c.w) && right > static_cast<float>(c.x) &&
               top < static_cast<float>(c.y + c.h) && bottom > static_cast<float>(c.y);
    });
}

} // namespace zephyl
