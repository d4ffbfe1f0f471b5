#pragma once
// The spectral waterfall of the centre section: the engine's 32-bin display spectrum as a
// pseudo-3D stack of the last eight snapshots, newest in front, with the phaser and delay sweep
// markers. The history ring lives in the editor state and fills on every timer tick, whichever
// view the section shows. User-interface thread.

#include "editor/editor_component.h"
#include "graphics/graphics_target.h"

#include <memory>

namespace zephyl {

struct EditorSession;

// The waterfall with its box and read-outs, below the section's title and tabs.
constexpr RectI kWaterfallArea{444, 92, 392, 266};

// Copies the engine's current display spectrum into the ring row that the row index names and
// advances the index; a fixed copy into preallocated storage, called from every editor tick.
void takeSpectrumSnapshot(EditorSession& session);

// The waterfall's rounded box and grid: what does not move of it, drawn into the Backdrop layer.
void paintWaterfallBackdrop(GraphicsTarget& g);

// Draws the waterfall panel, rows, markers and caption inside section 02; the box and grid only
// when the Backdrop layer was not copied in under them.
void paintWaterfall(GraphicsTarget& g, const EditorSession& session);

// The waterfall as the editor's component: shown while the centre tab is not the EQ's, its box
// and grid in the frame's backdrop layer; every tick takes a snapshot, and while levels move the
// tick repaints it.
std::unique_ptr<EditorComponent> makeWaterfall();

} // namespace zephyl
