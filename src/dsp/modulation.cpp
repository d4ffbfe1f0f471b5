#include "dsp/modulation.h"

#include "dsp/det_math.h"

#include <array>
#include <cmath>

namespace zephyl {

namespace {
constexpr std::array<double, 16> kCyclesPerBeat = {
    16.0, 8.0, 6.0, 4.0, 2.666667, 3.0, 2.0, 1.333333, 1.5, 1.0, 0.666667, 0.5, 0.25, 0.125, 0.0625, 0.03125};

// frac() of a phase sum in [0, 2), without the library floor call.
inline float wrapOnce(float v) {
    return v >= 1.0f ? v - 1.0f : v;
}

inline float wrapPhase(float phase, float inc) {
    phase += inc;
    if (phase >= 1.0f) phase -= 1.0f;
    return phase;
}

// One envelope step on the driven high band: attack while the level rises, release otherwise.
inline float envelopeStep(float env, float highL, float highR, float attack, float release) {
    const float e = 0.5f * (std::fabs(highL) + std::fabs(highR));
    const float c = e > env ? attack : release;
    return flushTiny((1.0f - c) * e + c * env);
}

} // namespace

double lfoDivisionCyclesPerBeat(int index) {
    if (index < 0 || index >= static_cast<int>(kCyclesPerBeat.size())) return 1.0;
    return kCyclesPerBeat[static_cast<size_t>(index)];
}

float lfoRateHz(bool synced, int division, float freeHz, float tempoBpm) {
    if (!synced) return freeHz;
    return static_cast<float>(static_cast<double>(tempoBpm) / 60.0 * lfoDivisionCyclesPerBeat(division));
}

LfoIncrements computeLfoIncrements(const LfoSettings& p, float fs, float tempoBpm) {
    LfoIncrements inc;
    inc.phaser = lfoRateHz(p.P_Sync, p.P_Div, p.P_Rate, tempoBpm) / fs;
    inc.flanger = lfoRateHz(p.F_Sync, p.F_Div, p.F_Rate, tempoBpm) / fs;
    inc.drift = 3.17f * inc.flanger;
    return inc;
}

void ModulationState::reset() {
    phaserPhase = flangerPhase = driftPhase = 0.0f;
}

// The three phases and the envelope in one loop: the recursions do not depend on each other, so
// their latencies overlap instead of adding up.
void advanceWithEnvelope(ModulationState& mod, const LfoIncrements& inc, EnvelopeFollower& follower,
                         const float* highL, const float* highR, int n, LfoBlock& block, float* envelope) {
    float ph = mod.phaserPhase, fl = mod.flangerPhase, dr = mod.driftPhase;
    float env = follower.envelope;
    const float attack = follower.attackCoeff, release = follower.releaseCoeff;
    for (int j = 0; j < n; ++j) {
        ph = wrapPhase(ph, inc.phaser);
        fl = wrapPhase(fl, inc.flanger);
        dr = wrapPhase(dr, inc.drift);
        block.phaserPhase[j] = ph;
        block.flangerPhase[j] = fl;
        block.driftPhase[j] = dr;
        env = envelopeStep(env, highL[j], highR[j], attack, release);
        envelope[j] = env;
    }
    mod.phaserPhase = ph;
    mod.flangerPhase = fl;
    mod.driftPhase = dr;
    follower.envelope = env;
}

namespace {
// lfoWave4 over a chunk, the wave chosen once; phases are offset by `shift` (wrapped once) when
// shifted is set.
void waveBlock(int wave, const float* phase, bool shifted, float shift, int n, float* out) {
    alignas(16) float shiftedPhase[kChunkFrames];
    // Four samples at a time; the lanes past n only fill the padding.
    const int nVec = roundUpToVec4(n);
    if (shifted) {
        for (int j = 0; j < nVec; ++j)
            shiftedPhase[j] = wrapOnce(phase[j] + shift);
        phase = shiftedPhase;
    }
    for (int j = 0; j < nVec; j += 4)
        storeVec4(out + j, lfoWave4(wave, loadVec4(phase + j)));
}
} // namespace

void lfoValuesBlock(const LfoSettings& p, bool withFlanger, int n, LfoBlock& block) {
    waveBlock(p.P_Wave, block.phaserPhase, false, 0.0f, n, block.gL);
    waveBlock(p.P_Wave, block.phaserPhase, true, 0.5f * p.P_Sprd, n, block.gR);
    if (!withFlanger) return;
    waveBlock(p.F_Wave, block.flangerPhase, false, 0.0f, n, block.fL);
    waveBlock(p.F_Wave, block.flangerPhase, true, 0.5f * p.F_Sprd, n, block.fR);
}

void EnvelopeFollower::prepare(float fs) {
    attackCoeff = det::exp(-1.0f / (0.005f * fs));
    releaseCoeff = det::exp(-1.0f / (0.15f * fs));
}

} // namespace zephyl
