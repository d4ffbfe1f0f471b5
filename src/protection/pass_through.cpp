/*
 * Fills the first two outputs with the unprocessed input, or with zeros when there is no first
 * input buffer. A missing second channel falls back to the first.
 */
#include "protection/pass_through.h"

#include <cstddef>
#include <cstring>

namespace zephyl {

void passThroughOrSilence(float** inputs, float** outputs, int inputCount, int outputCount, int frames) {
    if (!outputs || inputCount <= 0 || outputCount <= 0 || frames <= 0) return;
    float* out1 = outputs[0];
    if (!out1) return;
    float* out2 = (outputCount >= 2 && outputs[1]) ? outputs[1] : out1;
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    if (inputs && inputs[0]) {
        const float* in1 = inputs[0];
        const float* in2 = (inputCount >= 2 && inputs[1]) ? inputs[1] : in1;
        if (in1 != out1) std::memmove(out1, in1, bytes);
        // With a single output both pointers are equal, so the second input is dropped instead of
        // overwriting the first.
        if (in2 != out2 && out2 != out1) std::memmove(out2, in2, bytes);
    } else {
        std::memset(out1, 0, bytes);
        if (out2 != out1) std::memset(out2, 0, bytes);
    }
}

} // namespace zephyl
