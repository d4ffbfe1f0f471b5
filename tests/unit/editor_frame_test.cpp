#include "editor/editor_frame.h"
#include "editor/vault_link.h"
#include "editor/visualizers.h"
#include "panels/eq_editor.h"
#include "panels/gate_step_editor.h"
#include "panels/waterfall.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::RecordingHost;

namespace {

int gSaves = 0;
void countSave(EditorSession&) {
    ++gSaves;
}

class FrameTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingHost host;
    VaultLink saved = vaultLink();

    void SetUp() override {
        gSaves = 0;
        vaultLink().saveNow = countSave;
        instance.vaultSavePending = false;
    }
    void TearDown() override { vaultLink() = saved; }

    void paintAll() { paintEditor(host, instance, nullptr, {0, 0, 0, 0}); }
    // Ticks that invalidated anything, the whole window or some rectangles.
    int ticksThatInvalidate(int ticks) {
        int n = 0;
        for (int i = 0; i < ticks; ++i) {
            const size_t before = host.invalidations + host.invalidatedRects.size();
            host.tickMs += 25;
            host.nowNs += 25'000'000;
            editorTick(instance, host);
            if (host.invalidations + host.invalidatedRects.size() > before) ++n;
        }
        return n;
    }
};

bool sameRect(RectI a, RectI b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

} // namespace

TEST(PresentArea, ClipsToTheClientAndFallsBackToTheWholeWindow) {
    struct Case {
        RectI paint;
        bool full;
        RectI want;
    };
    const Case cases[] = {
        {{300, 300, 10, 10}, false, {300, 300, 10, 10}},
        {{-20, 700, 100, 100}, false, {0, 700, 80, 60}}, // partly outside
        {{0, 0, 0, 0}, false, {0, 0, 1280, 760}},        // empty
        {{1300, 10, 50, 50}, false, {0, 0, 1280, 760}},  // wholly outside
        {{300, 300, 10, 10}, true, {0, 0, 1280, 760}},   // browser open
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameRect(presentArea(c.paint, 1280, 760, c.full), c.want));
}

TEST_F(FrameTest, StaticLayerIsRenderedOncePerOpen) {
    paintAll();
    paintAll();
    paintEditor(host, instance, nullptr, {100, 100, 20, 20});
    EXPECT_EQ(host.statics.creations, 1);
    EXPECT_EQ(countLines(host.statics.lines, "\"01 // ANALOG PHASER LADDER\""), 1);
    host.releaseLayers(); // close and reopen
    paintAll();
    EXPECT_EQ(host.statics.creations, 2);
    EXPECT_EQ(countLines(host.statics.lines, "\"01 // ANALOG PHASER LADDER\""), 2);
    EXPECT_EQ(host.back.creations, 2);
}

TEST_F(FrameTest, ResizedClientRemakesBothLayers) {
    paintAll();
    host.width = 640;
    paintAll();
    EXPECT_EQ(host.statics.creations, 2);
    EXPECT_TRUE(sameRect(host.presents.back(), {0, 0, 640, 760}));
}

TEST_F(FrameTest, UpdateRegionIsCopiedClippedAndPresented) {
    paintAll();
    host.back.lines.clear();
    const ClipRegion region{{{240, 300, 10, 10}}};
    paintEditor(host, instance, &region, {240, 300, 10, 10});
    EXPECT_TRUE(sameRect(host.staticCopies.back(), {240, 300, 10, 10}));
    EXPECT_TRUE(sameRect(host.presents.back(), {240, 300, 10, 10}));
    EXPECT_EQ(host.back.lines.front(), "setClip (240,300,10,10)");
    EXPECT_EQ(countLines(host.back.lines, "drawBitmap 60x60 (217,266,60,60)"), 1); // STEREO SPREAD's dial
    EXPECT_EQ(countLines(host.back.lines, "\"CENTER FREQ\""), 0);
}

