// The single-precision biquad one sample at a time, for tests of the filters built from it.
#pragma once

#include "dsp/primitives.h"

namespace zephyl {

// One sample through a single-precision biquad in transposed direct form II, the states flushed
// below 1e-15.
inline float biquadProcess(Biquad& b, float x) {
    const float y = b.b0 * x + b.s1;
    b.s1 = flushTiny(b.b1 * x - b.a1 * y + b.s2);
    b.s2 = flushTiny(b.b2 * x - b.a2 * y);
    return y;
}

} // namespace zephyl
