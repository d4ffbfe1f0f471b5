#include "dsp/telemetry.h"

#include "dsp/chunk.h"
#include "dsp/primitives.h"
#include "dsp/wide_lanes.h"

#include <cmath>

namespace zephyl {

// Bin k sits at x = k / 31. Both shapes are evaluated by recurrences across the bins instead of
// 64 transcendental calls per update, four bins per step (lanes k, k + 1, k + 2, k + 3): the comb
// cos(k theta) by the Chebyshev recurrence with step 4 theta, and the Gaussian notch
// exp(-120 (x - o)^2) by its ratio between bins four apart, whose own ratio is constant. In
// double precision both stay within 1e-12 of the direct formula over 32 bins.
namespace {
// The update's body, compiled twice: as it stands for any x86-64, and for AVX, where each
// four-bin double vector is one register instead of two. The same operations either way (no
// fused multiply-add), so the same bits.
[[gnu::always_inline]] inline void spectrumUpdate(std::array<float, kSpectrumBins>& bins, float level,
                                                  float orbitPhaser, float orbitFlanger) {
    using Vec = double __attribute__((vector_size(32)));
    constexpr double kStep = 1.0 / 31.0;
    const double o = orbitPhaser;
    const double theta = kPiD * (15.0 + 45.0 * double(orbitFlanger)) * kStep;
    // cos(0 .. 4 theta) by the scalar recurrence.
    double cosK[5];
    cosK[0] = 1.0;
    cosK[1] = std::cos(theta);
    for (int k = 2; k < 5; ++k)
        cosK[k] = 2.0 * cosK[1] * cosK[k - 1] - cosK[k - 2];
    const double twoCos4Theta = 2.0 * cosK[4];
    Vec cosLane = {cosK[0], cosK[1], cosK[2], cosK[3]};
    Vec cosPrev = {cosK[4], cosK[3], cosK[2], cosK[1]}; // cos((l - 4) theta)
    // dip(l) = exp(-120 o^2) e^l exp(-120 l^2 s^2) with e = exp(240 s o); the ratio dip(l + 4) /
    // dip(l) = exp(-120 (8 l + 16) s^2) e^4 shrinks by exp(-3840 s^2) every four bins.
    const double e = std::exp(240.0 * kStep * o);
    const double e2 = e * e, e3 = e2 * e;
    const double dip0 = std::exp(-120.0 * o * o);
    const double s2 = kStep * kStep;
    Vec dip = {dip0, dip0 * e * std::exp(-120.0 * s2), dip0 * e2 * std::exp(-480.0 * s2),
               dip0 * e3 * std::exp(-1080.0 * s2)};
    const double ratio0 = std::exp(-1920.0 * s2) * e2 * e2;
    const double c = std::exp(-960.0 * s2);
    Vec ratio = {ratio0, ratio0 * c, ratio0 * c * c, ratio0 * c * c * c};
    const double ratioStep = std::exp(-3840.0 * s2);
    const double lvl = level;
    for (int k = 0; k < kSpectrumBins; k += 4) {
        const Vec comb = 0.3 + 0.35 * (1.0 + cosLane);
        const FloatVec4 v = __builtin_convertvector(lvl * (1.0 - 0.85 * dip) * comb, FloatVec4);
        const FloatVec4 held = 0.92f * loadVec4(bins.data() + k);
        storeVec4(bins.data() + k, v > held ? v : held);
        const Vec cosNext = twoCos4Theta * cosLane - cosPrev;
        cosPrev = cosLane;
        cosLane = cosNext;
        dip *= ratio;
        ratio *= ratioStep;
    }
}

#if ZEPHYL_WIDE_LANES
ZEPHYL_WIDE void spectrumUpdateWide(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser,
                                    float orbitFlanger) {
    spectrumUpdate(bins, level, orbitPhaser, orbitFlanger);
}
const bool kWideSpectrum = wideVectorsAvailable();
#endif
} // namespace

void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser,
                         float orbitFlanger, bool wideVectors) {
#if ZEPHYL_WIDE_LANES
    if (wideVectors) {
        spectrumUpdateWide(bins, level, orbitPhaser, orbitFlanger);
        return;
    }
#endif
    (void)wideVectors;
    spectrumUpdate(bins, level, orbitPhaser, orbitFlanger);
}

void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser,
                         float orbitFlanger) {
#if ZEPHYL_WIDE_LANES
    updateNotchSpectrum(bins, level, orbitPhaser, orbitFlanger, kWideSpectrum);
#else
    updateNotchSpectrum(bins, level, orbitPhaser, orbitFlanger, false);
#endif
}

} // namespace zephyl
