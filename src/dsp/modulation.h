#pragma once
// Modulation sources: the phaser and flanger LFOs (free in Hz or locked to the host tempo, six
// waves, stereo phase spread), the drift oscillator that detunes the ensemble voices, and the
// envelope follower on the driven high band (5 ms attack, 150 ms release one-pole smoothing).
// Synced LFOs lock their rate only; phases run free and never jump to the host's position.

#include "dsp/render_chunk.h"
#include "dsp/engine_params_fwd.h"
#include "dsp/primitives.h"
#include "dsp/simd/vector_math.h"

namespace zephyl {

// What the LFOs read of the parameters: rate or division, wave and stereo spread of each.
struct LfoSettings {
    float P_Rate = 0.0f; // Hz
    bool P_Sync = false;
    int P_Div = 0;
    int P_Wave = 0;
    float P_Sprd = 0.0f;
    float F_Rate = 0.0f; // Hz
    bool F_Sync = false;
    int F_Div = 0;
    int F_Wave = 0;
    float F_Sprd = 0.0f;

    LfoSettings() = default;
    LfoSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

// Cycles per beat of LFO division 0..15 ("1/64" .. "8 BAR"); 1 outside that range.
double lfoDivisionCyclesPerBeat(int index);

// Wave 0..5 ("SINE", "TRI", "SAW+", "SAW-", "SQR", "S&H") at phases q in [0, 1), four at a time;
// sine outside 0..5. The one definition of the LFO shapes: the chunk loops and the chorus and
// ensemble voices evaluate it. Real-time safe, no library call.
inline FloatVec4 lfoWave4(int wave, FloatVec4 q) {
    constexpr float kTwoPi = 2.0f * kPi;
    switch (wave) {
    case 1:
        return 4.0f * abs4(q - 0.5f) - 1.0f;
    case 2:
        return 2.0f * q - 1.0f;
    case 3:
        return 1.0f - 2.0f * q;
    case 4:
        return q < 0.5f ? FloatVec4{} + 1.0f : FloatVec4{} - 1.0f;
    // A smooth irregular curve that repeats every cycle: two partials at 3x and 7x the rate.
    case 5:
        return 0.7f * sin4(3.0f * kTwoPi * q + 0.7f) + 0.3f * cos4(7.0f * kTwoPi * q);
    default:
        return sin4(kTwoPi * q);
    }
}

// Rate in Hz of one LFO: tempo / 60 x cycles per beat when synced (computed in double), else freeHz.
float lfoRateHz(bool synced, int division, float freeHz, float tempoBpm);

struct LfoIncrements {
    float phaser = 0.0f;
    float flanger = 0.0f;
    float drift = 0.0f; // 3.17 x the flanger increment
};

// Block rate: per-sample phase increments for the given snapshot, rate and validated tempo.
LfoIncrements computeLfoIncrements(const LfoSettings& p, float fs, float tempoBpm);

// Left and right outputs of both LFOs for one sample (the values Topolgy 3 may still blend).
struct LfoValues {
    float gL = 0.0f, gR = 0.0f; // phaser LFO
    float fL = 0.0f, fR = 0.0f; // flanger LFO
};

// The modulation of every sample of one chunk: the phases after each sample's advance and the
// LFO values (cross-modulated in place for Topolgy 3 by crossModulateBlock).
struct LfoBlock {
    alignas(16) float phaserPhase[kChunkFrames] = {};
    alignas(16) float flangerPhase[kChunkFrames] = {};
    alignas(16) float driftPhase[kChunkFrames] = {};
    alignas(16) float gL[kChunkFrames] = {};
    alignas(16) float gR[kChunkFrames] = {};
    alignas(16) float fL[kChunkFrames] = {};
    alignas(16) float fR[kChunkFrames] = {};
};

// Audio thread, per chunk: the LFO values of samples 0..n-1 from the phases in `block`: each wave
// at the phase (left) and at the phase offset by 0.5 x the spread, wrapped once (right). The
// flanger values are left alone unless withFlanger is set (only the single-tap delay modes read
// them).
void lfoValuesBlock(const LfoSettings& p, bool withFlanger, int n, LfoBlock& block);

struct ModulationState {
    float phaserPhase = 0.0f;
    float flangerPhase = 0.0f;
    float driftPhase = 0.0f;

    void reset();
};

struct EnvelopeFollower {
    float envelope = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;

    void reset() { envelope = 0.0f; }
    // Block rate: c = exp(-1 / (tau fs)) for 5 ms and 150 ms.
    void prepare(float fs);
};

// Audio thread, per chunk: for samples 0..n-1, each phase += its increment (minus 1 once when it
// reaches 1), and the follower on the driven high band (attack while the mean of both rectified
// channels rises, release otherwise); the phases and the envelope after each sample are
// recorded in `block` and `envelope`.
void advanceWithEnvelope(ModulationState& mod, const LfoIncrements& inc, EnvelopeFollower& follower,
                         const float* highL, const float* highR, int n, LfoBlock& block, float* envelope);

} // namespace zephyl
