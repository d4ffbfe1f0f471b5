#pragma once
// The float lane types of the chunk loops (GCC/Clang vector extension), their loads and stores,
// and the lane-wise helpers every stage shares. Four lanes run four samples per step; two lanes
// hold the left and right of one sample; eight lanes are one 256-bit register in the AVX copy of
// the block and two SSE registers with the same lane-for-lane arithmetic otherwise.

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace zephyl {

using FloatVec4 = float __attribute__((vector_size(16)));
using IntVec4 = int __attribute__((vector_size(16)));
using FloatVec2 = float __attribute__((vector_size(8)));
using IntVec2 = int __attribute__((vector_size(8)));
using FloatVec8 = float __attribute__((vector_size(32)));
using IntVec8 = int __attribute__((vector_size(32)));
// Four double lanes: the transcendentals' inner arithmetic and the display spectrum's bins.
using DoubleVec4 = double __attribute__((vector_size(32)));

// Unaligned loads and stores of a float vector of any width, and lengths rounded up to whole
// vectors of `lanes` (a power of two); the scratch arrays have room for the padding.
template <class V> inline V loadFloats(const float* p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class V> inline void storeFloats(float* p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}
template <int lanes> inline int roundUpTo(int n) {
    return (n + lanes - 1) & ~(lanes - 1);
}
constexpr auto loadVec4 = loadFloats<FloatVec4>;
constexpr auto storeVec4 = storeFloats<FloatVec4>;
constexpr auto roundUpToVec4 = roundUpTo<4>;
constexpr auto loadVec8 = loadFloats<FloatVec8>;
constexpr auto storeVec8 = storeFloats<FloatVec8>;
constexpr auto roundUpToVec8 = roundUpTo<8>;

// |v| lane by lane, for float or double lanes: the sign bit cleared (the sign bit is the only
// bit of -0).
template <class V> [[gnu::always_inline]] inline V absLanes(V v) {
    using Bits = decltype(v < v); // the integer vector of the same shape
    return (V)((Bits)v & ~(Bits)(-V{}));
}
inline FloatVec4 abs4(FloatVec4 v) {
    return absLanes(v);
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

// v limited to [lo, hi] lane by lane; NaN passes through. Four and eight lanes take one min and
// one max instruction per four lanes; two lanes compare and select.
template <class V> [[gnu::always_inline]] inline V clampLanes(V v, float lo, float hi) {
    v = v > hi ? V{} + hi : v;
    return v < lo ? V{} + lo : v;
}
[[gnu::always_inline]] inline FloatVec4 clampLanes(FloatVec4 v, float lo, float hi) {
    return maxLanes(FloatVec4{} + lo, minLanes(FloatVec4{} + hi, v));
}
[[gnu::always_inline]] inline FloatVec8 clampLanes(FloatVec8 v, float lo, float hi) {
    return maxLanes(FloatVec8{} + lo, minLanes(FloatVec8{} + hi, v));
}

} // namespace zephyl
