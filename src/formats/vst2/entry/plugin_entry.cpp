// The VST 2 plug-in's exported entry point, for the Windows DLL and the Linux shared object alike.
// Hosts look for VSTPluginMain and, the oldest of them, for "main"; both build one slot. On
// Windows OrvaneZephyl.def exports the two names (aliasing there keeps GCC's rules for a function
// called main out of the way); on Linux the symbol "main" is given its name below. Compiled only
// into the plug-in modules, never into an archive that test programs link: they must not find a
// "main" in it.

#include "formats/vst2/host_interface.h"
#include "protection/fp_control.h"

namespace {
// Called by the host once per slot, on its user-interface thread. No C++ exception may unwind
// into the host: a slot that cannot be built (out of memory) is answered with null, which hosts
// report as a plug-in that failed to load.
vst2::AEffect* buildSlot(vst2::HostCallback hostCallback) {
    const zephyl::ScopedPluginFpState fpState; // building the instance runs engine code too
    try {
        return zephyl::createPluginDescriptor(hostCallback);
    } catch (...) {
        return nullptr;
    }
}
} // namespace

#ifdef _WIN32
extern "C" vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback) { return buildSlot(hostCallback); }
#else
extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback) {
    return buildSlot(hostCallback);
}

// "main" by its symbol name: C++ reserves the function name itself for the program's entry.
extern "C" __attribute__((visibility("default"))) vst2::AEffect* vstLegacyMain(vst2::HostCallback hostCallback)
    __asm__("main");
vst2::AEffect* vstLegacyMain(vst2::HostCallback hostCallback) { return buildSlot(hostCallback); }
#endif
