// The Cairo drawing target on real image surfaces, read back pixel by pixel: shapes and their
// anti-aliased edges, gradients, caps, text alignment, trimming and fonts, clips, bitmaps, and
// the whole editor compared with the Windows capture kept in data/.

#include "editor/editor_frame.h"
#include "editor/editor_scale.h"
#include "graphics/toolkit.h"
#include "editor/vault_link.h"
#include "platform/linux/cairo_target.h"
#include "platform/linux/offscreen_host.h"
#include "formats/vst2/plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zephyl;
using namespace zephyl::linux_gfx;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixelOf(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t p;
    std::memcpy(&p, data + y * stride + 4 * x, 4);
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}

// An opaque black w x h image and a target on it.
class Canvas {
  public:
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), w_(w), h_(h) {
        g = makeSurfaceTarget(surface);
        g->clear(0xFF000000);
    }
    ~Canvas() {
        g.reset();
        cairo_surface_destroy(surface);
    }
    Rgb at(int x, int y) const { return pixelOf(surface, x, y); }
    // Whether the pixel is lit (any channel above the threshold).
    bool lit(int x, int y, int threshold = 60) const {
        const Rgb c = at(x, y);
        return std::max({c.r, c.g, c.b}) > threshold;
    }
    // The lit columns' extent in the rows [y0, y1): {first, last}, or {-1, -1}.
    std::pair<int, int> inkColumns(int y0, int y1) const {
        int first = -1, last = -1;
        for (int x = 0; x < w_; ++x)
            for (int y = y0; y < y1; ++y)
                if (lit(x, y)) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
    int height() const { return h_; }

    cairo_surface_t* surface;
    std::unique_ptr<GraphicsTarget> g;

  private:
    int w_, h_;
};

} // namespace

TEST(CairoShapes, RoundedBoxFillsItsColourWithAnEdgeThatFollowsSmoothing) {
    struct Case {
        SmoothingMode mode;
        bool partialEdge;
    };
    for (const Case c : {Case{SmoothingMode::HighQuality, true}, Case{SmoothingMode::None, false}}) {
        Canvas k(100, 60);
        k.g->setSmoothing(c.mode);
        // Whole coordinates are pixel centres, as on Windows: the edge at x 10 covers half of
        // column 10 when anti-aliased.
        drawRoundedBox(*k.g, 10, 10, 60, 30, 6, Fill::solid(0xFF40A0E0), std::nullopt);
        const Rgb inside = k.at(40, 25);
        EXPECT_NEAR(inside.r, 0x40, 1);
        EXPECT_NEAR(inside.g, 0xA0, 1);
        EXPECT_NEAR(inside.b, 0xE0, 1);
        EXPECT_EQ(k.at(8, 25).b, 0);
        EXPECT_EQ(k.at(11, 25).b, 0xE0);
        const int edge = k.at(10, 25).b;
        if (c.partialEdge) {
            EXPECT_GT(edge, 0x40) << edge;
            EXPECT_LT(edge, 0xA0) << edge;
        } else {
            EXPECT_TRUE(edge == 0 || edge == 0xE0) << edge;
        }
        EXPECT_LT(k.at(10, 10).b, 0x20) << "the rounded corner leaves the box's corner dark";
    }
}

