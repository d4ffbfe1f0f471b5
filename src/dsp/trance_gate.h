#pragma once
// Trance gate: a 16-step pattern clocked from the host's musical position (synced, transport
// playing) or free-running, with depth, stereo chop and one-pole smoothing of the two gains. The
// gains gate the wet signal ("AMP") or modulate the phaser or flanger sweep.

#include "dsp/engine_params_fwd.h"
#include "dsp/stereo.h"

#include <array>
#include <atomic>
#include <limits>

namespace zephyl {

constexpr int kGateSteps = 16;

// What the trance gate reads of the parameters, in engine units.
struct GateSettings {
    bool Gt_En = false;
    int Gt_Tgt = 0;
    int Gt_Div = 0;
    float Gt_Smth = 0.0f;
    float Gt_Dpth = 0.0f;
    bool Gt_Sync = false;
    float Gt_Rate = 0.0f; // Hz
    bool Gt_Chop = false;
    float Gt_Wet = 0.0f;

    GateSettings() = default;
    GateSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

// Steps per beat of gate division 0..8 ("1/64" .. "1/2"); 4 outside that range.
double gateStepsPerBeat(int index);

// Audio thread only; every function is real-time safe (no allocation, no lock, no I/O).
struct TranceGate {
    double phase = 0.0;          // gatePhase, position inside the step 0..1
    int step = 0;                // gateStep 0..15
    float gainL = 1.0f;          // gateGainL
    float gainR = 1.0f;          // gateGainR
    float level = 1.0f;          // gateLevel, mean of the two gains
    double increment = 0.0;      // free-clock step increment per sample
    double beatsPerSample = 0.0; // host position advance per sample at the block's tempo

    // Clears the phase and sets the gains (and level) to 1; keeps the step.
    void reset();
    // Block rate: step increment and position advance per sample, in double precision.
    void prepareBlock(const GateSettings& p, float fs, float tempoBpm);
    // Per sample: clock, step level, smoothing. ppq is the host position of this sample (< 0: none).
    void tick(const GateSettings& p, const std::array<float, kGateSteps>& steps, bool playing, double ppq,
              float fs);
    // Per chunk starting `firstFrame` frames into the block: tick for samples 0..n-1, recording
    // both gains after each. ppq is the host position at the block start; a synced clock takes
    // it forward by the elapsed frames at the block's tempo.
    void tickBlock(const GateSettings& p, const std::array<float, kGateSteps>& steps, bool playing,
                   double ppq, int firstFrame, float fs, int n, float* gainsL, float* gainsR);
    // Sweep modulation 2 (gain - 0.5) Gt_Dpth for "PHASER" (target 1) or "FLANGER" (target 2), for
    // every sample of a chunk from its recorded gains; false (and zeros) when the gate is off or
    // the target is not modulated.
    static bool modulationBlock(const GateSettings& p, int target, const float* gainsL, const float* gainsR,
                                int n, float* modL, float* modR);
    // "AMP" volume gate on the wet pair with the gains of a given sample, when on and targeted.
    static void applyVolume(StereoPair& wet, const GateSettings& p, StereoPair gains);

  private:
    // Step and phase from a host position in quarter notes (0 or more, finite in steps).
    void followPosition(const GateSettings& p, double ppq);
    // c = exp(-1 / (tau fs)) for the current Gt_Smth and rate. It only changes with them, so the
    // exponential is evaluated again only when one of them changes; the value is the same.
    float smoothingCoefficient(float smoothing, float fs);
    float cachedSmoothing = std::numeric_limits<float>::quiet_NaN();
    float cachedRate = 0.0f;
    float cachedCoefficient = 0.0f;
};

} // namespace zephyl
