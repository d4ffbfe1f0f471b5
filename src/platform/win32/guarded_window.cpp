/*
 * Passes window messages through guardedWindowProcedure with DefWindowProcW as the fallback,
 * wrapped in a function that has the portable guard's plain pointer and integer parameters.
 */
#include "platform/win32/guarded_window.h"

namespace zephyl::win32 {

namespace {
intptr_t systemDefaultProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProcW(static_cast<HWND>(window), message, wParam, lParam);
}
} // namespace

LRESULT guardedWindowMessage(WindowProcedure body, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return guardedWindowProcedure(body, systemDefaultProcedure, window, message, wParam, lParam);
}

} // namespace zephyl::win32