TEST(CairoShapes, GradientsReachTheirEndColours) {
    Canvas k(160, 120);
    k.g->setSmoothing(SmoothingMode::HighQuality);
    // Linear, left red to right blue at x 100, tiled beyond; the fill starts left of the
    // picture so that column 0 (centred on the gradient's first point) is wholly covered.
    k.g->fillRectangle({-10, 0, 160, 20}, Fill::linear({0, 0}, 0xFFFF0000, {100, 0}, 0xFF0000FF));
    EXPECT_GT(k.at(0, 10).r, 250);
    EXPECT_GT(k.at(99, 10).b, 250);
    EXPECT_NEAR(k.at(50, 10).r, 128, 4);
    EXPECT_NEAR(k.at(50, 10).b, 128, 4);
    EXPECT_GT(k.at(102, 10).r, 245) << "the gradient starts again past its end";

    // Path gradient on an ellipse: white centre fading to transparent black; half way out the
    // colour and its alpha both halve, a quarter of white over black.
    k.g->fillEllipse({0, 30, 100, 60}, Fill::pathGradient(0xFFFFFFFF, 0x00000000));
    EXPECT_GT(k.at(50, 60).r, 245);
    EXPECT_NEAR(k.at(75, 60).r, 64, 8);
    EXPECT_LT(k.at(98, 60).r, 12);

    // Path gradient on a rectangle: white centre, opaque black outline.
    Path square;
    square.addRectangle({110, 30, 40, 40});
    k.g->fillPath(square, Fill::pathGradient(0xFFFFFFFF, 0xFF000000));
    EXPECT_GT(k.at(130, 50).r, 240);
    EXPECT_NEAR(k.at(140, 50).r, 128, 10);
    EXPECT_LT(k.at(111, 31).r, 30);
}

TEST(CairoShapes, RoundCapsReachBeyondTheLineEnd) {
    for (const bool round : {true, false}) {
        Canvas k(100, 40);
        k.g->setSmoothing(SmoothingMode::HighQuality);
        k.g->drawLine({20, 20}, {60, 20}, Pen::solid(0xFFFFFFFF, 8.0f, round));
        EXPECT_GT(k.at(40, 20).r, 250);
        EXPECT_EQ(k.lit(63, 20), round) << (round ? "round" : "flat");
        EXPECT_EQ(k.lit(17, 20), round) << (round ? "round" : "flat");
        EXPECT_FALSE(k.lit(63, 15)) << "a cap is round, not square";
    }
}

TEST(CairoText, AlignmentPlacesTheMeasuredLineInItsBox) {
    const FontSpec font = makeFont(kEditorFont, 14.0f, FontStyle::Bold);
    struct Case {
        TextAlign align;
        const char* name;
    };
    for (const Case c : {Case{TextAlign::Near, "near"}, Case{TextAlign::Centre, "centre"}, Case{TextAlign::Far, "far"}}) {
        Canvas k(240, 40);
        k.g->setTextRendering(TextRenderingMode::ClearTypeGridFit);
        const float w = k.g->measureText("MEASURE", font).w;
        ASSERT_GT(w, 40.0f);
        const RectF box{20, 5, 200, 30};
        k.g->drawText("MEASURE", font, box, TextFormat{c.align, TextAlign::Centre, false, true}, 0xFFFFFFFF);
        const auto [first, last] = k.inkColumns(0, 40);
        ASSERT_GE(first, 0) << c.name;
        const float expectedLeft = c.align == TextAlign::Near     ? box.x
                                   : c.align == TextAlign::Centre ? box.x + 0.5f * (box.w - w)
                                                                  : box.x + box.w - w;
        // The measured width holds a sixth of the em of padding at each end; the ink lies within
        // the rest, a side bearing (a pixel or two) from its ends.
        const float pad = font.sizePx / 6.0f;
        EXPECT_NEAR(first, expectedLeft + pad, 2.5f) << c.name;
        EXPECT_NEAR(last + 1, expectedLeft + w - pad, 2.5f) << c.name;
        // Centred on the box's height: the capitals' middle near the box's middle.
        int top = -1, bottom = -1;
        for (int y = 0; y < 40; ++y)
            for (int x = first; x <= last; ++x)
                if (k.lit(x, y)) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        EXPECT_NEAR(0.5f * (top + bottom), box.y + 0.5f * box.h, 3.0f) << c.name;
    }
}

