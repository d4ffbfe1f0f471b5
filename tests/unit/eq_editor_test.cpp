/*
 * Drives the equaliser panel as a user would, through its paint, press, drag, wheel and
 * double-click functions, and checks what lands in the engine's bands, the stored parameters and
 * the drawn picture. A press picks a target and may start a drag; a move acts while that drag is
 * held in the editor's fields. The panel and the engine share the bands of one plugin instance, so
 * an edit made through one is seen by the other. The drawn curve is a cache that a refresh
 * rebuilds when its inputs have changed. The final test runs the engine on a second thread while
 * the panel edits the same bands.
 */
#include "panels/eq_editor.h"

#include "graphics/recording_target.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "support/engine_harness.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

// The editor's window host with the mouse capture it was asked for.
class InputHost : public test::RecordingHost {
  public:
    bool captured = false;
    void captureMouse() override { captured = true; }
    void releaseMouse() override { captured = false; }
};

// The response of the engine's published biquads at freqHz, in dB, evaluated independently of
// the editor (complex arithmetic on z = e^jw).
double engineResponseDb(const Equaliser& eq, double freqHz, double fs) {
    // z1 stands for z^-1, hence the negative angle. At 0 Hz it would be 1 and the response would
    // reduce to (c0 + c1 + c2) / (1 + c3 + c4).
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freqHz / fs);
    double db = 0.0;
    for (int i = 0; i < eq.bandCount.load(); ++i) {
        const EqBand& b = eq.bands[static_cast<size_t>(i)];
        if (!b.enabled.load()) continue;
        // The five coefficients are three numerator terms followed by two denominator terms,
        // already divided by the leading denominator term, which is why the formula writes that
        // one as 1.0.
        const auto& c = b.shownCoefficients;
        const std::complex<double> h = (c[0].load() + c[1].load() * z1 + c[2].load() * z1 * z1) /
                                       (1.0 + c[3].load() * z1 + c[4].load() * z1 * z1);
        // The bands run in series, so their magnitudes multiply and their decibel values add. A
        // disabled band contributes 0 dB.
        db += 20.0 * std::log10(std::abs(h));
    }
    return db;
}

class EqEditorTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    // References into slot follow it here, because members are built in declaration order and
    // these bind to objects that slot owns. Moving slot below them would bind them to an object
    // not yet constructed.
    EditorSession& instance = slot.editorSession();
    InputHost host;
    Equaliser& eq = instance.core.engine.eq;
    EditorWindow& editor = instance.editor;

    EqBand& band(int i) { return eq.bands[static_cast<size_t>(i)]; }
    // Returns the drawing calls as lines of text, in call order, which lets a test search for a
    // label or compare positions in the sequence. Painting also brings editor.eqCurve up to date,
    // so the curve can be read afterwards.
    std::vector<std::string> paint() {
        RecordingTarget g;
        paintEqEditor(g, instance);
        return g.lines();
    }
    // A few blocks of signal, so the engine designs its bands and moves their LFOs.
    void runEngine(int blocks) {
        const auto in = zephyl::testing::sine(static_cast<size_t>(blocks) * 512, 0.5f, 440.0f, 44100.0f);
        zephyl::testing::render(instance.core.engine, in, 512);
    }
    void pressAt(PointF p) { eqEditorPress(instance, host, p.x, p.y); }
    // Ends a drag by resetting the editor's drag fields directly, without a call into the panel.
    // Tests that press more than once use it so that a later move is not taken for the previous
    // drag.
    void release() {
        editor.draggedEqBand = -1;
        editor.eqDepthDrag = editor.eqRateDrag = false;
    }
};

} // namespace

