/*
 * Tests the 16-column gate step editor at both ends: pointer presses and drags that change step
 * levels, and the drawing that shows them. A press picks a column and stores it in gateStepDrag;
 * later moves edit levels as long as that field is not -1. The edits go straight to the engine's
 * gate steps and mark a vault save as pending, without host automation. The paint tests draw into
 * a RecordingTarget and search its text lines for exact coordinates and colours.
 */
#include "panels/gate_step_editor.h"

#include "graphics/recording_target.h"
#include "formats/vst2/plugin_instance.h"
#include "support/automation_log.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

// The session reference is bound to the slot declared before it, so these two members must keep
// their order.
class GateStepTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    zephyl::test::RecordingHost host;
    vst2::AEffect effect{};

    void SetUp() override {
        for (int j = 0; j < 16; ++j)
            instance.core.engine.setGateStep(j, 0.5f);
        // Cleared last, so that a pending save seen by a test comes from the press under test and
        // not from this setup.
        instance.vaultSavePending = false;
        slot.hostCallback = zephyl::test::recordAutomation;
        slot.effect = &effect;
        zephyl::test::gAutomation.clear();
    }
    float level(int j) const { return instance.core.engine.gateStepLevel(j); }
    // The tick step is read from the session, so a test sets editor.tickGateStep before calling
    // this.
    std::vector<std::string> paint(bool gateOn, bool chop) {
        RecordingTarget g;
        paintGateStepEditor(g, instance, gateOn, chop);
        return g.lines();
    }
};

} // namespace

// The level is (690 - y) / 128: y 562 gives 1, y 610 gives 80 / 128 = 0.625 and y 690 gives 0.
// Columns are 23.25 px apart, and the side margins count towards the end steps, so x 446 selects
// step 0 and x 834 step 15.
TEST_F(GateStepTest, PressSetsTheStepUnderThePointerAtTheLevelOfItsHeight) {
    struct Case {
        float x, y;
        int step;
        float level;
    };
    const Case cases[] = {
        {446, 562, 0, 1.0f},   {455, 690, 0, 0.0f},       {456, 610, 0, 0.625f},  {479.25f, 594, 1, 0.75f},
        {824, 658, 15, 0.25f}, {834, 600, 15, 0.703125f}, {640, 650, 7, 0.3125f},
    };
    for (const Case& c : cases) {
        for (int j = 0; j < 16; ++j)
            instance.core.engine.setGateStep(j, 0.5f);
        instance.vaultSavePending = false;
        // Reset by hand because no release is simulated between the rows.
        instance.editor.gateStepDrag = -1;
        gateStepPress(instance, host, c.x, c.y);
        EXPECT_FLOAT_EQ(level(c.step), c.level) << c.x << "," << c.y;
        EXPECT_EQ(instance.editor.gateStepDrag, c.step);
        EXPECT_TRUE(instance.vaultSavePending);
        for (int j = 0; j < 16; ++j) {
            if (j == c.step) continue;
            EXPECT_FLOAT_EQ(level(j), 0.5f) << j;
        }
    }
    // The captures add up over the seven rows, one for each press.
    EXPECT_EQ(host.captures, 7);
    EXPECT_TRUE(zephyl::test::gAutomation.empty()); // steps are not host parameters
}

TEST_F(GateStepTest, PressOutsideTheStepAreaDoesNothing) {
    // Each point lies one pixel beyond one edge of the area, which spans x 446 to 834 and y 562 to
    // 690 inclusive.
    for (auto [x, y] : {std::pair{445.0f, 600.0f}, {835.0f, 600.0f}, {600.0f, 561.0f}, {600.0f, 691.0f}})
        gateStepPress(instance, host, x, y);
    EXPECT_EQ(host.captures, 0);
    EXPECT_EQ(instance.editor.gateStepDrag, -1);
    EXPECT_FALSE(instance.vaultSavePending);
}

TEST_F(GateStepTest, DragPaintsTheColumnsItCrossesAndClampsOutsideThePanel) {
    gateStepPress(instance, host, 460, 562); // top of step 1
    // Zeroed after the press so that the later check proves the moves themselves record an edit
    // time.
    instance.lastEditTime = 0;
    const float moves[][2] = {{490, 600}, {515, 620}, {560, 640}, {900, 760}};
    for (const auto& m : moves)
        gateStepDragMove(instance, m[0], m[1]);
    EXPECT_FLOAT_EQ(level(0), 1.0f);
    EXPECT_FLOAT_EQ(level(1), 1.0f - 38.0f / 128.0f);
    EXPECT_FLOAT_EQ(level(2), 1.0f - 58.0f / 128.0f);
    EXPECT_FLOAT_EQ(level(3), 0.5f); // skipped between two moves: keeps its level
    EXPECT_FLOAT_EQ(level(4), 1.0f - 78.0f / 128.0f);
    EXPECT_FLOAT_EQ(level(15), 0.0f); // beyond the right and bottom edges
    EXPECT_EQ(instance.editor.gateStepDrag, 15);
    EXPECT_GT(instance.lastEditTime, 0);
    EXPECT_TRUE(zephyl::test::gAutomation.empty());

    instance.editor.gateStepDrag = -1; // released
    // Without an active drag the move is ignored; otherwise this point would raise step 1 to 1.0.
    gateStepDragMove(instance, 500, 562);
    EXPECT_FLOAT_EQ(level(1), 1.0f - 38.0f / 128.0f);
}

