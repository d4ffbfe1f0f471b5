// The phaser one sample at a time through its chunk steps, and the scalar forms of its coefficient
// laws, for tests that feed the section sample by sample and check the laws against the exact
// tangent designs.
#pragma once

#include "dsp/engine_params.h"
#include "dsp/modulation.h"
#include "dsp/parameter_laws.h"
#include "dsp/phaser.h"

namespace zephyl {

// One sample: lfo carries gL/gR (already cross-modulated), gateMod mL/mR, input is the ladder
// input; phaserPhase 0..1 drives the barber modes. The arrays are padded to a whole vector.
inline void processPhaserSample(PhaserSection& ph, const EngineParams& p, const LfoValues& lfo,
                                StereoPair gateMod, StereoPair input, float phaserPhase, float fs) {
    alignas(16) float gL[4] = {lfo.gL}, gR[4] = {lfo.gR}, mL[4] = {gateMod.l}, mR[4] = {gateMod.r};
    alignas(16) float phase[4] = {phaserPhase};
    ph.prepareCoefficients(p, gL, gR, mL, mR, phase, 1, fs);
    ph.processSample(p, 0, input);
    ph.finishChunk(1);
}

// One stage of one channel as a test inspects it.
struct PhaserStage {
    float a = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// The section's stage records seen from outside: the coefficient of the last sample (for a stage
// beyond the count, the one it had when it last ran one-sample chunks) and the memories.
struct PhaserProbe {
    static PhaserStage stage(const PhaserSection& ph, int channel, int i) {
        const bool active = i < ph.ladderCount;
        PhaserStage s;
        s.a = ph.coef[ph.lastSample][i][channel];
        s.x1 = active ? ph.mem[2 * i + channel] : ph.seamX[2 * i + channel];
        s.y1 = ph.mem[2 * (i + 1) + channel];
        return s;
    }
    // Node i (0: the input memory, i: stage i's output memory) of the barber ladders in lane
    // 0..3 (A left, A right, B left, B right).
    static float barberNode(const PhaserSection& ph, int lane, int i) { return ph.barberMem[4 * i + lane]; }
};

// tan(x) for |x| <= pi/4: x (945 - 105 x^2 + x^4) / (945 - 420 x^2 + 15 x^4), in the order of
// operations the chunk path uses, so the coefficients agree bit for bit.
inline float tanQuarter(float x) {
    const float z = x * x;
    const float num = (z - 105.0f) * z + 945.0f;
    const float den = (15.0f * z - 420.0f) * z + 945.0f;
    return x * num / den;
}

// Coefficient a = (t - 1) / (t + 1), t = tan(pi f / fs), of the first-order all-pass whose phase is
// -90 degrees at freqHz (already limited to [20 Hz, 0.48 fs]), as tan(pi f / fs - pi/4).
inline float allPassCoefficient(float freqHz, float fs) {
    return tanQuarter((freqHz - 0.25f * fs) * (kPi / fs));
}

// tan(pi f / rate) for 0 < f < rate / 2, with tan(x) = 1 / tan(pi/2 - x) above rate / 4.
inline float tanPiRatio(float freqHz, float rateHz) {
    const float quarter = 0.25f * rateHz;
    if (freqHz <= quarter) return tanQuarter(freqHz * (kPi / rateHz));
    return 1.0f / tanQuarter((2.0f * quarter - freqHz) * (kPi / rateHz));
}

// The sweep centre of one position, through the lanes the chunk path evaluates.
inline float sweepFrequencyHz(float position01) {
    return sweepCentreHzLanes(FloatVec4{} + position01)[0];
}

} // namespace zephyl
