#pragma once
// A drawing target that multiplies every coordinate, size, pen width and font size by one
// factor before it reaches the real target: a world transform in plain values. Painters keep
// their layout units and the picture is drawn at the device's resolution, so text and vectors
// stay sharp at any factor. Bitmaps made through it have the layout size but device pixels
// behind them, drawn one to one. User-interface thread.

#include "graphics/graphics_target.h"

#include <memory>

namespace zephyl {

// A target on `inner` (which must outlive it) at `scale`. Visibility tests and pushed clips are
// in layout units; setClip takes layout rectangles and rounds them outward to device pixels, so
// a clip set on `inner` beforehand in device pixels stays exact.
std::unique_ptr<GraphicsTarget> scaledTarget(GraphicsTarget& inner, float scale);

// The device rectangle that covers a layout rectangle at `scale`: edges rounded outward.
RectI scaleOutward(RectI r, float scale);
// The layout rectangle that covers a device rectangle at `scale`: edges rounded outward.
RectI unscaleOutward(RectI r, float scale);

} // namespace zephyl