TEST(EqMapping, FrequencyAndGainMapOntoThePlot) {
    struct Case {
        float in;
        float x;
    };
    // The plot is 388 px wide and covers three decades, so 200 Hz, one decade above 20 Hz, sits a
    // third of the way across. Frequencies outside 20 Hz to 20 kHz are held at the edges.
    for (const Case& c :
         {Case{20, 446}, Case{20000, 834}, Case{200, 446 + 388 / 3.0f}, Case{5, 446}, Case{96000, 834}})
        EXPECT_NEAR(eqFreqToX(c.in), c.x, 1e-3) << c.in;
    // The tolerance scales with the expected frequency, since an absolute one that suits 20 Hz
    // would be too strict for 20 kHz in float.
    for (const Case& c :
         {Case{20, 446}, Case{20000, 834}, Case{2000, 446 + 2 * 388 / 3.0f}, Case{20, 0}, Case{20000, 1000}})
        EXPECT_NEAR(eqXToFreq(c.x), c.in, c.in * 1e-5) << c.x;
    // One decibel is 60/18 px, so 18 dB above the zero line at 178 gives 118. This direction does
    // not clamp: -24 dB gives 178 + 80 = 258. The reverse mapping does clamp, to 18 dB either way.
    EXPECT_FLOAT_EQ(eqGainToY(0), 178);
    EXPECT_FLOAT_EQ(eqGainToY(18), 118);
    EXPECT_FLOAT_EQ(eqGainToY(-24), 258);
    EXPECT_FLOAT_EQ(eqYToGain(118), 18);
    EXPECT_FLOAT_EQ(eqYToGain(40), 18);   // above the range
    EXPECT_FLOAT_EQ(eqYToGain(300), -18); // below it
}

TEST_F(EqEditorTest, NodesSitByTypeInsideTheirRange) {
    struct Case {
        int type;
        float gain, q, wantY;
    };
    // Bells and shelves are placed by gain: 6 dB is 20 px above 178. A shelf at -30 dB would land
    // at 278 and is held at 242; one at 24 dB would land at 98 and is held at 112. High and low
    // pass are placed by Q, with 0.707 on the zero line, and ignore gain. A notch stays on the
    // zero line whatever its gain and Q.
    const Case cases[] = {
        {kBell, 6, 1, 158},
        {kLowShelf, -30, 1, 242},
        {kHighShelf, 24, 1, 112},
        {kHighPass, 9, 0.707f, 178},
        {kLowPass, 0, 9.4281f, 118},
        {kNotch, 12, 3, 178},
        {9, 6, 1, 158}, // an unknown type is a bell
    };
    for (const Case& c : cases) {
        band(0).type = c.type;
        band(0).gain = c.gain;
        band(0).q = c.q;
        band(0).freq = 10;
        const PointF p = eqNodePosition(band(0));
        EXPECT_NEAR(p.y, c.wantY, 0.01) << c.type;
        EXPECT_FLOAT_EQ(p.x, 446); // below 20 Hz: at the plot edge
    }
}

TEST_F(EqEditorTest, CurveIsTheEnginesResponseAndFollowsTheLfo) {
    band(0).gain = -6;
    band(2).gain = 9;
    band(1).type = kNotch;
    band(1).lfoOn = true;
    band(1).lfoSync = false;
    band(1).lfoRate = 3;
    band(1).lfoDepth = 1;
    runEngine(4);
    paint();
    const float before = band(1).modFreq;
    // This has to be a copy, because the refresh further down overwrites the cached curve it is
    // compared with.
    const auto firstCurve = editor.eqCurve.curve;

    // Recomputes six of the curve's points from the engine's published coefficients. Points are
    // spaced evenly in log frequency, k = 0 being 20 Hz and k = 99 being 20 kHz. A response of +9
    // dB gives 178 - 30 = 148; a deep notch at -30 dB would give 278 and is held at 251.
    const auto expectEngineResponse = [&] {
        for (int k : {0, 20, 45, 60, 77, 99}) {
            const double f = 20.0 * std::pow(1000.0, k / 99.0);
            const double want =
                std::clamp(178.0 - engineResponseDb(eq, f, 44100.0) / 18.0 * 60.0, 110.0, 251.0);
            EXPECT_NEAR(editor.eqCurve.curve[static_cast<size_t>(k)].y, want, 0.01) << k;
        }
    };
    expectEngineResponse();

    runEngine(3); // the LFO moves the notch; nothing else changes
    // Stops the test if the LFO has not moved the notch, since the checks that follow would then
    // compare a curve with itself.
    ASSERT_NE(band(1).modFreq, before);
    EXPECT_TRUE(refreshEqCurve(instance));
    expectEngineResponse();
    float moved = 0;
    for (size_t k = 0; k < firstCurve.size(); ++k)
        moved = std::max(moved, std::fabs(firstCurve[k].y - editor.eqCurve.curve[k].y));
    EXPECT_GT(moved, 1.0f);
}

