#pragma once
// The entry guard: runs the body of a host entry point so that a fault inside it (a hardware
// exception on Windows, a C++ exception anywhere) comes back to the caller instead of reaching
// the host. The fault is logged under the entry's component name; the caller then gives the
// neutral answer of its entry. Windows implements the guard with structured exception handling
// in src/platform/win32/entry_guard_win32.cpp; the native build catches C++ exceptions only.

#include "protection/host_shield.h"

namespace zephyl {

enum class GuardOutcome { completed, faulted };

using GuardBody = void (*)(void* context);

// Calls body(context) under the guard, in the plug-in's floating-point state (fp_control.h), and
// gives the caller back its own state afterwards, fault or not. On a fault: restores the thread's
// stack guard page after a stack overflow, copies the fault into *fault (when given), logs it with
// logShieldEvent and answers faulted; whatever the body had done stays as far as it got. Any
// thread, re-entrant (a window procedure may be entered again from inside its own body).
GuardOutcome runGuarded(const char* component, GuardBody body, void* context, ShieldFault* fault = nullptr);

// Calls a callable under the guard; see runGuarded.
template <typename Body> GuardOutcome runGuardedCall(const char* component, Body& body) {
    return runGuarded(
        component, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

} // namespace zephyl
