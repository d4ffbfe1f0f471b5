#pragma once
// The editor's panels, registered with a session in the order the editor paints, hits and ticks
// them within each place: the preset browser (the overlay), the EQ editor and the waterfall (the
// centre display's two tabs), the gate step editor. Whoever creates an editor session calls it
// once. User-interface thread.

namespace zephyl {

struct EditorSession;

void registerPanels(EditorSession& session);

} // namespace zephyl
