#pragma once
// The engine's one set of transcendentals on lanes, used by the audio path (sweep law, LFO waves,
// chorus and ensemble voices) and by the display spectrum alike: e^x over float or double lanes,
// sine and cosine over four float or double lanes. All real-time safe, no C-runtime call, no
// fused multiply-add, so the SSE2 and the AVX copies of the block give the same bits.

#include "dsp/simd/lanes.h"

#include <array>
#include <limits>

namespace zephyl {

namespace lane_math {
// kInverseFactorial<T>[k] = 1 / k! rounded once to T (k! itself is exact in float up to 13!
// and in double up to 17!).
template <class T>
constexpr std::array<T, 18> kInverseFactorial = [] {
    std::array<T, 18> t{};
    T f = 1;
    for (int k = 0; k < 18; ++k) {
        f *= k > 1 ? T(k) : T(1);
        t[static_cast<unsigned>(k)] = T(1) / f;
    }
    return t;
}();

// The element type of a lane vector.
template <class V> using Element = decltype(+V{}[0]);
} // namespace lane_math

// e^x lane by lane (FloatVec4, FloatVec8, DoubleVec4): x = n ln2 + r with |r| <= ln2 / 2 (ln2
// split in two so that n ln2 is exact), e^r by its Taylor series, scaled by 2^n through the
// exponent bits. Float lanes: series to r^7 (truncation below 1e-8), within one ulp (relative
// error below 1.2e-7) for |x| <= 87. Double lanes: series to r^13 (truncation below 1e-17) for
// |x| <= 700. n rounds x / ln2 half away from zero: +-0.5 with the sign of x / ln2 taken by a bit
// operation (a lane compare of eight floats would be split into single lanes without AVX); -0
// and NaN give the same n either way.
template <class V> [[gnu::always_inline]] inline V expLanes(V x) {
    using T = lane_math::Element<V>;
    using IV = decltype(V{} < V{});
    using I = lane_math::Element<IV>;
    constexpr bool single = sizeof(T) == 4;
    constexpr int degree = single ? 7 : 13;
    constexpr T log2e = single ? T(1.44269504088896341f) : T(1.4426950408889634);
    constexpr T ln2High = single ? T(0.693145751953125f) : T(0.693147180369123816490);
    constexpr T ln2Low = single ? T(1.428606765330187e-06f) : T(1.90821492927058770002e-10);
    constexpr I exponentBias = single ? 127 : 1023;
    constexpr int mantissaBits = single ? 23 : 52;
    constexpr const std::array<T, 18>& inverseFactorial = lane_math::kInverseFactorial<T>;

    const IV sign = IV{} + std::numeric_limits<I>::min();
    const V t = x * log2e;
    const V half = (V)((IV)(V{} + T(0.5)) | ((IV)t & sign));
    const IV n = __builtin_convertvector(t + half, IV);
    const V nf = __builtin_convertvector(n, V);
    const V r = (x - nf * ln2High) - nf * ln2Low;
    V e = V{} + inverseFactorial[degree];
#pragma GCC unroll 16
    for (int k = degree - 1; k >= 0; --k)
        e = e * r + inverseFactorial[static_cast<unsigned>(k)];
    return e * (V)((n + exponentBias) << mantissaBits);
}

// Sine and cosine of four angles (FloatVec4 or DoubleVec4), x in radians, computed in double:
// x = k pi/2 + r with |r| <= pi/4, sin r and cos r by their Taylor series, then the pair the
// quadrant k mod 4 asks for. Float lanes, |x| <= 1e5 (the LFO angles stay below 50): the angle
// exactly as the float the scalar code would pass to sinf/cosf, pi/2 in one part, series to r^11
// and r^12 (truncation below 1e-11), so the result is the correctly rounded value up to a few
// 1e-12, within one ulp of the library value. Double lanes, |x| <= 1e4: pi/2 in two parts, series
// to r^17 and r^16 (truncation below 1e-17).
template <class V> [[gnu::always_inline]] inline void sinCosLanes(V x, V& s, V& c) {
    static_assert(sizeof(V) / sizeof(lane_math::Element<V>) == 4, "four lanes");
    using Mask = decltype(V{} < V{});
    constexpr bool single = sizeof(lane_math::Element<V>) == 4;
    constexpr int sinDegree = single ? 11 : 17;
    constexpr int cosDegree = single ? 12 : 16;
    constexpr double halfPiHigh = single ? 1.57079632679489661923 : 1.57079632673412561417;
    constexpr double halfPiLow = 6.07710050650619224932e-11;
    constexpr double twoOverPi = 0.63661977236758134308;
    // 1.5 x 2^52: adding and subtracting it rounds to the nearest integer.
    constexpr double kRound = 6755399441055744.0;
    constexpr const std::array<double, 18>& inverseFactorial = lane_math::kInverseFactorial<double>;
    // (-1)^(k / 2) / k!, the Taylor coefficient of r^k in sin r (k odd) or cos r (k even).
    constexpr auto term = [](int k) {
        const double t = inverseFactorial[static_cast<unsigned>(k)];
        return (k / 2) % 2 ? -t : t;
    };

    const DoubleVec4 xd = __builtin_convertvector(x, DoubleVec4);
    const DoubleVec4 k = (xd * twoOverPi + kRound) - kRound;
    DoubleVec4 r = xd - k * halfPiHigh;
    if constexpr (!single) r = r - k * halfPiLow;
    const DoubleVec4 z = r * r;
    DoubleVec4 sinPoly = DoubleVec4{} + term(sinDegree);
#pragma GCC unroll 16
    for (int j = sinDegree - 2; j >= 1; j -= 2)
        sinPoly = sinPoly * z + term(j);
    sinPoly *= r;
    DoubleVec4 cosPoly = DoubleVec4{} + term(cosDegree);
#pragma GCC unroll 16
    for (int j = cosDegree - 2; j >= 0; j -= 2)
        cosPoly = cosPoly * z + term(j);
    const V sr = __builtin_convertvector(sinPoly, V);
    const V cr = __builtin_convertvector(cosPoly, V);
    // Quadrant q = k mod 4: (sin, cos) = (s, c), (c, -s), (-s, -c), (-c, s).
    const IntVec4 q = __builtin_convertvector(k, IntVec4) & 3;
    const Mask swap = __builtin_convertvector((q & 1) != 0, Mask);
    const V sa = swap ? cr : sr;
    const V ca = swap ? sr : cr;
    s = __builtin_convertvector((q & 2) != 0, Mask) ? -sa : sa;
    c = __builtin_convertvector(((q + 1) & 2) != 0, Mask) ? -ca : ca;
}

inline FloatVec4 sin4(FloatVec4 x) {
    FloatVec4 s, c;
    sinCosLanes(x, s, c);
    return s;
}

inline FloatVec4 cos4(FloatVec4 x) {
    FloatVec4 s, c;
    sinCosLanes(x, s, c);
    return c;
}

} // namespace zephyl
