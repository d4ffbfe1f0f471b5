/*
 * Wraps one drawing target in another that works in layout units: geometry is multiplied by the
 * scale on the way in, and measured text sizes are divided by it on the way out. Bitmaps made here
 * are wrapped as well, so drawing one, or asking for a target on it, first unwraps it to reach the
 * device-sized bitmap inside. The integer rectangle helpers at the end convert in both directions
 * with edges rounded outward, and setClip relies on them.
 */
#include "graphics/scaled_target.h"

#include <cmath>
#include <utility>

namespace zephyl {

namespace {

// A layout-sized bitmap holding device pixels: `inner` is the real bitmap, ceil(size * scale).
class ScaledBitmap : public Bitmap {
  public:
    ScaledBitmap(std::unique_ptr<Bitmap> in, int w, int h) : inner(std::move(in)), w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    // The wrapper has no pixels of its own, so targetFor and drawBitmap have to reach through to
    // this one.
    std::unique_ptr<Bitmap> inner;

  private:
    int w_, h_;
};

class ScaledTarget : public GraphicsTarget {
  public:
    ScaledTarget(GraphicsTarget& inner, float scale) : g_(inner), s_(scale) {}
    // A target that owns its real target (one made for a scaled bitmap).
    ScaledTarget(std::unique_ptr<GraphicsTarget> owned, float scale)
        : owned_(std::move(owned)), g_(*owned_), s_(scale) {}

    void fillPath(const Path& path, const Fill& fill) override { g_.fillPath(scaled(path), scaled(fill)); }
    void drawPath(const Path& path, const Pen& pen) override { g_.drawPath(scaled(path), scaled(pen)); }
    void fillRectangle(RectF r, const Fill& fill) override { g_.fillRectangle(scaled(r), scaled(fill)); }
    void fillRectangles(const std::vector<RectF>& rects, const Fill& fill) override {
        std::vector<RectF> out;
        out.reserve(rects.size());
        for (const RectF& r : rects)
            out.push_back(scaled(r));
        g_.fillRectangles(out, scaled(fill));
    }
    void drawRectangle(RectF r, const Pen& pen) override { g_.drawRectangle(scaled(r), scaled(pen)); }
    void fillEllipse(RectF r, const Fill& fill) override { g_.fillEllipse(scaled(r), scaled(fill)); }
    void drawEllipse(RectF r, const Pen& pen) override { g_.drawEllipse(scaled(r), scaled(pen)); }
    void drawLine(PointF a, PointF b, const Pen& pen) override {
        g_.drawLine(scaled(a), scaled(b), scaled(pen));
    }
    void drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) override {
        g_.drawArc(scaled(bounds), startDeg, sweepDeg, scaled(pen));
    }
    void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                  const Fill& brush) override {
        g_.drawText(utf8, scaled(font), scaled(layout), format, scaled(brush));
    }
    SizeF measureText(std::string_view utf8, const FontSpec& font) override {
        // Measured with the font size that is really drawn, because glyph widths need not grow in
        // exact proportion to the size.
        const SizeF size = g_.measureText(utf8, scaled(font));
        return {size.w / s_, size.h / s_};
    }
    std::unique_ptr<Bitmap> createBitmap(int width, int height) override {
        if (width <= 0 || height <= 0) return nullptr;
        // The 1e-3 taken off absorbs float error, so a product of 50.00001 stays 50 and gains no
        // extra column. At scale 1.25 a width of 41 gives 51.25 and so 52 pixels.
        std::unique_ptr<Bitmap> inner = g_.createBitmap(static_cast<int>(std::ceil(width * s_ - 1e-3f)),
                                                        static_cast<int>(std::ceil(height * s_ - 1e-3f)));
        if (!inner) return nullptr;
        return std::make_unique<ScaledBitmap>(std::move(inner), width, height);
    }
    std::unique_ptr<GraphicsTarget> targetFor(Bitmap& bitmap) override {
        auto* b = dynamic_cast<ScaledBitmap*>(&bitmap);
        // A bitmap without the wrapper gets a plain target, so drawing there is not scaled.
        if (!b) return g_.targetFor(bitmap);
        std::unique_ptr<GraphicsTarget> t = g_.targetFor(*b->inner);
        if (!t) return nullptr;
        return std::make_unique<ScaledTarget>(std::move(t), s_);
    }
    void drawBitmap(const Bitmap& bitmap, RectF dest) override {
        const auto* b = dynamic_cast<const ScaledBitmap*>(&bitmap);
        g_.drawBitmap(b ? *b->inner : bitmap, scaled(dest));
    }
    void clear(Argb colour) override { g_.clear(colour); }
    void setClip(const ClipRegion& region) override {
        ClipRegion r;
        // Each rectangle is rounded on its own: two that share a fractional edge may overlap by a
        // pixel but leave no gap.
        for (const RectI& x : region.rects)
            r.rects.push_back(scaleOutward(x, s_));
        g_.setClip(r);
    }
    void resetClip() override { g_.resetClip(); }
    bool isVisible(RectF r) override { return g_.isVisible(scaled(r)); }
    void pushClip(RectF r) override { g_.pushClip(scaled(r)); }
    void popClip() override { g_.popClip(); }
    void setSmoothing(SmoothingMode mode) override { g_.setSmoothing(mode); }
    void setTextRendering(TextRenderingMode mode) override { g_.setTextRendering(mode); }
    void setPixelOffset(PixelOffsetMode mode) override { g_.setPixelOffset(mode); }
    void setInterpolation(InterpolationMode mode) override { g_.setInterpolation(mode); }
    int lastStatus() const override { return g_.lastStatus(); }

