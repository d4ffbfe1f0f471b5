#pragma once
// The block is rendered in chunks of at most kChunkFrames samples. Everything that does not depend
// on the audio of a later stage (input gain, band split, envelope, gate, LFOs, sweep coefficients,
// tap positions) is computed for the whole chunk first, in loops without a serial dependency on
// the chain; the per-sample loop then runs only the parts that feed back. The scratch arrays are
// members of the stages, sized once, so nothing is allocated on the audio thread.

#include "dsp/simd/lanes.h"

namespace zephyl {

constexpr int kChunkFrames = 128;

// Rounding a chunk up to whole FloatVec8 never passes the end of a scratch array.
static_assert(kChunkFrames % (sizeof(FloatVec8) / sizeof(float)) == 0,
              "the chunk scratch arrays hold whole FloatVec8");

} // namespace zephyl
