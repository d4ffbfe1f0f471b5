#pragma once
// What the shell needs from the platform layer, as plain function pointers. The Windows layer
// installs them when the DLL loads; a native build leaves them empty, so editor requests answer
// "no window" and repaint requests do nothing.

namespace zephyl {

struct PluginInstance;

struct PlatformHooks {
    bool (*openEditor)(PluginInstance& instance, void* parentWindow) = nullptr;
    void (*closeEditor)(PluginInstance& instance) = nullptr;
    void (*repaintEditor)(PluginInstance& instance) = nullptr;
};

// Process-wide; written once while the module loads, read afterwards.
PlatformHooks& platformHooks();

} // namespace zephyl
