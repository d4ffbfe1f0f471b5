#pragma once
// Real windows for the editor tests: a visible top-level window that plays the host's plug-in
// frame (the editor becomes its child), and a message pump that lets timers and paints run.

#include <cstdint>

namespace zephyl::testhost {

class PluginSlot;

class ParentWindow {
  public:
    // A top-level window whose client area is clientWidth x clientHeight pixels.
    explicit ParentWindow(int clientWidth = 1280, int clientHeight = 760,
                          const char* title = "Zephyl test host");
    ~ParentWindow(); // destroys the window if it is still alive
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    void* handle() const { return window; } // HWND, null if creation failed
    bool alive() const;
    // The first child window (the editor), or null.
    void* firstChild() const;
    void destroy();

  private:
    void* window = nullptr;
};

// Dispatches every message waiting for this thread's windows; answers how many it handled.
int pumpPendingMessages();
// Pumps messages for the given time, sleeping while the queue is empty (timers keep firing).
void pumpMessagesFor(int milliseconds);
// Pumps for the given time, checking the clock after every message: an animating editor keeps
// the queue busy (each tick's frame takes longer than the tick), so "until empty" never ends.
void pumpMessagesBounded(int milliseconds);

// Opens the slot's editor in `parent` and lets it paint and tick a couple of times: the editor
// window (HWND), or null when the slot refused or made no window.
void* openEditorIn(PluginSlot& slot, ParentWindow& parent);

} // namespace zephyl::testhost
