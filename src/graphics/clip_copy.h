#pragma once
// A copy of a drawing target's clip kept beside it, so that visibility tests (some forty per
// frame) need not ask the drawing library: the rectangles setClip gave, when clipped, and those
// pushClip narrowed it to since.

#include "graphics/graphics_target.h"

#include <vector>

namespace zephyl {

struct ClipCopy {
    bool clipped = false;
    std::vector<RectI> rects;
    std::vector<RectF> narrowed;

    // Whether any part of the rectangle may be inside. Half a pixel of slack on each side keeps
    // the answer "visible" wherever an anti-aliased edge would touch a pixel.
    bool mayShow(RectF r) const;
};

} // namespace zephyl