TEST_F(EqEditorTest, CurveIsCachedUntilABandOrTheRateChanges) {
    EXPECT_TRUE(refreshEqCurve(instance)); // starts dirty
    EXPECT_FALSE(refreshEqCurve(instance));
    eq.setBandGain(2, 4);
    EXPECT_TRUE(refreshEqCurve(instance));
    EXPECT_FALSE(refreshEqCurve(instance));
    // Written straight to the band, without a setter and without raising eqCurveDirty, so the
    // refresh has to notice the change from the band's own state.
    band(0).lfoOn = true;
    EXPECT_TRUE(refreshEqCurve(instance));
    // The flag forces a rebuild even when no band has changed, and the rebuild clears it.
    instance.eqCurveDirty = true;
    EXPECT_TRUE(refreshEqCurve(instance));
    EXPECT_FALSE(instance.eqCurveDirty);
    instance.core.engine.setSampleRate(96000);
    EXPECT_TRUE(refreshEqCurve(instance));
    band(10).gain = 12; // beyond the count: not part of the picture
    EXPECT_FALSE(refreshEqCurve(instance));

    // A boost drawn at once, before the engine has designed it: the curve peaks at the node.
    eq.setBandGain(2, 12);
    refreshEqCurve(instance);
    // At 12 dB the node is at 178 - 40 = 138. The curve's points are about 3.9 px apart, so the
    // true peak can fall between two of them, which is what the 1.5 px tolerance allows for.
    const PointF node = eqNodePosition(band(2));
    float top = 1000;
    for (const PointF& p : editor.eqCurve.curve)
        top = std::min(top, p.y);
    EXPECT_NEAR(top, node.y, 1.5);
    // The fill begins on the 0 dB line and its last point is at the plot's right edge.
    EXPECT_FLOAT_EQ(editor.eqCurve.fill.front().y, 178);
    EXPECT_FLOAT_EQ(editor.eqCurve.fill.back().x, 834);
}

TEST_F(EqEditorTest, ASampleRateOfAThousandOrLessIsDrawnAt44100) {
    band(3).gain = 12;
    refreshEqCurve(instance);
    const auto at44100 = editor.eqCurve.curve;
    // 800 Hz is under the threshold, so the curve must come out the same as the one drawn before
    // the rate was changed.
    instance.core.engine.setSampleRate(800);
    refreshEqCurve(instance);
    for (size_t k = 0; k < at44100.size(); ++k)
        EXPECT_FLOAT_EQ(editor.eqCurve.curve[k].y, at44100[k].y);
}

