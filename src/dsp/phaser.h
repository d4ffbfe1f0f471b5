#pragma once
// Phaser section: a stereo ladder of first-order all-pass stages swept exponentially by the
// phaser LFO (2/4/8/12 stages), two barber-pole modes gliding endlessly up or down, saturated
// feedback around the ladder and an optional formant (vowel) filter on its output.

#include "dsp/render_chunk.h"
#include "dsp/engine_params.h"
#include "dsp/modulation.h"
#include "dsp/primitives.h"
#include "dsp/stereo.h"

namespace zephyl {

constexpr int kMaxPhaserStages = 12;
constexpr int kBarberStages = 8;

enum PhaserMode : int {
    kTwoStage = 0,
    kFourStage = 1,
    kEightStage = 2,
    kTwelveStage = 3,
    kBarberUp = 4,
    kBarberDown = 5
};

// Stage count of P_Mode 0..5 (2, 4, 8, 12, 8, 8); 4 for any other value.
int phaserStageCount(int mode);

// Coefficient a = (t - 1) / (t + 1), t = tan(pi f / fs), of the first-order all-pass
// y = a x + x1 - a y1 whose phase is -90 degrees at freqHz (already limited to [20 Hz, 0.48 fs]).
// Evaluated as tan(pi f/fs - pi/4) with a rational approximation: relative error below 1e-6
// against the exact value, including around f = fs/4 where a crosses 0. Any thread, real-time safe.
float allPassCoefficient(float freqHz, float fs);

// Sweep centre 50 x 220^position (50 Hz .. 11 kHz over 0..1), with the vector exponential of the
// chunk path. Any thread, real-time safe.
float sweepFrequencyHz(float position01);

// tan(pi f / rate) for 0 < f < rate / 2, relative error below 1e-6 (the same rational form,
// with tan(x) = 1 / tan(pi/2 - x) above rate / 4). Any thread, real-time safe.
float tanPiRatio(float freqHz, float rateHz);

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

    // Audio or control thread (never both at once): clears the stage memories, the output pair
    // and the formant states; coefficients are left as they are.
    void reset();
    // Audio thread, block rate: stage count from P_Mode and the stage spread factors.
    void prepareBlock(const EngineParams& p);
    // Audio thread, per sample, real-time safe. lfo carries gL/gR (already cross-modulated),
    // gateMod mL/mR, input is the ladder input chosen by the routing (driven high band, or the
    // previous flanger output for "F→P"); phaserPhase 0..1 drives the barber modes; fs in Hz.
    void process(const EngineParams& p, const LfoValues& lfo, StereoPair gateMod, StereoPair input,
                 float phaserPhase, float fs);

    // The same split in two for a chunk of n samples (n <= kChunkFrames). prepareCoefficients
    // computes every sample's sweep position, stage and formant coefficients from the LFO values
    // gL/gR (cross-modulated), the gate modulation mL/mR and the phases, none of which depends
    // on the audio; the arrays must hold roundUpToVec4(n) readable values. processSample then
    // runs feedback, ladder and formant of sample j; finishChunk leaves the coefficients of the
    // chunk's last sample and the memories in the stage and formant records. Audio thread,
    // real-time safe.
    void prepareCoefficients(const EngineParams& p, const float* gL, const float* gR, const float* mL,
                             const float* mR, const float* phase, int n, float fs);
    void processSample(const EngineParams& p, int j, StereoPair input);
    void finishChunk(int n);
    // The left sweep position of sample j of the current chunk.
    float sweepPositionAt(int j) const { return sweepL[j]; }

  private:
    // Which ladder processSample runs: one unrolled form per stage count, the barber form (one
    // coefficient for every stage), and a one-sample form for the sample after the count grew.
    enum LadderKind : int { kLadder2, kLadder4, kLadder8, kLadder12, kLadderBarber, kLadderSeam };

    void setStageCount(int n);
    void loadStageMemories(LadderKind steady);
    void markSweepFalls(int n);
    void settleAfterFall(int channels);
    void prepareFormant(const EngineParams& p, const float* gL, const float* gR, int n, float fs);
    FloatVec4 applyFormant(int j, FloatVec4 y);

    // Per-stage frequency factors 1 + 0.28 o (left) and 1 + 0.32 o (right), o = i/n - 0.5, in
    // the lanes (left 2p, right 2p, left 2p + 1, right 2p + 1) of pair p.
    alignas(16) FloatVec4 spreadPairs[kMaxPhaserStages / 2] = {};
    int spreadCount = 0;

    // Per-sample coefficients of the current chunk, [sample][stage][left, right], the layout the
    // ladder reads (the barber modes fill stage 0 only, which serves every stage).
    alignas(16) float coef[kChunkFrames][kMaxPhaserStages][2] = {};
    // The stage memories while a chunk runs, as left/right pairs: a stage's input memory is the
    // output memory of the stage before, so pair i is x1 of stage i and y1 of stage i - 1. A
    // spare pair past the last one lets the ladder store whole vectors. The stage records hold
    // the memories in between chunks.
    alignas(16) float mem[2 * (kMaxPhaserStages + 2)] = {};
    // x1 of every stage, for the one sample after the stage count grew (the stages that come
    // back hold an input memory that no longer matches the output memory before them).
    alignas(16) float seamX[2 * kMaxPhaserStages] = {};
    // The constants of the per-sample code, kept with the state: each is then read as one memory
    // operand, where a constant vector would be built from a scalar again at every sample.
    struct SampleConstants {
        IntVec4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
        FloatVec4 flushLimit = {kFlushThreshold, kFlushThreshold, kFlushThreshold, kFlushThreshold};
    };
    SampleConstants sampleConst;
    // Per sample of the chunk, bit 0 (left) and bit 1 (right): the sweep fell by more than two
    // octaves since the sample before (a barber-pole or saw wrap, a square edge, a jump of the
    // centre), so the ladder's memories are settled before that sample runs.
    unsigned char sweepFell[kChunkFrames] = {};
    bool anySweepFell = false;
    LadderKind ladderKind = kLadder4;
    LadderKind steadyLadder = kLadder4;
    alignas(16) float sweepL[kChunkFrames] = {};
    alignas(16) FloatVec4 feedbackGain = {};

    // Formant filters as four lanes (F1 left, F1 right, F2 left, F2 right): the states while a
    // chunk runs and every sample's coefficients.
    struct FormantLanes {
        FloatVec4 g, a1, a2, a3;
    };
    alignas(16) FormantLanes formantCoef[kChunkFrames] = {};
    alignas(16) FloatVec4 formantIc1 = {};
    alignas(16) FloatVec4 formantIc2 = {};
    alignas(16) FloatVec4 formantWeight = {}; // 1.35 x mix x (0.68 k1, 0.68 k1, 0.54 k2, 0.54 k2)
    alignas(16) FloatVec4 formantDry = {};    // 1 - 0.55 x mix
    bool formantOn = false;
};

} // namespace zephyl
