#pragma once
// Output mix: the processed mid/side pair against the dry pair by DryWet, then OutGain.

#include "dsp/engine_params_fwd.h"
#include "dsp/stereo.h"

namespace zephyl {

// The mix amount 0..1 and the linear output gain of one sample.
struct OutputSettings {
    float DryWet = 0.0f;
    float OutGain = 0.0f;

    OutputSettings() = default;
    OutputSettings(float dryWet, float outGain) : DryWet(dryWet), OutGain(outGain) {}
    OutputSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

inline StereoPair mixOutput(MidSide wet, StereoPair dry, const OutputSettings& p) {
    const float w = p.DryWet;
    return {((wet.mid + wet.side) * w + dry.l * (1.0f - w)) * p.OutGain,
            ((wet.mid - wet.side) * w + dry.r * (1.0f - w)) * p.OutGain};
}

} // namespace zephyl
