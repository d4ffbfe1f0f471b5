#pragma once
// Output mix: the processed mid/side pair against the dry pair by DryWet, then OutGain; and at
// the very end of the chain the DC blocker and the safety clipper.

#include "dsp/engine_params_fwd.h"
#include "dsp/primitives.h"
#include "dsp/simd/lanes.h"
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

// DC blocker before the clipper: a first-order high-pass at 1.5 Hz, y = g (x - x1) + R y1 with
// R = 1 - 2 pi fc / fs and g = (1 + R) / 2 (unity gain at Nyquist). It takes out what an
// asymmetric shape, a gate in step with the beat or the input itself carries at 0 Hz and leaves
// the sub-bass alone: -0.02 dB and 4 degrees at 20 Hz. Audio thread only.
constexpr float kDcBlockHz = 1.5f;
// Inputs are limited to this before the recursion, so that no finite sample, however large,
// can take its state to infinity (the clipper's ceiling is far below).
constexpr float kDcBlockInputLimit = 65536.0f;
struct DcBlocker {
    FloatVec2 x1 = {}, y1 = {}; // left, right

    void reset() { x1 = y1 = FloatVec2{}; }
    // Samples 0..n-1 of l and r in place; non-finite samples count as 0.
    void processBlock(float* l, float* r, int n, float fs) {
        const float pole = 1.0f - 2.0f * kPi * kDcBlockHz / fs;
        const float gain = 0.5f * (1.0f + pole);
        FloatVec2 x1s = x1, y1s = y1;
        for (int j = 0; j < n; ++j) {
            FloatVec2 x = {l[j], r[j]};
            x = (x - x) == FloatVec2{} ? x : FloatVec2{};
            x = clampLanes(x, -kDcBlockInputLimit, kDcBlockInputLimit);
            y1s = gain * (x - x1s) + pole * y1s;
            x1s = x;
            l[j] = y1s[0];
            r[j] = y1s[1];
        }
        x1 = x1s;
        y1 = y1s;
    }
};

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
