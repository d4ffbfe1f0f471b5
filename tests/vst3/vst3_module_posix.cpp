// Module loading for the native VST3 tests: dlopen, and what the process holds.

#include "vst3_host.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zephyl::vst3host {

// Loads, looks up and closes a shared library through the dynamic loader, with /proc readings that
// show whether an unload left descriptors or mappings behind; `error` is written only when loading
// fails.
void* openModule(const std::string& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) error = dlerror();
    return module;
}

void* moduleSymbol(void* module, const char* name) { return module ? dlsym(module, name) : nullptr; }

void closeModule(void* module) {
    if (module) dlclose(module);
}

// The iteration's own open descriptor is counted too, so compare two readings.
size_t processHandleCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool moduleMapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    // The kernel lists resolved paths, so a symlink or ".." in `path` would never match.
    const std::string canonical = std::filesystem::weakly_canonical(path).string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(canonical) != std::string::npos) return true;
    return false;
}

std::string modulePathFromEnv(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

} // namespace zephyl::vst3host
