#pragma once
// Signal primitives shared by every engine stage: the one saturator, the flush rule, the
// transposed direct-form II biquad, the first-order all-pass and the Hermite delay-line read.
// All real-time safe; none allocates.

#include "dsp/simd/lanes.h"
#include "dsp/simd/vector_math.h"

#include <cmath>
#include <cstdint>

namespace zephyl {

constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiD = 3.14159265358979323846;
constexpr float kFlushThreshold = 1e-15f;

constexpr int kDelayLineLength = 16384;
constexpr float kMaxDelaySamples = 16380.0f;

// Rational soft clipper, lane by lane (FloatVec2, FloatVec4, FloatVec8): odd, monotonic, reaches
// exactly +-1 at |v| = 3 and stays there; NaN stays NaN. Limiting the input to +-3 first gives
// exactly +-1 beyond (3 x 36 / 108), and keeps the feedback loops' per-sample chain to two
// limits on each side, one min/max instruction each on four lanes.
template <class V> inline V softClipLanes(V v) {
    v = clampLanes(v, -3.0f, 3.0f);
    const V v2 = v * v;
    const V y = v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
    // Just below |v| = 3 rounding can land one ulp beyond full scale.
    return clampLanes(y, -1.0f, 1.0f);
}
// The same for one value.
inline float softClip(float v) {
    return softClipLanes(FloatVec4{} + v)[0];
}

// Filter states that decay into the denormal range are set to 0 so they stop costing CPU.
inline float flushTiny(float v) { return std::fabs(v) < kFlushThreshold ? 0.0f : v; }
inline double flushTiny(double v) { return std::fabs(v) < 1e-15 ? 0.0 : v; }

// Single-precision biquad in transposed direct form II, coefficients normalised by a0.
struct Biquad {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void reset() { s1 = s2 = 0.0f; }

    // RBJ cookbook low-pass / high-pass, designed in f32. f is limited to [20, 0.45 fs].
    void designLowPass(float freqHz, float q, float fs);
    void designHighPass(float freqHz, float q, float fs);
};

// First-order all-pass y = a x + x1 - a y1.
struct AllPass1 {
    float a = 0.0f, x1 = 0.0f, y1 = 0.0f;

    float process(float x) {
        const float y = flushTiny(a * x + x1 - a * y1);
        x1 = x;
        y1 = y;
        return y;
    }
    void reset() { x1 = y1 = 0.0f; }
};

// Any delay in samples passes through this before a tap is read: non-finite becomes 0,
// then the value is limited to the ring's usable length.
inline float sanitizeDelay(float d) {
    if (!std::isfinite(d)) return 0.0f;
    if (d < 0.0f) return 0.0f;
    return d > kMaxDelaySamples ? kMaxDelaySamples : d;
}

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace zephyl
