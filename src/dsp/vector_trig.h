#pragma once
// Sine and cosine of four float angles at once, for the LFO waves evaluated over a chunk. The
// angle is taken exactly as the float the scalar code would pass to sinf/cosf; the reduction by
// multiples of pi/2 and the Taylor polynomials (to x^11 and x^12 on [-pi/4, pi/4], truncation
// below 1e-11) run in double, so the float result is the correctly rounded value up to a few
// 1e-12: within one float ulp of the library value. Valid for |x| up to 1e5 radians (the LFO
// angles stay below 50).

#include "dsp/chunk.h"

namespace zephyl {

using DoubleVec4 = double __attribute__((vector_size(32)));

// Audio thread, real-time safe: s = sin(x), c = cos(x), x in radians, |x| <= 1e5.
inline void sinCos4(FloatVec4 x, FloatVec4& s, FloatVec4& c) {
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kHalfPi = 1.57079632679489661923;
    // 1.5 x 2^52: adding and subtracting it rounds to the nearest integer.
    constexpr double kRound = 6755399441055744.0;
    const DoubleVec4 xd = __builtin_convertvector(x, DoubleVec4);
    const DoubleVec4 k = (xd * kTwoOverPi + kRound) - kRound;
    const DoubleVec4 r = xd - k * kHalfPi;
    const DoubleVec4 z = r * r;
    // Horner forms of the Taylor series of sin(r) / r and cos(r).
    const DoubleVec4 sinPoly =
        r * (1.0 +
             z * (-1.0 / 6.0 +
                  z * (1.0 / 120.0 + z * (-1.0 / 5040.0 + z * (1.0 / 362880.0 + z * (-1.0 / 39916800.0))))));
    const DoubleVec4 cosPoly =
        1.0 + z * (-0.5 + z * (1.0 / 24.0 +
                               z * (-1.0 / 720.0 +
                                    z * (1.0 / 40320.0 + z * (-1.0 / 3628800.0 + z * (1.0 / 479001600.0))))));
    const FloatVec4 sr = __builtin_convertvector(sinPoly, FloatVec4);
    const FloatVec4 cr = __builtin_convertvector(cosPoly, FloatVec4);
    // Quadrant q = k mod 4: (sin, cos) = (s, c), (c, -s), (-s, -c), (-c, s).
    const IntVec4 q = __builtin_convertvector(k, IntVec4) & 3;
    const IntVec4 swap = (q & 1) != 0;
    const FloatVec4 sa = swap ? cr : sr;
    const FloatVec4 ca = swap ? sr : cr;
    s = (q & 2) != 0 ? -sa : sa;
    c = ((q + 1) & 2) != 0 ? -ca : ca;
}

inline FloatVec4 sin4(FloatVec4 x) {
    FloatVec4 s, c;
    sinCos4(x, s, c);
    return s;
}

inline FloatVec4 cos4(FloatVec4 x) {
    FloatVec4 s, c;
    sinCos4(x, s, c);
    return c;
}

} // namespace zephyl
