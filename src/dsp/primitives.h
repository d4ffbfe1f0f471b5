#pragma once
// Signal primitives shared by every engine stage: the one saturator, the flush rule, the
// transposed direct-form II biquad, the first-order all-pass and the Hermite delay-line read.
// All real-time safe; none allocates.

#include "dsp/chunk.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace zephyl {

constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiD = 3.14159265358979323846;
constexpr float kFlushThreshold = 1e-15f;

constexpr int kDelayLineLength = 16384;
constexpr float kMaxDelaySamples = 16380.0f;

// Rational soft clipper, lane by lane (FloatVec2, FloatVec4, FloatVec8): odd, monotonic, reaches
// exactly +-1 at |v| = 3 and stays there; NaN stays NaN.
template <class V> inline V softClipLanes(V v) {
    const V one = V{} + 1.0f;
    const V v2 = v * v;
    V y = v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
    // Just below |v| = 3 rounding can land one ulp beyond full scale.
    y = y > one ? one : (y < -one ? -one : y);
    y = v < -3.0f ? -one : y;
    return v > 3.0f ? one : y;
}
// The same for one value.
inline float softClip(float v) {
    return softClipLanes(FloatVec4{} + v)[0];
}
inline FloatVec4 softClip4(FloatVec4 v) { return softClipLanes(v); }

// e^x lane by lane (FloatVec4, FloatVec8), within one ulp (relative error below 1.2e-7) for
// |x| <= 87: x = n ln2 + r with |r| <= ln2 / 2 (ln2 split in two so that n ln2 is exact), e^r by its
// Taylor series to r^7 (truncation below 1e-8), scaled by 2^n through the exponent bits. n rounds
// x / ln2 half away from zero: +-0.5 with the sign of x / ln2 taken by a bit operation (a lane
// compare of eight floats would be split into single lanes without AVX); -0 and NaN give the same
// n either way.
template <class V> [[gnu::always_inline]] inline V expLanes(V x) {
    using IV = decltype(V{} < V{});
    const IV sign = IV{} + static_cast<int>(0x80000000u);
    const V t = x * 1.44269504088896341f;
    const V half = (V)((IV)(V{} + 0.5f) | ((IV)t & sign));
    const IV n = __builtin_convertvector(t + half, IV);
    const V nf = __builtin_convertvector(n, V);
    const V r = (x - nf * 0.693145751953125f) - nf * 1.428606765330187e-06f;
    V e = V{} + 1.0f / 5040.0f;
    e = e * r + 1.0f / 720.0f;
    e = e * r + 1.0f / 120.0f;
    e = e * r + 1.0f / 24.0f;
    e = e * r + 1.0f / 6.0f;
    e = e * r + 0.5f;
    e = e * r + 1.0f;
    e = e * r + 1.0f;
    return e * (V)((n + 127) << 23);
}
inline FloatVec4 exp4(FloatVec4 x) {
    return expLanes(x);
}

// The halves of an eight-lane vector, and back. Without AVX, GCC runs eight-lane arithmetic,
// loads, stores and integer shifts as two four-lane halves, but takes eight-lane compares,
// selects and shuffles apart lane by lane, joinHalves included: the chunk loops take halves
// freely, and join them or use the eight-lane minLanes/maxLanes only outside their hot paths.
[[gnu::always_inline]] inline FloatVec4 lowHalf(FloatVec8 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline FloatVec4 highHalf(FloatVec8 v) {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline FloatVec8 joinHalves(FloatVec4 lo, FloatVec4 hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline IntVec8 joinHalves(IntVec4 lo, IntVec4 hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Lane-wise a < b ? a : b and a > b ? a : b, one instruction each on SSE. With the limit as a,
// a NaN in b passes through, as with clampf.
inline FloatVec4 minLanes(FloatVec4 a, FloatVec4 b) {
#if defined(__SSE2__)
    return (FloatVec4)_mm_min_ps((__m128)a, (__m128)b);
#else
    return a < b ? a : b;
#endif
}
inline FloatVec4 maxLanes(FloatVec4 a, FloatVec4 b) {
#if defined(__SSE2__)
    return (FloatVec4)_mm_max_ps((__m128)a, (__m128)b);
#else
    return a > b ? a : b;
#endif
}
// The same on eight lanes, half by half.
[[gnu::always_inline]] inline FloatVec8 minLanes(FloatVec8 a, FloatVec8 b) {
    return joinHalves(minLanes(lowHalf(a), lowHalf(b)), minLanes(highHalf(a), highHalf(b)));
}
[[gnu::always_inline]] inline FloatVec8 maxLanes(FloatVec8 a, FloatVec8 b) {
    return joinHalves(maxLanes(lowHalf(a), lowHalf(b)), maxLanes(highHalf(a), highHalf(b)));
}

// |v| of four values.
inline FloatVec4 abs4(FloatVec4 v) {
    const IntVec4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    return (FloatVec4)((IntVec4)v & magnitude);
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
