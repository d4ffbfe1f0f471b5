#pragma once
// The editor's Windows window: a 1280 x 760 child (times the editor's factor) of the host's window, drawn with GDI+ into
// two 32-bit DIB layers, driven by timer 101 at 25 ms. User-interface thread.

#include <windows.h>

namespace zephyl {
struct EditorSession;
}

namespace zephyl::win32 {

constexpr UINT_PTR kEditorTimerId = 101;
constexpr UINT kEditorTimerMs = 25;
constexpr const wchar_t* kEditorWindowClass = L"OrvaneZephylEditorWndClass";

// Creates the editor as a child of `parent`; true when the window exists.
bool openEditorWindow(EditorSession& session, void* parent);
// Destroys the window if it is alive, then releases the knob faces and both layers.
void closeEditorWindow(EditorSession& session);
// Gives an open editor window the size of the session's factor.
void resizeEditorWindow(EditorSession& session);
// Invalidates the whole editor window when it is open.
void repaintEditorWindow(EditorSession& session);

// Makes the shell's editor requests reach the functions above.
void installEditorHooks();

// Removes the editor's window class, if an editor of this module registered it. Windows keeps a DLL's classes
// after the DLL unloads, pointing at code that is gone; DllMain calls this when the host frees
// the library.
void unregisterEditorWindowClass();

LRESULT CALLBACK ZephylWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zephyl::win32