TEST_F(FrameTest, AScatteredRegionRefreshesAndPresentsOnlyItsRectangles) {
    paintAll();
    host.staticCopies.clear();
    host.presents.clear();
    const ClipRegion meters{{{10, 56, 52, 678}, {1218, 56, 52, 678}}};
    paintEditor(host, instance, &meters, {10, 56, 1260, 678}); // the paint rectangle spans both
    ASSERT_EQ(host.staticCopies.size(), 2u);
    ASSERT_EQ(host.presents.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(sameRect(host.staticCopies[i], meters.rects[i]));
        EXPECT_TRUE(sameRect(host.presents[i], meters.rects[i]));
    }
}

TEST_F(FrameTest, OpenBrowserForcesTheWholeFrameWithoutClip) {
    instance.editor.presetBrowserOpen = true;
    const ClipRegion region{{{300, 300, 10, 10}}};
    paintEditor(host, instance, &region, {300, 300, 10, 10});
    EXPECT_TRUE(sameRect(host.staticCopies.back(), {0, 0, 1280, 760}));
    EXPECT_TRUE(sameRect(host.presents.back(), {0, 0, 1280, 760}));
    EXPECT_EQ(countLines(host.back.lines, "setClip"), 0);
    EXPECT_EQ(countLines(host.back.lines, "\"CENTER FREQ\""), 1);
}

TEST_F(FrameTest, NothingIsPaintedWithoutAClientAreaOrABackBuffer) {
    host.width = 0;
    paintAll();
    host.width = 1280;
    host.layersAvailable = false;
    paintAll();
    EXPECT_TRUE(host.presents.empty());
    EXPECT_TRUE(host.back.lines.empty());
}

TEST_F(FrameTest, QuietEditorRepaintsOnceAfterMotionStopsThenNever) {
    EXPECT_EQ(ticksThatInvalidate(10), 0);
    instance.core.engine.telemetry.meterOutR.store(0.01f);
    EXPECT_EQ(ticksThatInvalidate(3), 3);
    instance.core.engine.telemetry.meterOutR.store(0.0f);
    EXPECT_EQ(ticksThatInvalidate(1), 1); // the trailing frame
    EXPECT_FALSE(instance.editor.animating);
    EXPECT_EQ(ticksThatInvalidate(40), 0);
}

TEST_F(FrameTest, ActivityThresholds) {
    instance.core.engine.telemetry.meterInL.store(0.0004f); // not above the threshold
    instance.editor.smoothedLevels[1] = 1.0f;          // input right is not watched
    instance.editor.peakLevels[2] = 0.001f;
    EXPECT_EQ(ticksThatInvalidate(5), 0);
    instance.editor.peakLevels[2] = 0.0011f;
    instance.editor.holdCounters[2] = 28; // held, so the ballistics keep it above the threshold
    EXPECT_EQ(ticksThatInvalidate(2), 2);
}

// A busy editor keeps animating, but a tick repaints only what changed since the previous one:
// the input that changes things repaints for itself.
TEST_F(FrameTest, BusyEditorAndRestoredTicksKeepAnimatingAndRepaintWhatChanged) {
    instance.editor.dragParameter = param::DryWet;
    EXPECT_EQ(ticksThatInvalidate(1), 1); // the first tick takes in the values on screen
    EXPECT_EQ(ticksThatInvalidate(3), 0);
    EXPECT_TRUE(instance.editor.animating);
    instance.core.setParameter(param::DryWet, 0.9f);
    host.invalidatedRects.clear();
    const int whole = host.invalidations;
    EXPECT_EQ(ticksThatInvalidate(1), 1);
    EXPECT_EQ(host.invalidations, whole);
    ASSERT_EQ(host.invalidatedRects.size(), 2u); // the orbit's wedge follows the mix, then the knob
    EXPECT_TRUE(sameRect(host.invalidatedRects[0], {866, 432, 168, 142}));
    EXPECT_TRUE(sameRect(host.invalidatedRects[1], {1048, 424, 149, 149}));

    instance.editor.dragParameter = -1;
    instance.editor.typedEntry = {param::DryWet, "", 0}; // a target without text is not busy
    EXPECT_EQ(ticksThatInvalidate(3), 1);                // the trailing frame
    instance.editor.restoredTicks = 3;
    EXPECT_EQ(ticksThatInvalidate(2), 0); // "RESTORED" stays as drawn
    EXPECT_EQ(instance.editor.restoredTicks, 1);
    EXPECT_TRUE(instance.editor.animating);
    const int before = host.invalidations;
    EXPECT_EQ(ticksThatInvalidate(3), 1); // reaching 0 draws the whole trailing frame, then nothing
    EXPECT_EQ(host.invalidations, before + 1);
    EXPECT_EQ(instance.editor.restoredTicks, 0);
}

