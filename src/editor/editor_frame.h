#pragma once
// The editor's frame loop, independent of the windowing system: composing a frame from the
// static layer and the dynamic blocks (paintEditor) and the 25 ms timer step (editorTick). The
// window layer supplies a WindowHost; native tests supply a driver. User-interface thread.

#include "editor/window_host.h"

#include <cstdint>

namespace zephyl {

struct EditorSession;

// The area a paint presents: the paint rectangle clipped to the w x h client, or the whole
// client when that is empty or a full redraw is forced.
RectI presentArea(RectI paintRect, int w, int h, bool fullRedraw);

// Composes and presents one frame. updateRegion null: no clip (WM_PRINTCLIENT, or no region).
// With a region, only its rectangles (within the paint rectangle) are refreshed and presented.
void paintEditor(WindowHost& host, EditorSession& session, const ClipRegion* updateRegion, RectI paintRect);

// One timer tick: typed-entry expiry, throw motion, crash-vault debounce, restored ticks, meter
// ballistics, activity test, the repaint decision (with one trailing frame) and the components'
// share of it.
void editorTick(EditorSession& session, WindowHost& host);

// Releases what survives between frames: knob faces (the layers are the window layer's).
void clearKnobFaces(EditorSession& session);

constexpr uint64_t kTypedEntryTimeoutMs = 8000;
constexpr int64_t kVaultDebounceNs = 1'200'000'000;

} // namespace zephyl