  private:
    PointF scaled(PointF p) const { return {p.x * s_, p.y * s_}; }
    RectF scaled(RectF r) const { return {r.x * s_, r.y * s_, r.w * s_, r.h * s_}; }
    FontSpec scaled(const FontSpec& f) const { return {f.family, f.sizePx * s_, f.style}; }
    // Gradient end points lie in the same space as the shape, so they must grow with it or the
    // gradient would end too early.
    Fill scaled(Fill f) const {
        f.from = scaled(f.from);
        f.to = scaled(f.to);
        return f;
    }
    Pen scaled(Pen p) const {
        p.fill = scaled(p.fill);
        p.width *= s_;
        return p;
    }
    // The rectangle and both points are multiplied whatever kind of element it is; other fields
    // pass through unchanged.
    Path scaled(Path path) const {
        for (PathElement& e : path.elements) {
            e.rect = scaled(e.rect);
            e.a = scaled(e.a);
            e.b = scaled(e.b);
        }
        return path;
    }

    // Must stay declared before g_: members are initialised in declaration order, and the owning
    // constructor binds g_ to *owned_.
    std::unique_ptr<GraphicsTarget> owned_;
    GraphicsTarget& g_;
    float s_;
};

// Rounding that forgives the float error of a product meant to be whole (1.25 * 40 = 50).
int floorOf(double v) {
    return static_cast<int>(std::floor(v + 1e-4));
}
int ceilOf(double v) {
    return static_cast<int>(std::ceil(v - 1e-4));
}

// Rounds the two edges and takes the size from their difference. At 1.25, x 3 and width 3 have
// edges 3.75 and 7.5, giving x 3 and width 5; rounding the width alone (3.75 to 4) would stop at 7
// and miss the far edge.
RectI outward(RectI r, double factor) {
    const int x0 = floorOf(r.x * factor);
    const int y0 = floorOf(r.y * factor);
    const int x1 = ceilOf((r.x + r.w) * factor);
    const int y1 = ceilOf((r.y + r.h) * factor);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

std::unique_ptr<GraphicsTarget> scaledTarget(GraphicsTarget& inner, float scale) {
    return std::make_unique<ScaledTarget>(inner, scale);
}

RectI scaleOutward(RectI r, float scale) {
    return outward(r, static_cast<double>(scale));
}

RectI unscaleOutward(RectI r, float scale) {
    // The scale must not be zero. Going out and back can grow a rectangle: at 1.25 the span 1 to 2
    // becomes 1 to 3 in device pixels, then 0 to 3.
    return outward(r, 1.0 / static_cast<double>(scale));
}

} // namespace zephyl