TEST_F(EqEditorTest, SelectedNotchPictureShowsBandTwoAndClipsThePlot) {
    band(1).type = kNotch; // the default band 2 (a neutral bell) switched to NOTCH
    const auto lines = paint();
    EXPECT_NE(findLine(lines, "\"B2 NOTCH  950Hz  Q3.5\""), "");
    EXPECT_NE(findLine(lines, "\"TARGET: BAND 2 NOTCH\""), "");
    EXPECT_NE(findLine(lines, "\"DIV 1/4\""), "");
    EXPECT_NE(findLine(lines, "\"SWING 45%\""), "");
    EXPECT_NE(findLine(lines, "\"W: SINE\""), "");
    EXPECT_NE(findLine(lines, "\"LFO: OFF\""), "");
    // The quotes are part of the search text, so the readout \"B2 NOTCH  950Hz  Q3.5\" and the
    // target label do not count as matches.
    EXPECT_EQ(countLines(lines, "\"NOTCH\""), 1); // its type button
    // Four nodes, band 2 selected: its ring (radius 12/3.5 + 10.5) and its larger gold disc.
    const float ring = 12 / 3.5f + 10.5f;
    const PointF p = eqNodePosition(band(1));
    EXPECT_NE(findLine(lines, "drawEllipse " + formatRect({p.x - ring, p.y - ring, 2 * ring, 2 * ring}) +
                                  " pen 1.15 solid #73F6DAA2"),
              "");
    EXPECT_NE(
        findLine(lines, "fillEllipse " + formatRect({p.x - 7.5f, p.y - 7.5f, 15, 15}) + " solid #FFF6DAA2"),
        "");
    // The three unselected nodes share this outline; the selected one is drawn differently.
    EXPECT_EQ(countLines(lines, "pen 0.9 solid #FFF0F8FF"), 3);
    // The labels of the wide regions are long, the narrow ones short.
    for (const char* label :
         {"\"SUB\"", "\"BASS\"", "\"LO-M\"", "\"MID\"", "\"HI-M\"", "\"PRES\"", "\"AIR\""})
        EXPECT_EQ(countLines(lines, label), 1) << label;
    // Everything from the regions to the nodes is clipped to the plot.
    const auto clip = std::find(lines.begin(), lines.end(), "pushClip (447,95,386,158)");
    const auto unclip = std::find(lines.begin(), lines.end(), "popClip");
    ASSERT_NE(clip, lines.end());
    ASSERT_NE(unclip, lines.end());
    // Takes the first line containing the text and asks whether it lies between the two clip
    // calls. Text that is not found yields end(), which is past unclip and so counts as outside;
    // the readout tested that way below was already found above.
    const auto inside = [&](const std::string& needle) {
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        });
        return it > clip && it < unclip;
    };
    EXPECT_TRUE(inside("\"SUB\""));
    EXPECT_TRUE(inside("pen 1.85 solid #FFA2E0F8"));
    EXPECT_TRUE(inside("\"4\""));
    EXPECT_FALSE(inside("\"B2 NOTCH  950Hz  Q3.5\""));
}

TEST_F(EqEditorTest, ReadoutAndStripFollowTheDisplayedBand) {
    struct Case {
        int count, selected;
        const char* readout; // "" when none is drawn
        const char* target;
    };
    band(2).gain = 3.3f;
    // A selection past the count falls back to the last band: 7 with four bands shows B4. With no
    // bands there is no readout and no type buttons, yet the LFO strip still names band 1.
    const Case cases[] = {
        {4, 2, "\"B3 3.20k +3.3dB Q1.2\"", "\"TARGET: BAND 3 FREQ\""},
        {4, 7, "\"B4 8.50k +0.0dB Q0.7\"", "\"TARGET: BAND 4 FREQ\""}, // past the count: the last band
        {0, 1, "", "\"TARGET: BAND 1 FREQ\""},
    };
    for (const Case& c : cases) {
        eq.bandCount = c.count;
        instance.core.selectedEqBand = c.selected;
        const auto lines = paint();
        if (*c.readout)
            EXPECT_NE(findLine(lines, c.readout), "") << c.selected;
        else
            EXPECT_EQ(countLines(lines, "\"BELL\""), 0);
        EXPECT_NE(findLine(lines, c.target), "") << c.selected;
        // The fallback applies to the text alone. The ring follows the real selection, so none is
        // drawn when that points past the count.
        if (c.selected >= c.count) {
            EXPECT_EQ(countLines(lines, "pen 1.15 solid #73"), 0) << "no ring";
        }
    }
}

