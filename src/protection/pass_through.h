#pragma once
// The audio fallback used by bypass and by the host shield after a fault: copy input to output
// (a missing second channel on either side means the first), or silence without input.

namespace zephyl {

// inputCount / outputCount come from the descriptor (2 and 2). Real-time safe.
void passThroughOrSilence(float** inputs, float** outputs, int inputCount, int outputCount, int frames);

} // namespace zephyl
