#include "dsp/telemetry.h"

#include "dsp/det_math.h"
#include "dsp/primitives.h"
#include "dsp/simd/lanes.h"
#include "dsp/simd/vector_math.h"
#include "dsp/simd/wide_lanes.h"

#include <cmath>

namespace zephyl {

// Bin k sits at x = k / 31. Both shapes are evaluated by recurrences across the bins instead of
// 64 transcendental calls per update, four bins per step (lanes k, k + 1, k + 2, k + 3): the comb
// cos(k theta) by the Chebyshev recurrence with step 4 theta, and the Gaussian notch
// exp(-120 (x - o)^2) by its ratio between bins four apart, whose own ratio is constant. In
// double precision both stay within 1e-12 of the direct formula over 32 bins.
namespace {
using Vec = DoubleVec4;
using IntVec = decltype(Vec{} < Vec{});

// The transcendentals of one update: cos theta of the comb, e = exp(240 s o) and
// exp(-120 o^2) of the notch.
struct UpdateStart {
    double cos1, e, dip0;
};

// The starts of updates from..from+3 (lanes past count repeat the last update).
[[gnu::always_inline]] inline void updateStarts(const float* orbitPhaser, const float* orbitFlanger, int from,
                                                int count, UpdateStart* out) {
    constexpr double kStep = 1.0 / 31.0;
    Vec o, theta;
    for (int l = 0; l < 4; ++l) {
        const int u = from + l < count ? from + l : count - 1;
        o[l] = orbitPhaser[u];
        theta[l] = kPiD * (15.0 + 45.0 * double(orbitFlanger[u])) * kStep;
    }
    const Vec eArg = 240.0 * kStep * o, dipArg = -120.0 * o * o;
    const Vec limit = Vec{} + 700.0;
    const auto inside = [](Vec v, Vec bound) {
        const IntVec in = (v <= bound) & (v >= -bound); // false for NaN
        return (in[0] & in[1] & in[2] & in[3]) != 0;
    };
    Vec cosine, e, dip0;
    if (inside(theta, Vec{} + 1e4) && inside(eArg, limit) && inside(dipArg, limit)) {
        Vec sine;
        sinCosLanes(theta, sine, cosine);
        e = expLanes(eArg);
        dip0 = expLanes(dipArg);
    } else {
        // Orbits far outside the display range: the scalar functions, which reduce any argument.
        for (int l = 0; l < 4; ++l) {
            cosine[l] = det::cos(theta[l]);
            e[l] = det::exp(eArg[l]);
            dip0[l] = det::exp(dipArg[l]);
        }
    }
    for (int l = 0; l < 4 && from + l < count; ++l)
        out[from + l] = {cosine[l], e[l], dip0[l]};
}

// The update's body, compiled twice: as it stands for any x86-64, and for AVX, where each
// four-bin double vector is one register instead of two. The same operations either way (no
// fused multiply-add), so the same bits.
[[gnu::always_inline]] inline void spectrumUpdate(std::array<float, kSpectrumBins>& bins, float level,
                                                  const UpdateStart& start) {
    constexpr double kStep = 1.0 / 31.0;
    // cos(0 .. 4 theta) by the scalar recurrence.
    double cosK[5];
    cosK[0] = 1.0;
    cosK[1] = start.cos1;
    for (int k = 2; k < 5; ++k)
        cosK[k] = 2.0 * cosK[1] * cosK[k - 1] - cosK[k - 2];
    const double twoCos4Theta = 2.0 * cosK[4];
    Vec cosLane = {cosK[0], cosK[1], cosK[2], cosK[3]};
    Vec cosPrev = {cosK[4], cosK[3], cosK[2], cosK[1]}; // cos((l - 4) theta)
    // dip(l) = exp(-120 o^2) e^l exp(-120 l^2 s^2) with e = exp(240 s o); the ratio dip(l + 4) /
    // dip(l) = exp(-120 (8 l + 16) s^2) e^4 shrinks by exp(-3840 s^2) every four bins.
    const double e = start.e;
    const double e2 = e * e, e3 = e2 * e;
    const double dip0 = start.dip0;
    const double s2 = kStep * kStep;
    Vec dip = {dip0, dip0 * e * det::exp(-120.0 * s2), dip0 * e2 * det::exp(-480.0 * s2),
               dip0 * e3 * det::exp(-1080.0 * s2)};
    const double ratio0 = det::exp(-1920.0 * s2) * e2 * e2;
    const double c = det::exp(-960.0 * s2);
    Vec ratio = {ratio0, ratio0 * c, ratio0 * c * c, ratio0 * c * c * c};
    const double ratioStep = det::exp(-3840.0 * s2);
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

[[gnu::always_inline]] inline void spectrumUpdates(std::array<float, kSpectrumBins>& bins,
                                                   const float* levels, const float* orbitPhaser,
                                                   const float* orbitFlanger, int count) {
    // The transcendentals of four updates at a time, then the updates in order.
    UpdateStart starts[kMaxSpectrumUpdates];
    for (int from = 0; from < count; from += 4)
        updateStarts(orbitPhaser, orbitFlanger, from, count, starts);
    for (int u = 0; u < count; ++u)
        spectrumUpdate(bins, levels[u], starts[u]);
}

#if ZEPHYL_WIDE_LANES
ZEPHYL_WIDE void spectrumUpdatesWide(std::array<float, kSpectrumBins>& bins, const float* levels,
                                     const float* orbitPhaser, const float* orbitFlanger, int count) {
    spectrumUpdates(bins, levels, orbitPhaser, orbitFlanger, count);
}
#endif
} // namespace

bool updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, const float* levels, const float* orbitPhaser,
                         const float* orbitFlanger, int count, bool wide) {
    if (count < 1) return false;
    if (count > kMaxSpectrumUpdates) count = kMaxSpectrumUpdates;
#if ZEPHYL_WIDE_LANES
    if (wide) {
        spectrumUpdatesWide(bins, levels, orbitPhaser, orbitFlanger, count);
        return true;
    }
#endif
    spectrumUpdates(bins, levels, orbitPhaser, orbitFlanger, count);
    return false;
}

void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser,
                         float orbitFlanger, bool wide) {
    updateNotchSpectrum(bins, &level, &orbitPhaser, &orbitFlanger, 1, wide);
}

} // namespace zephyl
