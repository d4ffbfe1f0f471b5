#pragma once
// The input that the editor's interaction routes to the panels (preset browser, EQ editor, gate
// step editor) and to the header's update banner. The interaction decides when a panel gets an
// event; the panel decides what it does. Coordinates are client pixels. User-interface thread.

namespace zephyl {

struct EditorSession;
class WindowHost;

// Preset browser. Toggle from the header's preset display; a left press while it is open and
// y > 48; hover while open (true when a hover value changed); the wheel inside its panel.
void togglePresetBrowser(EditorSession& session);
void presetBrowserPress(EditorSession& session, WindowHost& host, float x, float y);
bool presetBrowserHover(EditorSession& session, float x, float y);
void presetBrowserWheel(EditorSession& session, float x, float y, float notches);

// Gate step editor: a press inside 446..834 x 562..690, and the mouse move of a step drag under
// way (gate step drag >= 0).
void gateStepPress(EditorSession& session, WindowHost& host, float x, float y);
void gateStepDragMove(EditorSession& session, float x, float y);

// EQ editor (centre tab 1). Press: the last step of a left press. Drag move: true when a node,
// depth or rate drag was under way and took the move. Double click and right press: the
// interaction's fall-through. Wheel: true when the pointer is in the EQ plot with a valid
// selected band and the band took the notches.
void eqEditorPress(EditorSession& session, WindowHost& host, float x, float y);
bool eqEditorDragMove(EditorSession& session, WindowHost& host, float x, float y);
void eqEditorDoubleClick(EditorSession& session, float x, float y);
void eqEditorRightPress(EditorSession& session, float x, float y);
bool eqEditorWheel(EditorSession& session, float x, float y, float notches, bool shift);


} // namespace zephyl
