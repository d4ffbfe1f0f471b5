#include "platform/linux/cairo_target.h"

#include "graphics/clip_copy.h"
#include "graphics/toolkit.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <strings.h>
#include <string_view>
#include <vector>

namespace zephyl::linux_gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r, g, b, a;
};

Rgba rgba(Argb c) {
    return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

Rgba mix(Rgba a, Rgba b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Gradient stops interpolated on unpremultiplied colours, as the Windows brushes do: a glow
// fading to transparent black darkens as it fades. Nine stops keep the curve within a level.
void addStops(cairo_pattern_t* p, Argb from, Argb to) {
    const Rgba a = rgba(from);
    const Rgba b = rgba(to);
    constexpr int kSteps = 8;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const Rgba c = mix(a, b, t);
        cairo_pattern_add_color_stop_rgba(p, t, c.r, c.g, c.b, c.a);
    }
}

// ---- Fonts ---------------------------------------------------------------------------------

// One installed family: its face for Cairo and the characters it holds.
struct Face {
    std::string family;
    FcPattern* pattern = nullptr; // the match, owned
    FcCharSet* charset = nullptr; // inside the pattern
    cairo_font_face_t* face = nullptr;
};

// The faces of a request: the resolved family first, then the other installed families of the
// chain, which draw the characters the first one lacks.
struct FaceChain {
    std::string family;
    bool bold = false;
    std::vector<Face> faces;
};

std::deque<FaceChain> gFaceChains; // user-interface thread only; references stay valid

bool sameFamily(FcPattern* match, const std::string& wanted) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), wanted.c_str()) == 0) return true;
    return false;
}

// The installed family of that name (any family for the generic "sans-serif"), or no face.
Face openFamily(const std::string& name, bool bold) {
    Face f;
    FcPattern* request = FcPatternCreate();
    if (!request) return f;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    if (!match) return f;
    // fontconfig answers every request with its nearest font; a named family counts only when
    // that is the family itself (its metric-compatible stand-ins come later in the chain by name).
    const bool generic = name == "sans-serif";
    FcChar8* family = nullptr;
    if ((!generic && !sameFamily(match, name)) || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch) {
        FcPatternDestroy(match);
        return f;
    }
    f.family = reinterpret_cast<const char*>(family);
    f.pattern = match;
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &f.charset) != FcResultMatch) f.charset = nullptr;
    f.face = cairo_ft_font_face_create_for_pattern(match);
    if (cairo_font_face_status(f.face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(f.face);
        FcPatternDestroy(match);
        return Face{};
    }
    return f;
}

const FaceChain& faceChain(const FontSpec& font) {
    const bool bold = font.style == FontStyle::Bold;
    for (const FaceChain& c : gFaceChains)
        if (c.bold == bold && c.family == font.family) return c;
    FaceChain chain{font.family, bold, {}};
    std::vector<std::string> names{font.family};
    for (const char* name : kFontFallbacks)
        names.emplace_back(name);
    // Last: whatever the system calls sans-serif, so that text never disappears.
    names.emplace_back("sans-serif");
    for (const std::string& name : names) {
        if (name.empty()) continue;
        Face f = openFamily(name, bold);
        if (!f.face) continue;
        const bool known = std::any_of(chain.faces.begin(), chain.faces.end(),
                                       [&](const Face& g) { return g.family == f.family; });
        if (known) {
            cairo_font_face_destroy(f.face);
            FcPatternDestroy(f.pattern);
            continue;
        }
        chain.faces.push_back(f);
    }
    gFaceChains.push_back(std::move(chain));
    return gFaceChains.back();
}

// The index in the chain of the face that draws the code point: the first that holds it, else
// the first face (which draws its missing-glyph shape).
size_t faceFor(const FaceChain& chain, char32_t c) {
    for (size_t i = 0; i < chain.faces.size(); ++i)
        if (chain.faces[i].charset && FcCharSetHasChar(chain.faces[i].charset, c)) return i;
    return 0;
}

