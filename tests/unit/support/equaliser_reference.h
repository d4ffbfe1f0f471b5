// The equaliser one sample at a time, from its public band records: every enabled band below the
// count, in band order, as one two-lane biquad step each. The plain form of what the chunk path
// computes band by band over a whole chunk, for tests that compare the two.
#pragma once

#include "dsp/simd/double_lanes.h"
#include "dsp/equaliser.h"

#include <cmath>

namespace zephyl {

// After eq.prepareBlock: io through the designed bands in double precision. A band at exact unity
// with silent states returns every sample unchanged and keeps its states at 0, so running it
// gives the bits of the chunk path, which leaves it out.
inline void processEqualiserSample(Equaliser& eq, StereoPair& io) {
    const int count = eq.bandCount.load(std::memory_order_relaxed);
    // A band's output is always finite, so only the chain's input needs the non-finite check.
    Lanes x = {std::isfinite(io.l) ? io.l : 0.0, std::isfinite(io.r) ? io.r : 0.0};
    bool any = false;
    for (int k = 0; k < count && k < kMaxEqBands; ++k) {
        if (!eq.bands[static_cast<size_t>(k)].enabled.load(std::memory_order_relaxed)) continue;
        EqBandFilter& f = eq.filters[static_cast<size_t>(k)];
        BiquadLanes b = {Lanes{f.b0, f.b0}, Lanes{f.b1, f.b1},   Lanes{f.b2, f.b2},  Lanes{f.a1, f.a1},
                         Lanes{f.a2, f.a2}, Lanes{f.s1L, f.s1R}, Lanes{f.s2L, f.s2R}};
        x = biquadStep(b, x);
        f.s1L = b.s1[0];
        f.s1R = b.s1[1];
        f.s2L = b.s2[0];
        f.s2R = b.s2[1];
        any = true;
    }
    if (!any) return;
    io.l = static_cast<float>(x[0]);
    io.r = static_cast<float>(x[1]);
}

} // namespace zephyl
