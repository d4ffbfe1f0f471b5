/*
 * Each value change here runs through storeParameter, which updates what the host reads back and
 * then the engine. Host writes and editor edits are clamped first, while a program load passes
 * preset values straight in. Program loads and editor edits also set the crash-vault mark and its
 * time; host writes leave both alone.
 */
#include "plugin/plugin_instance.h"

#include "plugin/platform_hooks.h"

#include <chrono>

namespace zephyl {

namespace {
float clamp01(float v) {
    // The negated test catches NaN, since any comparison with NaN is false.
    if (!(v >= 0.0f)) return 0.0f; // negatives and NaN
    return v > 1.0f ? 1.0f : v;
}
} // namespace

PlatformHooks& platformHooks() {
    static PlatformHooks hooks;
    return hooks;
}

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PluginInstance::PluginInstance() {
    for (int i = 0; i < kNumPresets; ++i) programNames[static_cast<size_t>(i)] = factoryPreset(i).name;
    setProgram(*this, 0);
}

void storeParameter(PluginInstance& instance, int index, float value) {
    // The index is used unchecked, so callers must keep it within 0..47.
    instance.paramValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    applyParameter(instance.engine, instance.selectedEqBand.load(std::memory_order_relaxed), index, value);
}

void setProgram(PluginInstance& instance, int index) {
    if (index < 0 || index >= kNumPresets) return;
    instance.engine.resetEngine();
    instance.engine.setEqDefaults();
    instance.currentProgram = index;
    const FactoryPreset& preset = factoryPreset(index);
    // This follows the reset and EQ defaults so that they cannot overwrite preset values. The EQ
    // LFO entries, 34..39, reach just the currently selected band.
    for (int i = 0; i < kNumParams; ++i) storeParameter(instance, i, preset.values[i]);
    for (int j = 0; j < 16; ++j) instance.engine.setGateStep(j, preset.steps[j]);
    instance.eqCurveDirty = true;
    instance.vaultSavePending = true;
    instance.lastEditTime = steadyNowNs();
}

void hostSetParameter(PluginInstance& instance, int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    storeParameter(instance, index, clamp01(value));
}

float hostGetParameter(const PluginInstance& instance, int index) {
    if (index < 0 || index >= kNumParams) return 0.0f;
    return instance.paramValues[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void setParameterFromEditor(PluginInstance& instance, int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    const float v = clamp01(value);
    storeParameter(instance, index, v);
    instance.vaultSavePending = true;
    instance.lastEditTime = steadyNowNs();
    // The value is already stored, so a host reading it back during this call gets v.
    if (instance.hostCallback && instance.effect)
        instance.hostCallback(instance.effect, vst2::kHostAutomate, index, 0, nullptr, v);
}

} // namespace zephyl
