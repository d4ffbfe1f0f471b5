/*
 * Creates real top-level windows on the calling thread and drains that thread's message queue,
 * without which an editor inside them would neither paint nor tick. A frame registers the window
 * class if needed, shows itself and pumps once before its constructor returns. openEditorIn passes
 * the frame's handle to the slot, pumps for a while and then reads the editor back as the frame's
 * first child. Windows queues messages per thread, so a frame must be created, pumped and
 * destroyed on the same thread.
 */
#include "host_window.h"

#include "test_host.h"

#include "formats/vst2/vst2_abi.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace zephyl::testhost {

namespace {
constexpr const char* kClassName = "ZephylTestHostFrame";

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1; // the editor paints the whole client area
    return DefWindowProcA(window, message, wParam, lParam);
}

void registerFrameClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = frameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    // A failed registration leaves the flag false, so the next frame tries again; a class that
    // already exists counts as success.
    registered = RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
} // namespace

ParentWindow::ParentWindow(int clientWidth, int clientHeight, const char* title) {
    registerFrameClass();
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Grows the client size by borders and caption, which makes left and top negative. With
    // 8-pixel side borders, 0..1280 becomes -8..1288, hence right - left = 1296.
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND w = CreateWindowExA(0, kClassName, title, style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w) return;
    ShowWindow(w, SW_SHOWNORMAL);
    UpdateWindow(w);
    window = w;
    pumpPendingMessages();
}

ParentWindow::~ParentWindow() {
    destroy();
}

// IsWindow also catches a frame that was closed without destroy(), when the stored handle is
// stale.
bool ParentWindow::alive() const {
    return window && IsWindow(static_cast<HWND>(window));
}

void* ParentWindow::firstChild() const {
    return alive() ? GetWindow(static_cast<HWND>(window), GW_CHILD) : nullptr;
}

void ParentWindow::destroy() {
    if (alive()) DestroyWindow(static_cast<HWND>(window));
    window = nullptr;
    pumpPendingMessages();
}

int pumpPendingMessages() {
    int handled = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++handled;
    }
    return handled;
}

void pumpMessagesFor(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        pumpPendingMessages();
        const ULONGLONG now = GetTickCount64();
        if (now >= end) break;
        // Wakes for new input or when the remaining time is up, whichever comes first.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

void pumpMessagesBounded(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
    MSG msg;
    while (GetTickCount64() < end) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

void* openEditorIn(PluginSlot& slot, ParentWindow& parent) {
    if (slot.dispatch(vst2::kEditOpen, 0, 0, parent.handle()) != 1) return nullptr;
    pumpMessagesFor(60); // first paint and a couple of timer ticks
    return parent.firstChild();
}

} // namespace zephyl::testhost
