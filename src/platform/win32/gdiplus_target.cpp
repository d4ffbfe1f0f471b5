/*
 * Draws the toolkit's paths, shapes, text and bitmaps through the flat GDI+ functions. A typical
 * drawing call builds a native path, brush or pen, uses it once and deletes it, while fonts stay
 * in a process-wide cache until releaseCachedFonts empties it. Failures do not stop a frame: the
 * step is skipped and its status is kept for lastStatus. Each target also mirrors its clip in a
 * ClipCopy, so visibility questions rarely reach GDI+, and every clip change has to update both.
 * GDI+ must have been started with startGdiplusOnce before a target is made.
 */
#include "platform/win32/gdiplus_target.h"

#include "graphics/clip_copy.h"
#include "graphics/toolkit.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <objidl.h> // PROPID and IStream, which the lean Windows headers leave out
// GDI+ headers expect min and max from the Windows headers.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace zephyl::win32 {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpStatus;

namespace {

std::atomic<bool> gGdiplusStarted{false};
std::atomic<uintptr_t> gGdiplusToken{0};
// Counts attempts, so a startup that failed is included.
std::atomic<int> gGdiplusStartups{0};

// Returns UTF-16 code units without counting a terminator; c_str() supplies one where it is
// needed. A four-byte UTF-8 emoji becomes two units, and it is this unit count that the GDI+
// string calls take as length.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// The generic sans-serif family, fetched once per process and kept (null when missing, as
// under wine).
Gdiplus::GpFontFamily* genericSansSerif() {
    // A failed lookup is remembered as null too, so it is not repeated. The family is shared by
    // every later font request and must not be deleted by a caller.
    static Gdiplus::GpFontFamily* family = [] {
        Gdiplus::GpFontFamily* f = nullptr;
        if (gp::GdipGetGenericFontFamilySansSerif(&f) != Gdiplus::Ok) f = nullptr;
        return f;
    }();
    return family;
}

// Fonts by request, kept from one frame to the next while an editor is open (the editor uses a
// dozen sizes). User-interface thread only.
struct FontKey {
    // The family as requested, not the one that was finally opened. Sizes are compared exactly, so
    // 12 and 12.5 pixels are two entries.
    std::string family;
    float sizePx;
    bool bold;
    bool operator==(const FontKey&) const = default;
};
// The cache owns the font. Whoever gets it from makeFont only borrows it and must not delete it.
struct CachedFont {
    FontKey key;
    Gdiplus::GpFont* font;
};
std::vector<CachedFont> gFontCache;

// Takes over the native bitmap and disposes of it at the end. The size is the one given at
// creation, so asking for it costs no GDI+ call.
class GdiplusBitmap : public Bitmap {
  public:
    GdiplusBitmap(Gdiplus::GpBitmap* b, int w, int h) : bitmap(b), w_(w), h_(h) {}
    ~GdiplusBitmap() override { gp::GdipDisposeImage(bitmap); }
    int width() const override { return w_; }
    int height() const override { return h_; }
    Gdiplus::GpBitmap* bitmap;

  private:
    int w_;
    int h_;
};

class GdiplusTarget : public GraphicsTarget {
  public:
    // Owns the graphics object and, when given, the bitmap it draws into.
    GdiplusTarget(Gdiplus::GpGraphics* graphics, Gdiplus::GpBitmap* ownedBitmap)
        : g_(graphics), ownedBitmap_(ownedBitmap) {}
    // The graphics object goes first because it still refers to the bitmap it draws into.
    ~GdiplusTarget() override {
        gp::GdipDeleteGraphics(g_);
        if (ownedBitmap_) gp::GdipDisposeImage(ownedBitmap_);
    }

    void fillPath(const Path& path, const Fill& fill) override {
        Gdiplus::GpPath* p = buildPath(path);
        if (!p) return;
        // The native path is passed along because a path gradient takes its shape from it. Without
        // a brush nothing is drawn, but the path is still deleted below.
        if (Gdiplus::GpBrush* b = makeBrush(fill, p)) {
            check(gp::GdipFillPath(g_, b, p));
            gp::GdipDeleteBrush(b);
        }
        gp::GdipDeletePath(p);
    }

