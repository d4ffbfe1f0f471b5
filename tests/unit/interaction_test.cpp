/*
 * Drives the editor's mouse, wheel and key handlers with fixed coordinates and checks what reaches
 * the parameters, the host automation log, the vault and the window host. A press decides which
 * control is hit and stores the drag in the session; moves then change the value, and the release
 * ends the drag and writes the pending save at once. Time comes from the RecordingHost, so flick
 * speeds are exact and do not depend on the machine. Hooks and logs shared between tests are reset
 * or restored by the fixture.
 */
#include "editor/interaction.h"

#include "editor/typed_entry.h"
#include "editor/vault_link.h"
#include "core/parameters.h"
#include "editor/editor_platform.h"
#include "formats/vst2/plugin_instance.h"
#include "core/state_chunk.h"
#include "protection/crash_vault.h"
#include "support/automation_log.h"
#include "support/recording_host.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zephyl;
using zephyl::test::gAutomation;
using zephyl::test::recordAutomation;
using zephyl::test::RecordingHost;
using zephyl::test::VaultSaveCounter;

namespace {

// An instance with a host that records automation, the native window host and a vault whose
// saves are counted.
class InteractionTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingHost host;
    vst2::AEffect effect{};
    VaultSaveCounter vaultSaves;
    // A copy taken before the test body runs, because platformHooks() returns a reference to
    // shared hooks that a test may replace.
    PlatformHooks savedHooks = platformHooks();

    void SetUp() override {
        // The automation log is global and would otherwise still hold the records of an earlier
        // test.
        gAutomation.clear();
        slot.hostCallback = recordAutomation;
        slot.effect = &effect;
        instance.vaultSavePending = false;
        host.nowNs = 1'000'000'000;
        host.tickMs = 100'000;
    }
    // Puts the hooks back even after a failed assertion, so that a later test does not call a
    // lambda installed by this one.
    void TearDown() override { platformHooks() = savedHooks; }

    float value(int p) const { return instance.core.paramValues[static_cast<size_t>(p)].load(); }
    // Goes to the core directly, without a host notification: the double-click test sets a value
    // this way and still expects a single automation record.
    void set(int p, float v) { instance.core.setParameter(p, v); }
    void press(float x, float y) { editorLeftButtonDown(instance, host, x, y); }
    void move(float x, float y) { editorMouseMove(instance, host, x, y); }
    void release(float x, float y) { editorLeftButtonUp(instance, host, x, y); }
    // Moves the pointer with the steady clock advanced by msPerMove before each move.
    void moveAt(float x, float y, int msPerMove) {
        host.nowNs += int64_t{msPerMove} * 1'000'000;
        move(x, y);
    }
};

} // namespace

