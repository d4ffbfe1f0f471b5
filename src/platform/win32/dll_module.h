#pragma once
// The plug-in module's own handle, recorded by DllMain: for window classes, resources and
// module file names. Valid from DLL_PROCESS_ATTACH until the host unloads the library.

#include <windows.h>

namespace zephyl::win32 {

// Any thread.
HMODULE pluginModule();
// DllMain only, on DLL_PROCESS_ATTACH.
void recordPluginModule(HMODULE module);

} // namespace zephyl::win32
