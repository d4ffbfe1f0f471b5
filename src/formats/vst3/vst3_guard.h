#pragma once
// Every function a VST3 host calls runs its body inside the entry guard (the plug-in's own FP
// state for the call, and on Windows the structured-exception shield), and answers `neutral`
// when the body faults.

#include "protection/entry_guard.h"

namespace zephyl::vst3 {

template <typename R, typename Body> R guarded(const char* component, R neutral, Body&& body) {
    R answer = neutral;
    auto run = [&] { answer = static_cast<R>(body()); };
    return runGuardedCall(component, run) == GuardOutcome::completed ? answer : neutral;
}

} // namespace zephyl::vst3