TEST_F(FrameTest, MovingLevelsRepaintOnlyTheLiveDisplaysAndChangedKnobs) {
    instance.core.engine.telemetry.meterInL.store(0.3f);
    ticksThatInvalidate(100); // the meters settle on a steady level
    host.invalidatedRects.clear();
    const int whole = host.invalidations;
    ticksThatInvalidate(1);
    // Of the orbit only its dots' boxes, inside the scope disc; the steady meters and the
    // unchanged spectrum are left alone.
    const size_t live = host.invalidatedRects.size();
    ASSERT_GE(live, 2u);
    for (size_t i = 0; i < live; ++i) {
        const RectI r = host.invalidatedRects[i];
        EXPECT_TRUE(sameRect(intersect(r, {908, 463, 84, 84}), r) && r.w <= 16 && r.h <= 16) << i;
    }

    // The gate's playhead (the columns it leaves and enters), a knob the host automated, and a
    // mode change that reaches further.
    host.invalidatedRects.clear();
    instance.core.engine.telemetry.gateStep.store(5);
    instance.core.setParameter(param::P_Freq, 0.8f);
    ticksThatInvalidate(1);
    ASSERT_EQ(host.invalidatedRects.size(), live + 3);
    EXPECT_TRUE(sameRect(host.invalidatedRects[live], {454, 542, 23, 160})) << "step 1 left";
    EXPECT_TRUE(sameRect(host.invalidatedRects[live + 1], {570, 542, 23, 160})) << "step 6 entered";
    EXPECT_TRUE(sameRect(host.invalidatedRects[live + 2], {76, 116, 125, 125}));
    host.invalidatedRects.clear();
    instance.core.engine.telemetry.gateStep.store(6);
    ticksThatInvalidate(1);
    ASSERT_EQ(host.invalidatedRects.size(), live + 2);
    EXPECT_TRUE(sameRect(host.invalidatedRects[live], {570, 542, 23, 160})) << "step 6 left";
    EXPECT_TRUE(sameRect(host.invalidatedRects[live + 1], {594, 542, 22, 160})) << "step 7 entered";
    // The waterfall's live area reaches below the plot.
    instance.editor.centreTab = 0;
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    EXPECT_TRUE(std::any_of(host.invalidatedRects.begin(), host.invalidatedRects.end(), [](RectI r) {
        return sameRect(r, {444, 92, 392, 266});
    }));
    instance.editor.centreTab = 1;
    EXPECT_EQ(host.invalidations, whole);
    instance.core.setParameter(param::P_Mode, 0.6f);
    ticksThatInvalidate(1);
    EXPECT_EQ(host.invalidations, whole + 1);

    // The output turning red recolours the whole output meter; the trim does too.
    instance.core.engine.telemetry.meterOutL.store(1.5f);
    int wholeMeterTicks = 0;
    for (int tick = 0; tick < 10; ++tick) {
        host.invalidatedRects.clear();
        ticksThatInvalidate(1);
        for (const RectI& r : host.invalidatedRects)
            if (sameRect(r, {1218, 56, 52, 678})) ++wholeMeterTicks;
    }
    EXPECT_EQ(wholeMeterTicks, 1) << "only the tick on which it turned red";

    // The loudness match's read-out in the output status pill follows the audio.
    instance.core.setParameter(param::AutoGn, 1.0f);
    ticksThatInvalidate(1); // a switch: the whole window
    host.invalidatedRects.clear();
    instance.core.engine.telemetry.autoGainLinear.store(0.5f);
    ticksThatInvalidate(1);
    EXPECT_TRUE(std::any_of(host.invalidatedRects.begin(), host.invalidatedRects.end(), [](RectI r) {
        return sameRect(r, {866, 666, 334, 27});
    }));
}

