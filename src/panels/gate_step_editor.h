#pragma once
// The gate step editor: the bar display of the trance gate's 16 step levels in the gate
// section, drawn by pressing and dragging across the columns. The levels are the engine's, not
// host parameters: an edit reaches the host only through the state chunk, never as automation.
// User-interface thread.

#include "editor/editor_component.h"
#include "graphics/graphics_target.h"

#include <memory>

namespace zephyl {

struct EditorSession;

// Column of step j's left edge, in client pixels.
constexpr float gateStepColumnX(int j) {
    return 456.0f + 23.25f * static_cast<float>(j);
}

// Everything step j draws (label, column, bar, playhead and beat tick), with half a pixel of
// anti-aliasing to spare on each side. Neighbouring steps' extents stay apart, so a playhead
// move repaints the two columns it changed and draws no third one.
constexpr RectF gateStepExtent(int j) {
    return {gateStepColumnX(j) - 1.5f, 542.0f, 22.0f, 160.0f};
}

// The whole pixels covering gateStepExtent(j): the area a playhead move repaints.
constexpr RectI gateStepColumnArea(int j) {
    const RectF e = gateStepExtent(j);
    const int left = static_cast<int>(e.x);
    int right = static_cast<int>(e.x + e.w);
    if (static_cast<float>(right) < e.x + e.w) ++right;
    return {left, static_cast<int>(e.y), right - left, static_cast<int>(e.h)};
}

// The step under a pointer x and the level at a pointer y, both clamped, so a drag that leaves
// the panel keeps painting the outermost step at the level of the nearest edge.
int gateStepAt(float x);
float gateLevelAt(float y);

// Columns, bars, labels, playhead and beat ticks. gateOn: Gt_En is on; chop: Gt_Chop is on.
void paintGateStepEditor(GraphicsTarget& g, const EditorSession& session, bool gateOn, bool chop);

// A press inside 446..834 x 562..690 sets the step under it and starts a step drag; the drag's
// mouse moves (gate step drag >= 0) go on setting steps.
void gateStepPress(EditorSession& session, WindowHost& host, float x, float y);
void gateStepDragMove(EditorSession& session, float x, float y);

// The step editor as the editor's component in the gate section; the tick repaints the columns
// the playhead leaves and enters.
std::unique_ptr<EditorComponent> makeGateStepEditor();

} // namespace zephyl