// The full range takes 160 px, and with Shift one pixel is 0.002, so 160 px gives 0.32. The value
// follows the distance from the press, not the sum of the moves: after overshooting to y -200,
// coming back to y 19 gives 159 / 160 = 0.99375 at once.
TEST_F(InteractionTest, KnobDragMapsDistanceToValueAndReachesTheHost) {
    // CENTER FREQ sits at (136, 178). Each row: Shift, pointer y after the press at 178, value.
    struct Step {
        float y;
        float want;
    };
    struct Case {
        bool shift;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {false, {{98, 0.5f}, {18, 1.0f}, {-200, 1.0f}, {18, 1.0f}, {19, 0.99375f}, {178, 0.0f}, {300, 0.0f}}},
        {true, {{18, 0.32f}, {-322, 1.0f}, {-321, 0.998f}}},
    };
    for (const Case& c : cases) {
        set(param::P_Freq, 0.0f);
        host.shift = c.shift;
        // Cleared after the value is set up, so that the size check below counts the records of
        // this drag alone.
        gAutomation.clear();
        press(136, 178);
        EXPECT_EQ(instance.editor.dragParameter, param::P_Freq);
        EXPECT_EQ(instance.editor.typedEntry.target, param::P_Freq);
        for (const Step& s : c.steps) {
            move(136, s.y);
            EXPECT_NEAR(value(param::P_Freq), s.want, 1e-5f) << "shift " << c.shift << " y " << s.y;
        }
        // One record per move, including moves that leave the value at its limit; the press itself
        // sends none.
        ASSERT_EQ(gAutomation.size(), c.steps.size());
        EXPECT_EQ(gAutomation.back().index, param::P_Freq);
        EXPECT_NEAR(gAutomation.back().value, c.steps.back().want, 1e-5f);
        // The counter is static, so the test compares against its value just before the release.
        const int savesBefore = VaultSaveCounter::saves;
        release(136, c.steps.back().y);
        EXPECT_EQ(VaultSaveCounter::saves, savesBefore + 1) << "the release saves the pending edit at once";
        EXPECT_FALSE(instance.vaultSavePending);
        EXPECT_EQ(instance.editor.dragParameter, -1);
    }
    // Two rows, each with one press and one release; the capture must be given back as often as it
    // is taken.
    EXPECT_EQ(host.captures, 2);
    EXPECT_EQ(host.releases, 2);
    EXPECT_EQ(host.focusRequests, 2);
}

// On the scale the value is absolute, from 1 at y 106 to 0 at y 646, so y 376 gives 270 / 540 =
// 0.5. From y 656 down the press changes nothing and the drag is relative. The press decides the
// mode for the whole drag: starting at y 60 and moving to y 700 still reads the scale and clamps
// to 0.
TEST_F(InteractionTest, MeterPressJumpsAboveTheTrimBoxAndDragsRelativelyInsideIt) {
    struct Case {
        float x, y;  // press
        float moveY; // then a move to this y
        bool shift;
        int parameter;
        float afterPress; // -1: unchanged from 0.5
        float afterMove;
    };
    const Case cases[] = {
        {30, 106, 106, false, param::InGain, 1.0f, 1.0f},
        {30, 646, 646, false, param::InGain, 0.0f, 0.0f},
        {30, 376, 106, false, param::InGain, 0.5f, 1.0f},
        {30, 60, 700, false, param::InGain, 1.0f, 0.0f}, // above the scale clamps
        {30, 656, 606, false, param::InGain, -1, 0.8f},  // TRIM box: 50 px up x 0.006
        {30, 700, 650, true, param::InGain, -1, 0.6f},   // with Shift x 0.002
        {1240, 690, 740, false, param::OutGain, -1, 0.2f},
    };
    for (const Case& c : cases) {
        set(c.parameter, 0.5f);
        host.shift = c.shift;
        press(c.x, c.y);
        // The value -1 in the table stands for a press that must leave the starting 0.5 alone.
        EXPECT_NEAR(value(c.parameter), c.afterPress < 0 ? 0.5f : c.afterPress, 1e-5f) << c.y;
        EXPECT_EQ(instance.editor.typedEntry.target, c.parameter);
        const bool output = c.parameter == param::OutGain;
        EXPECT_TRUE(output ? instance.editor.outputMeterDrag : instance.editor.inputMeterDrag);
        EXPECT_EQ(output ? instance.editor.outputMeterRelative : instance.editor.inputMeterRelative,
                  c.y >= 656);
        move(c.x, c.moveY);
        EXPECT_NEAR(value(c.parameter), c.afterMove, 1e-5f) << c.y << " -> " << c.moveY;
        // Ending the drag for each row matters, since the next press may start in the other mode.
        release(c.x, c.moveY);
        EXPECT_FALSE(instance.editor.inputMeterDrag || instance.editor.outputMeterDrag);
    }
}

