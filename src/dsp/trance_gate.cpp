// Trance gate: a 16-step level pattern with a one-pole smoother per channel.
//
// Clock. Synced to a playing host, the step and the phase inside it come straight from the
// host's musical position (quarter notes x steps per beat), so the gate can never drift from the
// bar: the position given for the block's first sample, taken to the tempo grid's nearest
// sample and moved on by the elapsed frames at the block's tempo, so that a step edge lands on
// its own sample whatever the buffer size.
// Otherwise a free clock advances by a per-block increment kept in double precision (an f32
// phase would drift audibly over a long free-running take); it carries on from whatever step and
// phase the synced clock left, so stopping the transport does not jump.
//
// Smoothing. Each gain follows its target through y = c y + (1 - c) x with
// c = exp(-1 / (tau fs)), tau = 0.5 .. 40.5 ms from Gt_Smth. Even at the shortest setting a step
// edge is a 0.5 ms ramp rather than a click.
#include "dsp/trance_gate.h"

#include "dsp/det_math.h"

#include <algorithm>
#include <cmath>

namespace zephyl {

namespace {
constexpr float kOffLevel = 0.01f; // a step at or below this is an "off" step, closed by Gt_Dpth
constexpr int kTargetAmp = 0;
constexpr int kTargetPhaser = 1;
constexpr int kTargetFlanger = 2;
static_assert((kGateSteps & (kGateSteps - 1)) == 0, "the step mask needs a power of two");
constexpr double kIntegerPathLimit = 4.611686018427387904e18; // 2^62

// The free clock's advance by one sample.
inline void advanceFreeClock(double& phase, int& step, double increment) {
    phase += increment;
    if (phase >= 1.0) {
        phase -= 1.0;
        step = (step + 1) % kGateSteps;
    }
}

// The two gains' targets for a step: depth closes the "off" steps, chop alternates the sides.
inline StereoPair stepTargets(const GateSettings& p, const std::array<float, kGateSteps>& steps, int step) {
    if (!p.Gt_En) return {1.0f, 1.0f};
    float lv = steps[static_cast<size_t>(step)];
    if (lv <= kOffLevel) lv = 1.0f - p.Gt_Dpth;
    if (!p.Gt_Chop) return {lv, lv};
    const float other = (1.0f - p.Gt_Wet) * lv;
    return (step & 1) == 0 ? StereoPair{lv, other} : StereoPair{other, lv};
}
} // namespace

double gateStepsPerBeat(int index) {
    constexpr double kTable[9] = {16.0, 8.0, 6.0, 4.0, 2.666667, 3.0, 2.0, 1.0, 0.5};
    if (index < 0 || index > 8) return 4.0;
    return kTable[index];
}

void TranceGate::reset() {
    phase = 0.0;
    gainL = gainR = level = 1.0f;
}

void TranceGate::prepareBlock(const GateSettings& p, float fs, float tempoBpm) {
    const double rateHz = p.Gt_Sync ? static_cast<double>(tempoBpm) / 60.0 * gateStepsPerBeat(p.Gt_Div)
                                    : static_cast<double>(p.Gt_Rate);
    increment = rateHz / static_cast<double>(fs);
    beatsPerSample = static_cast<double>(tempoBpm) / 60.0 / static_cast<double>(fs);
    // A rate that is not a finite, non-negative number holds the clock instead of poisoning it.
    if (!(increment >= 0.0) || !std::isfinite(increment)) increment = 0.0;
}

float TranceGate::smoothingCoefficient(float smoothing, float fs) {
    if (smoothing != cachedSmoothing || fs != cachedRate) {
        const float tauSeconds = 0.04f * smoothing + 0.0005f;
        cachedCoefficient = det::exp(-1.0f / (tauSeconds * fs));
        cachedSmoothing = smoothing;
        cachedRate = fs;
    }
    return cachedCoefficient;
}

void TranceGate::tick(const GateSettings& p, const std::array<float, kGateSteps>& steps, bool playing,
                      double ppq, float fs) {
    // 1. Clock. A non-finite host position is treated like a missing one.
    const double x = ppq * gateStepsPerBeat(p.Gt_Div);
    if (p.Gt_Sync && playing && ppq >= 0.0 && std::isfinite(x))
        followPosition(p, ppq);
    else
        advanceFreeClock(phase, step, increment);

    // 2. Step level, with depth for the "off" steps and stereo chop.
    const StereoPair target = stepTargets(p, steps, step);

    // 3. Smoothing. The gains keep gliding (towards 1) while the gate is off.
    const float c = smoothingCoefficient(p.Gt_Smth, fs);
    gainL = c * gainL + (1.0f - c) * target.l;
    gainR = c * gainR + (1.0f - c) * target.r;
    level = 0.5f * (gainL + gainR);
}

void TranceGate::followPosition(const GateSettings& p, double ppq) {
    const double x = ppq * gateStepsPerBeat(p.Gt_Div);
    // x >= 0 here, so truncation is floor; an integer mask avoids two libm calls per sample for
    // every position a host can reach (below 2^62 steps).
    if (x < kIntegerPathLimit) {
        const long long whole = static_cast<long long>(x);
        phase = x - static_cast<double>(whole);
        step = static_cast<int>(whole & (kGateSteps - 1));
    } else {
        const double whole = std::floor(x);
        phase = x - whole;
        step = static_cast<int>(std::fmod(whole, static_cast<double>(kGateSteps)));
    }
}

void TranceGate::tickBlock(const GateSettings& p, const std::array<float, kGateSteps>& steps, bool playing,
                           double ppq, int firstFrame, float fs, int n, float* gainsL, float* gainsR) {
    if (n < 1) return;
    const double x = ppq * gateStepsPerBeat(p.Gt_Div);
    const bool synced = p.Gt_Sync && playing && ppq >= 0.0 && std::isfinite(x);
    // One rounding rule for every sample, whatever the block: the host position of the block
    // start is taken to the nearest sample of the tempo grid, and each sample's position is
    // that sample's index times the advance per sample. A host's positions of successive blocks
    // then give the same index for the same sample, so a step edge lands on the same sample
    // whether the host sends 64 or 4096 frames at a time. Positions beyond 2^52 samples keep
    // the plain sum.
    const double gridSample = synced && beatsPerSample > 0.0 ? std::nearbyint(ppq / beatsPerSample) : 0.0;
    const bool onGrid = synced && beatsPerSample > 0.0 && std::fabs(gridSample) < 4.5e15;
    const auto positionAt = [&](int j) {
        const double frame = static_cast<double>(firstFrame + j);
        return onGrid ? (gridSample + frame) * beatsPerSample : ppq + frame * beatsPerSample;
    };
    tick(p, steps, playing, synced ? positionAt(0) : ppq, fs);
    gainsL[0] = gainL;
    gainsR[0] = gainR;
    const float c = smoothingCoefficient(p.Gt_Smth, fs);
    float gL = gainL, gR = gainR;
    if (!p.Gt_En && gL == 1.0f && gR == 1.0f && c * 1.0f + (1.0f - c) * 1.0f == 1.0f) {
        // Switched off and settled at unity: the gains stay exactly 1, only the clock moves.
        if (synced)
            followPosition(p, positionAt(n - 1));
        else
            for (int j = 1; j < n; ++j)
                advanceFreeClock(phase, step, increment);
        std::fill(gainsL + 1, gainsL + n, 1.0f);
        std::fill(gainsR + 1, gainsR + n, 1.0f);
        level = 1.0f;
        return;
    }
    for (int j = 1; j < n; ++j) {
        if (synced)
            followPosition(p, positionAt(j));
        else
            advanceFreeClock(phase, step, increment);
        const StereoPair target = stepTargets(p, steps, step);
        gL = c * gL + (1.0f - c) * target.l;
        gR = c * gR + (1.0f - c) * target.r;
        gainsL[j] = gL;
        gainsR[j] = gR;
    }
    gainL = gL;
    gainR = gR;
    level = 0.5f * (gainL + gainR);
}

bool TranceGate::modulationBlock(const GateSettings& p, int target, const float* gainsL, const float* gainsR,
                                 int n, float* modL, float* modR) {
    if (!p.Gt_En || p.Gt_Tgt != target || (target != kTargetPhaser && target != kTargetFlanger)) {
        for (int j = 0; j < n; ++j)
            modL[j] = modR[j] = 0.0f;
        return false;
    }
    for (int j = 0; j < n; ++j) {
        modL[j] = 2.0f * (gainsL[j] - 0.5f) * p.Gt_Dpth;
        modR[j] = 2.0f * (gainsR[j] - 0.5f) * p.Gt_Dpth;
    }
    return true;
}

void TranceGate::applyVolume(StereoPair& wet, const GateSettings& p, StereoPair gains) {
    if (!p.Gt_En || p.Gt_Tgt != kTargetAmp) return;
    wet.l *= gains.l;
    wet.r *= gains.r;
}

} // namespace zephyl
