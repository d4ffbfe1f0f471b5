/*
 * Turns the window's mouse, wheel and key events into parameter changes, preset steps and editor
 * state, and asks the host for a repaint where one is needed. A left press picks one control in a
 * fixed hit order and records in EditorWindow what is being dragged; moves then apply that drag,
 * or refresh the hover state when nothing is held, and the release clears it all. A quick release
 * of a rate knob leaves a throw velocity behind, which advanceThrowMotion plays out one step per
 * call. Hit areas are in client pixels, and parameter values written here are normalised to 0..1.
 */
#include "editor/interaction.h"

#include "editor/knobs.h"
#include "editor/typed_entry.h"
#include "editor/vault_link.h"
#include "panels/panel_input.h"
#include "plugin/parameters.h"
#include "plugin/platform_hooks.h"
#include "plugin/plugin_instance.h"
#include "plugin/state_chunk.h"
#include "protection/crash_vault.h"

#include <algorithm>
#include <cmath>

namespace zephyl {

namespace {

constexpr float kDotY = 24.0f;
constexpr float kDotXs[] = {1204.0f, 1224.0f, 1244.0f}; // power, then the two hide dots
constexpr float kMeterJumpTop = 106.0f;                 // press y giving 1
constexpr float kMeterJumpSpan = 540.0f;                // down to 646 giving 0
constexpr float kTrimBoxTop = 656.0f;
constexpr HitRect kEqPlot{446, 94, 834, 254};
constexpr HitRect kGateSteps{446, 562, 834, 690};
constexpr HitRect kWaterfallTab{640, 66, 736, 87};
constexpr HitRect kEqTab{742, 66, 836, 87};
// The huge right edge makes the row span the whole window, whatever its width.
constexpr HitRect kBannerRow{0, 48, 1e9f, 74};
// Normalised value per tick at or below which a thrown knob counts as stopped.
constexpr float kThrowMinVelocity = 0.0005f;

bool isThrowKnob(int p) {
    return p == param::P_Rate || p == param::F_Rate;
}

// Index into kDotXs, or -1 for a miss. The dots stand 20 pixels apart and reach 8.5 to each side,
// so their areas cannot overlap and the order of the test does not matter.
int dotAt(float x, float y) {
    if (std::fabs(y - kDotY) > 10.0f) return -1;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(x - kDotXs[i]) <= 8.5f) return i;
    return -1;
}

// The first knob of the table whose centre lies within its radius plus `slack` of the pointer.
const KnobSpec* knobAt(const std::array<KnobSpec, kKnobCount>& knobs, float x, float y, float slack) {
    // Table order decides where the widened circles of two knobs overlap. The result points into
    // `knobs`, so callers keep the array in a local variable for as long as they use it.
    for (const KnobSpec& k : knobs) {
        const float dx = x - k.cx;
        const float dy = y - k.cy;
        if (std::sqrt(dx * dx + dy * dy) <= k.radius + slack) return &k;
    }
    return nullptr;
}

// Built anew for each event, because Gt_Sync changes the list and may have changed since the last
// one.
std::array<KnobSpec, kKnobCount> knobList(const PluginInstance& instance) {
    return buildKnobList(parameterOn(instance, param::Gt_Sync));
}

// Leaves the target alone, so a caller can select a parameter and start it with empty text.
void clearTypedText(TypedEntry& entry) {
    entry.text.clear();
    entry.lastKeyTimeMs = 0;
}

// Adding kNumPresets before the remainder keeps the sum from going negative: from program 0, step
// -1 gives kNumPresets - 1, and from the last program, step 1 gives 0.
void stepProgram(PluginInstance& instance, int step) {
    setProgram(instance, (instance.currentProgram + step + kNumPresets) % kNumPresets);
    saveVaultNow(instance);
}

void toggleParameter(PluginInstance& instance, int p) {
    setParameterFromEditor(instance, p, parameterOn(instance, p) ? 0.0f : 1.0f);
}

// Common start of knob and meter drags. The press position and value are kept as an anchor, and
// relative drags are computed from it rather than from the previous move, so clamping at an end
// loses no travel. The pressed parameter also becomes the one that typed keys go to.
void startDrag(PluginInstance& instance, WindowHost& host, int p, float y) {
    EditorWindow& ed = instance.editor;
    host.captureMouse();
    ed.dragParameter = p;
    ed.typedEntry.target = p;
    clearTypedText(ed.typedEntry);
    ed.dragStartY = static_cast<int>(y);
    ed.dragStartValue = parameterValue(instance, p);
}

// Above the trim box the gain jumps to the pointer: y 376 gives 1 - 270 / 540 = 0.5. From y 656
// down the press changes nothing yet and the drag is relative. startDrag sets dragParameter as
// well, which is why editorMouseMove tests the meter flags first.
void pressMeter(PluginInstance& instance, WindowHost& host, bool output, float y) {
    EditorWindow& ed = instance.editor;
    const int p = output ? param::OutGain : param::InGain;
    startDrag(instance, host, p, y);
    const bool relative = y >= kTrimBoxTop;
    (output ? ed.outputMeterDrag : ed.inputMeterDrag) = true;
    (output ? ed.outputMeterRelative : ed.inputMeterRelative) = relative;
    if (!relative) {
        const float v = std::clamp(1.0f - (y - kMeterJumpTop) / kMeterJumpSpan, 0.0f, 1.0f);
        setParameterFromEditor(instance, p, v);
        ed.dragStartValue = v;
    }
}

void pressKnob(PluginInstance& instance, WindowHost& host, int p, float y) {
    startDrag(instance, host, p, y);
    if (!isThrowKnob(p)) return;
    ThrowState& t = instance.editor.throwStates[static_cast<size_t>(p)];
    // Holding stops a knob that is still coasting, since advanceThrowMotion skips held knobs and
    // the release overwrites its throw velocity.
    t.held = true;
    t.pressY = t.lastY = static_cast<int>(y);
    t.lastSampleTimeNs = host.steadyNowNs();
    t.velocityEstimate = 0.0f;
}

// A press that hit no header control, meter or knob: the pills, toggles, gate steps, centre tabs
// and the EQ plot.
void pressControls(PluginInstance& instance, WindowHost& host, float x, float y) {
    using namespace param;
    EditorWindow& ed = instance.editor;
    // Pressing anywhere outside the knobs and meters drops the typed entry, even when no control
    // is hit below.
    ed.typedEntry.target = -1;
    clearTypedText(ed.typedEntry);
    // Six pills, 52 wide at a pitch of 55.6, spread evenly over 0..1: pill 3 starts at 248.8 and
    // sets 0.6.
    for (int j = 0; j < 6; ++j) {
        const float left = 82.0f + 55.6f * static_cast<float>(j);
        if (HitRect{left, 90, left + 52, 112}.contains(x, y))
            return setParameterFromEditor(instance, P_Mode, j / 5.0f);
    }
    for (int j = 0; j < 6; ++j) {
        const float left = 868.0f + 55.6f * static_cast<float>(j);
        if (HitRect{left, 90, left + 52, 112}.contains(x, y))
            return setParameterFromEditor(instance, F_Mode, j / 5.0f);
    }
    // Four buttons in steps of a third: button 2 starts at 250 and sets 2/3.
    for (int j = 0; j < 4; ++j) {
        const float left = 82.0f + 84.0f * static_cast<float>(j);
        if (HitRect{left, 426, left + 78, 448}.contains(x, y))
            return setParameterFromEditor(instance, Topolgy, j / 3.0f);
    }
    struct Toggle {
        int parameter;
        HitRect area;
    };
    // SubSafe, AutoGn and Gt_Chop are listed twice because two separate areas switch each of them.
    static constexpr Toggle kToggles[] = {
        {SubSafe, {1048, 402, 1124, 422}}, {SubSafe, {868, 668, 1029, 691}}, {AutoGn, {1130, 402, 1198, 422}},
        {AutoGn, {1037, 668, 1198, 691}},  {Gt_En, {744, 402, 834, 423}},    {Gt_Sync, {598, 428, 662, 448}},
        {Gt_Chop, {668, 428, 772, 448}},   {Gt_Chop, {778, 428, 834, 448}},
    };
    for (const Toggle& t : kToggles)
        if (t.area.contains(x, y)) return toggleParameter(instance, t.parameter);
    if (kGateSteps.contains(x, y)) return gateStepPress(instance, host, x, y);
    if (kWaterfallTab.contains(x, y)) {
        ed.centreTab = 0;
        return;
    }
    if (kEqTab.contains(x, y)) {
        ed.centreTab = 1;
        return;
    }
    // Reached only when nothing above was hit; with the waterfall shown, the press ends here
    // without effect.
    if (ed.centreTab == 1) eqEditorPress(instance, host, x, y);
}

// The press, in hit order; answers whether the window repaints.
bool leftButtonDown(PluginInstance& instance, WindowHost& host, float x, float y) {
    EditorWindow& ed = instance.editor;
    const int dot = dotAt(x, y);
    if (dot == 0) {
        instance.userBypass.store(!instance.userBypass.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
        return true;
    }
    // Both hide dots do the same, and no repaint is asked for.
    if (dot > 0) {
        host.hideHostWindow();
        return false;
    }
    if (kPreviousPresetHit.contains(x, y)) {
        stepProgram(instance, -1);
        return true;
    }
    if (kPresetDisplayHit.contains(x, y)) {
        togglePresetBrowser(instance);
        return true;
    }
    // The open browser takes every press below the header, so the controls it may cover do not
    // react. The previous button and the preset display are tested before it and keep working.
    if (ed.presetBrowserOpen && y > 48.0f) {
        presetBrowserPress(instance, host, x, y);
        return true;
    }
    if (kNextPresetHit.contains(x, y)) {
        stepProgram(instance, 1);
        return true;
    }
    if (kRecoverHit.contains(x, y)) return restoreFromVault(instance);
    if (kFeedbackHit.contains(x, y)) {
        if (platformHooks().captureFeedback)
            platformHooks().captureFeedback(instance, writeStateChunk(instance));
        return true;
    }
    if (kThrowHit.contains(x, y)) {
        const bool wasOn = instance.throwEnabled;
        instance.throwEnabled = !wasOn;
        // advanceThrowMotion does not look at throwEnabled, so the velocities have to be cleared
        // here or a coasting knob would carry on after the switch-off.
        if (wasOn) {
            for (int p : {param::P_Rate, param::F_Rate}) {
                ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
                t.velocityEstimate = 0.0f;
                t.throwVelocity = 0.0f;
            }
        }
        return true;
    }
    // The badge reacts at any time, the banner row only while the banner is shown; otherwise a
    // press there goes on to the tests below.
    if (kUpdateBadgeHit.contains(x, y) || (kBannerRow.contains(x, y) && updateBannerShown(instance))) {
        if (platformHooks().runUpdateFlow) platformHooks().runUpdateFlow(instance);
        return true;
    }
    if (kInputMeterHit.contains(x, y) || kOutputMeterHit.contains(x, y)) {
        pressMeter(instance, host, kOutputMeterHit.contains(x, y), y);
        return true;
    }
    const auto knobs = knobList(instance);
    if (const KnobSpec* k = knobAt(knobs, x, y, 10.0f)) {
        pressKnob(instance, host, k->parameter, y);
        return true;
    }
    pressControls(instance, host, x, y);
    return true;
}

// Relative drags move 0.006 per pixel, or 0.002 with Shift: 50 pixels up from 0.4 gives 0.7. The
// absolute kind follows the pointer with the same formula as the press and ignores Shift.
void dragMeter(PluginInstance& instance, WindowHost& host, bool output, float y) {
    const EditorWindow& ed = instance.editor;
    const bool relative = output ? ed.outputMeterRelative : ed.inputMeterRelative;
    const float v = relative
                        ? (static_cast<float>(ed.dragStartY) - y) * (host.shiftDown() ? 0.002f : 0.006f) +
                              ed.dragStartValue
                        : 1.0f - (y - kMeterJumpTop) / kMeterJumpSpan;
    setParameterFromEditor(instance, output ? param::OutGain : param::InGain, std::clamp(v, 0.0f, 1.0f));
}

// The full range takes 160 pixels, or 500 with Shift: a press at y 300 with value 0.5, moved to
// 260, gives 0.5 + 40 * 0.00625 = 0.75.
void dragKnob(PluginInstance& instance, WindowHost& host, float y) {
    EditorWindow& ed = instance.editor;
    const int p = ed.dragParameter;
    const int iy = static_cast<int>(y);
    const float v =
        static_cast<float>(ed.dragStartY - iy) * (host.shiftDown() ? 0.002f : 0.00625f) + ed.dragStartValue;
    setParameterFromEditor(instance, p, std::clamp(v, 0.0f, 1.0f));
    if (!isThrowKnob(p)) return;
    ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
    if (!t.held) return;
    const int64_t now = host.steadyNowNs();
    const double dt = static_cast<double>(now - t.lastSampleTimeNs) * 1e-9;
    // Moves within a millisecond of the last sample are not measured, as dividing by so short a
    // time would give wild speeds. lastY stays too, so their travel counts in the next sample.
    if (dt > 0.001) {
        // Averages the new speed with the old estimate: 10 pixels up in 10 ms is 1 pixel per ms,
        // which gives 0.5 from rest and 0.75 after a second such sample.
        t.velocityEstimate = static_cast<float>(0.5 * (t.lastY - iy) / dt / 1000.0 +
                                                0.5 * static_cast<double>(t.velocityEstimate));
        t.lastY = iy;
        t.lastSampleTimeNs = now;
    }
}

// Recomputes the hover values; true when one of them changed.
bool updateHover(PluginInstance& instance, float x, float y) {
    EditorWindow& ed = instance.editor;
    bool changed = false;
    // Writes only on a difference, so moves within the same control cause no repaint.
    auto set = [&changed](auto& field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    set(ed.dotHover, dotAt(x, y));
    // While the browser is open the hover fields below keep their values. The browser's call
    // stands first because `changed ||` in front would skip it whenever the dot hover had changed.
    if (ed.presetBrowserOpen) return presetBrowserHover(instance, x, y) || changed;
    set(ed.throwHover, kThrowHit.contains(x, y));
    set(ed.updateBadgeHover, kUpdateBadgeHit.contains(x, y));
    set(ed.feedbackHover, kFeedbackHit.contains(x, y));
    set(ed.recoverHover, kRecoverHit.contains(x, y));
    set(ed.headerHover, kPreviousPresetHit.contains(x, y)  ? 1
                        : kPresetDisplayHit.contains(x, y) ? 2
                        : kNextPresetHit.contains(x, y)    ? 3
                                                           : 0);
    set(ed.meterHover, kInputMeterHit.contains(x, y) ? 0 : kOutputMeterHit.contains(x, y) ? 1 : -1);
    const auto knobs = knobList(instance);
    const KnobSpec* k = knobAt(knobs, x, y, 10.0f);
    set(ed.hoveredKnob, k ? k->parameter : -1);
    return changed;
}

} // namespace

// The value a double-click restores, by parameter index. No index stands in two rows, and one in
// none gets 0.5: 26 gives 0.375, 4 gives 0.5.
float resetValue(int p) {
    struct Row {
        float value;
        std::initializer_list<int> parameters;
    };
    static const Row kResets[] = {
        {0.0f, {12, 13, 19, 25, 44, 45, 46, 47}},
        {0.1f, {15}},
        {0.14f, {5}},
        {0.18f, {21}},
        {0.2f, {3, 11, 27}},
        {0.25f, {7, 17, 41}},
        {0.375f, {26}},
        {0.4f, {9}},
        {0.45f, {1}},
        {0.6666667f, {30}},
        {0.7f, {2, 32}},
        {1.0f, {28, 43}},
    };
    for (const Row& r : kResets)
        for (int q : r.parameters)
            if (q == p) return r.value;
    return 0.5f;
}

void editorLeftButtonDown(PluginInstance& instance, WindowHost& host, float x, float y) {
    host.setFocus();
    if (leftButtonDown(instance, host, x, y)) host.invalidate();
}

void editorMouseMove(PluginInstance& instance, WindowHost& host, float x, float y) {
    EditorWindow& ed = instance.editor;
    // A drag in progress takes the move before any hover test, so hover fields stay frozen until
    // the button is released.
    if (ed.inputMeterDrag || ed.outputMeterDrag) {
        dragMeter(instance, host, !ed.inputMeterDrag, y);
        return host.invalidate();
    }
    if (ed.dragParameter >= 0) {
        dragKnob(instance, host, y);
        return host.invalidate();
    }
    if (ed.gateStepDrag >= 0) {
        gateStepDragMove(instance, x, y);
        return host.invalidate();
    }
    if (eqEditorDragMove(instance, host, x, y)) return host.invalidate();
    if (updateHover(instance, x, y)) host.invalidate();
}

void editorLeftButtonUp(PluginInstance& instance, WindowHost& host, float /*x*/, float y) {
    EditorWindow& ed = instance.editor;
    host.releaseMouse();
    ed.inputMeterDrag = false;
    ed.outputMeterDrag = false;
    const int p = ed.dragParameter;
    // With no drag, p is -1; isThrowKnob is tested first so that -1 never indexes throwStates.
    if (isThrowKnob(p) && ed.throwStates[static_cast<size_t>(p)].held) {
        ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
        t.held = false;
        const double dt = static_cast<double>(host.steadyNowNs() - t.lastSampleTimeNs) * 1e-9;
        // A flick needs a velocity sample at most 75 ms old, 10 pixels between press and release,
        // and 0.25 pixels per ms. A pointer that rested before the release fails the first test,
        // so the knob stays where it was put.
        const bool flick = instance.throwEnabled && dt <= 0.075 &&
                           std::fabs(static_cast<float>(t.pressY) - y) >= 10.0f &&
                           std::fabs(t.velocityEstimate) >= 0.25f;
        // Pixels per ms become value per tick: 0.5 gives 0.00175. The slowest accepted flick gives
        // 0.000875, still above kThrowMinVelocity, so it does move the knob.
        t.throwVelocity = flick ? t.velocityEstimate * 0.0035f : 0.0f;
        t.velocityEstimate = 0.0f;
    }
    ed.dragParameter = -1;
    ed.gateStepDrag = -1;
    ed.draggedEqBand = -1;
    ed.eqDepthDrag = false;
    ed.eqRateDrag = false;
    // Writes a waiting save at the end of the gesture instead of leaving it to the timer's
    // debounce.
    if (instance.vaultSavePending) saveVaultNow(instance);
    host.invalidate();
}

void editorDoubleClick(PluginInstance& instance, WindowHost& host, float x, float y) {
    EditorWindow& ed = instance.editor;
    if (ed.presetBrowserOpen && kPresetBrowserPanel.contains(x, y)) return;
    const auto knobs = knobList(instance);
    // The slack is 8 pixels here, tighter than the 10 used for press, hover and wheel.
    if (const KnobSpec* k = knobAt(knobs, x, y, 8.0f)) {
        setParameterFromEditor(instance, k->parameter, resetValue(k->parameter));
        saveVaultNow(instance);
        return host.invalidate();
    }
    // Any position that missed the knobs is passed on, not just those inside kEqPlot.
    if (ed.centreTab == 1) {
        eqEditorDoubleClick(instance, x, y);
        host.invalidate();
    }
}

void editorRightButtonDown(PluginInstance& instance, WindowHost& host, float x, float y) {
    EditorWindow& ed = instance.editor;
    if (ed.presetBrowserOpen && kPresetBrowserPanel.contains(x, y)) return;
    if (ed.centreTab == 1 && kEqPlot.contains(x, y)) {
        eqEditorRightPress(instance, x, y);
        host.invalidate();
    }
}

void editorWheel(PluginInstance& instance, WindowHost& host, float x, float y, float notches) {
    EditorWindow& ed = instance.editor;
    const bool shift = host.shiftDown();
    if (ed.presetBrowserOpen && kPresetBrowserPanel.contains(x, y)) {
        presetBrowserWheel(instance, x, y, notches);
        return host.invalidate();
    }
    // When the EQ editor declines the notch, the knobs still get their chance below.
    if (ed.centreTab == 1 && kEqPlot.contains(x, y) && eqEditorWheel(instance, x, y, notches, shift))
        return host.invalidate();
    const auto knobs = knobList(instance);
    if (const KnobSpec* k = knobAt(knobs, x, y, 10.0f)) {
        // A full sweep takes 40 notches, or 500 with Shift; two notches up from 0.5 give 0.55.
        const float v = parameterValue(instance, k->parameter) + notches * (shift ? 0.002f : 0.025f);
        setParameterFromEditor(instance, k->parameter, std::clamp(v, 0.0f, 1.0f));
        host.invalidate();
    }
}

// True for the keys handled here; for others the answer comes from commitTypedEntry. The open
// browser claims only Escape, Up and Down, and the remaining keys still reach the typed entry.
bool editorKeyDown(PluginInstance& instance, WindowHost& host, int vk) {
    EditorWindow& ed = instance.editor;
    if (ed.presetBrowserOpen) {
        if (vk == winkey::kEscape) {
            ed.presetBrowserOpen = false;
            host.invalidate();
            return true;
        }
        if (vk == winkey::kUp || vk == winkey::kDown) {
            stepProgram(instance, vk == winkey::kUp ? -1 : 1);
            host.invalidate();
            return true;
        }
    }
    return commitTypedEntry(instance, typedEntryKey(ed.typedEntry, vk, host.tickCountMs()), &host);
}

// Moves each released rate knob by one step and tells whether one moved. Velocity is per call, so
// the call rate sets the speed of the motion.
bool advanceThrowMotion(PluginInstance& instance) {
    bool moved = false;
    for (int p : {param::P_Rate, param::F_Rate}) {
        ThrowState& t = instance.editor.throwStates[static_cast<size_t>(p)];
        if (t.held || std::fabs(t.throwVelocity) <= kThrowMinVelocity) continue;
        float v = parameterValue(instance, p) + t.throwVelocity;
        // At an end the knob stops on the limit and turns back with its speed scaled by `bounce`:
        // 0.999 plus 0.00175 lands on 1, and the velocity becomes -0.0013125 before damping.
        if (v > 1.0f || v < 0.0f) {
            v = v > 1.0f ? 1.0f : 0.0f;
            t.throwVelocity = -t.throwVelocity * t.bounce;
        }
        // With the default damping each step keeps 97.8 percent, so a throw of 0.00175 that meets
        // no end falls below the minimum after 57 steps and is set to exactly 0.
        t.throwVelocity *= 1.0f - t.damping;
        if (std::fabs(t.throwVelocity) < kThrowMinVelocity) t.throwVelocity = 0.0f;
        setParameterFromEditor(instance, p, v);
        moved = true;
    }
    return moved;
}

} // namespace zephyl
