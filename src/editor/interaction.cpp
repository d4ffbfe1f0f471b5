/*
 * Turns pointer and key input into parameter edits, program changes and view changes of one editor
 * session. A press runs through a fixed chain of hit tests in which the first match takes it. What
 * it starts is kept in session.editor: later moves read the drag from there and the release clears
 * it. A press opens an undo step that its release closes, while double clicks, right presses,
 * wheel turns and most keys go through asUndoStep. The motion a flick leaves behind is carried on
 * by advanceThrowMotion, one timer tick at a time.
 */
#include "editor/interaction.h"

#include "editor/editor_scale.h"
#include "editor/ab_compare.h"
#include "editor/knobs.h"
#include "editor/undo_history.h"
#include "editor/typed_entry.h"
#include "editor/vault_link.h"
#include "editor/editor_component.h"
#include "core/parameters.h"
#include "editor/editor_platform.h"
#include "editor/editor_session.h"
#include "core/state_chunk.h"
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
constexpr HitRect kWaterfallTab{640, 66, 736, 87};
constexpr HitRect kEqTab{742, 66, 836, 87};
// Reaches far past the right edge, so only the height limits it. While the banner shows, this row
// is tested first and takes presses from the top of the meters (from y 58) and of the centre tabs
// (from y 66).
constexpr HitRect kBannerRow{0, 48, 1e9f, 74};
constexpr float kThrowMinVelocity = 0.0005f;

// Pointer positions arrive in window pixels; hit tests and drags work in layout units.
void toLayout(const EditorSession& session, float& x, float& y) {
    x /= session.scale;
    y /= session.scale;
}

bool isThrowKnob(int p) {
    return p == param::P_Rate || p == param::F_Rate;
}

// Answers 0 for power, 1 or 2 for a hide dot and -1 for none, the same numbers dotHover holds. The
// centres are 20 units apart and each reaches 8.5 to either side, so two dots can never both
// match.
int dotAt(float x, float y) {
    if (std::fabs(y - kDotY) > 10.0f) return -1;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(x - kDotXs[i]) <= 8.5f) return i;
    return -1;
}

// The first knob of the table whose centre lies within its radius plus `slack` of the pointer.
const KnobSpec* knobAt(const std::array<KnobSpec, kKnobCount>& knobs, float x, float y, float slack) {
    // The result points into the caller's array, so that array has to outlive it. A knob of radius
    // 24 with slack 10 answers up to 34 units from its centre.
    for (const KnobSpec& k : knobs) {
        const float dx = x - k.cx;
        const float dy = y - k.cy;
        if (std::sqrt(dx * dx + dy * dy) <= k.radius + slack) return &k;
    }
    return nullptr;
}

// Painting builds its list from the same switch, so the gate knob that is hit is the one on show.
std::array<KnobSpec, kKnobCount> knobList(const EditorSession& session) {
    return buildKnobList(parameterOn(session, param::Gt_Sync));
}

// The target stays as it is; only the text and its time are dropped.
void clearTypedText(TypedEntry& entry) {
    entry.text.clear();
    entry.lastKeyTimeMs = 0;
}

void toggleParameter(EditorSession& session, int p) {
    setParameterFromEditor(session, p, parameterOn(session, p) ? 0.0f : 1.0f);
}

// Shared by knobs and meters. Records the height and value from which the drag counts, and makes
// the parameter the target for typed keys, dropping text meant for the former one.
void startDrag(EditorSession& session, WindowHost& host, int p, float y) {
    EditorWindow& ed = session.editor;
    host.captureMouse();
    ed.dragParameter = p;
    ed.typedEntry.target = p;
    clearTypedText(ed.typedEntry);
    ed.dragStartY = static_cast<int>(y);
    ed.dragStartValue = parameterValue(session, p);
}

