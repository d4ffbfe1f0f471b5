/*
 * Turns the engine's display spectrum into a receding stack of lines with two sweep markers over
 * it. Each tick copies the spectrum into a ring of rows in the editor state, and while levels move
 * it invalidates the area. The paint then walks that ring from oldest to newest. The ring index
 * names the next row to write, so writer and painter must agree that the newest row is the one
 * before it. Box and grid are drawn separately, so a cached layer can supply them.
 */
#include "panels/waterfall.h"

#include "graphics/toolkit.h"
#include "editor/editor_session.h"

#include <algorithm>

namespace zephyl {

namespace {

constexpr int kRows = kSpectrumHistoryRows;
constexpr int kBins = kSpectrumHistoryBins;

// Rows fade from the accent cyan toward a dim blue as they age (depth 0 newest, 1 oldest).
Pen rowPen(int age, float depth) {
    if (age == 0) return Pen::solid(palette::kCyanLight, 2.0f);
    const float fresh = 1.0f - depth;
    // Alpha falls from 235 to 65 and the colour from (110, 196, 232) to (56, 118, 165) as depth
    // goes from 0 to 1.
    const auto a = static_cast<uint32_t>((1.0f - 0.72f * depth) * 235.0f);
    const auto r = 56u + static_cast<uint32_t>(54.0f * fresh);
    const auto gr = 118u + static_cast<uint32_t>(78.0f * fresh);
    const auto b = 165u + static_cast<uint32_t>(67.0f * fresh);
    return Pen::solid(a << 24 | r << 16 | gr << 8 | b, 1.05f);
}

void paintRows(GraphicsTarget& g, const EditorWindow& ed) {
    // Oldest first, so that nearer rows paint over those behind them.
    for (int age = kRows - 1; age >= 0; --age) {
        // With 8 rows and the index at 2, age 0 gives (2 + 7) % 8 = 1, the row just written, and
        // age 7 gives 2, the oldest, which the next snapshot overwrites.
        const int row = ((ed.spectrumRow - age + kRows - 1) % kRows + kRows) % kRows;
        const float depth = static_cast<float>(age) / (kRows - 1);
        const auto& values = ed.spectrumHistory[static_cast<size_t>(row)];
        PointF points[kBins];
        for (int i = 0; i < kBins; ++i) {
            const float v = values[static_cast<size_t>(i)];
            // Depth shifts a row up to 26 right and 44 up, which makes the perspective. A level of
            // 1 rises 145, so the front row peaks at y 189; the floor of 104 keeps larger levels
            // inside the box.
            points[i] = {454.0f + 26.0f * depth + 344.0f * static_cast<float>(i) / (kBins - 1),
                         std::max(104.0f, 334.0f - 44.0f * depth - 145.0f * v)};
        }
        Path line;
        for (int i = 1; i < kBins; ++i)
            line.addLine(points[i - 1], points[i]);
        // Only the newest row gets a faint fill down to y 350, laid before its line so that the
        // stroke stays on top.
        if (age == 0) {
            Path area;
            area.addLine({points[0].x, 350}, points[0]);
            area.elements.insert(area.elements.end(), line.elements.begin(), line.elements.end());
            area.addLine(points[kBins - 1], {points[kBins - 1].x, 350});
            area.close();
            g.fillPath(area, Fill::solid(0x1C6EC4E8));
        }
        g.drawPath(line, rowPen(age, depth));
    }
}

void paintMarker(GraphicsTarget& g, float position, Argb lineColour, const char* label, float labelShift,
                 float labelMaxX, float labelY, Argb labelColour) {
    // Position 0.5 lands at x 640, and out-of-range positions stop at 456 or 824. The label is
    // clamped separately: at position 1 the phaser's would start at 788 but is held at 748.
    const float x = 456.0f + 368.0f * std::clamp(position, 0.0f, 1.0f);
    g.drawLine({x, 100}, {x, 350}, Pen::solid(lineColour, 1.3f));
    g.drawText(label, makeFont(kEditorFont, 8.0f, FontStyle::Bold),
               {std::clamp(x - labelShift, 454.0f, labelMaxX), labelY, 0, 0}, TextFormat{}, labelColour);
}

} // namespace

void takeSpectrumSnapshot(EditorSession& session) {
    EditorWindow& ed = session.editor;
    auto& row = ed.spectrumHistory[static_cast<size_t>(ed.spectrumRow % kRows)];
    // Relaxed loads impose no order between bins, so one row may mix two engine updates, which
    // affects only the picture.
    for (int i = 0; i < kBins; ++i)
        row[static_cast<size_t>(i)] =
            session.core.engine.telemetry.notchSpectrum[static_cast<size_t>(i)].load(std::memory_order_relaxed);
    ed.spectrumRow = (ed.spectrumRow + 1) % kRows;
}

void paintWaterfallBackdrop(GraphicsTarget& g) {
    drawRoundedBox(g, 446, 94, 388, 262, 6, Fill::solid(0xFF06090F), Pen::solid(0xA51C2738, 1.0f));
    const Pen grid = Pen::solid(0x223E5472, 1.0f);
    for (int i = 1; i <= 5; ++i) {
        // Five lines cut the height of 262 into six bands; the seven below cut the width of 388
        // into eight.
        const float y = 94.0f + 43.666668f * static_cast<float>(i);
        g.drawLine({450, y}, {830, y}, grid);
    }
    for (int i = 1; i <= 7; ++i) {
        const float x = 446.0f + 48.5f * static_cast<float>(i);
        g.drawLine({x, 98}, {x, 352}, grid);
    }
}

void paintWaterfall(GraphicsTarget& g, const EditorSession& session) {
    if (g.isVisible(toRectF(kWaterfallArea))) {
        if (!session.editor.backdropInLayer) paintWaterfallBackdrop(g);
        paintRows(g, session.editor);
        // The sweep positions the tick took, as the orbit's dots show them, so that a paint
        // draws the markers where the tick invalidated the waterfall for them.
        const EditorWindow& ed = session.editor;
        paintMarker(g, ed.orbitPhaserShown, 0xA56EC4E8, "PHASER NOTCH", 36, 748, 102, palette::kCyanLight);
        paintMarker(g, ed.orbitFlangerShown, 0xA5E2BC7A, "TZF COMB", 28, 768, 336, palette::kGoldLight);
    }
    // Tested apart from the waterfall because the caption starts at y 364, below the area that
    // ticks invalidate, which ends at 358.
    if (!g.isVisible({444, 364, 392, 14})) return;
    g.drawText("3D SPECTRAL WATERFALL  //  LIVE PHASER NOTCH & BBD COMB TELEMETRY",
               makeFont(kEditorFont, 8.0f, FontStyle::Regular), {444, 364, 392, 14}, TextFormat::centred(),
               palette::kMutedText);
}

namespace {

// Holds no state of its own: history and marker positions stay in the session.
class WaterfallComponent final : public EditorComponent {
  public:
    ComponentPlace place() const override { return ComponentPlace::CentreDisplay; }
    bool shown(const EditorSession& session) const override { return session.editor.centreTab != 1; }
    RectF bounds() const override { return {444, 92, 392, 286}; } // the box down to the caption
    void paint(GraphicsTarget& g, EditorSession& session) override { paintWaterfall(g, session); }
    RectI backdropArea() const override { return kWaterfallArea; }
    void paintBackdrop(GraphicsTarget& g) override { paintWaterfallBackdrop(g); }
    // The history fills whichever tab is shown; the rows move while levels do.
    void tick(EditorSession& session, WindowHost& host, const ComponentTick& t) override {
        // Must precede the invalidation test, so that the ring advances even when nothing is
        // repainted.
        takeSpectrumSnapshot(session);
        if (t.invalidate && t.levelsMove) host.invalidateRect(kWaterfallArea);
    }
};

} // namespace

std::unique_ptr<EditorComponent> makeWaterfall() {
    return std::make_unique<WaterfallComponent>();
}

} // namespace zephyl