// A meter repaints its read-out when the text changes and, of its segments, only the rows from
// the lowest to the highest that changed colour; with nothing changed it is left alone.
TEST_F(FrameTest, AMeterRepaintsOnlyThePartsWhoseLookChanged) {
    const RectI readout{12, 87, 48, 14};
    const auto meterRects = [this] {
        std::vector<RectI> rects;
        for (const RectI& r : host.invalidatedRects)
            if (r.x < 70) rects.push_back(r);
        return rects;
    };
    // The input meter's top lit segment for a level: 42 segments over -60 to +12 dB.
    const auto topSegment = [](float level) { return static_cast<int>(41.0f * meterPosition(level)); };

    instance.core.engine.telemetry.meterInL.store(0.3f);
    instance.core.engine.telemetry.meterInR.store(0.3f);
    ticksThatInvalidate(100);
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    EXPECT_TRUE(meterRects().empty()) << "a steady level paints the same meter";

    // The level falls: each tick repaints the read-out, and once the top of the bar drops, the
    // rows that went dark and nothing above (the held peak) or below (still lit).
    instance.core.engine.telemetry.meterInL.store(0.05f);
    instance.core.engine.telemetry.meterInR.store(0.05f);
    const auto segmentTop = [](int i) { return 643.0f - 12.666667f * static_cast<float>(i + 1); };
    const int peak = topSegment(instance.editor.peakLevels[0]);
    int before = topSegment(instance.editor.smoothedLevels[0]);
    int after = before;
    std::vector<RectI> rects;
    for (int tick = 0; tick < 20 && rects.size() < 2; ++tick) {
        before = after;
        host.invalidatedRects.clear();
        ticksThatInvalidate(1);
        after = topSegment(instance.editor.smoothedLevels[0]);
        rects = meterRects();
        ASSERT_FALSE(rects.empty());
        EXPECT_TRUE(sameRect(rects[0], readout)) << tick;
    }
    ASSERT_EQ(rects.size(), 2u);
    ASSERT_EQ(topSegment(instance.editor.peakLevels[0]), peak) << "the peak holds";
    // The segments that went dark on this tick: above the new top, below the old top and the peak.
    const int highestDark = std::min(before, peak - 1);
    ASSERT_LE(after + 1, highestDark);
    const RectI rows = rects[1];
    EXPECT_EQ(rows.x, 21);
    EXPECT_EQ(rows.w, 30);
    EXPECT_LE(static_cast<float>(rows.y), segmentTop(highestDark));
    EXPECT_GT(static_cast<float>(rows.y), segmentTop(highestDark + 1) + 10.466667f);
    EXPECT_GE(static_cast<float>(rows.y + rows.h), segmentTop(after + 1) + 10.466667f);
    EXPECT_LT(static_cast<float>(rows.y + rows.h), segmentTop(after));

    // What such a rectangle repaints: the segments inside it and no handle, mark or read-out.
    paintAll();
    host.back.lines.clear();
    const ClipRegion region{{rows}};
    paintEditor(host, instance, &region, rows);
    EXPECT_EQ(countLines(host.back.lines, "drawText"), 0);
    EXPECT_EQ(countLines(host.back.lines, "drawLine"), 0) << "unity marks and trim line lie elsewhere";
    const int segments = countLines(host.back.lines, "fillRect (");
    EXPECT_EQ(segments, 2 * (highestDark - after)) << ::testing::PrintToString(host.back.lines);
}

