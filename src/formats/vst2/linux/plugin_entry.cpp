// The Linux VST 2 plug-in's exported entry points (the Windows DLL has its own, beside DllMain);
// kept out of the core archive, whose test programs must not find a "main" in it.
// Hosts look for VSTPluginMain and, the oldest of them, for "main"; both build one slot. There is
// no editor on Linux yet: with no platform hooks installed, opening one answers 0.

#include "formats/vst2/host_interface.h"
#include "protection/fp_control.h"

namespace {
// Called by the host once per slot, on its user-interface thread. No C++ exception may unwind
// into the host: a slot that cannot be built is answered with null.
vst2::AEffect* buildSlot(vst2::HostCallback hostCallback) {
    const zephyl::ScopedPluginFpState fpState; // building the instance runs engine code too
    try {
        return zephyl::createPluginDescriptor(hostCallback);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback) {
    return buildSlot(hostCallback);
}

// "main" by its symbol name: C++ reserves the function name itself for the program's entry.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* vstLegacyMain(vst2::HostCallback hostCallback)
    __asm__("main");
vst2::AEffect* vstLegacyMain(vst2::HostCallback hostCallback) { return buildSlot(hostCallback); }
