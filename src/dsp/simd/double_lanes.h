#pragma once
// Two double lanes (GCC/Clang vector extension): the left and right channel of one filter, or
// two filters side by side, in one SSE2 register. Used by the equaliser and the loudness match,
// whose filters run in double precision.

#include "dsp/simd/flush_watch.h"

#include <cstring>

namespace zephyl {

using Lanes = double __attribute__((vector_size(16)));
// The same lanes as integer bits, for the magnitude mask of the denormal flush.
using Bits = long long __attribute__((vector_size(16)));

inline Lanes loadLanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeLanes(double* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// The sum of a filter step's output and new states, times 0: 0 in a lane while all three are
// finite, NaN once any is not (or for a sum beyond 1e308, which no stable filter reaches).
inline Lanes nonFiniteProbe(Lanes y, Lanes n1, Lanes n2) {
    const Lanes zero = {0.0, 0.0};
    return (y + n1 + n2) * zero;
}

// A lane whose output or new states are not finite restarts: all three become 0 there. The
// branch is almost never taken, so the check stays off the filter's dependency chain.
inline void restartNonFinite(Lanes& y, Lanes& n1, Lanes& n2) {
    const Lanes probe = nonFiniteProbe(y, n1, n2);
    if (probe[0] != probe[0] || probe[1] != probe[1]) [[unlikely]] {
        const Lanes zero = {0.0, 0.0};
        const auto bad = probe != probe;
        y = bad ? zero : y;
        n1 = bad ? zero : n1;
        n2 = bad ? zero : n2;
    }
}

// A filter state below 1e-15 in magnitude is set to 0, in both lanes.
inline Lanes flushTinyLanes(Lanes v) {
    const Lanes zero = {0.0, 0.0};
    const Lanes flush = {1e-15, 1e-15};
    const Bits magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    return (Lanes)((Bits)v & magnitude) < flush ? zero : v;
}

// One biquad's coefficients and transposed direct form II states as left/right lanes, held in
// registers while a chunk runs.
struct BiquadLanes {
    Lanes b0, b1, b2, a1, a2, s1, s2;
};

// One sample through the biquad; a lane whose output or states turn non-finite restarts, and
// states below 1e-15 are flushed.
inline Lanes biquadStep(BiquadLanes& b, Lanes in) {
    Lanes y = b.b0 * in + b.s1;
    Lanes n1 = b.b1 * in - b.a1 * y + b.s2;
    Lanes n2 = b.b2 * in - b.a2 * y;
    restartNonFinite(y, n1, n2);
    b.s1 = flushTinyLanes(n1);
    b.s2 = flushTinyLanes(n2);
    return y;
}

// biquadStep for the common case: no recovery and no flush on the recursion's dependency chain,
// only the watch (simd/flush_watch.h) kept beside it. When chunkNeededNoChecks holds at the
// chunk's end, the results are exactly biquadStep's; otherwise the caller repeats the chunk with
// biquadStep from the saved states.
using ChunkWatch = FlushWatch<Lanes>;
inline Lanes biquadStepUnchecked(BiquadLanes& b, Lanes in, ChunkWatch& watch) {
    const Lanes y = b.b0 * in + b.s1;
    const Lanes n1 = b.b1 * in - b.a1 * y + b.s2;
    const Lanes n2 = b.b2 * in - b.a2 * y;
    watch.output(y);
    watch.states(n1, n2);
    b.s1 = n1;
    b.s2 = n2;
    return y;
}

// Whether a chunk of biquadStepUnchecked on first and second gave exactly biquadStep's results.
inline bool chunkNeededNoChecks(const ChunkWatch& watch, const BiquadLanes& first,
                                const BiquadLanes& second) {
    return watch.allowsUnchecked(first.s1 + first.s2 + second.s1 + second.s2, 1e-15);
}

inline bool statesInMotion(const BiquadLanes& b) {
    return statesInMotion(b.s1, b.s2);
}

// Two recursive filters in series from in[0..m) to out[0..m) (in place when in == out), the
// second running one sample behind the first so that their two dependency chains overlap; every
// value still passes first, then second. step(filter, value) advances one filter by one sample.
template <class First, class Second, class Value, class Step>
inline void runSkewedPair(First& first, Second& second, const Value* in, Value* out, int m, Step step) {
    Value behind = step(first, in[0]);
    for (int j = 1; j < m; ++j) {
        const Value ahead = step(first, in[j]);
        out[j - 1] = step(second, behind);
        behind = ahead;
    }
    out[m - 1] = step(second, behind);
}

} // namespace zephyl