TEST(CairoText, MeasureIsTheSameInEveryRenderingModeAndGrowsWithTheText) {
    const FontSpec font = makeFont(kEditorFont, 10.0f, FontStyle::Regular);
    Canvas k(10, 10);
    const SizeF base = k.g->measureText("Route: P", font);
    for (const TextRenderingMode m :
         {TextRenderingMode::SystemDefault, TextRenderingMode::ClearTypeGridFit, TextRenderingMode::AntiAlias}) {
        k.g->setTextRendering(m);
        EXPECT_FLOAT_EQ(k.g->measureText("Route: P", font).w, base.w);
    }
    EXPECT_GT(k.g->measureText("Route: P  |  Phaser", font).w, base.w + 20.0f);
    EXPECT_FLOAT_EQ(k.g->measureText("Route: P   ", font).w, base.w) << "trailing spaces are left out";
    EXPECT_NEAR(k.g->measureText("A\nB", font).h, 2.0f * base.h, 0.01f);
    EXPECT_GT(base.h, 10.0f);
    EXPECT_LT(base.h, 14.0f);
}

TEST(CairoText, EllipsisTrimmingKeepsInsideTheBoxAndEndsInDots) {
    const FontSpec font = makeFont(kEditorFont, 12.0f, FontStyle::Regular);
    const char* text = "A VERY LONG PRESET NAME THAT DOES NOT FIT";
    const RectF box{10, 10, 90, 20};
    for (const bool ellipsis : {true, false}) {
        Canvas k(240, 40);
        k.g->drawText(text, font, box, TextFormat{TextAlign::Near, TextAlign::Centre, ellipsis, true}, 0xFFFFFFFF);
        const auto [first, last] = k.inkColumns(0, 40);
        ASSERT_GE(first, 0);
        EXPECT_LT(last, static_cast<int>(box.x + box.w)) << "text stays in its box";
        // The last few pixels of ink: three dots on the baseline have no ink in the upper half
        // of the line; a letter cut at the edge has.
        int upper = 0;
        for (int x = last - 7; x <= last; ++x)
            for (int y = 10; y < 19; ++y)
                if (k.lit(x, y)) ++upper;
        if (ellipsis)
            EXPECT_EQ(upper, 0);
        else
            EXPECT_GT(upper, 0);
    }
    // Wrapped text that does not fit the box's height ends its last shown line in an ellipsis.
    Canvas k(240, 60);
    k.g->drawText(text, font, {10, 10, 120, 16}, TextFormat{TextAlign::Near, TextAlign::Near, true, false},
                  0xFFFFFFFF);
    const auto [first, last] = k.inkColumns(0, 60);
    ASSERT_GE(first, 0);
    EXPECT_LT(last, 130);
    int below = 0;
    for (int y = 27; y < 60; ++y)
        for (int x = 0; x < 240; ++x)
            if (k.lit(x, y)) ++below;
    EXPECT_EQ(below, 0) << "only the line that fits is shown";
}

TEST(CairoClip, RegionsAndPushedClipsKeepEverythingOutsideUntouched) {
    Canvas k(100, 60);
    k.g->setClip(ClipRegion{{{10, 10, 20, 20}, {50, 10, 20, 20}}});
    EXPECT_TRUE(k.g->isVisible({15, 15, 2, 2}));
    EXPECT_FALSE(k.g->isVisible({35, 15, 10, 2}));
    k.g->fillRectangle({0, 0, 100, 60}, Fill::solid(0xFFFF0000));
    EXPECT_EQ(k.at(15, 15).r, 255);
    EXPECT_EQ(k.at(55, 15).r, 255);
    EXPECT_EQ(k.at(40, 15).r, 0);
    EXPECT_EQ(k.at(9, 15).r, 0);
    EXPECT_EQ(k.at(30, 15).r, 0) << "a region's right edge is exclusive";

    k.g->resetClip();
    k.g->pushClip({0, 40, 50, 20});
    EXPECT_FALSE(k.g->isVisible({60, 45, 5, 5}));
    k.g->fillRectangle({0, 0, 100, 60}, Fill::solid(0xFF00FF00));
    k.g->popClip();
    EXPECT_EQ(k.at(10, 50).g, 255);
    EXPECT_EQ(k.at(60, 50).g, 0);
    EXPECT_EQ(k.at(40, 15).g, 0);
    EXPECT_TRUE(k.g->isVisible({60, 45, 5, 5}));

    k.g->setClip(ClipRegion{});
    EXPECT_FALSE(k.g->isVisible({0, 0, 100, 60}));
    k.g->fillRectangle({0, 0, 100, 60}, Fill::solid(0xFF0000FF));
    EXPECT_EQ(k.at(40, 15).b, 0) << "an empty region clips everything away";
    EXPECT_EQ(k.g->lastStatus(), 0);
}