// Decodes one UTF-8 sequence at `pos` (advancing it); a malformed byte reads as U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& pos) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(pos);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        return extra == 0 ? lead : 0xFFFD;
    }
    char32_t c = lead & (0x7F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((b(pos + static_cast<size_t>(k)) & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b(pos + static_cast<size_t>(k)) & 0x3F);
    }
    pos += static_cast<size_t>(extra) + 1;
    return c;
}

// A stretch of a line drawn with one face of the chain.
struct Run {
    std::string text;
    size_t face;
};

std::vector<Run> splitRuns(const FaceChain& chain, std::string_view line) {
    std::vector<Run> runs;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = pos;
        const size_t face = faceFor(chain, nextCodePoint(line, pos));
        if (runs.empty() || runs.back().face != face) runs.push_back({std::string(), face});
        runs.back().text.append(line.substr(start, pos - start));
    }
    return runs;
}

// ---- Bitmaps -------------------------------------------------------------------------------

class CairoBitmap : public Bitmap {
  public:
    explicit CairoBitmap(cairo_surface_t* s) : surface(s) {}
    ~CairoBitmap() override { cairo_surface_destroy(surface); }
    int width() const override { return cairo_image_surface_get_width(surface); }
    int height() const override { return cairo_image_surface_get_height(surface); }
    cairo_surface_t* surface;
};

// ---- The target ----------------------------------------------------------------------------

class CairoTarget : public GraphicsTarget {
  public:
    explicit CairoTarget(cairo_t* cr) : cr_(cr) {
        fontOptions_ = cairo_font_options_create();
        applyPixelOffset(PixelOffsetMode::Default);
        setSmoothing(SmoothingMode::None); // the Windows default: no anti-aliasing of shapes
        setTextRendering(TextRenderingMode::SystemDefault);
    }
    ~CairoTarget() override {
        cairo_font_options_destroy(fontOptions_);
        cairo_destroy(cr_);
    }

    void fillPath(const Path& path, const Fill& fill) override {
        cairo_new_path(cr_);
        buildPath(path);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        fillCurrentPath(fill, &path);
    }

    void drawPath(const Path& path, const Pen& pen) override {
        cairo_new_path(cr_);
        buildPath(path);
        stroke(pen);
    }

    void fillRectangle(RectF r, const Fill& fill) override {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        fillCurrentPath(fill, nullptr);
    }

    // One path of all the rectangles (one fill), the union of them as the Windows call paints.
    void fillRectangles(const std::vector<RectF>& rects, const Fill& fill) override {
        if (rects.empty()) return;
        if (fill.kind == FillKind::PathGradient) return GraphicsTarget::fillRectangles(rects, fill);
        cairo_new_path(cr_);
        for (const RectF& r : rects)
            cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        fillCurrentPath(fill, nullptr);
    }

    void drawRectangle(RectF r, const Pen& pen) override {
        cairo_new_path(cr_);
        cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
        stroke(pen);
    }

    void fillEllipse(RectF r, const Fill& fill) override {
        Path p;
        p.addEllipse(r);
        fillPath(p, fill);
    }

    void drawEllipse(RectF r, const Pen& pen) override {
        Path p;
        p.addEllipse(r);
        drawPath(p, pen);
    }

    void drawLine(PointF a, PointF b, const Pen& pen) override {
        cairo_new_path(cr_);
        cairo_move_to(cr_, a.x, a.y);
        cairo_line_to(cr_, b.x, b.y);
        stroke(pen);
    }

