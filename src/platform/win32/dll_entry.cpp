// The DLL's loader entry. The exported VST 2 entry point is the VST 2 adapter's
// (src/formats/vst2/entry); OrvaneZephyl.def keeps every other symbol of the static runtimes
// unexported.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/win32/dll_module.h"
#include "platform/win32/editor_window.h"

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
