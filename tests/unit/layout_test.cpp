/*
 * Checks what the editor's painting code draws by letting it paint into a target that records each
 * call as a line of text, then searching those lines. Painting is split in two: a static layer
 * with the background, panels and fixed titles, and dynamic content that depends on parameters,
 * the chosen tab and the clip region. State flows from a fresh plug-in instance through its editor
 * session into the paint call, so a test sets values first, paints next and reads the lines last.
 * The expected strings hold exact coordinates, fonts and colours, so a layout change has to be
 * matched here.
 */
#include "editor/layout.h"
#include "graphics/recording_target.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "zephyl_version.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

class LayoutTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    // A reference into slot, so slot must stay declared above it: members are initialised in
    // declaration order.
    EditorSession& instance = slot.editorSession();
    void set(int index, float v) { instance.core.setParameter(index, v); }
};

} // namespace

TEST_F(LayoutTest, StatusLineNamesTheChosenValues) {
    // The five floats are parameter values in 0..1, while bands is a plain count. For the gate,
    // gateOn 0 gives Bypass whatever chop holds; with gateOn 1, chop 0 gives Active and chop 1
    // gives the L/R chop text.
    struct Case {
        float topology, phaserMode, delayMode, gateOn, chop;
        int bands;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4,
         "Route: P\u2192F  |  Phaser: 2-STG  |  Mod: BBD  |  EQ: 4-Band  |  Gate: Bypass"},
        {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 24,
         "Route: CROSS-MOD  |  Phaser: BARB-  |  Mod: ENSEMBLE  |  EQ: 24-Band  |  Gate: Active"},
        {1.0f / 3.0f, 0.6f, 0.4f, 1.0f, 1.0f, 1,
         "Route: F\u2192P  |  Phaser: 12-STG  |  Mod: COMB  |  EQ: 1-Band  |  Gate: L\u21C4R Chop"},
        {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 7, // chop without the gate is still a bypass
         "Route: P\u2192F  |  Phaser: 2-STG  |  Mod: BBD  |  EQ: 7-Band  |  Gate: Bypass"},
    };
    // Every row sets all its values because the rows share one instance: the third leaves the gate
    // on, and the fourth has to turn it off again.
    for (const Case& c : cases) {
        set(param::Topolgy, c.topology);
        set(param::P_Mode, c.phaserMode);
        set(param::F_Mode, c.delayMode);
        set(param::Gt_En, c.gateOn);
        set(param::Gt_Chop, c.chop);
        // The band count is written straight into the engine's EQ, not through a parameter index
        // like the other values.
        instance.core.engine.eq.bandCount.store(c.bands);
        EXPECT_EQ(statusLineText(instance), c.text);
    }
}

TEST_F(LayoutTest, StatusLineIsDrawnNearAlignedAndCentredVertically) {
    RecordingTarget g;
    paintDynamicContent(g, instance, 1280, 760);
    const std::string line = findLine(g.lines(), "drawText \"Route: ");
    // Rectangles are x, y, width, height. This one ends at x 636 and the static version line
    // starts at 620 on the same row; near and far alignment keep the two texts at opposite ends.
    EXPECT_NE(line.find("font Segoe UI 9 regular (16,736,620,18) near/centre #FF8C9CB4"), std::string::npos)
        << line;
}

TEST_F(LayoutTest, StaticLayerHoldsBackgroundPanelsFootersAndVersionLine) {
    RecordingTarget g;
    paintStaticLayer(g, 1280, 760);
    const auto& l = g.lines();
    EXPECT_EQ(l[0], "smoothing highQuality");
    EXPECT_EQ(l[1], "textRendering clearTypeGridFit");
    // The fill is opaque and covers the whole 1280x760 canvas, so it has to come before the panels
    // or it would paint over them.
    EXPECT_EQ(l[2], "fillRect (0,0,1280,760) linear (0,0)#FF070A11->(0,760)#FF04060B");
    for (const char* title :
         {"01 // ANALOG PHASER LADDER", "03 // FLANGER & CHORUS", "04 // ROUTING & ANALOG TONE",
          "05 // 16-STEP TRANCE GATE", "06 // MASTER SOUNDSTAGE"})
        EXPECT_EQ(countLines(l, std::string("\"") + title + "\""), 1) << title;
    EXPECT_EQ(countLines(l, "linear (12,58)#FF0D111A->(12,732)#FF090C13"), 1);   // input meter panel
    EXPECT_EQ(countLines(l, "linear (434,58)#FF0D111A->(434,384)#FF090C13"), 1); // section 02 body
    EXPECT_EQ(countLines(l, "\"02 //"), 0);                                      // its title is dynamic
    EXPECT_EQ(countLines(l, "\"2X ADAA BUS\" font Segoe UI 8.5 bold (80,404,334,14) far/near #FFE2BC7A"), 1);
    EXPECT_EQ(countLines(l, "font Segoe UI 8 regular (444,712,392,14) centre/centre #FF5C6C84"), 1);
    EXPECT_EQ(countLines(l, "\"ANALOG OPTICAL MATRIX  //  6-MODE PHASE SHIFTER\""), 1);
    // The version macro is joined to its neighbours as adjacent string literals, so it must expand
    // to a literal; the expected text then follows a version change by itself.
    EXPECT_EQ(
        countLines(l,
                   "drawText \"OrvaneZephyl v" ZEPHYL_VERSION_STRING "  \u2022  Click any knob to type  \u2022  Double-click to "
                   "reset\" font Segoe UI 9 bold (620,736,646,18) far/centre #BE6EC4E8"),
        1);
    // The knobs, pills and texts that change are not part of the static picture.
    EXPECT_EQ(countLines(l, "Route: "), 0);
    // The full-frame test requires both of these texts in the dynamic content, so a zero here
    // cannot come from a misspelt needle.
    EXPECT_EQ(countLines(l, "CENTER FREQ"), 0);
}

