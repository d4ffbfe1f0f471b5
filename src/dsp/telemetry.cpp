#include "dsp/telemetry.h"

#include "dsp/primitives.h"

#include <cmath>

namespace zephyl {

// Bin k sits at x = k / 31. Both shapes are evaluated by recurrences across the bins instead of
// 64 transcendental calls per update: the comb cos(k theta) by the Chebyshev recurrence, and the
// Gaussian notch exp(-120 (x - o)^2) by its ratio between neighbouring bins, whose own ratio is
// constant. In double precision both stay within 1e-12 of the direct formula over 32 bins.
void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser, float orbitFlanger) {
    constexpr double kStep = 1.0 / 31.0;
    const double o = orbitPhaser;
    const double theta = kPiD * (15.0 + 45.0 * double(orbitFlanger)) * kStep;
    const double twoCosTheta = 2.0 * std::cos(theta);
    double cosPrev = 0.5 * twoCosTheta; // cos(-theta)
    double cosK = 1.0;                  // cos(0)
    double dip = std::exp(-120.0 * o * o);
    double ratio = std::exp(-120.0 * (kStep * kStep - 2.0 * o * kStep));
    const double ratioStep = std::exp(-240.0 * kStep * kStep);
    for (int k = 0; k < kSpectrumBins; ++k) {
        const double comb = 0.3 + 0.35 * (1.0 + cosK);
        const float v = static_cast<float>(double(level) * (1.0 - 0.85 * dip) * comb);
        const float held = 0.92f * bins[static_cast<size_t>(k)];
        bins[static_cast<size_t>(k)] = v > held ? v : held;
        const double cosNext = twoCosTheta * cosK - cosPrev;
        cosPrev = cosK;
        cosK = cosNext;
        dip *= ratio;
        ratio *= ratioStep;
    }
}

} // namespace zephyl