// The orbit's dots as a paint draws them: the fills of 13, 11 and (output) 2 (6 level + 3.5) px.
std::vector<RectF> drawnDots(const std::vector<std::string>& lines, float diameter) {
    std::vector<RectF> dots;
    for (const std::string& line : lines) {
        RectF r;
        if (std::sscanf(line.c_str(), "fillEllipse (%f,%f,%f,%f)", &r.x, &r.y, &r.w, &r.h) == 4 &&
            std::fabs(r.w - diameter) < 0.01f)
            dots.push_back(r);
    }
    return dots;
}

bool within(RectF dot, RectI area) {
    return dot.x >= static_cast<float>(area.x) && dot.y >= static_cast<float>(area.y) &&
           dot.x + dot.w <= static_cast<float>(area.x + area.w) &&
           dot.y + dot.h <= static_cast<float>(area.y + area.h);
}

// While only the levels move, a tick repaints the boxes the dots leave and enter, and the paint
// draws them there even when the engine has published newer sweep positions in between.
TEST_F(FrameTest, OrbitRepaintsOnlyItsDotsWhereTheyWereAndWhereTheyGo) {
    EngineTelemetry& t = instance.core.engine.telemetry;
    instance.core.setParameter(param::F_Dpth, 0.6f); // the delay line's dot shows
    t.meterOutL.store(0.4f);
    t.meterOutR.store(0.3f);
    t.orbitPhaser.store(0.2f);
    t.orbitFlanger.store(0.7f);
    ticksThatInvalidate(60);
    paintAll();
    const std::vector<RectF> phaserBefore = drawnDots(host.back.lines, 13.0f);
    ASSERT_EQ(phaserBefore.size(), 1u);

    t.orbitPhaser.store(0.45f);
    t.orbitFlanger.store(0.1f);
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    std::vector<RectI> dotAreas;
    for (const RectI& r : host.invalidatedRects)
        if (r.x >= 908 && r.x + r.w <= 992 && r.y >= 463 && r.y + r.h <= 547) dotAreas.push_back(r);
    ASSERT_EQ(dotAreas.size(), 6u) << "three dots, where they were and where they go";
    EXPECT_TRUE(within(phaserBefore[0], dotAreas[0]));

    t.orbitPhaser.store(0.9f); // a block rendered between the tick and its paint
    host.back.lines.clear();
    const ClipRegion region{dotAreas};
    paintEditor(host, instance, &region, {908, 463, 84, 84});
    const struct {
        float diameter;
        size_t area;
    } dots[] = {{13.0f, 3}, {11.0f, 4}};
    for (const auto& d : dots) {
        const std::vector<RectF> drawn = drawnDots(host.back.lines, d.diameter);
        ASSERT_EQ(drawn.size(), 1u) << d.diameter;
        EXPECT_TRUE(within(drawn[0], dotAreas[d.area])) << d.diameter;
    }
    EXPECT_EQ(countLines(host.back.lines, "drawText"), 0) << "no label or read-out near the dots";
}

// The gate's playhead is painted on the step its tick saw: the tick invalidated that step's columns,
// and the audio thread may have moved on before the paint.
TEST_F(FrameTest, GatePlayheadIsPaintedWhereItsTickInvalidated) {
    EngineTelemetry& t = instance.core.engine.telemetry;
    t.meterOutL.store(0.4f); // the audio plays
    t.meterOutR.store(0.3f);
    t.gateStep.store(5);
    ticksThatInvalidate(60);
    paintAll();
    t.gateStep.store(6);
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    t.gateStep.store(7); // a block rendered between the tick and its paint
    host.back.lines.clear();
    const ClipRegion region{host.invalidatedRects};
    paintEditor(host, instance, &region, {0, 0, 1280, 760});
    EXPECT_NE(zephyl::test::findLine(host.back.lines, "arc(596.5,694.5,4,4)"), "")
        << "step 6, as the tick saw it";
    EXPECT_EQ(zephyl::test::findLine(host.back.lines, "arc(619.75,694.5,4,4)"), "") << "not step 7";
}

