#pragma once
// Phaser section: a stereo ladder of first-order all-pass stages swept exponentially by the
// phaser LFO (2/4/8/12 stages), two barber-pole modes gliding endlessly up or down (two
// crossfaded ladders half a cycle apart), saturated
// feedback around the ladder and an optional formant (vowel) filter on its output.

#include "dsp/render_chunk.h"
#include "dsp/engine_params_fwd.h"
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

// What the phaser reads of the parameters, in engine units.
struct PhaserSettings {
    int P_Mode = 0;
    float P_Freq = 0.0f;
    float P_Dpth = 0.0f;
    float P_Feed = 0.0f;
    bool P_FbIv = false;
    float Formant = 0.0f;
    // P_Freq of each sample of the chunk while it glides (the engine's array, at least
    // roundUpToVec4(n) values); null: P_Freq for every sample.
    const float* P_FreqAt = nullptr;

    PhaserSettings() = default;
    PhaserSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

// Stage count of P_Mode 0..5 (2, 4, 8, 12, 8, 8); 4 for any other value.
int phaserStageCount(int mode);

struct PhaserSection {
    // The integrator states of the four trapezoidal state-variable band-passes of the formant
    // filter, as lanes F1 left, F1 right, F2 left, F2 right; frozen while the formant is off.
    alignas(16) FloatVec4 formantIc1 = {};
    alignas(16) FloatVec4 formantIc2 = {};
    StereoPair out; // phaserOutL / phaserOutR
    int stageCount = 4;
    float sweepPositionL = 0.0f; // left LFO sweep position of the last sample, for the display

    // Audio or control thread (never both at once): clears the stage memories, the output pair
    // and the formant states; coefficients are left as they are.
    void reset();
    // Audio thread, block rate: stage count from P_Mode and the stage spread factors.
    void prepareBlock(const PhaserSettings& p);
    // A chunk of n samples (n <= kChunkFrames) in two steps. prepareCoefficients computes every
    // sample's sweep position, stage and formant coefficients from the LFO values gL/gR
    // (cross-modulated), the gate modulation mL/mR and the phases, none of which depends on the
    // audio; the arrays must hold roundUpToVec4(n) readable values. processSample then
    // runs feedback, ladder and formant of sample j; finishChunk leaves the coefficients of the
    // chunk's last sample for the next chunk's sweep-fall test. Audio thread, real-time safe.
    void prepareCoefficients(const PhaserSettings& p, const float* gL, const float* gR, const float* mL,
                             const float* mR, const float* phase, int n, float fs);
    void processSample(const PhaserSettings& p, int j, StereoPair input);
    void finishChunk(int n);
    // The left sweep position of sample j of the current chunk.
    float sweepPositionAt(int j) const { return sweepL[j]; }

  private:
    // Which ladder processSample runs: one unrolled form per stage count, the barber form (two
    // ladders, one coefficient each for every stage), and a one-sample form for the sample
    // after the count grew.
    enum LadderKind : int { kLadder2, kLadder4, kLadder8, kLadder12, kLadderBarber, kLadderSeam };

    // Tests read the stage memories and coefficients through this.
    friend struct PhaserProbe;

    void setStageCount(int n);
    void enterLadder(LadderKind steady);
    void markSweepFalls(int n, const float* before);
    void glideRisingJumps(float* pos, int channel, int n, float fs);
    void settleAfterFall(int channels);
    void markBarberFalls(int n, bool up);
    void settleBarber(int ladders);
    void prepareFormant(const PhaserSettings& p, const float* gL, const float* gR, int n, float fs);
    FloatVec4 applyFormant(int j, FloatVec4 y);

    // Per-stage frequency factors 1 + 0.28 o (left) and 1 + 0.32 o (right), o = i/n - 0.5, in
    // the lanes (left 2p, right 2p, left 2p + 1, right 2p + 1) of pair p.
    alignas(16) FloatVec4 spreadPairs[kMaxPhaserStages / 2] = {};
    int spreadCount = 0;

    // Per-sample coefficients of the current chunk, [sample][stage][left, right], the layout the
    // ladder reads (the barber modes fill stage 0 with ladder A's and stage 1 with B's, each
    // serving every stage of its ladder).
    alignas(16) float coef[kChunkFrames][kMaxPhaserStages][2] = {};
    // The stage memories as left/right pairs: a stage's input memory is the output memory of the
    // stage before, so pair 0 is x1 of stage 0 and pair i + 1 is y1 of stage i, for all twelve
    // stages (those beyond the count keep theirs for when they come back). A spare pair past the
    // last one lets the twelve-stage ladder store whole vectors.
    alignas(16) float mem[2 * (kMaxPhaserStages + 2)] = {};
    // x1 of the stages beyond ladderCount, parked when the count shrank; for the one sample
    // after the count grew, x1 of every stage (the stages that come back hold an input memory
    // that no longer matches the output memory before them).
    alignas(16) float seamX[2 * kMaxPhaserStages] = {};
    // The stage count mem was last run with, and the chunk's last sample (its coefficients start
    // the next chunk's sweep-fall test).
    int ladderCount = 4;
    int lastSample = 0;
    // The constants of the per-sample code, kept with the state: each is then read as one memory
    // operand, where a constant vector would be built from a scalar again at every sample.
    struct SampleConstants {
        IntVec4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
        FloatVec4 flushLimit = {kFlushThreshold, kFlushThreshold, kFlushThreshold, kFlushThreshold};
    };
    SampleConstants sampleConst;
    // Per sample of the chunk, bit 0 (left) and bit 1 (right): the sweep fell by more than two
    // octaves since the sample before (a saw wrap, a square edge, a jump of the centre), so the
    // ladder's memories are settled before that sample runs; in the barber modes bit 0 (ladder
    // A) and bit 1 (ladder B): that ladder wrapped from the top down.
    unsigned char sweepFell[kChunkFrames] = {};
    bool anySweepFell = false;
    // Per channel: the sweep position of the last sample (-1: none since the reset) and whether
    // it is gliding up after a rising jump.
    float glideFrom[2] = {-1.0f, -1.0f};
    bool glideActive[2] = {false, false};
    float glidePhase = 0.0f; // the LFO phase of the last sample
    LadderKind ladderKind = kLadder4;
    LadderKind steadyLadder = kLadder4;
    alignas(16) float sweepL[kChunkFrames] = {};
    // The barber modes run two eight-stage ladders half a sweep cycle apart and crossfade them
    // so that each is silent where it wraps: their node memories as four lanes per node (A left,
    // A right, B left, B right; the spare vector lets the stores go whole), and per sample of
    // the chunk ladder A's share of the mix.
    alignas(16) float barberMem[4 * (kBarberStages + 2)] = {};
    alignas(16) float barberMix[kChunkFrames] = {};
    // Ladder A's position at every sample of the chunk, and at the last sample before it (-1:
    // none since the reset).
    alignas(16) float barberPos[kChunkFrames] = {};
    float barberLast = -1.0f;
    alignas(16) FloatVec4 barberOut = {}; // each ladder's last output, in its lanes
    alignas(16) FloatVec4 feedbackGain = {};

    // Every sample's formant coefficients, in the lanes of the states.
    struct FormantLanes {
        FloatVec4 g, a1, a2, a3;
    };
    alignas(16) FormantLanes formantCoef[kChunkFrames] = {};
    alignas(16) FloatVec4 formantWeight = {}; // 1.35 x mix x (0.68 k1, 0.68 k1, 0.54 k2, 0.54 k2)
    alignas(16) FloatVec4 formantDry = {};    // 1 - 0.55 x mix
    bool formantOn = false;
};

} // namespace zephyl
