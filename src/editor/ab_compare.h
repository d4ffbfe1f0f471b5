#pragma once
// A/B compare: two states of the plug-in the user switches between. The sound that plays is the
// active slot's; switching keeps it in its slot and loads the other one through the core's state
// load, which fades instead of cutting. A slot never filled starts as a copy of the current state,
// so the first switch changes nothing audible. Neither slot goes into the chunk. User-interface
// thread.

#include <array>
#include <string>

namespace zephyl {

struct EditorSession;

struct AbCompare {
    std::array<std::string, 2> slots; // A, B; empty until filled
    int active = 0;
};

// Makes slot 0 (A) or 1 (B) the one that plays; the active slot or another index does nothing.
// True when the slot changed.
bool selectCompareSlot(EditorSession& session, int slot);
// Copies A into B: with A active, B becomes the current state; with B active, the current state
// becomes A's (loaded, so B now plays what A holds).
void copyCompareAToB(EditorSession& session);

} // namespace zephyl
