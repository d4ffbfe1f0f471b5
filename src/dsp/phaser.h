#pragma once
// Phaser section: a stereo ladder of first-order all-pass stages swept exponentially by the
// phaser LFO (2/4/8/12 stages), two barber-pole modes gliding endlessly up or down, saturated
// feedback around the ladder and an optional formant (vowel) filter on its output.

#include "dsp/engine_params.h"
#include "dsp/modulation.h"
#include "dsp/stereo.h"

namespace zephyl {

constexpr int kMaxPhaserStages = 12;

// Stage count of P_Mode 0..5 (2, 4, 8, 12, 8, 8); 4 for any other value.
int phaserStageCount(int mode);

struct PhaserStage {
    float a = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// Trapezoidal state-variable filter used as a band-pass for one formant.
struct FormantFilter {
    float ic1 = 0.0f, ic2 = 0.0f, g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
};

struct PhaserSection {
    PhaserStage stages[2][kMaxPhaserStages]; // [channel][stage]
    FormantFilter formant[4];                // F1 left, F1 right, F2 left, F2 right
    StereoPair out;                          // phaserOutL / phaserOutR
    int stageCount = 4;
    float sweepPositionL = 0.0f; // left LFO sweep position of the last sample, for the display

    // Clears the stage memories, the output pair and the formant states (not the coefficients).
    void reset();
    // Block rate: stage count from P_Mode.
    void prepareBlock(const EngineParams& p);
    // Per sample. lfo carries gL/gR (already cross-modulated), gateMod mL/mR, input is the ladder
    // input chosen by the routing (driven high band, or the previous flanger output for "F→P").
    void process(const EngineParams& p, const LfoValues& lfo, StereoPair gateMod, StereoPair input,
                 float phaserPhase, float fs);
};

} // namespace zephyl
