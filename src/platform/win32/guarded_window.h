#pragma once
// The guard of the editor's window procedure on Windows. The editor's ZephylWndProc is
//
//   LRESULT CALLBACK ZephylWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
//       return zephyl::win32::guardedWindowMessage(editorWindowBody, window, message, wParam, lParam);
//   }
//
// with editorWindowBody(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) doing
// the real work. A fault inside the body is logged with component "ZephylWndProc" and the message
// is answered by DefWindowProcW, so the window stays usable.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "protection/window_guard.h"

namespace zephyl::win32 {

// User-interface thread; re-entrant (a body may send messages to its own window).
LRESULT guardedWindowMessage(WindowProcedure body, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace zephyl::win32