TEST_F(EqEditorTest, DoubleClicksAddBandsUpToTwentyFour) {
    // The pointer's height sets the gain: (178 - 148) * 18 / 60 = 9 dB. The new band becomes the
    // selected one.
    eqEditorDoubleClick(instance, 500, 148); // an empty spot: band 5 there
    ASSERT_EQ(eq.bandCount, 5);
    EXPECT_EQ(instance.core.selectedEqBand, 4);
    EXPECT_NEAR(band(4).freq, eqXToFreq(500), 1e-3);
    EXPECT_FLOAT_EQ(band(4).gain, 9);
    EXPECT_FLOAT_EQ(band(4).q, 1.2f);
    EXPECT_EQ(band(4).type, kBell);
    EXPECT_TRUE(band(4).lfoSync);
    EXPECT_EQ(band(4).lfoDiv, 6);
    EXPECT_FLOAT_EQ(band(4).modFreq, band(4).freq);
    EXPECT_TRUE(instance.eqCurveDirty);
    EXPECT_NE(findLine(paint(), "\"B5 "), "");

    eqEditorDoubleClick(instance, 500, 148); // on the new node: its gain back to 0 dB
    EXPECT_EQ(eq.bandCount, 5);
    EXPECT_FLOAT_EQ(band(4).gain, 0);

    // A height of 100 would mean 23.4 dB, which is clamped to 18.
    eqEditorDoubleClick(instance, 446, 100); // at the plot's top-left corner: clamped to +18 dB
    EXPECT_FLOAT_EQ(band(5).gain, 18);
    EXPECT_FLOAT_EQ(band(5).freq, 20);
    for (int i = 0; i < 18; ++i) // a row of nodes 20 px apart, clear of the others
        eqEditorDoubleClick(instance, 460.0f + 20.0f * static_cast<float>(i), 240);
    EXPECT_EQ(eq.bandCount, 24);
    EXPECT_EQ(instance.core.selectedEqBand, 23);
    // The spot is 38 px from the nearest node of the row, so this is a real attempt to add a band
    // and is refused by the limit of 24, not taken as a click on a node.
    eqEditorDoubleClick(instance, 620, 200); // the 25th add
    EXPECT_EQ(eq.bandCount, 24);
    EXPECT_EQ(instance.core.selectedEqBand, 23);
    eqEditorDoubleClick(instance, 620, 260); // below the plot
    // Lowering the count makes room again, so the next refusal can come only from the click being
    // outside the plot.
    eq.bandCount = 6;
    eqEditorDoubleClick(instance, 620, 260);
    EXPECT_EQ(eq.bandCount, 6);
}

TEST_F(EqEditorTest, NodeDragsWriteWhatTheTypeShows) {
    struct Case {
        int type;
        float toY;
        float wantGain, wantQ;
    };
    // The vertical position writes Q for the pass filters, gain for bells and shelves, and nothing
    // for a notch. A bell dragged to 148 gets 9 dB and keeps its Q of 3.5; a high pass dragged to
    // 118 gets Q 9.428 and keeps its gain. The low pass dragged to 254 ends at Q 0.15, and the
    // shelf dragged to 300 is held at -18 dB.
    const Case cases[] = {
        {kHighPass, 178, 0, 0.707f}, {kHighPass, 118, 0, 9.428f}, {kLowPass, 254, 0, 0.15f},
        {kNotch, 118, 0, 3.5f},      {kBell, 148, 9, 3.5f},       {kLowShelf, 300, -18, 3.5f},
    };
    for (const Case& c : cases) {
        band(1).type = c.type;
        band(1).gain = 0;
        band(1).q = 3.5f;
        band(1).freq = 950;
        pressAt(eqNodePosition(band(1)));
        ASSERT_EQ(editor.draggedEqBand, 1) << c.type;
        EXPECT_TRUE(host.captured);
        // Cleared after the press so that the check below proves the move itself asks for a save.
        instance.vaultSavePending = false;
        EXPECT_TRUE(eqEditorDragMove(instance, host, 700, c.toY));
        EXPECT_NEAR(band(1).freq, eqXToFreq(700), 0.01) << c.type;
        EXPECT_NEAR(band(1).gain, c.wantGain, 1e-4) << c.type;
        EXPECT_NEAR(band(1).q, c.wantQ, 1e-3) << c.type;
        EXPECT_TRUE(instance.vaultSavePending);
        EXPECT_TRUE(instance.eqCurveDirty);
        release();
    }
    EXPECT_FALSE(eqEditorDragMove(instance, host, 700, 150)); // no drag under way
}

