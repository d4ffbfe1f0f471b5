/*
 * Checks the waterfall panel by painting it into a recording target and searching the recorded
 * text for exact coordinates, pens and colours. A row test fills the telemetry bins, calls
 * takeSpectrumSnapshot to put them into the ring as one row, then paints. The marker test sets two
 * editor fields instead and takes no snapshot. The expected numbers share one geometry: the newest
 * row starts at (454,334) and rises 145 per unit of level, and the oldest is shifted 26 to the
 * right and 44 up.
 */
#include "panels/waterfall.h"

#include "graphics/recording_target.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

class WaterfallTest : public ::testing::Test {
  protected:
    // Must stay declared before instance, because members are built in declaration order and
    // instance is bound by a call on slot.
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();

    std::vector<std::string> paint() {
        RecordingTarget g;
        paintWaterfall(g, instance);
        return g.lines();
    }
    // Gives every bin the same level, so a row becomes a flat line and a single y describes all
    // its points.
    void setSpectrum(float v) {
        for (auto& bin : instance.core.engine.telemetry.notchSpectrum)
            bin.store(v);
    }
    // The polylines in drawing order (oldest first), each a "drawPath" line.
    std::vector<std::string> rowLines() {
        std::vector<std::string> rows;
        // rfind with position 0 is a starts-with test. It leaves out the fill under the newest
        // row, a fillPath line that also contains line( segments.
        for (const std::string& s : paint())
            if (s.rfind("drawPath", 0) == 0 && s.find("line(") != std::string::npos) rows.push_back(s);
        return rows;
    }
};

} // namespace

TEST_F(WaterfallTest, NewestRowIsDrawnFlatAtTheTopAboveOnePointFiveNine) {
    struct Case {
        float value;
        const char* firstSegment; // of the newest row: points 0 and 1
    };
    const Case cases[] = {
        {0.0f, "line(454,334)(465.097,334)"},      {1.0f, "line(454,189)(465.097,189)"},
        {1.58f, "line(454,104.9)(465.097,104.9)"}, {1.6f, "line(454,104)(465.097,104)"},
        {50.0f, "line(454,104)(465.097,104)"},
    };
    for (const Case& c : cases) {
        setSpectrum(c.value);
        takeSpectrumSnapshot(instance);
        const auto rows = rowLines();
        // Eight rows are expected after the very first snapshot too. The cases share one ring, so
        // only the last line belongs to the current value.
        ASSERT_EQ(rows.size(), 8u);
        EXPECT_NE(rows.back().find(c.firstSegment), std::string::npos) << c.value << ": " << rows.back();
        EXPECT_NE(rows.back().find("pen 2 solid #FFA2E0F8"), std::string::npos);
    }
}

TEST_F(WaterfallTest, OlderRowsStepBackUpAndRightAndFadeWithTheirOwnClamp) {
    setSpectrum(1.3f); // the oldest row flattens above about 1.28, the newest only above 1.59
    // Eight snapshots replace the whole ring, so a row of any age holds 1.3.
    for (int i = 0; i < 8; ++i)
        takeSpectrumSnapshot(instance);
    const auto rows = rowLines();
    ASSERT_EQ(rows.size(), 8u);
    // Oldest: b = 1, x from 480, baseline 290, clamped at 104; alpha trunc(0.28 x 235) = 65.
    EXPECT_NE(rows[0].find("line(480,104)(491.097,104)"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("pen 1.05 solid #413876A5"), std::string::npos) << rows[0];
    // Age 6: b = 1/7, alpha trunc((1 - 0.72/7) x 235) = 210, r 56 + trunc(54 x 6/7) = 102, and so on.
    EXPECT_NE(rows[6].find("pen 1.05 solid #D266B8DE"), std::string::npos) << rows[6];
    // One seventh of the way back, x is 454 + 26/7 = 457.714 and y is 334 - 44/7 - 188.5 =
    // 139.214, still below the clamp at 104.
    EXPECT_NE(rows[6].find("line(457.714,139.214)"), std::string::npos) << rows[6];
    EXPECT_NE(rows[7].find("line(454,145.5)"), std::string::npos) << rows[7];
}

TEST_F(WaterfallTest, RingOrderNewestIsTheRowBeforeTheIndex) {
    // Row k holds the value k / 10; with the index at 0 the newest row is row 7, the oldest row 0.
    for (int k = 0; k < 8; ++k) {
        setSpectrum(static_cast<float>(k) / 10.0f);
        takeSpectrumSnapshot(instance);
    }
    // A fatal check, since the values expected below depend on the index having wrapped round to
    // 0.
    ASSERT_EQ(instance.editor.spectrumRow, 0);
    const auto rows = rowLines();
    EXPECT_NE(rows.back().find("line(454,232.5)"), std::string::npos) << rows.back(); // 334 - 145 x 0.7
    EXPECT_NE(rows.front().find("line(480,290)"), std::string::npos) << rows.front(); // 334 - 44 - 0
    takeSpectrumSnapshot(instance); // overwrites row 0, which becomes the newest
    // Row 1 holds 0.1, so its y is 290 - 14.5 = 275.5.
    EXPECT_NE(rowLines().front().find("line(480,275.5)"), std::string::npos); // row 1 is the oldest now
}

TEST_F(WaterfallTest, NewestRowIsFilledDownToTheFloorBeforeItsLine) {
    setSpectrum(0.5f);
    takeSpectrumSnapshot(instance);
    const auto lines = paint();
    const std::string fill = findLine(lines, "#1C6EC4E8");
    // Level 0.5 puts the line at 334 - 72.5 = 261.5. The shape starts and ends on the floor at
    // 350, which is 16 below the row's zero level.
    EXPECT_EQ(fill.rfind("fillPath {line(454,350)(454,261.5) line(454,261.5)(465.097,261.5)", 0), 0u) << fill;
    EXPECT_NE(fill.find("line(798,261.5)(798,350) close}"), std::string::npos) << fill;
    EXPECT_EQ(countLines(lines, "#1C6EC4E8"), 1);
    size_t fillAt = 0, newestAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("#1C6EC4E8") != std::string::npos) fillAt = i;
        if (lines[i].find("pen 2 solid #FFA2E0F8") != std::string::npos) newestAt = i;
    }
    // Adjacent entries show that nothing is painted between the fill and its line. If the line
    // were missing, newestAt would stay 0 and the check would fail.
    EXPECT_EQ(newestAt, fillAt + 1);
}

