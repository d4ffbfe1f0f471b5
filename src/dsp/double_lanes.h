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

// Two recursive filters in series over x[0..m), in place, the second running one sample behind
// the first so that their two dependency chains overlap; every value still passes first, then
// second. step(filter, value) advances one filter by one sample.
template <class First, class Second, class Value, class Step>
inline void runSkewedPair(First& first, Second& second, Value* x, int m, Step step) {
    x[0] = step(first, x[0]);
    for (int j = 1; j < m; ++j) {
        const Value ahead = step(first, x[j]);
        x[j - 1] = step(second, x[j - 1]);
        x[j] = ahead;
    }
    x[m - 1] = step(second, x[m - 1]);
}

} // namespace zephyl
