#pragma once
// The bodies behind the descriptor's five function pointers, and the entry that builds a slot.
// The exported entry points wrap each body in the host shield's guard.

#include "formats/vst2/vst2_abi.h"

#include <cstdint>

namespace zephyl {

struct PluginInstance;

// Builds one instance and its descriptor (the body of VSTPluginMain). Never null.
vst2::AEffect* createPluginDescriptor(vst2::HostCallback hostCallback);

// The instance behind a descriptor, or null (descriptor null, or closed).
PluginInstance* instanceOf(vst2::AEffect* effect);

// Host user-interface thread.
intptr_t dispatcherBody(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
// Either host thread.
void setParameterBody(vst2::AEffect* effect, int32_t index, float value);
float getParameterBody(vst2::AEffect* effect, int32_t index);
// Host audio thread, real-time safe.
void processBody(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames);

// Installs the guarded entries into a descriptor (done by createPluginDescriptor).
void installEntryPoints(vst2::AEffect& effect);

} // namespace zephyl
