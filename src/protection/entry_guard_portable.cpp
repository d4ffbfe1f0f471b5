// The native guard: C++ exceptions only (a native test process has no structured exceptions).
// They are reported with the code the Windows runtime gives them, so records read the same.

#include "protection/entry_guard.h"

#include "protection/fp_control.h"
#include "protection/protection_os.h"

namespace zephyl {

GuardOutcome runGuarded(const char* component, GuardBody body, void* context, ShieldFault* fault) {
    const ScopedPluginFpState fpState;
    try {
        body(context);
        return GuardOutcome::completed;
    } catch (...) {
        ShieldFault caught;
        caught.code = kExceptionCpp;
        caught.address = reinterpret_cast<uintptr_t>(body);
        caught.threadId = currentThreadId();
        if (fault) *fault = caught;
        logShieldEvent(&caught, component);
        return GuardOutcome::faulted;
    }
}

} // namespace zephyl