TEST_F(InteractionTest, PressesFollowTheHitOrder) {
    using namespace param;
    struct Case {
        const char* what;
        float x, y;
        int parameter; // -1: check by name below
        float want;
    };
    // Choices spread evenly over 0 to 1: the second of six modes is 1 / 5 = 0.2 and the third of
    // four topologies is 2 / 3.
    const Case cases[] = {
        {"second phaser mode", 82 + 55.6f + 10, 100, P_Mode, 0.2f},
        {"last delay mode", 868 + 5 * 55.6f + 52, 112, F_Mode, 1.0f},
        {"third topology", 82 + 168 + 1, 430, Topolgy, 2.0f / 3.0f},
        {"sub-safe switch", 1050, 410, SubSafe, 1.0f},
        {"low-end pill", 900, 680, SubSafe, 0.0f}, // toggles back
        {"auto-gain pill", 1100, 680, AutoGn, 1.0f},
        {"gate switch", 800, 410, Gt_En, 1.0f},
        {"gate clock", 600, 440, Gt_Sync, 1.0f},
        {"gate chop", 800, 440, Gt_Chop, 1.0f},
    };
    // The switches start at 0 so that one press gives 1. The two sub-safe rows share a parameter,
    // so the pill has to stay after the switch for its 0 to be right.
    for (int p : {SubSafe, AutoGn, Gt_En, Gt_Sync, Gt_Chop})
        set(p, 0.0f);
    for (const Case& c : cases) {
        // Starts a half-typed entry on a different parameter before each press, so the checks
        // below show that the press discards it.
        instance.editor.typedEntry = {DryWet, "5", host.tickMs};
        press(c.x, c.y);
        EXPECT_NEAR(value(c.parameter), c.want, 1e-6f) << c.what;
        EXPECT_EQ(instance.editor.typedEntry.target, -1) << c.what << ": a control press ends the typing";
        EXPECT_TRUE(instance.editor.typedEntry.text.empty());
    }

    press(700, 70);
    EXPECT_EQ(instance.editor.centreTab, 0);
    press(760, 70);
    EXPECT_EQ(instance.editor.centreTab, 1);

    const int invalidations = host.invalidations;
    // Two different points on the power dot, one to switch the bypass on and one to switch it off
    // again.
    press(1204, 24);
    EXPECT_TRUE(instance.core.userBypass.load());
    press(1212.5f, 34);
    EXPECT_FALSE(instance.core.userBypass.load());
    EXPECT_EQ(host.invalidations, invalidations + 2);
    press(1244, 24);
    EXPECT_EQ(host.hideRequests, 1);
    EXPECT_EQ(host.invalidations, invalidations + 2) << "hiding does not repaint";

    press(990, 20);
    EXPECT_TRUE(instance.core.throwEnabled);
    // Plants a running motion on one knob and a leftover speed estimate on another. Switching
    // THROW off must clear both, or a knob could keep drifting after the mode has ended.
    instance.editor.throwStates[P_Rate].throwVelocity = 0.01f;
    instance.editor.throwStates[F_Rate].velocityEstimate = 1.0f;
    press(990, 20);
    EXPECT_FALSE(instance.core.throwEnabled);
    EXPECT_EQ(instance.editor.throwStates[P_Rate].throwVelocity, 0.0f);
    EXPECT_EQ(instance.editor.throwStates[F_Rate].velocityEstimate, 0.0f);
}