TEST_F(LayoutTest, SmallUpdateRegionDrawsOnlyTheBlocksThatTouchIt) {
    // Around the STEREO SPREAD knob at (247, 296): its caption above (y 257), its dial, and the
    // gap between it and the TEMPO SYNC knob at (358, 296), which no part of either reaches.
    const struct {
        // The first region covers y 252 to 258, above the dial's top edge at 266. The second lies
        // inside the dial, and the third starts at x 300, past its right edge at 277.
        RectI region;
        int texts;
        int dials;
    } cases[] = {{{240, 252, 10, 6}, 1, 0}, {{240, 300, 10, 10}, 0, 1}, {{300, 300, 10, 10}, 0, 0}};
    for (const auto& c : cases) {
        RecordingTarget g;
        g.setClip(ClipRegion{{c.region}});
        paintDynamicContent(g, instance, 1280, 760);
        const std::string where = ::testing::PrintToString(g.lines());
        EXPECT_EQ(countLines(g.lines(), "drawText"), c.texts) << where;
        // The same count as for all texts, so the caption is the only text drawn.
        EXPECT_EQ(countLines(g.lines(), "drawText \"STEREO SPREAD\""), c.texts) << where;
        EXPECT_EQ(countLines(g.lines(), "drawBitmap"), c.dials) << where;
        // The dial's corner is the knob's centre less half its size: 247 - 30 = 217 and 296 - 30 =
        // 266.
        EXPECT_EQ(countLines(g.lines(), "drawBitmap 60x60 (217,266,60,60)"), c.dials) << where;
        EXPECT_EQ(countLines(g.lines(), "fillPath"), 0) << where; // no pill, glow or box
    }
}

TEST_F(LayoutTest, FullFrameDrawsEveryBlockInOrder) {
    RecordingTarget g;
    paintDynamicContent(g, instance, 1280, 760);
    const auto& l = g.lines();
    // Gives the position of the first line holding the needle, or -1. A text drawn more than once
    // is placed by its first appearance.
    auto index = [&](const std::string& needle) {
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].find(needle) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    // The quotes in the needles matter: "2-STG" with both quotes matches the phaser's own label
    // but not the status line, which has the same word inside a longer text.
    const int order[] = {index("\"<\""),
                         index("fillEllipse (1198.5,18.5,11,11)"),
                         index("\"2-STG\""),
                         index("\"BBD\""),
                         index("\"P \u2192 F\""),
                         index("\"02 // 24-BAND EQ\""),
                         index("\"GATE: "),
                         index("\"MODULATED STEREO VCA\""),
                         index("\"SUB SAFE\""),
                         index("pathGradient centre #1EE2BC7A"),
                         index("\"SUB ANCHOR") >= 0 ? index("\"SUB ANCHOR") : index("\"SUB SAFE: "),
                         index("\"CENTER FREQ\""),
                         index("\"PRISM 3D\""),
                         index("\"Route: ")};
    for (size_t i = 0; i < std::size(order); ++i) {
        // Stops at a missing block, since its -1 would let the next block pass the order check.
        ASSERT_GE(order[i], 0) << "block " << i << " missing";
        if (i > 0) {
            EXPECT_GT(order[i], order[i - 1]) << "block " << i << " out of order";
        }
    }
    // The order check looks at first appearances only; this total also catches a dial bitmap
    // dropped or drawn twice.
    EXPECT_EQ(countLines(l, "drawBitmap"), 24);
}

TEST_F(LayoutTest, CentreTabDecidesSection02TitleAccentAndTabLooks) {
    RecordingTarget g;
    instance.editor.centreTab = 1;
    paintDynamicContent(g, instance, 1280, 760);
    EXPECT_EQ(countLines(g.lines(), "fillRect (445,68.5,3,11.5) solid #FF6EC4E8"), 1);
    EXPECT_EQ(
        countLines(g.lines(), "drawText \"02 // 24-BAND EQ\" font Segoe UI 10 bold (453,67.5,0,0) near/near"),
        1);
    // The opening quote directly before the name picks the tab's label, not the section title,
    // where "02 // " comes first.
    EXPECT_NE(findLine(g.lines(), "\"PARAMETRIC EQ\"").find("bold"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"PARAMETRIC EQ\"").find("#FFF6DAA2"), std::string::npos); // gold
    // Both frames draw the PARAMETRIC EQ label, so the first frame's lines must go before the
    // second is searched.
    g.clearLines();
    instance.editor.centreTab = 0;
    paintDynamicContent(g, instance, 1280, 760);
    EXPECT_EQ(countLines(g.lines(), "fillRect (445,68.5,3,11.5) solid #FFA2E0F8"), 1);
    EXPECT_EQ(countLines(g.lines(), "\"02 // 3D WATERFALL\""), 1);
    EXPECT_NE(findLine(g.lines(), "\"3D WATERFALL\"").find("#FFA2E0F8"), std::string::npos); // cyan
    EXPECT_NE(findLine(g.lines(), "\"PARAMETRIC EQ\"").find("regular"), std::string::npos);
}