// Above the trim box the value jumps to the pointer: y 376 gives 1 - 270 / 540 = 0.5, and heights
// from 646 to 656 clamp to 0. From 656 down nothing jumps, and the drag moves the value from where
// it was.
void pressMeter(EditorSession& session, WindowHost& host, bool output, float y) {
    EditorWindow& ed = session.editor;
    const int p = output ? param::OutGain : param::InGain;
    startDrag(session, host, p, y);
    const bool relative = y >= kTrimBoxTop;
    (output ? ed.outputMeterDrag : ed.inputMeterDrag) = true;
    (output ? ed.outputMeterRelative : ed.inputMeterRelative) = relative;
    if (!relative) {
        const float v = std::clamp(1.0f - (y - kMeterJumpTop) / kMeterJumpSpan, 0.0f, 1.0f);
        setParameterFromEditor(session, p, v);
        // The jump came after startDrag had read the value, so the start value is brought up to
        // date.
        ed.dragStartValue = v;
    }
}

void pressKnob(EditorSession& session, WindowHost& host, int p, float y) {
    startDrag(session, host, p, y);
    if (!isThrowKnob(p)) return;
    ThrowState& t = session.editor.throwStates[static_cast<size_t>(p)];
    // Holding suspends any motion left from an earlier throw; the release then overwrites its
    // velocity.
    t.held = true;
    // pressY stays put to measure the whole travel at release, while lastY moves on with each
    // velocity sample.
    t.pressY = t.lastY = static_cast<int>(y);
    t.lastSampleTimeNs = host.steadyNowNs();
    t.velocityEstimate = 0.0f;
}

// The small buttons beside the knobs lie within the knobs' hit slack, so they are tested first.
void pressSideButton(EditorSession& session, const SideButtonSpec& b) {
    // Typing ends here, so later keys do not go to the knob touched before.
    session.editor.typedEntry.target = -1;
    clearTypedText(session.editor.typedEntry);
    setParameterFromEditor(session, b.parameter,
                           sideButtonNextValue(b.parameter, parameterValue(session, b.parameter), 1));
}

// A press that hit no header control, meter or knob: the pills, toggles, gate steps, centre tabs
// and the EQ plot.
void pressControls(EditorSession& session, WindowHost& host, float x, float y) {
    using namespace param;
    EditorWindow& ed = session.editor;
    // The typing target is dropped even when nothing below is hit.
    ed.typedEntry.target = -1;
    clearTypedText(ed.typedEntry);
    // The pills are 52 wide at a pitch of 55.6, so the 3.6 between them hits nothing. Pill j
    // writes j / 5: the third one, from x 193.2, writes 0.4.
    for (int j = 0; j < 6; ++j) {
        const float left = 82.0f + 55.6f * static_cast<float>(j);
        if (HitRect{left, 90, left + 52, 112}.contains(x, y))
            return setParameterFromEditor(session, P_Mode, j / 5.0f);
    }
    for (int j = 0; j < 6; ++j) {
        const float left = 868.0f + 55.6f * static_cast<float>(j);
        if (HitRect{left, 90, left + 52, 112}.contains(x, y))
            return setParameterFromEditor(session, F_Mode, j / 5.0f);
    }
    // Four pills span the range in thirds: 0, 1/3, 2/3 and 1.
    for (int j = 0; j < 4; ++j) {
        const float left = 82.0f + 84.0f * static_cast<float>(j);
        if (HitRect{left, 426, left + 78, 448}.contains(x, y))
            return setParameterFromEditor(session, Topolgy, j / 3.0f);
    }
    struct Toggle {
        int parameter;
        HitRect area;
    };
    // Some parameters have two areas. The status pills at y 668 flip SubSafe and AutoGn just as
    // the switches at y 402 do, and two neighbouring pills flip Gt_Chop.
    static constexpr Toggle kToggles[] = {
        {SubSafe, {1048, 402, 1124, 422}}, {SubSafe, {868, 668, 1029, 691}}, {AutoGn, {1130, 402, 1198, 422}},
        {AutoGn, {1037, 668, 1198, 691}},  {Gt_En, {744, 402, 834, 423}},    {Gt_Sync, {598, 428, 662, 448}},
        {Gt_Chop, {668, 428, 772, 448}},   {Gt_Chop, {778, 428, 834, 448}},
    };
    for (const Toggle& t : kToggles)
        if (t.area.contains(x, y)) return toggleParameter(session, t.parameter);
    // Overlays are left out because leftButtonDown has already offered them the press.
    for (const auto& c : session.components)
        if (c->place() != ComponentPlace::Overlay && c->hitTest(session, x, y))
            return c->press(session, host, x, y);
    if (kWaterfallTab.contains(x, y)) {
        ed.centreTab = 0;
        return;
    }
    if (kEqTab.contains(x, y)) ed.centreTab = 1;
}

