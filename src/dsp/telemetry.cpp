#include "dsp/telemetry.h"

#include "dsp/primitives.h"

#include <cmath>

namespace zephyl {

void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser, float orbitFlanger) {
    const float combDensity = 15.0f + 45.0f * orbitFlanger;
    for (int k = 0; k < kSpectrumBins; ++k) {
        const float x = static_cast<float>(k) / 31.0f;
        const float dx = x - orbitPhaser;
        const float dip = std::exp(-120.0f * dx * dx);
        const float comb = 0.3f + 0.35f * (1.0f + std::cos(kPi * x * combDensity));
        const float v = level * (1.0f - 0.85f * dip) * comb;
        const float held = 0.92f * bins[static_cast<size_t>(k)];
        bins[static_cast<size_t>(k)] = v > held ? v : held;
    }
}

} // namespace zephyl
