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

} // namespace zephyl
