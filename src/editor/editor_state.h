#pragma once
// EditorWindow: the editor's state inside the plug-in instance. It lives as long as the
// instance, not the window, so closing and reopening the editor keeps it. User-interface thread.

#include <cstdint>
#include <string>

namespace zephyl {

struct TypedEntry {
    int target = -1; // parameter being typed into, -1 for none
    std::string text;
    uint64_t lastKeyTimeMs = 0;
};

struct EditorWindow {
    TypedEntry typedEntry;
    bool presetBrowserOpen = false;
    int restoredTicks = 0;
    int centreTab = 1;
};

} // namespace zephyl
