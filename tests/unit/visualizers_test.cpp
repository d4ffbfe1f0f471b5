/*
 * Advances the meter smoothing tick by tick on an EditorWindow, and draws the level meters and the
 * orbit display into a RecordingTarget whose text lines are searched for coordinates, colours and
 * counts. The smoothing tests carry their state in the window's levels, peaks and hold counters,
 * so the order of ticks matters there. The drawing tests pass their values as arguments and use a
 * new target for each drawing. Expected strings contain rounded numbers, so a change of geometry,
 * pen, colour or number format shows up as a line that is not found.
 */
#include "editor/visualizers.h"

#include "editor/editor_state.h"
#include "graphics/recording_target.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

// Both columns get the same level and peak, so the segment counts in the tests are twice those of
// one column. The trim stays at 0.5 and 0 dB.
std::vector<std::string> meterLines(bool output, float level, float peak, bool dragging = false,
                                    bool typing = false, bool hovered = false) {
    RecordingTarget g;
    drawLevelMeter(g, output ? 1220.0f : 12.0f, output, level, level, peak, peak, 0.5f, 0.0f, dragging,
                   typing, hovered);
    return g.lines();
}

// Rectangle fills (the segments) in one colour.
int countFills(const std::vector<std::string>& lines, const char* colour) {
    // rfind with position 0 only matches at the start of the line, so other drawing calls in the
    // same colour, such as text, are not counted.
    int n = 0;
    for (const std::string& l : lines)
        if (l.rfind("fillRect ", 0) == 0 && l.find(colour) != std::string::npos) ++n;
    return n;
}

} // namespace