    void drawPath(const Path& path, const Pen& pen) override {
        Gdiplus::GpPath* p = buildPath(path);
        if (!p) return;
        if (Gdiplus::GpPen* pn = makePen(pen)) {
            check(gp::GdipDrawPath(g_, pn, p));
            gp::GdipDeletePen(pn);
        }
        gp::GdipDeletePath(p);
    }

    void fillRectangle(RectF r, const Fill& fill) override {
        // The native rectangle call has no path from which to make such a gradient, so the
        // rectangle takes the route through fillPath.
        if (fill.kind == FillKind::PathGradient) {
            Path path;
            path.addRectangle(r);
            fillPath(path, fill);
            return;
        }
        if (Gdiplus::GpBrush* b = makeBrush(fill, nullptr)) {
            check(gp::GdipFillRectangle(g_, b, r.x, r.y, r.w, r.h));
            gp::GdipDeleteBrush(b);
        }
    }

    void fillRectangles(const std::vector<RectF>& rects, const Fill& fill) override {
        if (rects.empty()) return;
        // makeBrush gives no path gradient without a path, so these fills go to the base class
        // instead of the single batched call below.
        if (fill.kind == FillKind::PathGradient) return GraphicsTarget::fillRectangles(rects, fill);
        std::vector<Gdiplus::RectF> gpRects;
        gpRects.reserve(rects.size());
        for (const RectF& r : rects)
            gpRects.emplace_back(r.x, r.y, r.w, r.h);
        if (Gdiplus::GpBrush* b = makeBrush(fill, nullptr)) {
            check(gp::GdipFillRectangles(g_, b, gpRects.data(), static_cast<INT>(gpRects.size())));
            gp::GdipDeleteBrush(b);
        }
    }

    void drawRectangle(RectF r, const Pen& pen) override {
        if (Gdiplus::GpPen* p = makePen(pen)) {
            check(gp::GdipDrawRectangle(g_, p, r.x, r.y, r.w, r.h));
            gp::GdipDeletePen(p);
        }
    }

    void fillEllipse(RectF r, const Fill& fill) override {
        if (fill.kind == FillKind::PathGradient) {
            Path path;
            path.addEllipse(r);
            fillPath(path, fill);
            return;
        }
        if (Gdiplus::GpBrush* b = makeBrush(fill, nullptr)) {
            check(gp::GdipFillEllipse(g_, b, r.x, r.y, r.w, r.h));
            gp::GdipDeleteBrush(b);
        }
    }

    void drawEllipse(RectF r, const Pen& pen) override {
        if (Gdiplus::GpPen* p = makePen(pen)) {
            check(gp::GdipDrawEllipse(g_, p, r.x, r.y, r.w, r.h));
            gp::GdipDeletePen(p);
        }
    }

    void drawLine(PointF a, PointF b, const Pen& pen) override {
        if (Gdiplus::GpPen* p = makePen(pen)) {
            check(gp::GdipDrawLine(g_, p, a.x, a.y, b.x, b.y));
            gp::GdipDeletePen(p);
        }
    }

    void drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) override {
        // Written as a negated comparison so that a NaN sweep is turned away as well. The sign
        // does not matter: -90 degrees is drawn, 0.05 is not.
        if (!(std::fabs(sweepDeg) >= 0.1f)) return; // tiny sweeps overflow the stack inside GDI+ (wine)
        if (Gdiplus::GpPen* p = makePen(pen)) {
            check(gp::GdipDrawArc(g_, p, bounds.x, bounds.y, bounds.w, bounds.h, startDeg, sweepDeg));
            gp::GdipDeletePen(p);
        }
    }

