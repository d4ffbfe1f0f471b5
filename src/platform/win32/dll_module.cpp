/*
 * Keeps the handle that DllMain stores in a plain global, null until then.
 */
#include "platform/win32/dll_module.h"

namespace zephyl::win32 {

namespace {
HMODULE gPluginModule = nullptr;
} // namespace

HMODULE pluginModule() {
    return gPluginModule;
}

void recordPluginModule(HMODULE module) {
    gPluginModule = module;
}

} // namespace zephyl::win32
