// The DLL's face towards the host: DllMain and the exported VST 2 entry point.
// OrvaneZephyl.def exports VSTPluginMain under its own name and, for hosts that still look for
// the oldest entry name, as "main". Aliasing in the .def file keeps GCC's rules for a function
// called main out of the way, and keeps every other symbol of the static runtimes unexported.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/win32/dll_module.h"
#include "platform/win32/editor_window.h"
#include "formats/vst2/host_interface.h"
#include "protection/fp_control.h"

// Loader lock is held here: record the module handle on load; on unload give back what the
// module registered with the process (its TLS slots are freed by their own static destructors,
// which the runtime runs right after this). At process exit (reserved non-null) the class goes
// with the process.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        zephyl::win32::recordPluginModule(instance);
        // Editor and audio threads come and go with the host; we keep no per-thread state.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        zephyl::win32::unregisterEditorWindowClass();
    }
    return TRUE;
}

// Called by the host once per plug-in slot, on its user-interface thread. No C++ exception may
// unwind into the host: a slot that cannot be built (out of memory) is answered with null,
// which hosts report as a plug-in that failed to load.
extern "C" vst2::AEffect* VSTPluginMain(vst2::HostCallback hostCallback) {
    const zephyl::ScopedPluginFpState fpState; // building the instance runs engine code too
    try {
        return zephyl::createPluginDescriptor(hostCallback);
    } catch (...) {
        return nullptr;
    }
}