TEST_F(WaterfallTest, MarkersFollowTheSweepsClampedWithTheirLabels) {
    struct Case {
        float phaser, flanger;
        const char* phaserLine;
        const char* phaserLabel;
        const char* combLine;
        const char* combLabel;
    };
    // A sweep is clamped to 0..1 and drawn at x = 456 + 368 x sweep, so 0.25 gives 548. The labels
    // start 36 left of the phaser line and 28 left of the comb line, kept between 454 and 748 or
    // 768: at sweep 1 the phaser label would start at 788 and stops at 748.
    const Case cases[] = {
        {0.0f, 0.0f, "(456,100)(456,350)", "(454,102,0,0)", "(456,100)(456,350)", "(454,336,0,0)"},
        {1.0f, 1.0f, "(824,100)(824,350)", "(748,102,0,0)", "(824,100)(824,350)", "(768,336,0,0)"},
        {-3.0f, 7.0f, "(456,100)(456,350)", "(454,102,0,0)", "(824,100)(824,350)", "(768,336,0,0)"},
        {0.5f, 0.25f, "(640,100)(640,350)", "(604,102,0,0)", "(548,100)(548,350)", "(520,336,0,0)"},
    };
    for (const Case& c : cases) {
        // The sweep positions the timer took from the telemetry for the orbit's dots.
        instance.editor.orbitPhaserShown = c.phaser;
        instance.editor.orbitFlangerShown = c.flanger;
        const auto lines = paint();
        EXPECT_NE(findLine(lines, "pen 1.3 solid #A56EC4E8").find(c.phaserLine), std::string::npos)
            << c.phaser;
        EXPECT_NE(findLine(lines, "\"PHASER NOTCH\" font Segoe UI 8 bold").find(c.phaserLabel),
                  std::string::npos)
            << c.phaser;
        EXPECT_NE(findLine(lines, "pen 1.3 solid #A5E2BC7A").find(c.combLine), std::string::npos)
            << c.flanger;
        EXPECT_NE(findLine(lines, "\"TZF COMB\" font Segoe UI 8 bold").find(c.combLabel), std::string::npos)
            << c.flanger;
    }
}

TEST_F(WaterfallTest, PanelGridAndCaption) {
    const auto lines = paint();
    EXPECT_EQ(countLines(lines, "pen 1 solid #223E5472"), 12);
    EXPECT_NE(findLine(lines, "drawLine (450,137.667)(830,137.667)"), "");
    EXPECT_NE(findLine(lines, "drawLine (785.5,98)(785.5,352)"), "");
    EXPECT_NE(findLine(lines, "solid #FF06090F").find("arc(446,94,12,12)"), std::string::npos);
    EXPECT_NE(findLine(lines,
                       "\"3D SPECTRAL WATERFALL  //  LIVE PHASER NOTCH & BBD COMB TELEMETRY\" font Segoe "
                       "UI 8 regular (444,364,392,14) centre/centre #FF5C6C84"),
              "");
}
