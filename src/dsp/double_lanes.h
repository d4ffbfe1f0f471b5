#pragma once
// Two double lanes (GCC/Clang vector extension): the left and right channel of one filter, or
// two filters side by side, in one SSE2 register. Used by the equaliser and the loudness match,
// whose filters run in double precision.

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