    void drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) override {
        if (!(std::fabs(sweepDeg) >= 0.1f)) return; // as the Windows target does
        Path p;
        p.addArc(bounds, startDeg, sweepDeg);
        drawPath(p, pen);
    }

    using GraphicsTarget::drawText;
    void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                  const Fill& brush) override {
        if (utf8.empty() || brush.kind == FillKind::PathGradient) return;
        const FaceChain& chain = faceChain(font);
        if (chain.faces.empty()) return noteFailure(CAIRO_STATUS_FONT_TYPE_MISMATCH);
        const LineMetrics m = metrics(chain, font.sizePx);
        std::vector<std::string> lines =
            layoutLines(chain, font.sizePx, utf8, std::max(0.0f, layout.w - 2.0f * padding(font)), layout, format, m);
        const float total = m.height * static_cast<float>(lines.size());
        float top = layout.y;
        if (format.lineAlign == TextAlign::Centre) top += 0.5f * (layout.h - total);
        if (format.lineAlign == TextAlign::Far) top += layout.h - total;

        cairo_save(cr_);
        // Text stays inside a layout box, as the Windows string drawing clips it by default.
        if (layout.w > 0.0f && layout.h > 0.0f) {
            cairo_new_path(cr_);
            cairo_rectangle(cr_, layout.x, layout.y, layout.w, layout.h);
            cairo_clip(cr_);
        }
        if (setSource(brush, nullptr)) {
            const float pad = padding(font);
            float y = top;
            for (const std::string& line : lines) {
                const float w = lineWidth(chain, font.sizePx, line);
                float x = layout.x + pad;
                if (format.align == TextAlign::Centre) x = layout.x + 0.5f * (layout.w - w);
                if (format.align == TextAlign::Far) x = layout.x + layout.w - w - pad;
                showLine(chain, font.sizePx, line, x, y + m.ascent);
                y += m.height;
            }
        }
        cairo_restore(cr_);
        check();
    }

    SizeF measureText(std::string_view utf8, const FontSpec& font) override {
        if (utf8.empty()) return {};
        const FaceChain& chain = faceChain(font);
        if (chain.faces.empty()) {
            noteFailure(CAIRO_STATUS_FONT_TYPE_MISMATCH);
            return {};
        }
        const LineMetrics m = metrics(chain, font.sizePx);
        float width = 0.0f;
        int lines = 0;
        for (std::string_view rest = utf8;; ++lines) {
            const size_t cut = rest.find('\n');
            width = std::max(width, lineWidth(chain, font.sizePx, rest.substr(0, cut)));
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        return {width + 2.0f * padding(font), m.height * static_cast<float>(lines + 1)};
    }

    std::unique_ptr<Bitmap> createBitmap(int width, int height) override {
        if (width <= 0 || height <= 0) return nullptr;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            noteFailure(cairo_surface_status(s));
            cairo_surface_destroy(s);
            return nullptr;
        }
        return std::make_unique<CairoBitmap>(s); // image surfaces start transparent
    }

    std::unique_ptr<GraphicsTarget> targetFor(Bitmap& bitmap) override {
        cairo_surface_t* s = bitmapSurface(bitmap);
        return s ? makeSurfaceTarget(s) : nullptr;
    }

    void drawBitmap(const Bitmap& bitmap, RectF dest) override {
        cairo_surface_t* s = bitmapSurface(bitmap);
        if (!s || bitmap.width() <= 0 || bitmap.height() <= 0 || dest.w <= 0 || dest.h <= 0) return;
        cairo_save(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, dest.x, dest.y, dest.w, dest.h);
        cairo_translate(cr_, dest.x, dest.y);
        cairo_scale(cr_, dest.w / bitmap.width(), dest.h / bitmap.height());
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), interpolation_ == InterpolationMode::HighQualityBicubic
                                                            ? CAIRO_FILTER_BEST
                                                            : CAIRO_FILTER_GOOD);
        cairo_fill(cr_);
        cairo_restore(cr_);
        check();
    }

    void clear(Argb colour) override {
        cairo_save(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        const Rgba c = rgba(colour);
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
        cairo_paint(cr_);
        cairo_restore(cr_);
        check();
    }

    void setClip(const ClipRegion& region) override {
        cairo_reset_clip(cr_);
        withDeviceSpace([&] {
            cairo_new_path(cr_);
            for (const RectI& r : region.rects)
                if (r.w > 0 && r.h > 0) cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr_); // an empty path clips everything away
        });
        clip_ = ClipCopy{true, region.rects, {}};
        check();
    }

    void resetClip() override {
        cairo_reset_clip(cr_);
        clip_ = ClipCopy{};
    }

    void pushClip(RectF r) override {
        cairo_save(cr_);
        saved_.push_back({clip_, smoothing_, interpolation_, pixelOffset_, textMode_});
        withDeviceSpace([&] {
            cairo_new_path(cr_);
            cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
            cairo_clip(cr_);
        });
        clip_.narrowed.push_back(r);
    }

    void popClip() override {
        if (saved_.empty()) return;
        cairo_restore(cr_);
        const Saved s = saved_.back();
        saved_.pop_back();
        clip_ = s.clip;
        smoothing_ = s.smoothing;
        interpolation_ = s.interpolation;
        pixelOffset_ = s.pixelOffset;
        textMode_ = s.textMode;
        setTextRendering(textMode_); // the font options live outside the saved state
    }

    bool isVisible(RectF r) override { return clip_.mayShow(r); }

    void setSmoothing(SmoothingMode mode) override {
        smoothing_ = mode;
        cairo_set_antialias(cr_, mode == SmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    }

    // Grey-scale anti-aliasing in every mode: the layers are composited again, which colour
    // fringes would not survive. Grid fitting hints the outlines lightly but keeps the advances
    // unhinted, so measured widths do not depend on the mode.
    void setTextRendering(TextRenderingMode mode) override {
        textMode_ = mode;
        cairo_font_options_set_antialias(fontOptions_, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(fontOptions_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fontOptions_, mode == TextRenderingMode::ClearTypeGridFit
                                                            ? CAIRO_HINT_STYLE_SLIGHT
                                                        : mode == TextRenderingMode::AntiAlias
                                                            ? CAIRO_HINT_STYLE_NONE
                                                            : CAIRO_HINT_STYLE_DEFAULT);
        cairo_set_font_options(cr_, fontOptions_);
    }

    void setPixelOffset(PixelOffsetMode mode) override { applyPixelOffset(mode); }

    void setInterpolation(InterpolationMode mode) override { interpolation_ = mode; }

    int lastStatus() const override { return lastStatus_; }

  private:
    struct Saved {
        ClipCopy clip;
        SmoothingMode smoothing;
        InterpolationMode interpolation;
        PixelOffsetMode pixelOffset;
        TextRenderingMode textMode;
    };
    struct LineMetrics {
        float ascent;
        float height;
    };

    cairo_t* cr_;
    cairo_font_options_t* fontOptions_;
    ClipCopy clip_;
    std::vector<Saved> saved_;
    SmoothingMode smoothing_ = SmoothingMode::None;
    InterpolationMode interpolation_ = InterpolationMode::Default;
    PixelOffsetMode pixelOffset_ = PixelOffsetMode::Default;
    TextRenderingMode textMode_ = TextRenderingMode::SystemDefault;
    int lastStatus_ = 0;

    void noteFailure(cairo_status_t s) {
        if (s != CAIRO_STATUS_SUCCESS) lastStatus_ = static_cast<int>(s);
    }
    void check() { noteFailure(cairo_status(cr_)); }

    // The Windows default puts pixel centres on whole coordinates, Cairo on half ones: by
    // default the drawing is moved half a pixel, so a one-pixel line on a whole coordinate fills
    // one row as it does there. The high-quality mode is Cairo's own.
    void applyPixelOffset(PixelOffsetMode mode) {
        pixelOffset_ = mode;
        cairo_identity_matrix(cr_);
        if (mode == PixelOffsetMode::Default) cairo_translate(cr_, 0.5, 0.5);
    }

    // Clips and block copies are given in device pixels, whatever the pixel offset.
    template <typename F> void withDeviceSpace(F&& f) {
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_identity_matrix(cr_);
        f();
        cairo_set_matrix(cr_, &m);
    }

    // An arc of the ellipse inscribed in the rectangle. Angles are along the ellipse as seen
    // (the ray from the centre), turned into the ellipse's own parameter.
    void addArc(const RectF& r, float startDeg, float sweepDeg, bool newFigure) {
        const double rx = 0.5 * r.w;
        const double ry = 0.5 * r.h;
        if (rx <= 0.0 || ry <= 0.0) return;
        const auto param = [&](double deg) {
            const double a = deg * kPi / 180.0;
            return std::atan2(rx * std::sin(a), ry * std::cos(a));
        };
        double sweep = sweepDeg * kPi / 180.0;
        double t0 = param(startDeg);
        double t1;
        if (std::fabs(sweepDeg) >= 360.0f) {
            t1 = t0 + (sweep > 0 ? 2.0 * kPi : -2.0 * kPi);
        } else {
            t1 = param(startDeg + sweepDeg);
            if (sweep > 0)
                while (t1 < t0)
                    t1 += 2.0 * kPi;
            else
                while (t1 > t0)
                    t1 -= 2.0 * kPi;
        }
        if (newFigure) cairo_new_sub_path(cr_);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_translate(cr_, r.x + rx, r.y + ry);
        cairo_scale(cr_, rx, ry);
        if (sweep > 0)
            cairo_arc(cr_, 0, 0, 1, t0, t1);
        else
            cairo_arc_negative(cr_, 0, 0, 1, t0, t1);
        cairo_set_matrix(cr_, &m);
    }

    // Figures as the Windows path builds them: an arc or a line continues the open figure with
    // a joining line; a rectangle, an ellipse or a close ends it.
    void buildPath(const Path& path) {
        bool open = false;
        for (const PathElement& e : path.elements) {
            switch (e.kind) {
            case PathElementKind::Arc:
                if (std::fabs(e.sweepDeg) < 0.1f) break;
                addArc(e.rect, e.startDeg, e.sweepDeg, !open);
                open = true;
                break;
            case PathElementKind::Rectangle:
                cairo_rectangle(cr_, e.rect.x, e.rect.y, e.rect.w, e.rect.h);
                open = false;
                break;
            case PathElementKind::Ellipse:
                addArc(e.rect, 0.0f, 360.0f, true);
                cairo_close_path(cr_);
                open = false;
                break;
            case PathElementKind::Line:
                if (open)
                    cairo_line_to(cr_, e.a.x, e.a.y);
                else
                    cairo_move_to(cr_, e.a.x, e.a.y);
                cairo_line_to(cr_, e.b.x, e.b.y);
                open = true;
                break;
            case PathElementKind::Close:
                if (open) cairo_close_path(cr_);
                open = false;
                break;
            }
        }
    }

    // Sets the fill as the source; a path gradient needs the path (in the context) it is made
    // from, and `shape` tells whether that path is a single ellipse.
    bool setSource(const Fill& fill, const Path* shape) {
        switch (fill.kind) {
        case FillKind::Solid: {
            const Rgba c = rgba(fill.colour);
            cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
            return true;
        }
        case FillKind::LinearGradient: {
            cairo_pattern_t* p = cairo_pattern_create_linear(fill.from.x, fill.from.y, fill.to.x, fill.to.y);
            addStops(p, fill.fromColour, fill.toColour);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); // the Windows brush tiles
            cairo_set_source(cr_, p);
            cairo_pattern_destroy(p);
            return true;
        }
        case FillKind::PathGradient:
            return setPathGradient(fill, shape);
        }
        return false;
    }

    // The centre colour at the middle of the path's extents, the surround colour on its outline,
    // in straight lines between: a radial gradient for an ellipse, otherwise a mesh of triangles
    // from the centre to each edge of the flattened outline.
    bool setPathGradient(const Fill& fill, const Path* shape) {
        double x0, y0, x1, y1;
        cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
        if (!(x1 > x0 && y1 > y0)) return false;
        const double cx = 0.5 * (x0 + x1);
        const double cy = 0.5 * (y0 + y1);
        cairo_pattern_t* p = nullptr;
        if (shape && shape->elements.size() == 1 && shape->elements[0].kind == PathElementKind::Ellipse) {
            p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
            addStops(p, fill.colour, fill.surroundColour);
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, 2.0 / (x1 - x0), 2.0 / (y1 - y0));
            cairo_matrix_translate(&m, -cx, -cy);
            cairo_pattern_set_matrix(p, &m);
        } else {
            cairo_path_t* flat = cairo_copy_path_flat(cr_);
            p = cairo_pattern_create_mesh();
            const Rgba centre = rgba(fill.colour);
            const Rgba edge = rgba(fill.surroundColour);
            double startX = 0, startY = 0, lastX = 0, lastY = 0;
            bool have = false;
            const auto patch = [&](double ax, double ay, double bx, double by) {
                cairo_mesh_pattern_begin_patch(p);
                cairo_mesh_pattern_move_to(p, cx, cy);
                cairo_mesh_pattern_line_to(p, ax, ay);
                cairo_mesh_pattern_line_to(p, bx, by);
                cairo_mesh_pattern_set_corner_color_rgba(p, 0, centre.r, centre.g, centre.b, centre.a);
                cairo_mesh_pattern_set_corner_color_rgba(p, 1, edge.r, edge.g, edge.b, edge.a);
                cairo_mesh_pattern_set_corner_color_rgba(p, 2, edge.r, edge.g, edge.b, edge.a);
                cairo_mesh_pattern_set_corner_color_rgba(p, 3, centre.r, centre.g, centre.b, centre.a);
                cairo_mesh_pattern_end_patch(p);
            };
            for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
                const cairo_path_data_t& d = flat->data[i];
                if (d.header.type == CAIRO_PATH_MOVE_TO) {
                    if (have && (lastX != startX || lastY != startY)) patch(lastX, lastY, startX, startY);
                    startX = lastX = d.header.length > 1 ? flat->data[i + 1].point.x : 0;
                    startY = lastY = d.header.length > 1 ? flat->data[i + 1].point.y : 0;
                    have = true;
                } else if (d.header.type == CAIRO_PATH_LINE_TO) {
                    const double x = flat->data[i + 1].point.x;
                    const double y = flat->data[i + 1].point.y;
                    patch(lastX, lastY, x, y);
                    lastX = x;
                    lastY = y;
                } else if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
                    if (lastX != startX || lastY != startY) patch(lastX, lastY, startX, startY);
                    lastX = startX;
                    lastY = startY;
                }
            }
            if (have && (lastX != startX || lastY != startY)) patch(lastX, lastY, startX, startY);
            cairo_path_destroy(flat);
        }
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return true;
    }

    void fillCurrentPath(const Fill& fill, const Path* shape) {
        if (setSource(fill, shape)) cairo_fill(cr_);
        cairo_new_path(cr_);
        check();
    }

    void stroke(const Pen& pen) {
        if (pen.fill.kind != FillKind::PathGradient && setSource(pen.fill, nullptr)) {
            cairo_set_line_width(cr_, pen.width);
            cairo_set_line_cap(cr_, pen.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(cr_, 10.0);
            cairo_stroke(cr_);
        }
        cairo_new_path(cr_);
        check();
    }

    // ---- Text ----

    // The Windows string layout keeps a sixth of the em free at each end of a line: measured
    // widths include it and near- or far-aligned text starts that far in from its edge.
    static float padding(const FontSpec& font) { return font.sizePx / 6.0f; }

    void useFace(const FaceChain& chain, size_t face, float sizePx) {
        cairo_set_font_face(cr_, chain.faces[face].face);
        cairo_set_font_size(cr_, sizePx);
    }

    LineMetrics metrics(const FaceChain& chain, float sizePx) {
        useFace(chain, 0, sizePx);
        cairo_font_extents_t e;
        cairo_font_extents(cr_, &e);
        return {static_cast<float>(e.ascent), static_cast<float>(e.height)};
    }

    // The advance of a line, without its trailing spaces (as the Windows measure leaves them out).
    float lineWidth(const FaceChain& chain, float sizePx, std::string_view line) {
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        double w = 0.0;
        for (const Run& run : splitRuns(chain, line)) {
            useFace(chain, run.face, sizePx);
            cairo_text_extents_t e;
            cairo_text_extents(cr_, run.text.c_str(), &e);
            w += e.x_advance;
        }
        return static_cast<float>(w);
    }

    void showLine(const FaceChain& chain, float sizePx, std::string_view line, double x, double baseline) {
        for (const Run& run : splitRuns(chain, line)) {
            useFace(chain, run.face, sizePx);
            cairo_scaled_font_t* font = cairo_get_scaled_font(cr_);
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, x, baseline, run.text.data(), static_cast<int>(run.text.size()),
                                                 &glyphs, &count, nullptr, nullptr, nullptr) ==
                CAIRO_STATUS_SUCCESS) {
                cairo_show_glyphs(cr_, glyphs, count);
                cairo_glyph_free(glyphs);
                cairo_text_extents_t e;
                cairo_text_extents(cr_, run.text.c_str(), &e);
                x += e.x_advance;
            }
        }
    }

    // The line cut to fit `width` with an ellipsis character after it.
    std::string trimmed(const FaceChain& chain, float sizePx, std::string line, float width, bool always) {
        static const std::string kEllipsis = "\u2026";
        if (!always && lineWidth(chain, sizePx, line) <= width) return line;
        while (!line.empty()) {
            std::string candidate = line;
            while (!candidate.empty() && candidate.back() == ' ')
                candidate.pop_back();
            candidate += kEllipsis;
            if (lineWidth(chain, sizePx, candidate) <= width) return candidate;
            // Drop the last character (with its continuation bytes).
            size_t cut = line.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            line.resize(cut);
        }
        return lineWidth(chain, sizePx, kEllipsis) <= width ? kEllipsis : std::string();
    }

    // Lines of the text in the box: broken at line feeds, wrapped at spaces to the width inside
    // the padding unless the format keeps one line, and, with ellipsis trimming, the lines too wide or the
    // last line shown cut with an ellipsis.
    std::vector<std::string> layoutLines(const FaceChain& chain, float sizePx, std::string_view text, float width,
                                         RectF layout, const TextFormat& format, const LineMetrics& m) {
        std::vector<std::string> lines;
        for (std::string_view rest = text;;) {
            const size_t cut = rest.find('\n');
            std::string_view para = rest.substr(0, cut);
            if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
            if (format.noWrap || layout.w <= 0.0f) {
                lines.emplace_back(para);
            } else {
                std::string line;
                size_t pos = 0;
                while (pos <= para.size()) {
                    size_t end = para.find(' ', pos);
                    if (end == std::string_view::npos) end = para.size();
                    const std::string word(para.substr(pos, end - pos));
                    const std::string joined = line.empty() ? word : line + " " + word;
                    if (!line.empty() && lineWidth(chain, sizePx, joined) > width) {
                        lines.push_back(line);
                        line = word;
                    } else {
                        line = joined;
                    }
                    pos = end + 1;
                }
                lines.push_back(line);
            }
            if (cut == std::string_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        if (!format.ellipsis || layout.w <= 0.0f) return lines;
        size_t shown = lines.size();
        if (layout.h > 0.0f && m.height > 0.0f)
            shown = std::clamp<size_t>(static_cast<size_t>(std::floor(layout.h / m.height + 1e-3f)), 1, lines.size());
        const bool more = shown < lines.size();
        lines.resize(shown);
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = trimmed(chain, sizePx, lines[i], width, more && i + 1 == lines.size());
        return lines;
    }
};

} // namespace

std::unique_ptr<GraphicsTarget> makeSurfaceTarget(cairo_surface_t* surface) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return nullptr;
    }
    return std::make_unique<CairoTarget>(cr);
}

cairo_surface_t* bitmapSurface(const Bitmap& bitmap) {
    const auto* b = dynamic_cast<const CairoBitmap*>(&bitmap);
    return b ? b->surface : nullptr;
}

std::string resolvedFamily(const FontSpec& font) {
    const FaceChain& chain = faceChain(font);
    return chain.faces.empty() ? std::string() : chain.faces.front().family;
}

std::string familyForCodePoint(const FontSpec& font, char32_t codePoint) {
    const FaceChain& chain = faceChain(font);
    for (const Face& f : chain.faces)
        if (f.charset && FcCharSetHasChar(f.charset, codePoint)) return f.family;
    return {};
}

void releaseCachedFonts() {
    for (FaceChain& c : gFaceChains)
        for (Face& f : c.faces) {
            cairo_font_face_destroy(f.face);
            FcPatternDestroy(f.pattern);
        }
    gFaceChains.clear();
}

} // namespace zephyl::linux_gfx
