#pragma once
// The block is rendered in chunks of at most kChunkFrames samples. Everything that does not depend
// on the audio of a later stage (input gain, band split, envelope, gate, LFOs, sweep coefficients,
// tap positions) is computed for the whole chunk first, in loops without a serial dependency on
// the chain; the per-sample loop then runs only the parts that feed back. The scratch arrays are
// members of the stages, sized once, so nothing is allocated on the audio thread.

namespace zephyl {

constexpr int kChunkFrames = 128;

// Four float lanes (GCC/Clang vector extension): the chunk loops run four samples per step.
using FloatVec4 = float __attribute__((vector_size(16)));
using IntVec4 = int __attribute__((vector_size(16)));
// Two lanes: left and right of one sample.
using FloatVec2 = float __attribute__((vector_size(8)));
using IntVec2 = int __attribute__((vector_size(8)));

// Unaligned loads and stores of a float vector of any width, and chunk lengths rounded up to
// whole vectors of `lanes` (a power of two); the scratch arrays have room for the padding.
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

// Eight float lanes: one 256-bit register in the AVX copy of the block, two SSE registers with
// the same lane-for-lane arithmetic otherwise. kChunkFrames is a multiple of 8, so rounding a
// chunk up to whole FloatVec8 never passes the end of a scratch array.
using FloatVec8 = float __attribute__((vector_size(32)));
using IntVec8 = int __attribute__((vector_size(32)));
static_assert(kChunkFrames % 8 == 0, "the chunk scratch arrays hold whole FloatVec8");

constexpr auto loadVec8 = loadFloats<FloatVec8>;
constexpr auto storeVec8 = storeFloats<FloatVec8>;
constexpr auto roundUpToVec8 = roundUpTo<8>;

} // namespace zephyl
