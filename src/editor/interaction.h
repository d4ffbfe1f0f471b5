#pragma once
// The editor's pointer and keyboard input, independent of the windowing system: the hit order of
// a left press, drags, hover, release with its crash-vault save, the THROW flick of the two rate
// knobs, double-click reset, the right button, the wheel and window key-downs. The session's
// components get their share of the input through their interface (editor_component.h), at
// their place in that order. Coordinates are client pixels. User-interface thread.

#include "editor/editor_frame.h"

namespace zephyl {

struct EditorSession;

// Header and meter geometry shared with the painters' hit areas (inclusive ranges).
struct HitRect {
    float x0, y0, x1, y1;
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
constexpr HitRect kPreviousPresetHit{358, 11, 384, 37};
constexpr HitRect kPresetDisplayHit{388, 11, 712, 37};
constexpr HitRect kNextPresetHit{716, 11, 742, 37};
constexpr HitRect kRecoverHit{766, 11, 848, 37};
constexpr HitRect kFeedbackHit{856, 11, 938, 37};
constexpr HitRect kThrowHit{946, 11, 1042, 37};
constexpr HitRect kUpdateBadgeHit{1052, 11, 1168, 37};
constexpr HitRect kInputMeterHit{12, 58, 60, 732};
constexpr HitRect kOutputMeterHit{1220, 58, 1268, 732};
// The bottom row's undo, redo and A/B compare buttons, between the status line and the version.
constexpr HitRect kUndoHit{500, 738, 546, 754};
constexpr HitRect kRedoHit{550, 738, 596, 754};
constexpr HitRect kCompareAHit{616, 738, 640, 754};
constexpr HitRect kCompareBHit{644, 738, 668, 754};
constexpr HitRect kCopyAToBHit{672, 738, 724, 754};

void editorLeftButtonDown(EditorSession& session, WindowHost& host, float x, float y);
void editorMouseMove(EditorSession& session, WindowHost& host, float x, float y);
void editorLeftButtonUp(EditorSession& session, WindowHost& host, float x, float y);
void editorDoubleClick(EditorSession& session, WindowHost& host, float x, float y);
void editorRightButtonDown(EditorSession& session, WindowHost& host, float x, float y);
// notches: the wheel delta / 120, signed (positive away from the user).
void editorWheel(EditorSession& session, WindowHost& host, float x, float y, float notches);
// A window key-down with its Windows virtual key; false sends it on to the default procedure.
bool editorKeyDown(EditorSession& session, WindowHost& host, int virtualKey);

// Steps the current program by `step` (wrapping through all presets) and saves the state to the
// crash vault at once: a preset change must survive a host that dies right after it.
void stepProgram(EditorSession& session, int step);

// One timer tick of THROW motion for P_Rate and F_Rate; true when a parameter moved.
bool advanceThrowMotion(EditorSession& session);

// The reset value of a parameter for a double click (any index 0..47).
float resetValue(int parameter);

} // namespace zephyl