// The EQ plot repaints where the spectrum's outline moved, which leaves the curve and the nodes
// above it alone, and all of itself when a swinging LFO moves the curve.
TEST_F(FrameTest, EqPlotRepaintsWhereTheSpectrumMovedOrWholeWhenTheCurveMoves) {
    EngineTelemetry& t = instance.core.engine.telemetry;
    const auto setBins = [&t](int from, int to, float v) {
        for (int i = from; i < to; ++i)
            t.notchSpectrum[static_cast<size_t>(i)].store(v);
    };
    setBins(0, kSpectrumBins, 0.2f);
    t.meterInL.store(0.3f);
    ticksThatInvalidate(100);
    const auto plotRects = [this] {
        std::vector<RectI> rects;
        for (const RectI& r : host.invalidatedRects)
            if (sameRect(intersect(r, kEqPlotArea), r)) rects.push_back(r);
        return rects;
    };

    // Bins 10 to 13 rise from y 231 to 219.4: the segments from bin 9 to bin 14 change, between
    // the two outlines (x 558.7 to 621.2, 12.5 px a bin), two pixels to spare.
    setBins(10, 14, 0.3f);
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    std::vector<RectI> rects = plotRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(sameRect(rects[0], {556, 217, 68, 16}));
    host.offerBackdrop = true; // as the window does: the plot's backdrop is copied in
    paintAll();
    host.back.lines.clear();
    const ClipRegion region{rects};
    paintEditor(host, instance, &region, rects[0]);
    EXPECT_EQ(countLines(host.back.lines, "fillPath"), 1) << "the spectrum only";
    EXPECT_EQ(countLines(host.back.lines, "drawText"), 0) << "no node number";
    EXPECT_EQ(countLines(host.back.lines, "drawPath"), 0) << "no curve stroke";

    // Unchanged bins: nothing of the plot.
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    EXPECT_TRUE(plotRects().empty());

    // A band's swung frequency moved (its LFO runs): the curve and its node move, the whole plot.
    EqBand& band = instance.core.engine.eq.bands[0];
    band.lfoOn.store(true);
    band.modFreq.store(band.freq.load() * 1.5f);
    host.invalidatedRects.clear();
    ticksThatInvalidate(1);
    rects = plotRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(sameRect(rects[0], kEqPlotArea));
}

TEST_F(FrameTest, OrbitPhaseAdvancesOnlyWhileLevelsMoveAndWraps) {
    ticksThatInvalidate(3);
    EXPECT_FLOAT_EQ(instance.editor.orbitPhase, 0.0f);
    instance.core.engine.telemetry.meterInR.store(0.5f);
    instance.editor.orbitPhase = 6.25f;
    ticksThatInvalidate(2);
    EXPECT_NEAR(instance.editor.orbitPhase, 6.37f - 6.2831853f, 1e-4f);
}

TEST_F(FrameTest, TypedEntryExpiresAfterEightSecondsKeepingItsTarget) {
    host.tickMs = 1000;
    instance.editor.typedEntry = {param::Color, "-5", 1000};
    host.tickMs = 9000;
    editorTick(instance, host);
    EXPECT_EQ(instance.editor.typedEntry.text, "-5"); // exactly 8000 ms: not yet
    host.tickMs = 9001;
    editorTick(instance, host);
    EXPECT_TRUE(instance.editor.typedEntry.text.empty());
    EXPECT_EQ(instance.editor.typedEntry.lastKeyTimeMs, 0u);
    EXPECT_EQ(instance.editor.typedEntry.target, param::Color);
}

