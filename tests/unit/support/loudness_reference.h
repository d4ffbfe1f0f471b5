// The loudness match one sample at a time, written out plainly in scalar steps: each K-weighting
// stage per channel in double precision, the mean squares, the gain's target and its glide. The
// chunk path must give the same bits, which tests check against this form.
#pragma once

#include "dsp/loudness.h"

#include <cmath>

namespace zephyl {

// One K-weighting stage in transposed direct form II on channel 0 (left) or 1 (right), single
// precision in and out. A non-finite input counts as 0, states below 1e-15 are flushed, and a
// channel whose output or states turn non-finite is cleared and gives 0.
inline float kWeightingStep(KWeightingBiquad& f, float x, int channel) {
    const double in = std::isfinite(x) ? static_cast<double>(x) : 0.0;
    double& z1 = f.s1[channel];
    double& z2 = f.s2[channel];
    const double y = f.b0 * in + z1;
    double n1 = f.b1 * in - f.a1 * y + z2;
    double n2 = f.b2 * in - f.a2 * y;
    if (std::fabs(n1) < 1e-15) n1 = 0.0;
    if (std::fabs(n2) < 1e-15) n2 = 0.0;
    if (!(std::isfinite(y) && std::isfinite(n1) && std::isfinite(n2))) {
        z1 = z2 = 0.0;
        return 0.0f;
    }
    z1 = n1;
    z2 = n2;
    return static_cast<float>(y);
}

// The gain's target from the two mean squares: the RMS ratio within -12..+12 dB where the
// reference is above -55 dBFS and the output above 1e-5, unity where the reference is below
// -66 dBFS, and in between (the dead zone) the gain itself.
inline float loudnessTarget(float msRef, float msOut, float gain) {
    constexpr float kMinReferenceRms = 0.00178f, kMinOutputRms = 0.00001f, kUnityBelowRms = 0.0005f;
    const float ref = msRef > 0.0f ? msRef : 0.0f, out = msOut > 0.0f ? msOut : 0.0f;
    if (ref >= kMinReferenceRms * kMinReferenceRms && out >= kMinOutputRms * kMinOutputRms) {
        const float ratio = std::sqrt(ref / out);
        return ratio < 0.2511886f ? 0.2511886f : (ratio > 3.9810717f ? 3.9810717f : ratio);
    }
    return ref < kUnityBelowRms * kUnityBelowRms ? 1.0f : gain;
}

// One sample: measures the reference pair and the output pair (before its correction), glides
// the gain and scales l and r in place.
inline void matchLoudnessSample(LoudnessMatcher& m, float refL, float refR, float& l, float& r) {
    const float kRefL = kWeightingStep(m.refHighPass, kWeightingStep(m.refShelf, refL, 0), 0);
    const float kRefR = kWeightingStep(m.refHighPass, kWeightingStep(m.refShelf, refR, 1), 1);
    const float kOutL = kWeightingStep(m.outHighPass, kWeightingStep(m.outShelf, l, 0), 0);
    const float kOutR = kWeightingStep(m.outHighPass, kWeightingStep(m.outShelf, r, 1), 1);
    m.msRef += m.cM * ((kRefL * kRefL + kRefR * kRefR) / 2.0f - m.msRef);
    if (!std::isfinite(m.msRef)) m.msRef = 0.0f;
    m.msOut += m.cM * ((kOutL * kOutL + kOutR * kOutR) / 2.0f - m.msOut);
    if (!std::isfinite(m.msOut)) m.msOut = 0.0f;
    m.gain += m.cG * (loudnessTarget(m.msRef, m.msOut, m.gain) - m.gain);
    if (!std::isfinite(m.gain)) m.gain = 1.0f;
    l *= m.gain;
    r *= m.gain;
}

} // namespace zephyl
