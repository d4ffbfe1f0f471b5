#pragma once
// Output mix: the processed mid/side pair against the dry pair by DryWet, then OutGain.

#include "dsp/engine_params.h"
#include "dsp/stereo.h"

namespace zephyl {

inline StereoPair mixOutput(MidSide wet, StereoPair dry, const EngineParams& p) {
    const float w = p.DryWet;
    return {((wet.mid + wet.side) * w + dry.l * (1.0f - w)) * p.OutGain,
            ((wet.mid - wet.side) * w + dry.r * (1.0f - w)) * p.OutGain};
}

} // namespace zephyl