// The first shown overlay, which takes the input below the header while it is open.
EditorComponent* shownOverlay(const EditorSession& session) {
    for (const auto& c : session.components)
        if (c->place() == ComponentPlace::Overlay && c->shown(session)) return c.get();
    return nullptr;
}

// The press, in hit order; answers whether the window repaints.
bool leftButtonDown(EditorSession& session, WindowHost& host, float x, float y) {
    EditorWindow& ed = session.editor;
    // The dots and the previous-preset arrow come before the overlays, so they answer even while
    // one is open.
    const int dot = dotAt(x, y);
    if (dot == 0) {
        session.core.userBypass.store(!session.core.userBypass.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
        return true;
    }
    if (dot > 0) {
        host.hideHostWindow();
        return false;
    }
    if (kPreviousPresetHit.contains(x, y)) {
        stepProgram(session, -1);
        return true;
    }
    // An overlay owns its opener in the header and, while open, the window below the header.
    for (const auto& c : session.components)
        if (c->place() == ComponentPlace::Overlay && c->hitTest(session, x, y)) {
            // The overlay was chosen by hitTest alone, without asking shown, because a closed
            // overlay must still answer for its opener.
            c->press(session, host, x, y);
            return true;
        }
    if (kNextPresetHit.contains(x, y)) {
        stepProgram(session, 1);
        return true;
    }
    if (kRecoverHit.contains(x, y)) return restoreFromVault(session);
    // The platform hook may be empty; the press is then taken without any effect.
    if (kFeedbackHit.contains(x, y)) {
        if (platformHooks().captureFeedback)
            platformHooks().captureFeedback(session, session.core.saveState());
        return true;
    }
    if (kThrowHit.contains(x, y)) {
        // Switching THROW off has to clear the velocities here: advanceThrowMotion does not look
        // at throwEnabled and would let a running knob coast on.
        const bool wasOn = session.core.throwEnabled;
        session.core.throwEnabled = !wasOn;
        if (wasOn) {
            for (int p : {param::P_Rate, param::F_Rate}) {
                ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
                t.velocityEstimate = 0.0f;
                t.throwVelocity = 0.0f;
            }
        }
        return true;
    }
    if (kUpdateBadgeHit.contains(x, y) || (kBannerRow.contains(x, y) && updateBannerShown(session))) {
        if (platformHooks().runUpdateFlow) platformHooks().runUpdateFlow(session);
        return true;
    }
    if (kUndoHit.contains(x, y)) return undoEdit(session);
    if (kRedoHit.contains(x, y)) return redoEdit(session);
    if (kCompareAHit.contains(x, y) || kCompareBHit.contains(x, y))
        return selectCompareSlot(session, kCompareAHit.contains(x, y) ? 0 : 1);
    if (kCopyAToBHit.contains(x, y)) {
        copyCompareAToB(session);
        return true;
    }
    if (kInputMeterHit.contains(x, y) || kOutputMeterHit.contains(x, y)) {
        pressMeter(session, host, kOutputMeterHit.contains(x, y), y);
        return true;
    }
    // The areas really overlap: the button beside RESONANCE starts at x 390, while that knob's
    // reach ends at 358 + 24 + 10 = 392.
    if (const SideButtonSpec* b = sideButtonAt(ed.centreTab, x, y)) {
        pressSideButton(session, *b);
        return true;
    }
    const auto knobs = knobList(session);
    if (const KnobSpec* k = knobAt(knobs, x, y, 10.0f)) {
        pressKnob(session, host, k->parameter, y);
        return true;
    }
    pressControls(session, host, x, y);
    return true;
}

void dragMeter(EditorSession& session, WindowHost& host, bool output, float y) {
    const EditorWindow& ed = session.editor;
    const bool relative = output ? ed.outputMeterRelative : ed.inputMeterRelative;
    // The relative drag counts from the press: 50 units up add 0.3, or 0.1 with Shift. The
    // absolute one ignores Shift and follows the pointer's height.
    const float v = relative
                        ? (static_cast<float>(ed.dragStartY) - y) * (host.shiftDown() ? 0.002f : 0.006f) +
                              ed.dragStartValue
                        : 1.0f - (y - kMeterJumpTop) / kMeterJumpSpan;
    setParameterFromEditor(session, output ? param::OutGain : param::InGain, std::clamp(v, 0.0f, 1.0f));
}

void dragKnob(EditorSession& session, WindowHost& host, float y) {
    EditorWindow& ed = session.editor;
    const int p = ed.dragParameter;
    const int iy = static_cast<int>(y);
    // The full range takes 160 units of travel, or 500 with Shift. The value is worked out from
    // the press position each time, so travel past an end has to be taken back before the knob
    // moves again.
    const float v =
        static_cast<float>(ed.dragStartY - iy) * (host.shiftDown() ? 0.002f : 0.00625f) + ed.dragStartValue;
    setParameterFromEditor(session, p, std::clamp(v, 0.0f, 1.0f));
    if (!isThrowKnob(p)) return;
    ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
    if (!t.held) return;
    const int64_t now = host.steadyNowNs();
    const double dt = static_cast<double>(now - t.lastSampleTimeNs) * 1e-9;
    // Moves at most a millisecond after the last sample leave lastY alone, so their travel counts
    // in the next sample. The estimate averages new speed with old: 10 units up in 10 ms is 1.0,
    // which from a standing start gives 0.5.
    if (dt > 0.001) {
        t.velocityEstimate = static_cast<float>(0.5 * (t.lastY - iy) / dt / 1000.0 +
                                                0.5 * static_cast<double>(t.velocityEstimate));
        t.lastY = iy;
        t.lastSampleTimeNs = now;
    }
}

// Recomputes the hover values; true when one of them changed.
bool updateHover(EditorSession& session, float x, float y) {
    EditorWindow& ed = session.editor;
    bool changed = false;
    // One flag is shared by all the fields, so a move that alters none of them causes no repaint.
    auto set = [&changed](auto& field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    set(ed.dotHover, dotAt(x, y));
    // Under an open overlay the remaining hover fields keep their values. The overlay's hover
    // stands first in the expression because the other order would skip the call whenever a dot
    // had changed.
    if (EditorComponent* overlay = shownOverlay(session)) return overlay->hover(session, x, y) || changed;
    set(ed.throwHover, kThrowHit.contains(x, y));
    set(ed.updateBadgeHover, kUpdateBadgeHit.contains(x, y));
    set(ed.feedbackHover, kFeedbackHit.contains(x, y));
    set(ed.recoverHover, kRecoverHit.contains(x, y));
    set(ed.headerHover, kPreviousPresetHit.contains(x, y)  ? 1
                        : kPresetDisplayHit.contains(x, y) ? 2
                        : kNextPresetHit.contains(x, y)    ? 3
                                                           : 0);
    set(ed.meterHover, kInputMeterHit.contains(x, y) ? 0 : kOutputMeterHit.contains(x, y) ? 1 : -1);
    const auto knobs = knobList(session);
    const KnobSpec* k = knobAt(knobs, x, y, 10.0f);
    set(ed.hoveredKnob, k ? k->parameter : -1);
    // There is no early exit: each shown component has to see the pointer, also to notice that it
    // has left.
    for (const auto& c : session.components)
        if (c->shown(session) && c->hover(session, x, y)) changed = true;
    return changed;
}

} // namespace

// An index without a table entry resets to the middle.
float resetValue(int p) {
    const ParamInfo* info = parameterInfo(p);
    return info ? info->resetValue : 0.5f;
}

void editorLeftButtonDown(EditorSession& session, WindowHost& host, float x, float y) {
    toLayout(session, x, y);
    // Keyboard focus has to be here for a value typed after the click to arrive as key-downs.
    host.setFocus();
    beginUndoStep(session); // the step ends with the button's release
    // When the scale control takes the press, leftButtonDown does not run.
    if (scaleControlPress(session, x, y, 1) || leftButtonDown(session, host, x, y)) host.invalidate();
}

void editorMouseMove(EditorSession& session, WindowHost& host, float x, float y) {
    toLayout(session, x, y);
    EditorWindow& ed = session.editor;
    // The meter flags are checked before dragParameter because pressMeter sets both. In the other
    // order a meter drag would run as a knob drag and lose its absolute mode.
    if (ed.inputMeterDrag || ed.outputMeterDrag) {
        dragMeter(session, host, !ed.inputMeterDrag, y);
        return host.invalidate();
    }
    if (ed.dragParameter >= 0) {
        dragKnob(session, host, y);
        return host.invalidate();
    }
    for (const auto& c : session.components)
        if (c->dragMove(session, host, x, y)) return host.invalidate();
    // Hover is worked out only when no drag has taken the move.
    if (updateHover(session, x, y)) host.invalidate();
}

void editorLeftButtonUp(EditorSession& session, WindowHost& host, float /*x*/, float y) {
    y /= session.scale; // window pixels to layout units
    EditorWindow& ed = session.editor;
    host.releaseMouse();
    ed.inputMeterDrag = false;
    ed.outputMeterDrag = false;
    const int p = ed.dragParameter;
    // Without a knob or meter drag p is -1, which the first test rejects before it can serve as an
    // index.
    if (isThrowKnob(p) && ed.throwStates[static_cast<size_t>(p)].held) {
        ThrowState& t = ed.throwStates[static_cast<size_t>(p)];
        t.held = false;
        const double dt = static_cast<double>(host.steadyNowNs() - t.lastSampleTimeNs) * 1e-9;
        // A flick needs THROW on, a release within 75 ms of the last sample, at least 10 units
        // between press and release, and a speed of 0.25 or more. A knob held still before letting
        // go therefore stays put. A speed of 1 unit per millisecond becomes 0.0035 per tick.
        const bool flick = session.core.throwEnabled && dt <= 0.075 &&
                           std::fabs(static_cast<float>(t.pressY) - y) >= 10.0f &&
                           std::fabs(t.velocityEstimate) >= 0.25f;
        t.throwVelocity = flick ? t.velocityEstimate * 0.0035f : 0.0f;
        t.velocityEstimate = 0.0f;
    }
    ed.dragParameter = -1;
    // Each component is told, whether or not it took the press, so it must accept a release
    // without a drag of its own.
    for (const auto& c : session.components)
        c->release(session);
    // A save still pending at the release is made now, before the undo step closes.
    if (session.vaultSavePending) saveVaultNow(session);
    endUndoStep(session);
    host.invalidate();
}

namespace {

void handleDoubleClick(EditorSession& session, WindowHost& host, float x, float y) {
    // An overlay that declines the double click lets it fall through to the knobs.
    if (EditorComponent* overlay = shownOverlay(session);
        overlay && overlay->doubleClick(session, host, x, y))
        return;
    const auto knobs = knobList(session);
    // The slack is 8 here against 10 for a press, so the outermost 2 units start a drag but do not
    // reset.
    if (const KnobSpec* k = knobAt(knobs, x, y, 8.0f)) {
        setParameterFromEditor(session, k->parameter, resetValue(k->parameter));
        saveVaultNow(session);
        return host.invalidate();
    }
    for (const auto& c : session.components)
        if (c->place() != ComponentPlace::Overlay && c->shown(session) && c->doubleClick(session, host, x, y))
            return;
}

void handleRightButtonDown(EditorSession& session, WindowHost& host, float x, float y) {
    if (EditorComponent* overlay = shownOverlay(session); overlay && overlay->rightPress(session, host, x, y))
        return;
    // The right button passes -1 where the left one passes 1.
    if (scaleControlPress(session, x, y, -1)) return host.invalidate();
    for (const auto& c : session.components)
        if (c->place() != ComponentPlace::Overlay && c->shown(session) && c->rightPress(session, host, x, y)) return;
}

void handleWheel(EditorSession& session, WindowHost& host, float x, float y, float notches) {
    const bool shift = host.shiftDown();
    // Shown components come first, so one that takes the wheel keeps it from the buttons and
    // knobs.
    for (const auto& c : session.components)
        if (c->shown(session) && c->wheel(session, host, x, y, notches, shift)) return;
    if (const SideButtonSpec* b = sideButtonAt(session.editor.centreTab, x, y)) {
        // Turning away from the user picks the previous choice and turning back the next; an
        // on/off button flips either way.
        if (notches != 0.0f)
            setParameterFromEditor(session, b->parameter,
                                   sideButtonNextValue(b->parameter, parameterValue(session, b->parameter),
                                                       notches > 0.0f ? -1 : 1));
        return host.invalidate();
    }
    const auto knobs = knobList(session);
    if (const KnobSpec* k = knobAt(knobs, x, y, 10.0f)) {
        // Forty notches cross the whole range, or 500 with Shift.
        const float v = parameterValue(session, k->parameter) + notches * (shift ? 0.002f : 0.025f);
        setParameterFromEditor(session, k->parameter, std::clamp(v, 0.0f, 1.0f));
        host.invalidate();
    }
}

bool handleKeyDown(EditorSession& session, WindowHost& host, int vk) {
    // A component that uses the key keeps it from the typed entry.
    for (const auto& c : session.components)
        if (c->shown(session) && c->key(session, host, vk)) return true;
    return commitTypedEntry(session, typedEntryKey(session.editor.typedEntry, vk, host.tickCountMs()), &host);
}

// A double click, a right press, a wheel turn and a key are each a whole gesture, unless they
// come while a press is held, whose release ends the step.
template <typename Body> auto asUndoStep(EditorSession& session, Body body) {
    // A set undoGestureBefore marks a step already open, and this edit then becomes part of it.
    const bool own = !session.undoGestureBefore;
    if (own) beginUndoStep(session);
    // The result is held until the step has closed, so body must return a value; callers with void
    // handlers add a true for that.
    const auto result = body();
    if (own) endUndoStep(session);
    return result;
}

} // namespace

void editorDoubleClick(EditorSession& session, WindowHost& host, float x, float y) {
    toLayout(session, x, y);
    asUndoStep(session, [&] { return handleDoubleClick(session, host, x, y), true; });
}

void editorRightButtonDown(EditorSession& session, WindowHost& host, float x, float y) {
    toLayout(session, x, y);
    asUndoStep(session, [&] { return handleRightButtonDown(session, host, x, y), true; });
}

void editorWheel(EditorSession& session, WindowHost& host, float x, float y, float notches) {
    toLayout(session, x, y);
    asUndoStep(session, [&] { return handleWheel(session, host, x, y, notches), true; });
}

bool editorKeyDown(EditorSession& session, WindowHost& host, int vk) {
    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo.
    if (host.controlDown() && (vk == winkey::kKeyZ || vk == winkey::kKeyY)) {
        // Undo and redo run outside asUndoStep, so moving through the history does not open a step
        // of its own. The shortcut counts as handled even when nothing changed.
        if (vk == winkey::kKeyZ && !host.shiftDown() ? undoEdit(session) : redoEdit(session)) host.invalidate();
        return true;
    }
    return asUndoStep(session, [&] { return handleKeyDown(session, host, vk); });
}

void stepProgram(EditorSession& session, int step) {
    // Adding kNumPresets keeps the remainder from going negative: one step back from 0 gives
    // kNumPresets - 1. This holds for steps down to -kNumPresets.
    session.core.chooseProgram((session.core.currentProgram() + step + kNumPresets) % kNumPresets);
    saveVaultNow(session);
}

// Speed is per tick, so the timer's rate sets how fast a throw looks. With the default damping a
// throw of 0.0035 loses 2.2 percent per tick and stops after 88 ticks, having moved the value by
// about 0.14 if it met no end.
bool advanceThrowMotion(EditorSession& session) {
    bool moved = false;
    for (int p : {param::P_Rate, param::F_Rate}) {
        ThrowState& t = session.editor.throwStates[static_cast<size_t>(p)];
        if (t.held || std::fabs(t.throwVelocity) <= kThrowMinVelocity) continue;
        float v = parameterValue(session, p) + t.throwVelocity;
        // An end turns the motion back at reduced speed. With a bounce of 0.75, a value of 0.99
        // moving at 0.02 stops at 1 and its velocity becomes -0.015, then -0.01467 after damping.
        if (v > 1.0f || v < 0.0f) {
            v = v > 1.0f ? 1.0f : 0.0f;
            t.throwVelocity = -t.throwVelocity * t.bounce;
        }
        t.throwVelocity *= 1.0f - t.damping;
        if (std::fabs(t.throwVelocity) < kThrowMinVelocity) t.throwVelocity = 0.0f;
        setParameterFromEditor(session, p, v);
        moved = true;
    }
    return moved;
}

} // namespace zephyl