// A bar is 126 px times the level, standing on y 689: level 0.25 is 31.5 px high and starts at
// 657.5. The cap is 2.2 px high but never higher than its bar.
TEST_F(GateStepTest, BarsAndCapsByLevel) {
    // Puts the playhead on a step outside the four being checked, so they are drawn in their
    // ordinary colours.
    instance.editor.tickGateStep = 9;
    instance.core.engine.setGateStep(0, 1.0f);
    instance.core.engine.setGateStep(1, 0.25f);
    instance.core.engine.setGateStep(2, 0.0119f); // below 1.5 px: no bar
    instance.core.engine.setGateStep(3, 0.012f);  // 1.512 px: a bar with a 1.512 px cap
    const auto lines = paint(true, false);
    const std::string full = findLine(lines, "linear (456,563)#FF6EC4E8->(456,690)#D71C4C68");
    EXPECT_NE(full.find("arc(457,563,5,5)"), std::string::npos) << full;
    EXPECT_NE(findLine(lines, "fillRect (458,563,15,2.2) solid #FFA2E0F8"), "");
    EXPECT_NE(findLine(lines, "linear (479.25,657.5)"), "");
    EXPECT_EQ(findLine(lines, "linear (502.5,"), "");
    EXPECT_NE(findLine(lines, "fillRect (527.75,687.488,15,1.512)"), "");
    EXPECT_EQ(countLines(lines, "solid #FF0B0F18"), 16); // every column, bar or not
}

// Step 5 starts at 456 + 5 x 23.25 = 572.25 and step 4 at 549, which is how the lines of the two
// steps are told apart below.
TEST_F(GateStepTest, ColourSchemesLabelsPlayheadAndTicks) {
    instance.editor.tickGateStep = 5; // the step the last tick saw
    struct Case {
        bool gateOn, chop;
        const char* playingTop; // step 5 (odd: gold with chop)
        const char* otherTop;   // step 4 (even: always cyan)
        const char* label5;
        const char* label4;
        const char* playhead;
    };
    const Case cases[] = {
        {true, false, "#FFA2E0F8->", "#FF6EC4E8->",
         "\"6\" font Segoe UI 8 bold (571.25,544,21,14) centre/centre #FF6EC4E8",
         "\"5\" font Segoe UI 8 bold (548,544,21,14) centre/centre #FFE4ECF8", "solid #FFA2E0F8"},
        {true, true, "#FFF6DAA2->", "#FF6EC4E8->",
         "\"R\" font Segoe UI 8 bold (571.25,544,21,14) centre/centre #FFE4ECF8",
         "\"L\" font Segoe UI 8 bold (548,544,21,14) centre/centre #FF6EC4E8", "solid #FFF6DAA2"},
        {false, false, "#AF5CA0C2->", "#AF5CA0C2->", "\"6\"", "\"5\"", "solid #FFA2E0F8"},
        {false, true, "#AFB29262->", "#AF5CA0C2->", "\"R\"", "\"L\"", "solid #FFF6DAA2"},
    };
    for (const Case& c : cases) {
        const auto lines = paint(c.gateOn, c.chop);
        // findLine gives an empty string when nothing matches, so a missing bar fails here just as
        // a wrong colour does.
        EXPECT_NE(findLine(lines, "linear (572.25,").find(c.playingTop), std::string::npos)
            << c.gateOn << c.chop;
        EXPECT_NE(findLine(lines, "linear (549,").find(c.otherTop), std::string::npos) << c.gateOn << c.chop;
        EXPECT_NE(findLine(lines, c.label5), "") << c.label5;
        EXPECT_NE(findLine(lines, c.label4), "") << c.label4;
        // The playhead follows the playing step whether or not the gate is on.
        const std::string playhead = findLine(lines, "arc(573.25,694.5,4,4)");
        EXPECT_NE(playhead.find(c.playhead), std::string::npos) << playhead;
        EXPECT_EQ(countLines(lines, "solid #5A607692"), 4); // beat ticks at steps 1, 5, 9, 13
        // With chop the labels alternate L and R instead of numbers, so the eight odd steps read
        // R.
        EXPECT_EQ(countLines(lines, "\"R\""), c.chop ? 8 : 0);
    }
    // Step 1 is neither playing nor at the start of a beat, so its number gets the dim colour.
    EXPECT_NE(
        findLine(paint(true, false), "\"2\" font Segoe UI 8 bold (478.25,544,21,14) centre/centre #FF5C6C84"),
        "");
    instance.editor.tickGateStep = 4; // the playhead replaces that step's beat tick
    EXPECT_EQ(countLines(paint(true, false), "solid #5A607692"), 3);
}