TEST_F(EqEditorTest, OverlappingNodesGiveTheLowerBand) {
    for (int i : {2, 3}) {
        band(i).type = kBell;
        band(i).freq = 3000;
        band(i).gain = 6;
    }
    const PointF p = eqNodePosition(band(3));
    // An offset of 10 px each way is 14.1 px from both nodes, inside the 15 px hit radius. With
    // two candidates the lower index wins.
    pressAt({p.x + 10, p.y - 10}); // within 15 px of both
    EXPECT_EQ(editor.draggedEqBand, 2);
    EXPECT_EQ(instance.core.selectedEqBand, 2);
    release();
    band(2).enabled = false; // only enabled bands are hit
    EXPECT_EQ(eqNodeAt(eq, p.x, p.y), 3);
    EXPECT_EQ(eqNodeAt(eq, p.x + 11, p.y + 11), -1); // 15.6 px away
}

TEST_F(EqEditorTest, RightPressCyclesTheTypeAndSelects) {
    band(1).type = kNotch;
    const PointF p = eqNodePosition(band(1));
    eqEditorRightPress(instance, p.x, p.y);
    EXPECT_EQ(band(1).type, kBell); // wraps after NOTCH
    eqEditorRightPress(instance, p.x, p.y);
    EXPECT_EQ(band(1).type, kLowShelf);
    const PointF q = eqNodePosition(band(3));
    eqEditorRightPress(instance, q.x, q.y);
    EXPECT_EQ(band(3).type, kHighPass);
    EXPECT_EQ(instance.core.selectedEqBand, 3);
    eqEditorRightPress(instance, 600, 250); // empty spot
    EXPECT_EQ(instance.core.selectedEqBand, 3);
}

TEST_F(EqEditorTest, WheelScalesTheSelectedBandsQWhereverThePointerIs) {
    const PointF other = eqNodePosition(band(3));
    // The pointer is over band 4's node, but the selected band 2 changes: one step multiplies Q by
    // 1.15, so 3.5 becomes 4.025.
    EXPECT_TRUE(eqEditorWheel(instance, other.x, other.y, 1, false));
    EXPECT_NEAR(band(1).q, 3.5f * 1.15f, 1e-4);
    EXPECT_NEAR(band(3).q, 0.707f, 1e-6);
    // Forty steps down would take 4.025 to about 0.015, so Q stops at its floor of 0.1.
    EXPECT_TRUE(eqEditorWheel(instance, 500, 200, -40, false));
    EXPECT_FLOAT_EQ(band(1).q, 0.1f);
    EXPECT_FALSE(eqEditorWheel(instance, 500, 300, 1, false)); // below the plot
    // Unlike the type buttons and the LFO strip, the wheel does not fall back to the last band
    // when the selection is past the count; it reports the event as not handled.
    instance.core.selectedEqBand = 4;                               // past the count
    EXPECT_FALSE(eqEditorWheel(instance, 500, 200, 1, false));
}

TEST_F(EqEditorTest, TypeButtonsSetTheDisplayedBand) {
    // Buttons start 41 px apart from x = 446, in the order of the filter types, so index 3 begins
    // at 569. The gap press below is at 609, one pixel short of the next button.
    pressAt({446 + 41 * 3 + 5, 270}); // "HP"
    EXPECT_EQ(band(1).type, kHighPass);
    EXPECT_TRUE(instance.vaultSavePending);
    pressAt({446 + 41 * 3 + 40, 270}); // the gap after it
    EXPECT_EQ(band(1).type, kHighPass);
    instance.core.selectedEqBand = 9; // past the count: the button acts on the band it shows
    pressAt({446 + 41 * 4 + 1, 262});
    EXPECT_EQ(band(3).type, kLowPass);
    EXPECT_EQ(instance.core.selectedEqBand, 3);
    // The press would hit the first button, BELL, if it were there. Band 1 staying a low shelf
    // shows that nothing was pressed.
    eq.bandCount = 0; // no buttons drawn, none pressed
    pressAt({446 + 1, 270});
    EXPECT_EQ(band(0).type, kLowShelf);
}