TEST_F(InteractionTest, PresetArrowsAndBrowserKeysStepProgramsAndSaveAtOnce) {
    press(370, 24);
    // Stepping back from program 0 wraps to 159. The two steps forward then wrap to 0 and go on to
    // 1.
    EXPECT_EQ(instance.core.currentProgram(), 159);
    EXPECT_EQ(VaultSaveCounter::saves, 1);
    press(730, 24);
    press(730, 24);
    EXPECT_EQ(instance.core.currentProgram(), 1);
    EXPECT_EQ(VaultSaveCounter::saves, 3);
    EXPECT_FALSE(instance.vaultSavePending);

    // Up and Down audition only while the browser is open; otherwise the default procedure.
    EXPECT_FALSE(editorKeyDown(instance, host, winkey::kUp));
    EXPECT_EQ(instance.core.currentProgram(), 1);
    instance.editor.presetBrowserOpen = true;
    EXPECT_TRUE(editorKeyDown(instance, host, winkey::kUp));
    EXPECT_EQ(instance.core.currentProgram(), 0);
    EXPECT_TRUE(editorKeyDown(instance, host, winkey::kDown));
    EXPECT_TRUE(editorKeyDown(instance, host, winkey::kDown));
    EXPECT_EQ(instance.core.currentProgram(), 2);
    // Three saves from the arrows and three from the keys: auditioning saves at once, just like a
    // click.
    EXPECT_EQ(VaultSaveCounter::saves, 6);
    EXPECT_TRUE(editorKeyDown(instance, host, winkey::kEscape));
    EXPECT_FALSE(instance.editor.presetBrowserOpen);
    // Closing the browser gives the arrow keys back, so the same key is no longer handled.
    EXPECT_FALSE(editorKeyDown(instance, host, winkey::kDown));
}

// The rows form one continuous path and depend on their order: whether a move repaints is decided
// by what the previous row left hovered.
TEST_F(InteractionTest, HoverRepaintsOnlyWhenAHoverValueChanges) {
    struct Case {
        float x, y;
        bool repaint;
    };
    const Case cases[] = {
        {600, 200, false},                  // nothing under the pointer, nothing hovered before
        {136, 178, true},                   // CENTER FREQ
        {140, 170, false},                  // still the same knob
        {1000, 24, true},                   // THROW
        {1010, 30, false}, {30, 300, true}, // input meter
        {1204, 24, true},                   // power dot
        {600, 200, true},
    };
    for (const Case& c : cases) {
        const int before = host.invalidations;
        move(c.x, c.y);
        EXPECT_EQ(host.invalidations - before, c.repaint ? 1 : 0) << c.x << "," << c.y;
    }
    // The path ends over empty space, so nothing may still count as hovered.
    EXPECT_EQ(instance.editor.hoveredKnob, -1);
    EXPECT_EQ(instance.editor.meterHover, -1);
}

TEST_F(InteractionTest, ThrowFlickKeepsTheRateKnobMovingAndBouncing) {
    using param::P_Rate;
    instance.core.throwEnabled = true;
    set(P_Rate, 0.55f); // the 60 px flick takes it to 0.925, close enough to the top to bounce
    press(136, 296);
    // Six moves of 10 px, 10 ms apart.
    for (int i = 1; i <= 6; ++i)
        moveAt(136, 296.0f - 10.0f * static_cast<float>(i), 10); // 1 px per ms upwards
    // A pause of 20 ms still counts as a flick; the next test shows that 90 ms does not.
    host.nowNs += 20'000'000;
    release(136, 236);
    // A reference to the live state, so the checks below see the velocity change with each tick.
    const ThrowState& t = instance.editor.throwStates[P_Rate];
    EXPECT_FALSE(t.held);
    ASSERT_GT(t.throwVelocity, 0.25f * 0.0035f);
    // Each sample moves the estimate half of the way towards the measured 1 px per ms. After six
    // of them it is 1 - 1/64 = 0.984375, which is then scaled by 0.0035 to a change per tick.
    EXPECT_NEAR(t.throwVelocity, 0.0035f * 0.984375f, 1e-6f); // the estimate after six equal samples

    // The knob keeps rising, hits 1 and comes back with three quarters of its speed.
    float previous = value(P_Rate);
    bool bounced = false;
    // The limit of 400 ticks keeps a knob that stops short of the top from looping without end.
    for (int tick = 0; tick < 400 && !bounced; ++tick) {
        // Read before the tick, because the tick moves the knob by the old velocity and then damps
        // it.
        const float v0 = t.throwVelocity;
        EXPECT_TRUE(advanceThrowMotion(instance));
        if (value(P_Rate) == 1.0f) {
            // At the limit the direction flips with a factor of 0.75, and the ordinary damping of
            // 0.978 applies in the same tick.
            EXPECT_NEAR(t.throwVelocity, -v0 * 0.75f * 0.978f, 1e-7f);
            bounced = true;
        } else {
            EXPECT_NEAR(value(P_Rate), previous + v0, 1e-6f);
        }
        previous = value(P_Rate);
    }
    EXPECT_TRUE(bounced);
    int ticks = 0;
    // Runs the motion out. The function returns false once the knob has come to rest, and the
    // velocity is then exactly 0, not merely small.
    while (advanceThrowMotion(instance))
        ++ticks;
    EXPECT_EQ(t.throwVelocity, 0.0f);
    EXPECT_GT(ticks, 20);
    EXPECT_FALSE(advanceThrowMotion(instance));
}