    using GraphicsTarget::drawText;
    void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                  const Fill& brush) override {
        if (utf8.empty()) return;
        const std::wstring text = widen(utf8);
        Gdiplus::GpFont* f = makeFont(font);
        if (!f) return;
        // A null format does not stop the text: GDI+ then lays it out with its defaults, near
        // alignment and wrapping. The font belongs to the cache, so only the format and the brush
        // are deleted below.
        Gdiplus::GpStringFormat* sf = makeFormat(format);
        if (Gdiplus::GpBrush* b = makeBrush(brush, nullptr)) {
            const Gdiplus::RectF rect(layout.x, layout.y, layout.w, layout.h);
            check(gp::GdipDrawString(g_, reinterpret_cast<const WCHAR*>(text.c_str()),
                                     static_cast<INT>(text.size()), f, &rect, sf, b));
            gp::GdipDeleteBrush(b);
        }
        if (sf) gp::GdipDeleteStringFormat(sf);
    }

    SizeF measureText(std::string_view utf8, const FontSpec& font) override {
        if (utf8.empty()) return {};
        const std::wstring text = widen(utf8);
        Gdiplus::GpFont* f = makeFont(font);
        if (!f) return {};
        // A layout of zero width and height sets no limit, so the text is measured without
        // wrapping. If the call fails, the bounds stay zero and so does the result.
        const Gdiplus::RectF layout(0, 0, 0, 0);
        Gdiplus::RectF bounds(0, 0, 0, 0);
        INT fitted = 0;
        INT lines = 0;
        check(gp::GdipMeasureString(g_, reinterpret_cast<const WCHAR*>(text.c_str()),
                                    static_cast<INT>(text.size()), f, &layout, nullptr, &bounds, &fitted,
                                    &lines));
        return {bounds.Width, bounds.Height};
    }

    std::unique_ptr<Bitmap> createBitmap(int width, int height) override {
        if (width <= 0 || height <= 0) return nullptr;
        Gdiplus::GpBitmap* b = nullptr;
        // With a null pixel pointer GDI+ allocates and owns the pixels, and the stride of 0 is not
        // used.
        if (!check(gp::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &b)) || !b)
            return nullptr;
        Gdiplus::GpGraphics* g = nullptr;
        // The temporary graphics object only clears the bitmap to fully transparent. If it cannot
        // be made, the bitmap is returned all the same.
        if (check(gp::GdipGetImageGraphicsContext(b, &g)) && g) {
            check(gp::GdipGraphicsClear(g, 0x00000000));
            gp::GdipDeleteGraphics(g);
        }
        return std::make_unique<GdiplusBitmap>(b, width, height);
    }

    std::unique_ptr<GraphicsTarget> targetFor(Bitmap& bitmap) override {
        // A bitmap made by another kind of target has no GDI+ image inside, and the answer is
        // null.
        auto* b = dynamic_cast<GdiplusBitmap*>(&bitmap);
        if (!b) return nullptr;
        Gdiplus::GpGraphics* g = nullptr;
        if (!check(gp::GdipGetImageGraphicsContext(b->bitmap, &g)) || !g) return nullptr;
        // The null second argument leaves the bitmap with its present owner, so it must outlive
        // the returned target.
        return std::make_unique<GdiplusTarget>(g, nullptr);
    }

    void drawBitmap(const Bitmap& bitmap, RectF dest) override {
        auto* b = dynamic_cast<const GdiplusBitmap*>(&bitmap);
        if (!b) return;
        check(gp::GdipDrawImageRect(g_, b->bitmap, dest.x, dest.y, dest.w, dest.h));
    }

    void clear(Argb colour) override { check(gp::GdipGraphicsClear(g_, colour)); }

    void setClip(const ClipRegion& region) override {
        // Starts empty and grows by one rectangle at a time, so an empty list gives an empty
        // region and hides everything. Right and bottom edges are exclusive: x 10 with width 20
        // covers columns 10 to 29.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        if (!rgn) return;
        for (const RectI& r : region.rects) {
            HRGN part = CreateRectRgn(r.x, r.y, r.x + r.w, r.y + r.h);
            if (!part) continue;
            CombineRgn(rgn, rgn, part, RGN_OR);
            DeleteObject(part);
        }
        // GDI+ makes its own region from the GDI one, and the graphics object copies that in turn,
        // so both are deleted here. If the conversion fails, the clip and its mirror both keep
        // their former values.
        Gdiplus::GpRegion* gr = nullptr;
        if (check(gp::GdipCreateRegionHrgn(rgn, &gr)) && gr) {
            // The copy follows only a clip that took; otherwise it says "unclipped", which
            // never hides anything GDI+ would draw.
            const bool set = check(gp::GdipSetClipRegion(g_, gr, Gdiplus::CombineModeReplace));
            clip_ = set ? ClipCopy{true, region.rects, {}} : ClipCopy{};
            gp::GdipDeleteRegion(gr);
        }
        DeleteObject(rgn);
    }

    void resetClip() override {
        check(gp::GdipResetClip(g_));
        // Set even when the reset fails: an "unclipped" mirror can cost some needless drawing but
        // hides nothing. The saved states are untouched, so a later popClip brings back the clip
        // stored by its push.
        clip_ = ClipCopy{};
    }

    void pushClip(RectF r) override {
        Gdiplus::GraphicsState state = 0;
        const bool saved = check(gp::GdipSaveGraphics(g_, &state));
        // An entry is stored even when saving failed, which keeps pushes and pops paired. The
        // mirror is copied before it is narrowed, so the entry holds the clip to go back to.
        savedStates_.push_back({saved, state, clip_});
        // Without a saved state the narrowed clip could not be undone: draw unclipped instead.
        if (saved && check(gp::GdipSetClipRect(g_, r.x, r.y, r.w, r.h, Gdiplus::CombineModeIntersect)))
            clip_.narrowed.push_back(r);
    }

    void popClip() override {
        // A pop without a matching push does nothing.
        if (savedStates_.empty()) return;
        const SavedState s = savedStates_.back();
        savedStates_.pop_back();
        // GDI+ restores its whole graphics state, not just the clip: smoothing, text rendering,
        // pixel offset and interpolation set since the matching push are undone as well. An
        // invalid entry narrowed nothing, so it restores nothing.
        if (s.valid) check(gp::GdipRestoreGraphics(g_, s.state));
        if (s.valid) clip_ = s.clip;
    }

    // Tested on a copy of the clip the target keeps: GdipIsVisibleRect builds and combines GDI
    // regions on every call under wine, and the frame asks about forty times per paint.
    bool isVisible(RectF r) override {
        // Empty and negative sizes are left for GDI+ to judge; the mirror answers only for
        // rectangles with an area.
        if (r.w <= 0 || r.h <= 0) return gdiplusVisible(r);
        return clip_.mayShow(r);
    }

    bool gdiplusVisible(RectF r) {
        BOOL visible = TRUE;
        if (!check(gp::GdipIsVisibleRect(g_, r.x, r.y, r.w, r.h, &visible))) return true; // draw when unsure
        return visible != FALSE;
    }

    void setSmoothing(SmoothingMode mode) override {
        check(gp::GdipSetSmoothingMode(g_, mode == SmoothingMode::None ? Gdiplus::SmoothingModeNone
                                                                       : Gdiplus::SmoothingModeHighQuality));
    }
    void setTextRendering(TextRenderingMode mode) override {
        // A mode other than the two tested below ends up with the system default.
        Gdiplus::TextRenderingHint hint = Gdiplus::TextRenderingHintSystemDefault;
        if (mode == TextRenderingMode::ClearTypeGridFit) hint = Gdiplus::TextRenderingHintClearTypeGridFit;
        if (mode == TextRenderingMode::AntiAlias) hint = Gdiplus::TextRenderingHintAntiAlias;
        check(gp::GdipSetTextRenderingHint(g_, hint));
    }
    void setPixelOffset(PixelOffsetMode mode) override {
        check(gp::GdipSetPixelOffsetMode(g_, mode == PixelOffsetMode::HighQuality
                                                 ? Gdiplus::PixelOffsetModeHighQuality
                                                 : Gdiplus::PixelOffsetModeDefault));
    }
    void setInterpolation(InterpolationMode mode) override {
        check(gp::GdipSetInterpolationMode(g_, mode == InterpolationMode::HighQualityBicubic
                                                   ? Gdiplus::InterpolationModeHighQualityBicubic
                                                   : Gdiplus::InterpolationModeDefault));
    }

    int lastStatus() const override { return lastStatus_; }

  private:
    // One pushClip level: the GDI+ state token and the mirror that belongs to it, restored
    // together.
    struct SavedState {
        bool valid;
        Gdiplus::GraphicsState state;
        ClipCopy clip;
    };
    std::vector<SavedState> savedStates_;
    // The mirror of the clip GDI+ holds. It may only err towards showing too much, because a
    // caller that gets false from isVisible can leave the drawing out.
    ClipCopy clip_;

    // Success leaves the stored status alone, so lastStatus reports the latest failure since the
    // target was made, not the result of the latest call.
    bool check(GpStatus s) {
        if (s != Gdiplus::Ok) lastStatus_ = static_cast<int>(s);
        return s == Gdiplus::Ok;
    }

    // The caller deletes the returned path. Alternate filling makes overlapping figures cancel: a
    // small ellipse inside a larger one leaves a hole, so the pair fills as a ring. An element
    // that fails is recorded and left out, and the rest of the path is still used.
    Gdiplus::GpPath* buildPath(const Path& path) {
        Gdiplus::GpPath* p = nullptr;
        if (!check(gp::GdipCreatePath(Gdiplus::FillModeAlternate, &p)) || !p) return nullptr;
        for (const PathElement& e : path.elements) {
            switch (e.kind) {
            case PathElementKind::Arc:
                // The same limit as in drawArc. GDI+ joins consecutive arcs and lines of an open
                // figure with straight lines, so the neighbours of a skipped arc are connected
                // directly.
                if (std::fabs(e.sweepDeg) >= 0.1f)
                    check(gp::GdipAddPathArc(p, e.rect.x, e.rect.y, e.rect.w, e.rect.h, e.startDeg,
                                             e.sweepDeg));
                break;
            case PathElementKind::Rectangle:
                check(gp::GdipAddPathRectangle(p, e.rect.x, e.rect.y, e.rect.w, e.rect.h));
                break;
            case PathElementKind::Ellipse:
                check(gp::GdipAddPathEllipse(p, e.rect.x, e.rect.y, e.rect.w, e.rect.h));
                break;
            case PathElementKind::Line:
                check(gp::GdipAddPathLine(p, e.a.x, e.a.y, e.b.x, e.b.y));
                break;
            case PathElementKind::Close:
                // Ends the current figure, so the next arc or line starts a new one instead of
                // being joined to this one.
                check(gp::GdipClosePathFigure(p));
                break;
            }
        }
        return p;
    }

    // A brush for the fill; a path gradient needs the path it is made from.
    Gdiplus::GpBrush* makeBrush(const Fill& fill, Gdiplus::GpPath* path) {
        switch (fill.kind) {
        case FillKind::Solid: {
            Gdiplus::GpSolidFill* b = nullptr;
            if (!check(gp::GdipCreateSolidFill(fill.colour, &b))) return nullptr;
            return b;
        }
        case FillKind::LinearGradient: {
            const Gdiplus::PointF a(fill.from.x, fill.from.y);
            const Gdiplus::PointF b(fill.to.x, fill.to.y);
            Gdiplus::GpLineGradient* lb = nullptr;
            // Tiling repeats the gradient beyond its two points: running from x 0 to x 100, it has
            // the same colour at 150 as at 50.
            if (!check(gp::GdipCreateLineBrush(&a, &b, fill.fromColour, fill.toColour, Gdiplus::WrapModeTile,
                                               &lb)))
                return nullptr;
            return lb;
        }
        case FillKind::PathGradient: {
            // Outlines, text and the direct shape calls pass no path, so with a path gradient they
            // get no brush and draw nothing.
            if (!path) return nullptr;
            Gdiplus::GpPathGradient* pg = nullptr;
            if (!check(gp::GdipCreatePathGradientFromPath(path, &pg)) || !pg) return nullptr;
            check(gp::GdipSetPathGradientCenterColor(pg, fill.colour));
            // One colour serves the whole boundary. The count is a variable because GDI+ takes it
            // by address and writes back how many colours it used.
            Gdiplus::ARGB surround = fill.surroundColour;
            INT count = 1;
            check(gp::GdipSetPathGradientSurroundColorsWithCount(pg, &surround, &count));
            return pg;
        }
        }
        return nullptr;
    }

    // The caller deletes the pen. World units make the line width follow the transform of the
    // graphics object.
    Gdiplus::GpPen* makePen(const Pen& pen) {
        Gdiplus::GpPen* p = nullptr;
        // A solid colour goes straight into the pen; a gradient needs a brush first, and if that
        // fails there is no pen either.
        if (pen.fill.kind == FillKind::Solid) {
            if (!check(gp::GdipCreatePen1(pen.fill.colour, pen.width, Gdiplus::UnitWorld, &p)))
                return nullptr;
        } else {
            Gdiplus::GpBrush* b = makeBrush(pen.fill, nullptr);
            if (!b) return nullptr;
            const bool ok = check(gp::GdipCreatePen2(b, pen.width, Gdiplus::UnitWorld, &p));
            gp::GdipDeleteBrush(b); // the pen keeps its own copy
            if (!ok) return nullptr;
        }
        // Rounds only the two ends of a line. Corners keep the GDI+ default join.
        if (pen.roundCaps) {
            check(gp::GdipSetPenStartCap(p, Gdiplus::LineCapRound));
            check(gp::GdipSetPenEndCap(p, Gdiplus::LineCapRound));
        }
        return p;
    }

    // A font in pixel units: the requested family, then the generic sans-serif family, then the
    // common families. Fonts are kept in the process-wide cache (looking a family up by name
    // enumerates the installed fonts, the most expensive step of a string under wine).
    Gdiplus::GpFont* makeFont(const FontSpec& font) {
        const FontKey key{font.family, font.sizePx, font.style == FontStyle::Bold};
        // A linear search is enough for the few sizes in use, and a hit skips family lookup and
        // font creation altogether.
        for (const CachedFont& c : gFontCache)
            if (c.key == key) return c.font;
        Gdiplus::GpFont* f = resolveFont(font);
        // Only successes are stored, so a request that found no font goes through the search again
        // next time.
        if (f) gFontCache.push_back({key, f});
        return f;
    }

    Gdiplus::GpFont* resolveFont(const FontSpec& font) {
        // Maps a requested family to the name that worked, so another size or weight of it need
        // not repeat the failed lookups. The empty name stands for the generic sans-serif family.
        static std::unordered_map<std::string, std::string> resolved; // UI thread only
        const INT style = font.style == FontStyle::Bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
        auto tryFamily = [&](Gdiplus::GpFontFamily* family) -> Gdiplus::GpFont* {
            Gdiplus::GpFont* f = nullptr;
            // Not passed through check, because a candidate that cannot be opened is an expected
            // step of the search and should not show up in lastStatus. A family can exist and
            // still fail here, for instance when it lacks the style.
            if (gp::GdipCreateFont(family, font.sizePx, style, Gdiplus::UnitPixel, &f) != Gdiplus::Ok)
                return nullptr;
            return f;
        };
        auto tryName = [&](const std::string& name) -> Gdiplus::GpFont* {
            if (name.empty()) return genericSansSerif() ? tryFamily(genericSansSerif()) : nullptr;
            const std::wstring w = widen(name);
            Gdiplus::GpFontFamily* family = nullptr;
            if (gp::GdipCreateFontFamilyFromName(reinterpret_cast<const WCHAR*>(w.c_str()), nullptr,
                                                 &family) != Gdiplus::Ok ||
                !family)
                return nullptr;
            Gdiplus::GpFont* f = tryFamily(family);
            // The font keeps what it needs of the family, so the family object can go at once,
            // whether or not a font was made.
            gp::GdipDeleteFontFamily(family);
            return f;
        };

        auto known = resolved.find(font.family);
        // The remembered name may still fail for this style; then the full chain runs and its
        // first success replaces the entry.
        if (known != resolved.end()) {
            if (Gdiplus::GpFont* f = tryName(known->second)) return f;
        }
        // The order is the preference. If the requested family and the generic one both fail, the
        // first entry of kFontFallbacks that opens is used and remembered, and the next size of
        // that family starts with it.
        std::vector<std::string> chain{font.family, std::string()};
        for (const char* name : kFontFallbacks)
            chain.emplace_back(name);
        for (const std::string& name : chain) {
            if (Gdiplus::GpFont* f = tryName(name)) {
                resolved[font.family] = name;
                return f;
            }
        }
        // Recorded only when the whole chain has failed.
        lastStatus_ = Gdiplus::FontFamilyNotFound;
        return nullptr;
    }

    // The caller deletes the format. An alignment other than centre or far counts as near.
    Gdiplus::GpStringFormat* makeFormat(const TextFormat& format) {
        Gdiplus::GpStringFormat* sf = nullptr;
        if (!check(gp::GdipCreateStringFormat(0, LANG_NEUTRAL, &sf)) || !sf) return nullptr;
        auto align = [](TextAlign a) {
            return a == TextAlign::Centre ? Gdiplus::StringAlignmentCenter
                   : a == TextAlign::Far  ? Gdiplus::StringAlignmentFar
                                          : Gdiplus::StringAlignmentNear;
        };
        // The first alignment places the text across the layout rectangle, the second places the
        // lines from top to bottom.
        check(gp::GdipSetStringFormatAlign(sf, align(format.align)));
        check(gp::GdipSetStringFormatLineAlign(sf, align(format.lineAlign)));
        if (format.ellipsis)
            check(gp::GdipSetStringFormatTrimming(sf, Gdiplus::StringTrimmingEllipsisCharacter));
        // This call replaces all flags instead of adding one. Nothing is lost, as the format was
        // created with none; a further flag would have to be combined into this same call.
        if (format.noWrap) check(gp::GdipSetStringFormatFlags(sf, Gdiplus::StringFormatFlagsNoWrap));
        return sf;
    }

    Gdiplus::GpGraphics* g_;
    // Null for targets made by targetFor, whose bitmap belongs to someone else.
    Gdiplus::GpBitmap* ownedBitmap_;
    int lastStatus_ = 0;
};

} // namespace

