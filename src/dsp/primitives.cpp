#include "dsp/primitives.h"

#include "dsp/det_math.h"

namespace zephyl {

namespace {
struct CookbookTerms {
    float cosW, alpha;
};
CookbookTerms cookbook(float freqHz, float q, float fs) {
    // Upper limit first, then the lower one, so even a very low rate gets a defined design.
    float f = freqHz > 0.45f * fs ? 0.45f * fs : freqHz;
    f = f < 20.0f ? 20.0f : f;
    const float w = 2.0f * kPi * f / fs;
    return {det::cos(w), det::sin(w) / (2.0f * q)};
}
} // namespace

void Biquad::designLowPass(float freqHz, float q, float fs) {
    const auto [c, alpha] = cookbook(freqHz, q, fs);
    const float a0 = 1.0f + alpha;
    b0 = b2 = (1.0f - c) / (2.0f * a0);
    b1 = (1.0f - c) / a0;
    a1 = -2.0f * c / a0;
    a2 = (1.0f - alpha) / a0;
}

void Biquad::designHighPass(float freqHz, float q, float fs) {
    const auto [c, alpha] = cookbook(freqHz, q, fs);
    const float a0 = 1.0f + alpha;
    b0 = b2 = (1.0f + c) / (2.0f * a0);
    b1 = -(1.0f + c) / a0;
    a1 = -2.0f * c / a0;
    a2 = (1.0f - alpha) / a0;
}

} // namespace zephyl
