#pragma once
// The guard of the editor's window procedure "ZephylWndProc". Kept in plain types so that the
// editor's Win32 procedure passes its HWND/UINT/WPARAM/LPARAM through unchanged:
//
//   LRESULT CALLBACK ZephylWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
//       return zephyl::guardedWindowProcedure(editorWindowBody, defaultProcedure, w, m, wp, lp);
//   }
//
// where defaultProcedure calls DefWindowProcW (src/platform/win32/guarded_window.h provides both
// the adapter and a ready-made call).

#include <cstdint>

namespace zephyl {

using WindowProcedure = intptr_t (*)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs body for one message under the entry guard with component "ZephylWndProc". After a fault
// the message goes to defaultProcedure (the system's default window procedure) and its answer
// is returned, so the window stays usable. User-interface thread; re-entrant.
intptr_t guardedWindowProcedure(WindowProcedure body, WindowProcedure defaultProcedure, void* window,
                                uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace zephyl