TEST(CairoBitmaps, DrawnIntoAndFromAtTheirSizeAndScaled) {
    Canvas k(100, 60);
    std::unique_ptr<Bitmap> b = k.g->createBitmap(20, 20);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 20);
    EXPECT_EQ(b->height(), 20);
    {
        std::unique_ptr<GraphicsTarget> t = k.g->targetFor(*b);
        ASSERT_NE(t, nullptr);
        t->setPixelOffset(PixelOffsetMode::HighQuality);
        t->fillRectangle({0, 0, 10, 20}, Fill::solid(0x80FF0000)); // left half: half-covering red
    }
    k.g->drawBitmap(*b, {10, 10, 20, 20});
    EXPECT_NEAR(k.at(14, 20).r, 128, 2);
    EXPECT_EQ(k.at(25, 20).r, 0) << "the bitmap's transparent half leaves the picture alone";
    k.g->setInterpolation(InterpolationMode::HighQualityBicubic);
    k.g->drawBitmap(*b, {50, 0, 40, 40});
    EXPECT_NEAR(k.at(58, 20).r, 128, 3);
    EXPECT_LT(k.at(82, 20).r, 3);
    EXPECT_EQ(k.g->createBitmap(0, 5), nullptr);
    {
        // A bitmap of another target is refused rather than misread.
        struct Foreign : Bitmap {
            int width() const override { return 4; }
            int height() const override { return 4; }
        } foreign;
        EXPECT_EQ(k.g->targetFor(foreign), nullptr);
        k.g->drawBitmap(foreign, {0, 0, 4, 4});
    }
}