TEST(MeterBallistics, SilenceAfterSignalFallsHoldsThePeakThenDecays) {
    EditorWindow ed;
    for (int i = 0; i < 40; ++i)
        advanceMeterBallistics(ed, {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(ed.smoothedLevels[0], 0.5f, 1e-6f);
    const float peak = ed.peakLevels[0];
    // Forty ticks of steady input have not run the counter down, so the hold is still full when
    // silence begins.
    EXPECT_EQ(ed.holdCounters[0], 28);

    // Each tick the level falls by 22 % of the remaining distance; the peak waits 28 ticks.
    float level = ed.smoothedLevels[0];
    // The first step goes from 0.5 to 0.5 - 0.11 = 0.39. The peak is compared exactly because it
    // is left untouched during the hold.
    for (int tick = 1; tick <= 28; ++tick) {
        advanceMeterBallistics(ed, {0, 0, 0, 0});
        level -= level * 0.22f;
        EXPECT_NEAR(ed.smoothedLevels[0], level, 1e-6f) << tick;
        EXPECT_EQ(ed.peakLevels[0], peak) << tick;
    }
    float held = peak;
    // With the hold used up the peak keeps 90 % per tick: 0.5, 0.45, 0.405 and so on.
    for (int tick = 0; tick < 5; ++tick) {
        advanceMeterBallistics(ed, {0, 0, 0, 0});
        held *= 0.9f;
        EXPECT_NEAR(ed.peakLevels[0], held, 1e-6f);
    }
    // Decay alone would leave about 0.295 x 0.9^200 = 2e-10, so the exact zeros below depend on
    // the snap.
    for (int tick = 0; tick < 200; ++tick)
        advanceMeterBallistics(ed, {0, 0, 0, 0});
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(ed.smoothedLevels[c], 0.0f) << "snapped to 0 below 0.0003";
        EXPECT_EQ(ed.peakLevels[c], 0.0f) << "snapped to 0 below 0.0005";
    }
}

TEST(MeterBallistics, AttackTakesMoreThanHalfTheDistanceAndEachChannelKeepsItsOwn) {
    EditorWindow ed;
    // Four different inputs make a mix-up of channels visible. The rise is 55 % of the distance,
    // so 0.2 gives 0.11, and the peak follows that smoothed value and not the input.
    advanceMeterBallistics(ed, {1.0f, 0.0f, 0.2f, 0.0001f});
    EXPECT_FLOAT_EQ(ed.smoothedLevels[0], 0.55f);
    EXPECT_FLOAT_EQ(ed.smoothedLevels[1], 0.0f);
    EXPECT_FLOAT_EQ(ed.smoothedLevels[2], 0.11f);
    EXPECT_FLOAT_EQ(ed.smoothedLevels[3], 0.0f); // 0.000055 snaps to 0
    EXPECT_FLOAT_EQ(ed.peakLevels[2], 0.11f);
}

TEST(LevelMeter, SegmentsLightFromTheBottomInTheirZoneColours) {
    // 0 dB on the input: segments 0..34 lit (position 60/72 >= i/41), 35..41 unlit.
    const auto lines = meterLines(false, 1.0f, 0.0f);
    // Two columns of 42 segments; the three colours below add up to 29 + 6 + 7 = 42 for each.
    // Segment 34 is lit because 34/41 = 0.829 lies below 60/72 = 0.833, and 35/41 = 0.854 does
    // not.
    EXPECT_EQ(countLines(lines, "fillRect "), 84);
    EXPECT_EQ(countFills(lines, "#FF6EC4E8"), 2 * 29); // below -10 dB: i <= 28
    EXPECT_EQ(countFills(lines, "#FFE2BC7A"), 2 * 6);  // -10..0 dB: i 29..34
    EXPECT_EQ(countFills(lines, "#FF101621"), 2 * 7);
    // The bottom segment of the left column and the top one of the right column.
    EXPECT_NE(findLine(lines, "fillRect (22,630.333,11,10.4667) solid #FF6EC4E8"), "");
    EXPECT_NE(findLine(lines, "fillRect (39,111,11,10.4667) solid #FF101621"), "");
    // Drawn without anti-aliasing, which is restored afterwards.
    const auto none = std::find(lines.begin(), lines.end(), "smoothing none");
    // An ASSERT, because the iterator is indexed next. The 84 fills take up places 1 to 84 after
    // it, so the restored smoothing stands at 85.
    ASSERT_NE(none, lines.end());
    EXPECT_EQ(none[1].rfind("fillRect ", 0), 0u);
    EXPECT_EQ(none[85], "smoothing highQuality");
}

TEST(LevelMeter, OutputAboveZeroDbTakesTheClipLookTheInputNever) {
    // 20 log10(1.1) is 0.83 dB, giving position 60.83/72 = 0.845, still short of segment 35 at
    // 0.854. The read-out thus turns red before a red segment lights.
    const auto out = meterLines(true, 1.1f, 1.1f);
    EXPECT_NE(findLine(out, "\"+0.8\"").find("#FFEF6262"), std::string::npos) << "red read-out";
    EXPECT_NE(findLine(out, "\"dB\"").find("#FFEF6262"), std::string::npos) << "the accent turns red";
    EXPECT_EQ(countFills(out, "#FFEF6262"), 0) << "+0.8 dB lights no segment above 0 dB";
    // 2.0 is 6.02 dB, or 66.02/72 = 0.917, which passes 37/41 = 0.902 but not 38/41 = 0.927. The
    // peak of 0 keeps the peak segment out of the count.
    EXPECT_EQ(countFills(meterLines(true, 2.0f, 0.0f), "#FFEF6262"), 2 * 3)
        << "+6 dB lights segments 35..37 red";
    const auto in = meterLines(false, 1.1f, 1.1f);
    EXPECT_EQ(findLine(in, "\"+0.8\"").find("#FFEF6262"), std::string::npos);
    EXPECT_NE(findLine(in, "\"dB\"").find("#FF6EC4E8"), std::string::npos);
    // A level of 0 has no finite value in dB and is shown as text instead.
    EXPECT_EQ(findLine(meterLines(false, 0.0f, 0.0f), "\"-INF\"").empty(), false);
}

TEST(LevelMeter, PeakSegmentOnlyAboveTheThreshold) {
    struct Case {
        float peak;
        int peakSegments;
    };
    // The threshold itself draws nothing; just above it one segment appears in each column.
    const Case cases[] = {{0.008f, 0}, {0.0081f, 2}, {1.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(countFills(meterLines(false, 0.0f, c.peak), "#FFF0F8FF"), c.peakSegments) << c.peak;
}

TEST(LevelMeter, TrimHandleAndBoxFollowDragHoverAndTyping) {
    RecordingTarget g;
    drawLevelMeter(g, 12, false, 0, 0, 0, 0, 0.75f, 12.0f, false, false, false);
    EXPECT_NE(findLine(g.lines(),
                       "fillPath {line(19,243)(14,239.5) line(14,239.5)(14,246.5) close} solid #FF6EC4E8"),
              "")
        << findLine(g.lines(), "fillPath");
    EXPECT_NE(findLine(g.lines(), "\"+12.0\""), "");
    EXPECT_NE(findLine(g.lines(), "drawLine (14,376)(17,376)"), "") << "unity mark at trim 0.5";

    RecordingTarget d;
    drawLevelMeter(d, 1220, true, 0, 0, 0, 0, 0.5f, -0.05f, true, false, false);
    EXPECT_NE(findLine(d.lines(), "\"0.0\""), "") << "magnitudes below 0.06 dB show as 0";
    // The handle at 0.75 lies at 243 and the mark for 0.5 at 376, so a quarter of the travel is
    // 133 and all of it 532. Two thirds is 532/6 = 88.667 above the middle: 376 - 88.667 =
    // 287.333.
    EXPECT_NE(findLine(d.lines(), "drawLine (1222,287.333)(1225,287.333)"), "") << "output unity at 2/3";
}

TEST(Orbit, WedgeFollowsWidthAndMix) {
    struct Case {
        float width, dryWet;
        const char* arc;
    };
    // The wedge stays centred on 270 degrees: 222 + 96/2 and 186 + 168/2. The mix changes only its
    // size around the fixed centre (950,505), since 912 + 76/2 and 929 + 42/2 are both 950.
    const Case cases[] = {
        {0.5f, 1.0f, "drawArc (912,467,76,76) 222+96 pen 1 solid #4B6EC4E8"},
        {1.0f, 1.0f, "drawArc (912,467,76,76) 186+168 pen 1 solid #4BE2BC7A"},
        {0.5f, 0.05f, "drawArc (929,484,42,42) 222+96 pen 1 solid #4B6EC4E8"},
    };
    for (const Case& c : cases) {
        RecordingTarget g;
        drawOrbit(g, 0.5f, 0.5f, 0.25f, 0.0f, 0.0f, 0.5f, c.width, c.dryWet, 0, 0, 0);
        EXPECT_NE(findLine(g.lines(), c.arc), "") << findLine(g.lines(), "drawArc");
    }
}

TEST(Orbit, FiguresDotsAndReadout) {
    RecordingTarget g;
    // Phaser depth 0.5 gives z = 0.56 x 40 = 22.4; spread 0.5 a quarter turn, so the first point
    // (u = 0: l = 0, r = 1) lies at (961.2, 493.8). Phaser position 0.25 puts its dot at u = pi / 2.
    drawOrbit(g, 0.5f, 0.5f, 0.25f, 0.0f, 0.3f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f);
    // From the centre (950,505) half of z is 11.2, so the point is (950 + 11.2, 505 - 11.2). The
    // path appears twice, once with a wide faint pen and once with a thin strong one.
    const std::string figure = findLine(g.lines(), "drawPath {line(961.2,493.8)");
    EXPECT_NE(figure, "");
    EXPECT_EQ(countLines(g.lines(), "drawPath {line(961.2,493.8)"), 2);
    EXPECT_NE(findLine(g.lines(), "pen 3.6 solid #306EC4E8"), "");
    EXPECT_NE(findLine(g.lines(), "pen 1.45 solid #C36EC4E8"), "");
    // u = pi/2: l = 1, r = sin(pi) = 0 -> (938.8, 493.8).
    EXPECT_NE(findLine(g.lines(), "fillEllipse (932.3,487.3,13,13) solid #466EC4E8"), "");
    // Both ellipses share the centre 938.8: 932.3 + 13/2 and 936 + 5.6/2.
    EXPECT_NE(findLine(g.lines(), "fillEllipse (936,491,5.6,5.6) solid #FFA2E0F8"), "");
    EXPECT_EQ(countLines(g.lines(), "E2BC7A"), 0) << "no delay figure at depth 0, no output dot in silence";
    EXPECT_NE(findLine(g.lines(), "\"W: 100%  \u2022  \u0394\u03A6: 90\u00B0\""), "");

    RecordingTarget h;
    // Here the phaser depth is 0 and the delay depth 1, so the amber figure appears, one line for
    // each of its two pens.
    drawOrbit(h, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.4f, 0.6f, 0.0f);
    EXPECT_EQ(countLines(h.lines(), "#C3E2BC7A"), 1);
    EXPECT_EQ(countLines(h.lines(), "#2AE2BC7A"), 1);
    // Output level 0.5, balance 0.5: the dot at (961, 494), radius 6.5.
    EXPECT_NE(findLine(h.lines(), "fillEllipse (954.5,487.5,13,13) solid #50E2BC7A"), "");
    EXPECT_NE(findLine(h.lines(), "fillEllipse (958.8,491.8,4.4,4.4) solid #FFF6DAA2"), "");
}
