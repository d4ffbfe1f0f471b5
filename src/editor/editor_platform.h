#pragma once
// What the editor needs from the platform layer, as plain function pointers. The Windows layer
// installs them when the DLL loads; a build without a window layer leaves them empty, so editor
// requests answer "no window" and repaint requests do nothing.

#include <cstdint>
#include <string>

namespace zephyl {

struct EditorSession;

struct PlatformHooks {
    bool (*openEditor)(EditorSession& session, void* parentWindow) = nullptr;
    void (*closeEditor)(EditorSession& session) = nullptr;
    void (*repaintEditor)(EditorSession& session) = nullptr;
    // The editor's factor changed: the open window takes the new size (and asks its host).
    void (*resizeEditor)(EditorSession& session) = nullptr;
    // The work area (pixels) of the screen that shows `nearWindow` (null: the main screen) and
    // the system's own factor (0 when it offers none); false when unknown.
    bool (*screenWorkArea)(void* nearWindow, int& width, int& height, float& systemScale) = nullptr;
    // The header's update badge (or banner) was pressed: the update flow starts, owned by the
    // editor window; the editor's timer moves it on. Null natively.
    void (*runUpdateFlow)(EditorSession& session) = nullptr;
    void (*pollUpdateFlow)(EditorSession& session) = nullptr;
    // The FEEDBACK button was pressed with a fresh state chunk: the diagnostic capture from the
    // editor window and its back buffer. Null natively.
    void (*captureFeedback)(EditorSession& session, const std::string& stateText) = nullptr;
    // The system tick count in milliseconds, the clock of the typed entry's expiry; null natively
    // (the steady clock stands in).
    uint64_t (*tickCountMs)() = nullptr;
};

// Process-wide; written once while the module loads, read afterwards.
PlatformHooks& platformHooks();

} // namespace zephyl