// Every character the editor's code draws as text has a glyph in the font chain (regular and
// bold), so none is drawn as a box; the marks drawn as paths are left out.
TEST(CairoFonts, EveryCharacterOfTheEditorsTextsHasAGlyph) {
    const std::string resolved = resolvedFamily(makeFont(kEditorFont, 10, FontStyle::Regular));
    const std::set<std::string> chain{kEditorFont, "Tahoma", "Arial", "Liberation Sans", "DejaVu Sans"};
    EXPECT_TRUE(chain.count(resolved)) << resolved;

    const std::set<char32_t> paths{0x25B4, 0x25BE, 0x21C4};
    std::set<char32_t> used{0x2026}; // the trimming ellipsis
    const std::regex escape(R"(\\u([0-9A-Fa-f]{4}))");
    const std::filesystem::path src = std::filesystem::path(ZEPHYL_TEST_DATA_DIR) / ".." / ".." / ".." / "src";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string p = entry.path().generic_string();
        if (p.find("/platform/win32/") != std::string::npos || p.find("/dsp/") != std::string::npos) continue;
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), escape); it != std::sregex_iterator(); ++it)
            used.insert(static_cast<char32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    }
    EXPECT_GT(used.size(), 8u);
    for (const char32_t c : used) {
        if (paths.count(c)) continue;
        for (const FontStyle style : {FontStyle::Regular, FontStyle::Bold})
            EXPECT_FALSE(familyForCodePoint(makeFont(kEditorFont, 10, style), c).empty())
                << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

// ---- The whole editor ----------------------------------------------------------------------

namespace {

constexpr int kTile = 40;

// The mean colour of each tile x tile square (40 x 40 by default), one pixel per tile.
std::vector<Rgb> tileMeans(cairo_surface_t* s, int tile = kTile) {
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    std::vector<Rgb> tiles;
    for (int ty = 0; ty < h / tile; ++ty)
        for (int tx = 0; tx < w / tile; ++tx) {
            int sum[3] = {0, 0, 0};
            for (int y = ty * tile; y < (ty + 1) * tile; ++y)
                for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
                    const Rgb c = pixelOf(s, x, y);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            const int n = tile * tile;
            tiles.push_back({(sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n});
        }
    return tiles;
}

// How far two tile pictures are apart: the mean and the largest per-tile difference (the mean
// of the three channels' absolute differences).
struct TileDifference {
    double mean = 0;
    double worst = 0;
};

TileDifference compareTiles(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    TileDifference d;
    for (size_t i = 0; i < a.size(); ++i) {
        const double t = (std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b)) / 3.0;
        d.mean += t;
        d.worst = std::max(d.worst, t);
    }
    d.mean /= static_cast<double>(a.size());
    return d;
}

// An off-screen host that can lose one layer's drawing (its target draws into a scratch surface),
// the fault the comparison must catch.
class FaultyHost : public OffscreenHost {
  public:
    FaultyHost(int w, int h, int lostLayer) : OffscreenHost(w, h), lost_(lostLayer) {
        scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    ~FaultyHost() override { cairo_surface_destroy(scratch_); }
    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) override {
        if (static_cast<int>(layer) == lost_) return makeSurfaceTarget(scratch_);
        return OffscreenHost::layerTarget(layer);
    }

  private:
    int lost_;
    cairo_surface_t* scratch_;
};

bool hasBackup() {
    return true;
}

// Measured on this machine against the wine capture (Liberation Sans here for the missing
// Segoe UI, wine's Tahoma there): a mean tile difference of 0.76 levels and a worst tile of 5.0
// (text-heavy tiles, where the two fonts' shapes differ). The limits leave room for other
// FreeType, fontconfig or wine versions. Left out, the static layer gives 11.3 and 52, the
// dynamic content 6.8 and 64. (The EQ backdrop's faint grid, 0.94 and 5.3, is below what tile
// means can tell.)
constexpr double kMeanTolerance = 2.0;
constexpr double kWorstTolerance = 15.0;

} // namespace

class CairoEditorFrame : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    VaultLink saved = vaultLink();

    // The Windows capture's instance had a backup in its vault (the RECOVER pill lit).
    void SetUp() override { vaultLink().hasBackup = hasBackup; }
    void TearDown() override { vaultLink() = saved; }

    // The Windows picture's tile means: the Windows editor test DefaultFrameIsWrittenWithItsTileMeans
    // (tests/win/editor_test.cpp, under wine) writes them to build/artifacts/editor_default_tiles.png
    // beside the full capture; data/gdiplus_editor_tiles.png is a copy of that file.
    static std::vector<Rgb> reference() {
        const std::string path = std::string(ZEPHYL_TEST_DATA_DIR) + "/gdiplus_editor_tiles.png";
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << path;
        std::vector<Rgb> tiles;
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
            for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
                for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
                    tiles.push_back(pixelOf(s, x, y));
        cairo_surface_destroy(s);
        return tiles;
    }
};

TEST_F(CairoEditorFrame, WholeEditorMatchesTheWindowsCaptureTileByTile) {
    OffscreenHost host(1280, 760);
    paintEditor(host, instance, nullptr, {0, 0, 0, 0});
    std::filesystem::create_directories(ZEPHYL_ARTIFACTS_DIR);
    const std::string png = std::string(ZEPHYL_ARTIFACTS_DIR) + "/linux_editor.png";
    EXPECT_TRUE(host.writePng(png)) << png;
    releaseCachedFonts();

    const std::vector<Rgb> ref = reference();
    const std::vector<Rgb> tiles = tileMeans(host.window());
    ASSERT_EQ(ref.size(), 32u * 19u);
    ASSERT_EQ(tiles.size(), ref.size());
    const TileDifference d = compareTiles(tiles, ref);
    std::printf("linux editor vs windows capture: mean tile difference %.2f, worst %.2f\n", d.mean, d.worst);
    EXPECT_LT(d.mean, kMeanTolerance);
    EXPECT_LT(d.worst, kWorstTolerance);
}