TEST_F(EqEditorTest, SyncedRateBoxStepsAndWraps) {
    struct Case {
        int from;
        float x;
        int want;
    };
    // The left box raises the division index and the right box lowers it, both stopping at the
    // ends: 15 stays 15 and 0 stays 0. The middle raises it too but wraps from 15 to 0.
    const Case cases[] = {
        {6, 590, 7},  {6, 660, 5}, {6, 620, 7}, {15, 590, 15},
        {15, 620, 0}, {0, 660, 0}, {0, 600, 1}, {3, 654, 2},
    };
    for (const Case& c : cases) {
        band(1).lfoDiv = c.from;
        pressAt({c.x, 330});
        EXPECT_EQ(band(1).lfoDiv, c.want) << c.from << " at " << c.x;
        // The parameter holds the index scaled to 0..1, so division 7 is stored as 7/15, about
        // 0.467.
        EXPECT_FLOAT_EQ(instance.core.paramValues[param::EQ_Div], c.want / 15.0f);
        EXPECT_FALSE(editor.eqRateDrag);
    }
}

TEST_F(EqEditorTest, LfoButtonsToggleAndCycleThroughTheParameters) {
    pressAt({480, 330});
    EXPECT_TRUE(band(1).lfoOn);
    EXPECT_FLOAT_EQ(instance.core.paramValues[param::EQ_Lfo], 1);
    EXPECT_NE(findLine(paint(), "\"LFO: ON\""), "");
    pressAt({480, 330});
    EXPECT_FALSE(band(1).lfoOn);
    EXPECT_FLOAT_EQ(instance.core.paramValues[param::EQ_Lfo], 0);

    band(1).lfoRate = 1;
    pressAt({540, 317});
    EXPECT_FALSE(band(1).lfoSync);
    EXPECT_FLOAT_EQ(instance.core.paramValues[param::EQ_Sync], 0);
    EXPECT_NE(findLine(paint(), "\"1.00 Hz\""), "");

    // Six shapes, stored as index / 5. The sixth press wraps back to 0, which is where the band
    // started.
    for (int want : {1, 2, 3, 4, 5, 0}) {
        pressAt({800, 344});
        EXPECT_EQ(band(1).lfoWave, want);
        EXPECT_FLOAT_EQ(instance.core.paramValues[param::EQ_Wave], want / 5.0f);
    }
    EXPECT_EQ(band(2).lfoOn, false); // only the selected band was touched
}