// Each row fails one condition for a throw. The slow drag makes 15 px in 200 ms, or 0.075 px per
// ms. The short one is as quick as a real flick at 2 px in 2 ms, so its total of 8 px is what
// rules it out.
TEST_F(InteractionTest, SlowDragsLateReleasesAndThrowOffDoNotThrow) {
    using param::F_Rate;
    struct Case {
        const char* what;
        bool throwOn;
        int msPerMove;
        int msBeforeRelease;
        float travel;
    };
    const Case cases[] = {
        {"slow drag", true, 200, 10, 60},
        {"held still before release", true, 10, 90, 60},
        {"short travel", true, 2, 2, 8},
        {"THROW off", false, 10, 10, 60},
    };
    for (const Case& c : cases) {
        instance.core.throwEnabled = c.throwOn;
        set(F_Rate, 0.5f);
        press(922, 296);
        for (int i = 1; i <= 4; ++i)
            moveAt(922, 296.0f - c.travel * static_cast<float>(i) / 4.0f, c.msPerMove);
        host.nowNs += int64_t{c.msBeforeRelease} * 1'000'000;
        release(922, 296.0f - c.travel);
        EXPECT_EQ(instance.editor.throwStates[F_Rate].throwVelocity, 0.0f) << c.what;
        // Nothing may be left moving on another knob either, as the next row reuses the same
        // instance.
        EXPECT_FALSE(advanceThrowMotion(instance)) << c.what;
    }
}

// A double click restores the default and saves without waiting for a release. The hit radius is a
// little larger than the knob: 31 px from the centre still counts and 33 px does not.
TEST_F(InteractionTest, DoubleClickResetsTheKnobAndSavesAtOnce) {
    set(param::DryWet, 0.9f);
    editorDoubleClick(instance, host, 1120, 498);
    EXPECT_FLOAT_EQ(value(param::DryWet), 0.5f);
    EXPECT_EQ(VaultSaveCounter::saves, 1);
    EXPECT_FALSE(instance.vaultSavePending);
    ASSERT_EQ(gAutomation.size(), 1u);

    set(param::P_Rate, 0.9f);
    editorDoubleClick(instance, host, 136 + 31, 296); // within r + 8
    EXPECT_FLOAT_EQ(value(param::P_Rate), 0.14f);
    set(param::P_Rate, 0.9f);
    editorDoubleClick(instance, host, 136 + 33, 296); // outside
    EXPECT_FLOAT_EQ(value(param::P_Rate), 0.9f);

    instance.editor.presetBrowserOpen = true; // the browser's panel covers the knob
    set(param::P_Sprd, 0.9f);
    editorDoubleClick(instance, host, 247, 296);
    EXPECT_FLOAT_EQ(value(param::P_Sprd), 0.9f);
}

