#include "plugin/host_interface.h"

namespace zephyl {

namespace {
intptr_t VSTDispatcher(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return dispatcherBody(effect, opcode, index, value, ptr, opt);
}
void VSTSetParameter(vst2::AEffect* effect, int32_t index, float value) { setParameterBody(effect, index, value); }
float VSTGetParameter(vst2::AEffect* effect, int32_t index) { return getParameterBody(effect, index); }
void VSTProcessReplacing(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    processBody(effect, inputs, outputs, frames);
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