TEST_F(FrameTest, CrashVaultSaveWaitsForOnePointTwoSecondsOfStillness) {
    host.nowNs = 10'000'000'000;
    setParameterFromEditor(instance, param::Drive, 0.3f);
    ASSERT_TRUE(instance.vaultSavePending);
    instance.lastEditTime = host.nowNs;
    host.nowNs += kVaultDebounceNs;
    editorTick(instance, host);
    EXPECT_EQ(gSaves, 0);
    EXPECT_TRUE(instance.vaultSavePending);
    host.nowNs += 1;
    editorTick(instance, host);
    EXPECT_EQ(gSaves, 1);
    EXPECT_FALSE(instance.vaultSavePending);
    ticksThatInvalidate(100);
    EXPECT_EQ(gSaves, 1);
}

TEST_F(FrameTest, SpectrumHistoryRingTakesOneFramePerTick) {
    for (int tick = 0; tick < 9; ++tick) {
        for (int b = 0; b < 32; ++b)
            instance.core.engine.telemetry.notchSpectrum[static_cast<size_t>(b)].store(
                static_cast<float>(tick * 100 + b));
        editorTick(instance, host);
    }
    EXPECT_EQ(instance.editor.spectrumRow, 1);
    EXPECT_FLOAT_EQ(instance.editor.spectrumHistory[0][5], 805.0f); // tick 8 overwrote row 0
    EXPECT_FLOAT_EQ(instance.editor.spectrumHistory[7][31], 731.0f);
}

TEST_F(FrameTest, EditorStateSurvivesClosingAndReopening) {
    instance.editor.centreTab = 0;
    instance.editor.presetBrowser.category = 3;
    instance.core.throwEnabled = true;
    instance.core.selectedEqBand.store(7);
    paintAll();
    host.releaseLayers();
    clearKnobFaces(instance);
    EXPECT_TRUE(instance.editor.knobFaceCache.empty());
    paintAll();
    EXPECT_EQ(instance.editor.centreTab, 0);
    EXPECT_EQ(instance.editor.presetBrowser.category, 3);
    EXPECT_TRUE(instance.core.throwEnabled);
    EXPECT_EQ(instance.core.selectedEqBand.load(), 7);
    EXPECT_EQ(instance.editor.knobFaceCache.size(), 4u); // radii 19, 24, 26 and 36 again
}

TEST_F(FrameTest, EqBackdropIsDrawnOnceIntoItsLayerAndCopiedUnderThePlot) {
    host.offerBackdrop = true;
    const ClipRegion plot{{kEqPlotArea}};
    const auto paintPlot = [&] {
        host.back.lines.clear();
        host.layerCopies.clear();
        paintEditor(host, instance, &plot, kEqPlotArea);
    };
    paintPlot();
    paintPlot();
    EXPECT_EQ(host.backdrop.creations, 1);
    EXPECT_EQ(host.backdrop.w, 836); // from the origin to the plot's far corner
    EXPECT_EQ(host.backdrop.h, 256);
    EXPECT_EQ(countLines(host.backdrop.lines, "\"BASS\""), 1);
    EXPECT_EQ(countLines(host.backdrop.lines, "\"10k\""), 1);
    // The back buffer gets the backdrop by a copy over the static layer's and draws only what moves.
    ASSERT_EQ(host.layerCopies.size(), 1u);
    EXPECT_EQ(host.layerCopies[0].from, EditorLayer::Backdrop);
    EXPECT_EQ(host.layerCopies[0].to, EditorLayer::BackBuffer);
    EXPECT_TRUE(sameRect(host.layerCopies[0].area, kEqPlotArea));
    EXPECT_EQ(countLines(host.back.lines, "\"BASS\""), 0);
    EXPECT_EQ(countLines(host.back.lines, "solid #1C6EC4E8"), 1);          // the live spectrum
    EXPECT_EQ(countLines(host.back.lines, "pen 1.85 solid #FFA2E0F8"), 1); // the response curve

    // A new static layer (a reopened editor) makes the backdrop again from a copy of it.
    host.releaseLayers();
    paintPlot();
    EXPECT_EQ(host.backdrop.creations, 2);
    ASSERT_EQ(host.layerCopies.size(), 2u);
    EXPECT_EQ(host.layerCopies[0].from, EditorLayer::Static);
    EXPECT_EQ(host.layerCopies[0].to, EditorLayer::Backdrop);

    // A host without the layer draws everything into the back buffer.
    host.offerBackdrop = false;
    host.releaseLayers();
    paintPlot();
    EXPECT_TRUE(host.layerCopies.empty());
    EXPECT_EQ(countLines(host.back.lines, "\"BASS\""), 1);
}

