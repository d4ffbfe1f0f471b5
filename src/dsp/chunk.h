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

} // namespace zephyl
