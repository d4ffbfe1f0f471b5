/*
 * Runs a window procedure under the entry guard and hands the same message to the default
 * procedure when the guarded call does not complete.
 */
#include "protection/window_guard.h"

#include "protection/entry_guard.h"
#include "protection/fault_injection.h"

namespace zephyl {

intptr_t guardedWindowProcedure(WindowProcedure body, WindowProcedure defaultProcedure, void* window,
                                uint32_t message, uintptr_t wParam, intptr_t lParam) {
    intptr_t answer = 0;
    auto call = [&] {
#ifdef ZEPHYL_FAULT_INJECTION
        provokeFault(faultKindFromMessage(message, wParam));
#endif
        // A null body still completes with answer 0, so the default procedure is not asked then.
        if (body) answer = body(window, message, wParam, lParam);
    };
    if (runGuardedCall("ZephylWndProc", call) == GuardOutcome::completed) return answer;
    return defaultProcedure ? defaultProcedure(window, message, wParam, lParam) : 0;
}

} // namespace zephyl