// The exchange lets exactly one caller run the startup, and later calls return the stored token. A
// failed startup is not tried again, and the result then stays 0.
uintptr_t startGdiplusOnce() {
    if (!gGdiplusStarted.exchange(true)) {
        Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, background thread kept
        ULONG_PTR token = 0;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) gGdiplusToken.store(token);
        gGdiplusStartups.fetch_add(1);
    }
    return gGdiplusToken.load();
}

int gdiplusStartupCount() {
    return gGdiplusStartups.load();
}

// GDI+ draws straight into the caller's pixels without copying them, so the memory must outlive
// the target. It has to hold h rows of 4 * w bytes with the top row first: at a width of 1280 a
// row is 5120 bytes.
std::unique_ptr<GraphicsTarget> makePixelTarget(void* pixels, int w, int h) {
    if (!pixels || w <= 0 || h <= 0) return nullptr;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (gp::GdipCreateBitmapFromScan0(w, h, 4 * w, PixelFormat32bppARGB, static_cast<BYTE*>(pixels),
                                      &bitmap) != Gdiplus::Ok ||
        !bitmap)
        return nullptr;
    Gdiplus::GpGraphics* g = nullptr;
    if (gp::GdipGetImageGraphicsContext(bitmap, &g) != Gdiplus::Ok || !g) {
        // No target owns the bitmap yet, so it has to be released here.
        gp::GdipDisposeImage(bitmap);
        return nullptr;
    }
    return std::make_unique<GdiplusTarget>(g, bitmap);
}

// Invalidates every font pointer handed out by makeFont, so it must not run in the middle of a
// drawing call, and GDI+ must still be running. Drawing afterwards is possible: the cache fills
// again on demand, and the family names already resolved are still known.
void releaseCachedFonts() {
    for (const CachedFont& c : gFontCache)
        gp::GdipDeleteFont(c.font);
    gFontCache.clear();
}

} // namespace zephyl::win32
