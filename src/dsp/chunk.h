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

inline FloatVec4 loadVec4(const float* p) {
    FloatVec4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void storeVec4(float* p, FloatVec4 v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Chunk lengths rounded up to whole vectors; the scratch arrays have room for the padding.
inline int roundUpToVec4(int n) {
    return (n + 3) & ~3;
}

// Eight float lanes: one 256-bit register in the AVX copy of the block, two SSE registers with
// the same lane-for-lane arithmetic otherwise. kChunkFrames is a multiple of 8, so rounding a
// chunk up to whole FloatVec8 never passes the end of a scratch array.
using FloatVec8 = float __attribute__((vector_size(32)));
using IntVec8 = int __attribute__((vector_size(32)));
static_assert(kChunkFrames % 8 == 0, "the chunk scratch arrays hold whole FloatVec8");

inline FloatVec8 loadVec8(const float* p) {
    FloatVec8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void storeVec8(float* p, FloatVec8 v) {
    __builtin_memcpy(p, &v, sizeof v);
}
inline int roundUpToVec8(int n) {
    return (n + 7) & ~7;
}

} // namespace zephyl