// The layer holds the backdrop of the tab shown: a tab change redraws it for the other display,
// and what it holds is left out of the back buffer, the moving parts drawn over the copy.
TEST_F(FrameTest, BackdropLayerFollowsTheCentreTab) {
    host.offerBackdrop = true;
    const struct {
        int tab;
        RectI area;
        const char* inLayer;   // drawn once into the layer only
        const char* whatMoves; // drawn into the back buffer on every paint
    } cases[] = {{0, kWaterfallArea, "solid #FF06090F", "pen 2 solid #FFA2E0F8"},
                 {1, kEqPlotArea, "\"BASS\"", "solid #1C6EC4E8"},
                 {0, kWaterfallArea, "solid #FF06090F", "pen 2 solid #FFA2E0F8"}};
    int creations = 0;
    for (const auto& c : cases) {
        instance.editor.centreTab = c.tab;
        const ClipRegion region{{c.area}};
        for (int paint = 0; paint < 2; ++paint) {
            host.back.lines.clear();
            host.backdrop.lines.clear();
            host.layerCopies.clear();
            paintEditor(host, instance, &region, c.area);
            EXPECT_EQ(countLines(host.backdrop.lines, c.inLayer), paint == 0 ? 1 : 0) << c.tab << paint;
            EXPECT_EQ(countLines(host.back.lines, c.inLayer), 0) << c.tab << paint;
            EXPECT_GE(countLines(host.back.lines, c.whatMoves), 1) << c.tab << paint;
            ASSERT_FALSE(host.layerCopies.empty());
            const auto& copyIn = host.layerCopies.back();
            EXPECT_EQ(copyIn.from, EditorLayer::Backdrop);
            EXPECT_EQ(copyIn.to, EditorLayer::BackBuffer);
            EXPECT_TRUE(sameRect(copyIn.area, c.area));
        }
        // From the origin to the far corner of the display shown: made again for the other tab.
        EXPECT_EQ(host.backdrop.w, c.area.x + c.area.w);
        EXPECT_EQ(host.backdrop.h, c.area.y + c.area.h);
        EXPECT_EQ(host.backdrop.creations, ++creations);
    }
    // The layer of the right size but holding the other tab's backdrop (a host that keeps one
    // size) is redrawn all the same.
    instance.editor.backdropOwner = 1;
    host.backdrop.lines.clear();
    const ClipRegion region{{kWaterfallArea}};
    paintEditor(host, instance, &region, kWaterfallArea);
    EXPECT_EQ(countLines(host.backdrop.lines, "solid #FF06090F"), 1);
}

TEST_F(FrameTest, GateColumnRegionPaintsOnlyThatStep) {
    paintAll();
    for (const int j : {0, 5, 15}) {
        host.back.lines.clear();
        const RectI column = gateStepColumnArea(j);
        const ClipRegion region{{column}};
        paintEditor(host, instance, &region, column);
        // Each step draws its rounded column box once; the neighbours are left out.
        EXPECT_EQ(countLines(host.back.lines, "\"" + std::to_string(j + 1) + "\""), 1) << j;
        EXPECT_EQ(countLines(host.back.lines, "solid #FF0B0F18"), 1) << j;
    }
}