TEST_F(CairoEditorFrame, ALayerLeftOutFailsTheComparison) {
    const std::vector<Rgb> ref = reference();
    ASSERT_EQ(ref.size(), 32u * 19u);
    for (const EditorLayer lost : {EditorLayer::Static, EditorLayer::BackBuffer}) {
        FaultyHost host(1280, 760, static_cast<int>(lost));
        paintEditor(host, instance, nullptr, {0, 0, 0, 0});
        const TileDifference d = compareTiles(tileMeans(host.window()), ref);
        std::printf("layer %d left out: mean tile difference %.2f, worst %.2f\n", static_cast<int>(lost), d.mean,
                    d.worst);
        EXPECT_TRUE(d.mean >= kMeanTolerance || d.worst >= kWorstTolerance) << static_cast<int>(lost);
    }
}

// ---- The editor at other factors -------------------------------------------------------------

namespace {

// Measured here: against the 100 % picture, the 150 % one's 60-pixel tiles differ by a mean of
// 0.26 levels and at worst 3.3, the 200 % one's 80-pixel tiles by 0.26 and 2.7 (text drawn at
// the larger size, hinted differently, and anti-aliased edges). A lost static layer at 150 %
// gives 11.3 and 54, a lost back buffer 6.7 and 65.
constexpr double kScaledMeanTolerance = 1.0;
constexpr double kScaledWorstTolerance = 10.0;

std::vector<Rgb> editorTilesAt(EditorSession& session, float scale, int lostLayer = -1) {
    session.scale = scale;
    FaultyHost host(scaledEditorWidth(scale), scaledEditorHeight(scale), lostLayer);
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    char name[64];
    std::snprintf(name, sizeof name, "/linux_editor_%d%s.png", static_cast<int>(std::lround(scale * 100)),
                  lostLayer >= 0 ? "_broken" : "");
    std::filesystem::create_directories(ZEPHYL_ARTIFACTS_DIR);
    host.writePng(std::string(ZEPHYL_ARTIFACTS_DIR) + name);
    return tileMeans(host.window(), static_cast<int>(std::lround(kTile * scale)));
}

} // namespace

TEST_F(CairoEditorFrame, ScaledEditorIsTheSamePictureAtItsResolution) {
    const std::vector<Rgb> one = editorTilesAt(instance, 1.0f);
    ASSERT_EQ(one.size(), 32u * 19u);
    for (const float s : {1.5f, 2.0f}) {
        const std::vector<Rgb> scaled = editorTilesAt(instance, s);
        ASSERT_EQ(scaled.size(), one.size()) << s;
        const TileDifference d = compareTiles(scaled, one);
        std::printf("editor at %.0f%% vs 100%%: mean tile difference %.2f, worst %.2f\n", s * 100, d.mean, d.worst);
        EXPECT_LT(d.mean, kScaledMeanTolerance) << s;
        EXPECT_LT(d.worst, kScaledWorstTolerance) << s;
    }
    for (const EditorLayer lost : {EditorLayer::Static, EditorLayer::BackBuffer}) {
        const TileDifference d = compareTiles(editorTilesAt(instance, 1.5f, static_cast<int>(lost)), one);
        std::printf("150%% with layer %d left out: mean tile difference %.2f, worst %.2f\n", static_cast<int>(lost),
                    d.mean, d.worst);
        EXPECT_TRUE(d.mean >= kScaledMeanTolerance || d.worst >= kScaledWorstTolerance) << static_cast<int>(lost);
    }
    releaseCachedFonts();
}
