#pragma once
// The 160 factory presets: name, category text, 48 normalised parameter values in parameter
// order and the 16 trance-gate step levels.

namespace zephyl {

constexpr int kNumPresets = 160;

struct FactoryPreset {
    const char* name;
    const char* category;
    float values[48];
    float steps[16];
};

// index 0..159.
const FactoryPreset& factoryPreset(int index);

} // namespace zephyl
