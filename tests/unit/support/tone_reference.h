// The tone stage's band split, drive, Fatness return and sub-bass anchor one sample at a time,
// written out plainly in scalar steps from the stage's public filter records. The chunk forms
// must give the same bits, which tests check against these.
#pragma once

#include "dsp/engine_params.h"
#include "dsp/primitives.h"
#include "dsp/tone_stage.h"
#include "support/biquad_reference.h"

#include <cmath>

namespace zephyl {

// The 160 Hz split, the high band the exact complement, and the drive on the high band above
// 0.005: softClip(u + 0.16 Drive u |u|) with u = (1 + 3.8 Drive) x.
inline void splitAndDriveSample(ToneStage& t, StereoPair in, const EngineParams& p, StereoPair& low,
                                StereoPair& high) {
    low = {biquadProcess(t.splitL, in.l), biquadProcess(t.splitR, in.r)};
    high = {in.l - low.l, in.r - low.r};
    if (p.Drive <= 0.005f) return;
    const auto drive = [&p](float x) {
        const float u = (1.0f + 3.8f * p.Drive) * x;
        return softClip(u + 0.16f * p.Drive * u * std::fabs(u));
    };
    high = {drive(high.l), drive(high.r)};
}

// The Fatness low-band return added to the wet pair:
// (0.12 F x |x| + softClip((1 + 1.8 F) x)) (0.5 + 0.9 F).
inline void lowBandReturnSample(StereoPair& wet, StereoPair low, const EngineParams& p) {
    const float f = p.Fatness;
    const auto back = [f](float x) {
        return (0.12f * f * x * std::fabs(x) + softClip(x * (1.0f + 1.8f * f))) * (0.5f + 0.9f * f);
    };
    wet.l += back(low.l);
    wet.r += back(low.r);
}

// The sub-bass mono anchor above 0.005: the side high-passed twice at 140 Hz, blended by SubSafe.
inline void subBassAnchorSample(ToneStage& t, StereoPair& out, const EngineParams& p) {
    if (p.SubSafe <= 0.005f) return;
    const float s = 0.5f * (out.l - out.r);
    const float h = biquadProcess(t.anchorHp2, biquadProcess(t.anchorHp1, s));
    const float s2 = (1.0f - p.SubSafe) * s + p.SubSafe * h;
    const float m = 0.5f * (out.l + out.r);
    out = {m + s2, m - s2};
}

} // namespace zephyl
