#pragma once
// Output mix: the processed mid/side pair against the dry pair by DryWet, then OutGain; and the
// safety clipper at the very end of the chain.

#include "dsp/engine_params.h"
#include "dsp/simd/lanes.h"
#include "dsp/stereo.h"

namespace zephyl {

inline StereoPair mixOutput(MidSide wet, StereoPair dry, const EngineParams& p) {
    const float w = p.DryWet;
    return {((wet.mid + wet.side) * w + dry.l * (1.0f - w)) * p.OutGain,
            ((wet.mid - wet.side) * w + dry.r * (1.0f - w)) * p.OutGain};
}

// The safety clipper's law: exactly linear up to the knee, so that everything a mix sends at
// normal levels passes untouched, then a quadratic knee whose slope falls from 1 to 0 until it
// meets the ceiling (0 dBFS) at kOutputKnee + 2 (kOutputCeiling - kOutputKnee), and the ceiling
// beyond. Continuous in value and slope; odd; a non-finite input must be replaced before.
constexpr float kOutputKnee = 0.8f;    // -1.9 dBFS
constexpr float kOutputCeiling = 1.0f; // 0 dBFS
template <class V> [[gnu::always_inline]] inline V outputClipLanes(V x) {
    constexpr float width = kOutputCeiling - kOutputKnee;
    const V a = absLanes(x);
    const V t = clampLanes(a - kOutputKnee, 0.0f, 2.0f * width);
    const V knee = minLanes(a, V{} + kOutputKnee) + (t - t * t * (0.25f / width));
    // Rounding near the end of the knee must not step past the ceiling.
    const V y = minLanes(V{} + kOutputCeiling, knee);
    using Bits = decltype(x < x);
    return (V)((Bits)y | ((Bits)x & (Bits)(-V{}))); // the input's sign
}
// The same for one value.
inline float outputClip(float x) {
    return outputClipLanes(FloatVec4{} + x)[0];
}

} // namespace zephyl
