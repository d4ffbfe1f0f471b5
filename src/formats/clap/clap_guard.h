#pragma once
// Every function a CLAP host calls runs its body inside the host shield's guard, in the
// plug-in's floating-point state; a body that faults gives the entry's neutral answer.

#include "protection/entry_guard.h"

namespace zephyl::clap {

template <typename R, typename Body> R guarded(const char* component, R neutral, Body&& body) {
    R answer = neutral;
    auto call = [&] { answer = body(); };
    return runGuardedCall(component, call) == GuardOutcome::completed ? answer : neutral;
}

template <typename Body> void guardedVoid(const char* component, Body&& body) {
    auto call = [&] { body(); };
    runGuardedCall(component, call);
}

} // namespace zephyl::clap