TEST_F(EqEditorTest, SwingAndFreeRateDragVertically) {
    pressAt({700, 330}); // swing box, depth 0.45
    EXPECT_TRUE(editor.eqDepthDrag);
    EXPECT_TRUE(host.captured);
    // Horizontal movement is ignored. Moving 30 px up from 330 adds 0.30 to the depth of 0.45, and
    // the later move to 200 is clamped at 1.
    EXPECT_TRUE(eqEditorDragMove(instance, host, 900, 300));
    EXPECT_NEAR(band(1).lfoDepth, 0.75f, 1e-5);
    EXPECT_NEAR(instance.core.paramValues[param::EQ_Dpth], 0.75f, 1e-5);
    eqEditorDragMove(instance, host, 700, 200);
    EXPECT_FLOAT_EQ(band(1).lfoDepth, 1);
    release();

    band(1).lfoSync = false;
    band(1).lfoRate = 1;
    pressAt({620, 330});
    EXPECT_TRUE(editor.eqRateDrag);
    instance.vaultSavePending = false;
    eqEditorDragMove(instance, host, 620, 320); // 10 px up from the anchor
    EXPECT_NEAR(band(1).lfoRate, 1.5f, 1e-4);
    // A repeat at the same height must change nothing. If the move were still measured from the
    // press at 330, the rate would rise a second time.
    eqEditorDragMove(instance, host, 620, 320); // the anchor moved with the pointer
    EXPECT_NEAR(band(1).lfoRate, 1.5f, 1e-4);
    // The parameter is stored normalised, so it is converted back to hertz before the comparison.
    EXPECT_NEAR(rateFromNormalised(parameterTable()[param::EQ_Rate], instance.core.paramValues[param::EQ_Rate]),
                1.5f, 1e-4)
        << "the free rate is the host-visible EQ_Rate";
    // Dragging 80 px down runs into the lowest free rate, 0.05 Hz.
    eqEditorDragMove(instance, host, 620, 400);
    EXPECT_NEAR(band(1).lfoRate, 0.05f, 1e-5);
    EXPECT_TRUE(instance.vaultSavePending);
    release();

    // The step boxes either side move the free rate by 0.1 Hz.
    struct Step {
        float x;
        float want;
    };
    // The left box lowers the free rate and the right box raises it, opposite to what they do to
    // the division index. The first step starts at the 0.05 Hz floor and stays there.
    for (const Step s : {Step{585, 0.05f}, Step{665, 0.15f}, Step{665, 0.25f}, Step{590, 0.15f}}) {
        pressAt({s.x, 330});
        release();
        EXPECT_FALSE(editor.eqRateDrag);
        EXPECT_NEAR(band(1).lfoRate, s.want, 1e-4) << s.x;
    }
}

TEST_F(EqEditorTest, StripActsOnTheBandItShowsWhenTheSelectionIsPastTheCount) {
    instance.core.selectedEqBand = 6;
    pressAt({480, 330});
    // Pressing the strip also moves the selection onto the band it was showing, so the panel and
    // the stored selection agree afterwards.
    EXPECT_EQ(instance.core.selectedEqBand, 3);
    EXPECT_TRUE(band(3).lfoOn);
    EXPECT_FALSE(band(6).lfoOn);
}

// Run under ThreadSanitizer: the editor paints, drags and adds bands while the audio thread
// designs and runs them, and neither side waits for the other.
TEST_F(EqEditorTest, EditingWhileTheEngineRunsSharesOnlyAtomics) {
    band(1).lfoOn = true;
    band(1).lfoSync = false;
    band(1).lfoRate = 20;
    std::atomic<bool> stop{false};
    // Keep fatal assertions out of the stretch between here and the join: an early return would
    // destroy a running std::thread, which calls std::terminate.
    std::thread audio([&] {
        const auto in = zephyl::testing::sine(256, 0.5f, 440.0f, 44100.0f);
        std::vector<float> outL(256), outR(256);
        while (!stop.load())
            instance.core.engine.processEngineBlock(in.l.data(), in.r.data(), outL.data(), outR.data(), 256, false,
                                               120.0f, -1.0);
    });
    for (int i = 0; i < 200; ++i) {
        paint();
        pressAt(eqNodePosition(band(2)));
        eqEditorDragMove(instance, host, 700.0f + static_cast<float>(i % 40), 150);
        release();
        // Twenty double-clicks, 18 px apart and so beyond the 15 px hit radius, each add a band
        // instead of resetting an existing node. With the four bands at the start that makes
        // exactly 24.
        if (i % 10 == 0) eqEditorDoubleClick(instance, 460.0f + 1.8f * static_cast<float>(i), 240);
        eqEditorWheel(instance, 600, 200, 1, false);
    }
    // Must come before the join, because the audio loop ends only when it reads this flag.
    stop = true;
    audio.join();
    EXPECT_EQ(eq.bandCount, 24);
    // The comparison is also false for NaN, so a curve built from a half-updated band that gave no
    // valid number would fail here.
    for (const PointF& p : editor.eqCurve.curve)
        EXPECT_TRUE(p.y >= 110 && p.y <= 251);
}