TEST(ResetValues, EveryIndexHasItsDefault) {
    // Listed in parameter order. The array takes its size from kNumParams, so a parameter added
    // without an entry here would silently be expected to reset to 0.
    const float want[kNumParams] = {0.5f,       0.45f, 0.7f, 0.2f, 0.5f, 0.14f, 0.5f,   0.25f, 0.5f, 0.4f,
                                    0.5f,       0.2f,  0.0f, 0.0f, 0.5f, 0.1f,  0.5f,   0.25f, 0.5f, 0.0f,
                                    0.5f,       0.18f, 0.5f, 0.5f, 0.5f, 0.0f,  0.375f, 0.2f,  1.0f, 0.5f,
                                    0.6666667f, 0.5f,  0.7f, 0.5f, 0.5f, 0.5f,  0.5f,   0.5f,  0.5f, 0.5f,
                                    0.5f,       0.25f, 0.5f, 1.0f, 0.0f, 0.0f,  0.0f,   0.0f};
    for (int p = 0; p < kNumParams; ++p)
        EXPECT_FLOAT_EQ(resetValue(p), want[p]) << p;
}

// A notch is worth 0.025, or 0.002 with Shift: three notches with Shift turn 0.5 into 0.506. Forty
// notches would reach 1.5 and stop at 1.
TEST_F(InteractionTest, WheelStepsTheKnobUnderThePointer) {
    struct Case {
        float x, y, notches;
        bool shift;
        int parameter;
        float want;
    };
    const Case cases[] = {
        {1120, 498, 1, false, param::DryWet, 0.525f}, {1120, 498, -2, false, param::DryWet, 0.45f},
        {1120, 498, 3, true, param::DryWet, 0.506f},  {1120, 498, 40, false, param::DryWet, 1.0f},
        {600, 300, 1, false, param::DryWet, 0.5f}, // no knob: nothing
    };
    for (const Case& c : cases) {
        set(c.parameter, 0.5f);
        host.shift = c.shift;
        editorWheel(instance, host, c.x, c.y, c.notches);
        EXPECT_NEAR(value(c.parameter), c.want, 1e-6f) << c.notches;
    }
}

TEST_F(InteractionTest, HeaderButtonsReachTheFeedbackCaptureAndTheUpdateFlow) {
    // Static because the hook lambdas below capture nothing and can still reach statics. They are
    // cleared by hand since they outlive a single run of the test.
    static std::string captured;
    static int updateFlows = 0;
    captured.clear();
    updateFlows = 0;
    platformHooks().captureFeedback = [](EditorSession&, const std::string& text) { captured = text; };
    platformHooks().runUpdateFlow = [](EditorSession&) { ++updateFlows; };
    press(900, 24);
    // Finding the prefix at position 0 shows that the capture receives the state text itself, with
    // nothing in front of it.
    EXPECT_EQ(captured.rfind("ORVANEZEPHYL_V2:", 0), 0u) << captured;
    press(1100, 24);
    EXPECT_EQ(updateFlows, 1);
    press(600, 60); // the banner row does nothing while no update is available
    EXPECT_EQ(updateFlows, 1);
}

TEST_F(InteractionTest, RecoverLoadsTheVaultAndShowsRestored) {
    // Points the vault at an empty temporary folder, so the first press finds no backup.
    TempAppData appData;
    press(800, 24); // no backup yet: nothing, no repaint
    EXPECT_EQ(instance.editor.restoredTicks, 0);
    EXPECT_EQ(host.invalidations, 0);

    set(param::Drive, 0.8125f);
    // 0.8125 is 13 / 16, which has a short exact decimal form and so survives being written to
    // text. The value is changed after the save, so that getting it back can only come from the
    // vault.
    ASSERT_TRUE(saveToVault(kProductName, instance.core.saveState()));
    set(param::Drive, 0.1f);
    press(800, 24);
    EXPECT_FLOAT_EQ(value(param::Drive), 0.8125f);
    // Sets the countdown for the restored notice; its start value is checked here, not how it runs
    // down.
    EXPECT_EQ(instance.editor.restoredTicks, 120);
    EXPECT_EQ(host.invalidations, 1);
}

