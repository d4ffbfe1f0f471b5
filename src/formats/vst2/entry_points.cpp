// The guarded entries of the descriptor. Each entry runs its body (host_interface.h) inside the
// host shield's guard and gives the neutral answer when the body faults: the dispatcher 0, get
// parameter 0.0, set parameter nothing; the process entry additionally switches the instance to
// permanent pass-through and fills the faulting block with its unprocessed input.
//
// The guard runs each body in the plug-in's own floating-point state and gives the host its own
// back afterwards, also after a structured exception (which skips the body's destructors).

#include "formats/vst2/host_interface.h"

#include "formats/vst2/plugin_instance.h"
#include "protection/entry_guard.h"
#include "protection/fault_injection.h"
#include "protection/pass_through.h"

namespace zephyl {

namespace {
template <typename Body> bool completedUnderGuard(const char* component, Body& body) {
    return runGuardedCall(component, body) == GuardOutcome::completed;
}

intptr_t VSTDispatcher(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt) {
    intptr_t answer = 0;
    auto body = [&] {
#ifdef ZEPHYL_FAULT_INJECTION
        if (const FaultKind kind = faultKindFromOpcode(opcode, index); kind != FaultKind::none) {
            provokeFault(kind);
            return;
        }
#endif
        answer = dispatcherBody(effect, opcode, index, value, ptr, opt);
    };
    return completedUnderGuard("VSTDispatcher", body) ? answer : 0;
}

void VSTSetParameter(vst2::AEffect* effect, int32_t index, float value) {
    auto body = [&] {
#ifdef ZEPHYL_FAULT_INJECTION
        provokeFault(faultKindFromParameter(index));
#endif
        setParameterBody(effect, index, value);
    };
    completedUnderGuard("VSTSetParameter", body);
}

float VSTGetParameter(vst2::AEffect* effect, int32_t index) {
    float answer = 0.0f;
    auto body = [&] {
#ifdef ZEPHYL_FAULT_INJECTION
        provokeFault(faultKindFromParameter(index));
#endif
        answer = getParameterBody(effect, index);
    };
    return completedUnderGuard("VSTGetParameter", body) ? answer : 0.0f;
}

// Host audio thread. After a fault: sticky pass-through, and this block's outputs are its input.
void VSTProcessReplacing(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    auto body = [&] {
#ifdef ZEPHYL_FAULT_INJECTION
        provokeFault(faultKindFromSamples(inputs, outputs, frames));
#endif
        processBody(effect, inputs, outputs, frames);
    };
    if (completedUnderGuard("VSTProcessReplacing", body)) return;
    if (PluginInstance* instance = instanceOf(effect))
        instance->core.shieldBypass.store(true, std::memory_order_relaxed);
    passThroughOrSilence(inputs, outputs, effect ? effect->numInputs : 2, effect ? effect->numOutputs : 2,
                         frames);
}
} // namespace

void installEntryPoints(vst2::AEffect& effect) {
    effect.dispatcher = VSTDispatcher;
    effect.process = VSTProcessReplacing;
    effect.setParameter = VSTSetParameter;
    effect.getParameter = VSTGetParameter;
    effect.processReplacing = VSTProcessReplacing;
    effect.processDoubleReplacing = nullptr;
}

} // namespace zephyl
