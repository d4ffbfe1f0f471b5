// Module loading for the VST3 tests under wine: LoadLibrary, and what the process holds.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "test_host.h"
#include "vst3_host.h"

#include <cstdlib>

namespace zephyl::vst3host {

// error is written only on failure, so a caller tests the returned pointer. Each success adds a
// reference that one closeModule gives back.
void* openModule(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) error = "LoadLibrary failed with " + std::to_string(GetLastError());
    return module;
}

void* moduleSymbol(void* module, const char* name) {
    return module ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)) : nullptr;
}

void closeModule(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

// The result stays 0 if the query fails.
size_t processHandleCount() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

// GetModuleHandleA adds no reference, so asking does not keep the module loaded.
bool moduleMapped(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// An unset variable gives an empty path.
std::string modulePathFromEnv(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? zephyl::testhost::toWindowsPath(value) : "";
}

} // namespace zephyl::vst3host