TEST_F(InteractionTest, EveryParameterTheKnobsLeaveOutHasAControlThatReachesTheHost) {
    // The LFO waves, feedback polarities and sync switches beside their knobs, the EQ switch in the
    // centre title row, and the EQ's free rate in its LFO strip. Each row: where, what it changes,
    // the value before and after one press, the value after a wheel notch toward the user there.
    struct Case {
        const char* what;
        float x, y;
        int parameter;
        float before, afterPress, afterWheel;
    };
    // The waves are 0.2 apart and wrap, so a press on 1.0 gives 0. One wheel notch moves a wave on
    // by one choice and flips a switch, which takes a pressed switch back to where it began.
    const Case cases[] = {
        {"phaser wave", 89, 296, param::P_Wave, 0.2f, 0.4f, 0.6f},
        {"phaser feedback polarity", 405, 178, param::P_FbIv, 0.0f, 1.0f, 0.0f},
        {"phaser sync", 405, 296, param::P_Sync, 0.0f, 1.0f, 0.0f},
        {"delay wave", 875, 296, param::F_Wave, 1.0f, 0.0f, 0.2f},
        {"delay feedback polarity", 1191, 178, param::F_FbIv, 1.0f, 0.0f, 1.0f},
        {"delay sync", 1191, 296, param::F_Sync, 0.0f, 1.0f, 0.0f},
        {"EQ on/off", 607, 76, param::EQ_En, 1.0f, 0.0f, 1.0f},
    };
    // The EQ switch and the LFO strip respond on tab 1, so the tab is chosen before the first
    // press.
    instance.editor.centreTab = 1;
    for (const Case& c : cases) {
        set(c.parameter, c.before);
        gAutomation.clear();
        press(c.x, c.y);
        release(c.x, c.y);
        // If a press here also started a knob drag, the next pointer move would change the
        // neighbouring knob.
        EXPECT_EQ(instance.editor.dragParameter, -1) << c.what << ": a button, not a knob drag";
        EXPECT_NEAR(value(c.parameter), c.afterPress, 1e-6f) << c.what;
        ASSERT_FALSE(gAutomation.empty()) << c.what;
        EXPECT_EQ(gAutomation.back().index, c.parameter) << c.what;
        EXPECT_NEAR(gAutomation.back().value, c.afterPress, 1e-6f) << c.what;
        editorWheel(instance, host, c.x, c.y, -1.0f);
        EXPECT_NEAR(value(c.parameter), c.afterWheel, 1e-6f) << c.what;
    }

    // The free rate: the EQ LFO strip's rate box while the band runs free.
    instance.core.engine.eq.bands[1].lfoSync.store(false);
    // The rate box edits the selected band, so band 1 is selected to match the one set to run free
    // above.
    instance.core.selectedEqBand.store(1);
    set(param::EQ_Rate, normalisedFromRate(parameterTable()[param::EQ_Rate], 2.0));
    gAutomation.clear();
    press(665, 330); // "+"
    release(665, 330);
    ASSERT_FALSE(gAutomation.empty());
    EXPECT_EQ(gAutomation.back().index, param::EQ_Rate);
    // The "+" adds 0.1 to the rate, from 2.0 to 2.1. The comparison is made after converting back
    // from the normalised value, hence the small tolerance.
    EXPECT_NEAR(rateFromNormalised(parameterTable()[param::EQ_Rate], value(param::EQ_Rate)), 2.1f, 1e-4f);
    // The new rate must also arrive in the engine's band, not just in the parameter.
    EXPECT_NEAR(instance.core.engine.eq.bands[1].lfoRate.load(), 2.1f, 1e-4f);

    // The EQ switch is not there on the waterfall tab: the press falls through to nothing.
    instance.editor.centreTab = 0;
    set(param::EQ_En, 1.0f);
    // The same point that toggled the switch on the other tab; a changed value here would mean
    // that a hidden control still reacts.
    press(607, 76);
    release(607, 76);
    EXPECT_EQ(value(param::EQ_En), 1.0f);
}
