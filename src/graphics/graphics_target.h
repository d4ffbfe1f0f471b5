#pragma once
// GraphicsTarget: the one drawing surface every editor painter uses. It speaks plain values
// (client-pixel floats, #AARRGGBB colours, degrees clockwise from +x) so that painters stay
// portable; the Windows build backs it with GDI+, native tests with a recording target.
// Implementations create and release their brushes, pens, fonts, paths and string formats inside
// each call. A failed call stores its status as the last status and drawing carries on.
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zephyl {

using Argb = uint32_t;

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

struct RectF {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct SizeF {
    float w = 0.0f;
    float h = 0.0f;
};

// Integer client rectangle (x, y, width, height), as GDI hands them out.
struct RectI {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

constexpr RectF toRectF(RectI r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
            static_cast<float>(r.h)};
}

// A clip region as the union of integer rectangles (an update region turned into plain values).
struct ClipRegion {
    std::vector<RectI> rects;
};

enum class FillKind { Solid, LinearGradient, PathGradient };

// A brush description. A linear gradient runs from `from` to `to` (tile wrap); a path gradient
// fills a path from `colour` at its centre to `surroundColour` at its outline.
struct Fill {
    FillKind kind = FillKind::Solid;
    Argb colour = 0;
    PointF from;
    PointF to;
    Argb fromColour = 0;
    Argb toColour = 0;
    Argb surroundColour = 0;

    static Fill solid(Argb c) { return Fill{FillKind::Solid, c, {}, {}, 0, 0, 0}; }
    static Fill linear(PointF a, Argb ca, PointF b, Argb cb) {
        return Fill{FillKind::LinearGradient, 0, a, b, ca, cb, 0};
    }
    static Fill pathGradient(Argb centre, Argb surround) {
        return Fill{FillKind::PathGradient, centre, {}, {}, 0, 0, surround};
    }
};

// A pen: a brush (solid or linear gradient), a width in pixels and optionally round end caps.
struct Pen {
    Fill fill;
    float width = 1.0f;
    bool roundCaps = false;

    static Pen solid(Argb c, float width, bool roundCaps = false) {
        return Pen{Fill::solid(c), width, roundCaps};
    }
};

enum class PathElementKind { Arc, Rectangle, Ellipse, Line, Close };

struct PathElement {
    PathElementKind kind = PathElementKind::Close;
    RectF rect;            // arc bounds, rectangle or ellipse bounds
    float startDeg = 0.0f; // arc only
    float sweepDeg = 0.0f; // arc only
    PointF a;              // line only
    PointF b;
};

// A figure built from arcs, rectangles, ellipses and lines; `close` ends the current figure.
struct Path {
    std::vector<PathElement> elements;

    void addArc(RectF bounds, float startDeg, float sweepDeg) {
        elements.push_back({PathElementKind::Arc, bounds, startDeg, sweepDeg, {}, {}});
    }
    void addRectangle(RectF r) { elements.push_back({PathElementKind::Rectangle, r, 0, 0, {}, {}}); }
    void addEllipse(RectF r) { elements.push_back({PathElementKind::Ellipse, r, 0, 0, {}, {}}); }
    void addLine(PointF a, PointF b) { elements.push_back({PathElementKind::Line, {}, 0, 0, a, b}); }
    void close() { elements.push_back({PathElementKind::Close, {}, 0, 0, {}, {}}); }
};

enum class TextAlign { Near, Centre, Far };

struct TextFormat {
    TextAlign align = TextAlign::Near;     // horizontal
    TextAlign lineAlign = TextAlign::Near; // vertical
    bool ellipsis = false;                 // trim with an ellipsis character
    bool noWrap = false;                   // keep to one line

    static TextFormat centred() { return TextFormat{TextAlign::Centre, TextAlign::Centre, false, false}; }
};

enum class FontStyle { Regular = 0, Bold = 1 };

// A font request: family name, em size in pixels, style. The target resolves the family,
// falling back through common families when it is missing.
struct FontSpec {
    std::string family;
    float sizePx = 10.0f;
    FontStyle style = FontStyle::Regular;
};

enum class SmoothingMode { None, HighQuality };
enum class TextRenderingMode { SystemDefault, ClearTypeGridFit, AntiAlias };
enum class PixelOffsetMode { Default, HighQuality };
enum class InterpolationMode { Default, HighQualityBicubic };

// An off-screen 32 bpp ARGB picture owned by its creator (knob faces, supersampling buffers).
class Bitmap {
  public:
    virtual ~Bitmap() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class GraphicsTarget {
  public:
    virtual ~GraphicsTarget() = default;

    virtual void fillPath(const Path& path, const Fill& fill) = 0;
    virtual void drawPath(const Path& path, const Pen& pen) = 0;
    virtual void fillRectangle(RectF r, const Fill& fill) = 0;
    // Several rectangles in one brush, in one call where the target can (the meter segments).
    virtual void fillRectangles(const std::vector<RectF>& rects, const Fill& fill) {
        for (const RectF& r : rects)
            fillRectangle(r, fill);
    }
    virtual void drawRectangle(RectF r, const Pen& pen) = 0;
    virtual void fillEllipse(RectF r, const Fill& fill) = 0;
    virtual void drawEllipse(RectF r, const Pen& pen) = 0;
    virtual void drawLine(PointF a, PointF b, const Pen& pen) = 0;
    // Arc of the ellipse inscribed in `bounds`. Implementations skip sweeps under 0.1 degree in
    // magnitude (GDI+ under wine overflows its stack on them).
    virtual void drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) = 0;

    // UTF-8 text laid out in `layout` (width and height 0: an anchor point), painted with the
    // brush (solid or linear gradient).
    virtual void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                          const Fill& brush) = 0;
    void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                  Argb colour) {
        drawText(utf8, font, layout, format, Fill::solid(colour));
    }
    // Size of the text laid out from a point with the default format.
    virtual SizeF measureText(std::string_view utf8, const FontSpec& font) = 0;

    // A new transparent bitmap, or null when it cannot be made.
    virtual std::unique_ptr<Bitmap> createBitmap(int width, int height) = 0;
    // A target drawing into `bitmap` (which must outlive it), or null.
    virtual std::unique_ptr<GraphicsTarget> targetFor(Bitmap& bitmap) = 0;
    virtual void drawBitmap(const Bitmap& bitmap, RectF dest) = 0;

    virtual void clear(Argb colour) = 0;
    // Replaces the clip with the region; an empty region clips everything away.
    virtual void setClip(const ClipRegion& region) = 0;
    virtual void resetClip() = 0;
    // Whether any part of the rectangle lies inside the clip.
    virtual bool isVisible(RectF r) = 0;
    // Saves the drawing state and narrows the clip to its intersection with `r` (a panel that
    // keeps its drawing inside its own box); popClip restores the state saved last.
    virtual void pushClip(RectF r) = 0;
    virtual void popClip() = 0;

    virtual void setSmoothing(SmoothingMode mode) = 0;
    virtual void setTextRendering(TextRenderingMode mode) = 0;
    virtual void setPixelOffset(PixelOffsetMode mode) = 0;
    virtual void setInterpolation(InterpolationMode mode) = 0;

    // Status of the last call that failed (0 when none has).
    virtual int lastStatus() const = 0;
};

} // namespace zephyl
