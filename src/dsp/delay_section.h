#pragma once
// Delay section: four 16384-sample rings (two flanger lines, two dry lines), Hermite taps and
// the six modes of F_Mode: "BBD", "TZF", "COMB", "ENV" (one swept tap per channel), "CHORUS"
// (2 voices) and "ENSEMBLE" (3 voices plus a slow drift oscillator), with their one-pole tone
// filters, softClip-saturated feedback and the thru-zero flanger's 2.1 ms delayed dry path.
// The per-sample taps read four neighbouring samples with one load from rings that carry copies
// of their ends, against interpolation weights computed a chunk ahead.

#include "dsp/render_chunk.h"
#include "dsp/engine_params_fwd.h"
#include "dsp/modulation.h"
#include "dsp/primitives.h"
#include "dsp/stereo.h"

#include <vector>

namespace zephyl {

enum DelayMode : int {
    kDelayBbd = 0,
    kDelayThruZero = 1,
    kDelayComb = 2,
    kDelayEnvelope = 3,
    kDelayChorus = 4,
    kDelayEnsemble = 5
};

// What the delay section reads of the parameters, in engine units.
struct DelaySettings {
    int F_Mode = 0;
    float F_Dly = 0.0f;
    float F_Dpth = 0.0f;
    float F_Feed = 0.0f;
    bool F_FbIv = false;
    int F_Wave = 0;
    float F_Sprd = 0.0f;
    // F_Dly of each sample of the chunk while it glides (the engine's array, at least
    // roundUpToVec4(n) values); null: F_Dly for every sample.
    const float* F_DlyAt = nullptr;
    // The gate's reach into the sweep, when it steps the flanger.
    bool Gt_En = false;
    int Gt_Tgt = 0;
    float Gt_Dpth = 0.0f;

    DelaySettings() = default;
    DelaySettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

// One-pole low-pass y = (1 - p) x + p y1 (flushed below 1e-15), pass-through when constructed.
struct ToneFilter {
    float y1 = 0.0f;
    float inWeight = 1.0f; // 1 - p
    float fbWeight = 0.0f; // -p
};

// Any thread, pure. The one-pole pole p for a -3 dB point at cutoffHz: the cutoff is limited to at
// most 0.48 fs and then to at least 200 Hz; c = 2 - cos(2 pi fc / fs), p = c - sqrt(c^2 - 1).
float toneFilterPole(float cutoffHz, float fs);

// Any thread, pure. A delay in ms as samples: ms x 0.001 x fs limited to [1, 16380], then
// sanitised (non-finite becomes 0, i.e. the tap reads the sample just written).
float delayMsToSamples(float delayMs, float fs);

// Any thread, pure. The "TZF" dry delay in whole samples, trunc(0.0021 fs) and at most 16364:
// the latency that mode adds to the plug-in's dry path.
int thruZeroDryDelaySamples(float fs);

// The single-tap modes' position law pos = u x depth + centre + gate x nL (u the modulation
// value, nL the gate modulation). With F_Dly, F_Dpth and the gate depth inside their ranges it
// is 0.5 F_Dpth, F_Dly and 0.25; where that sweep would leave [0, 1], the three are scaled so
// that the sweep spans [max(0, lowest), min(1, highest)] of the unscaled one. Any thread, pure.
// centre is the centre at the block's F_Dly; a gliding F_Dly moves it by centreScale per unit.
struct SweepScale {
    float depth, centre, gate;
    float centreScale = 1.0f;
    bool scaled = false;
};
SweepScale singleTapSweep(const DelaySettings& p);

// Voice delays in ms of "CHORUS" (after the [1, 38] limit) and "ENSEMBLE" (after the [1.5, 42]
// limit) for the given flanger and drift phases and the gate modulation nL/nR. Any thread, pure.
struct ChorusVoiceDelays {
    float left[2];
    float right[2];
};
ChorusVoiceDelays chorusVoiceDelaysMs(const DelaySettings& p, float flangerPhase, StereoPair gateMod);

struct EnsembleVoiceDelays {
    float left[3];
    float right[3];
};
EnsembleVoiceDelays ensembleVoiceDelaysMs(const DelaySettings& p, float flangerPhase, float driftPhase,
                                          StereoPair gateMod);

// A 16384-sample ring stored with guard copies of its ends: sample kDelayLineLength - 1 also sits
// before sample 0, samples 0 and 1 also after the last one. The four points a Hermite read at
// ring index i needs (i - 1 .. i + 2, modulo the length) are then always contiguous, so one
// unaligned four-float load fetches them whatever i is.
struct DelayRing {
    static constexpr int kStoredLength = kDelayLineLength + 3;

    std::vector<float> stored = std::vector<float>(kStoredLength, 0.0f); // allocated once

    // Audio thread: xm, x0, x1, x2 of ring index i in [0, kDelayLineLength), in that order.
    const float* quadAt(int i) const { return stored.data() + i; }
    // Whether the sample at ring index i (in [0, kDelayLineLength)) has a guard copy, and where
    // that copy is stored.
    static bool hasGuardCopy(int i) { return ((i + 1) & (kDelayLineLength - 1)) < 3; }
    static size_t guardSlot(int i) {
        return i == kDelayLineLength - 1 ? 0 : static_cast<size_t>(i + kDelayLineLength + 1);
    }
};

struct DelaySection {
    DelayRing flangerLineL, flangerLineR, dryLineL, dryLineR;
    int writeIndex = 0;
    ToneFilter tone[2];
    StereoPair out;                 // flangerOutL / flangerOutR
    int tzfDryDelay = 0;            // D = trunc(0.0021 fs), at most 16364
    float publishedPosition = 0.0f; // left position for the display (orbitFlanger), 0..1

    // Control or audio thread (never both): allocates the four lines. Not real-time safe.
    DelaySection() = default;
    // Audio thread (or control thread while no block runs): clears all four lines, writeIndex,
    // the tone-filter outputs and the output pair. Coefficients and parameters stay.
    void reset();
    // Audio thread, block rate: the thru-zero dry delay.
    void prepareBlock(float fs);
    // Audio thread, per sample, before the taps: write the flanger lines and the dry lines at writeIndex.
    void write(StereoPair flangerInput, StereoPair dryInput);
    // A chunk of n samples (n <= kChunkFrames) in two steps. prepareTaps computes every sample's
    // tap delays (the taps of F_Mode), tone cutoff and display position from the LFO block (phases
    // and, for the single-tap modes, cross-modulated fL/fR), the gate modulation and the envelope,
    // none of which depends on the audio; processSample(j) then reads the taps of sample j (after
    // write), runs the tone filter, feeds back into the flanger lines at writeIndex and sets `out`
    // and `publishedPosition`. Audio thread, real-time safe.
    void prepareTaps(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL, const float* gateModR,
                     const float* envelope, int n, float fs);
    void processSample(int j);
    // The display position of sample j of the current chunk.
    float positionAt(int j) const { return position[j]; }
    // Whether the flanger LFO values fL/fR can change what this snapshot computes: only the
    // single-tap modes read them, and only through F_Dpth (at 0 any finite value gives the same
    // taps, so stale values may be left in the block).
    static bool readsFlangerLfo(const DelaySettings& p);

    // Audio thread: the "TZF" dry pair, the dry lines read tzfDryDelay samples back.
    StereoPair thruZeroDry() const;
    // Audio thread, per sample, last: writeIndex = (writeIndex + 1) mod 16384.
    void advance() { writeIndex = (writeIndex + 1) & 16383; }

  private:
    void locateTaps(int taps, int n, const float* gains);
    void prepareSingleTap(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                          const float* gateModR, const float* envelope, int n, float fs);
    void prepareChorus(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                       const float* gateModR, int n, float fs);
    void prepareEnsemble(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                         const float* gateModR, int n, float fs);
    // Sets both channels' tone weights for cutoffHz. The cos/sqrt design runs only when the cutoff
    // or the rate differs from the last design: the same pole as designing it every sample.
    void setToneCutoff(float cutoffHz, float fs) {
        if (cutoffHz != designedCutoffHz || fs != designedRate) designTone(cutoffHz, fs);
    }
    void designTone(float cutoffHz, float fs);
    void designBbdTone(int n, float fs);
    // The right voices' phase offset 0.5 x F_Sprd as a rotation, redone when F_Sprd changes.
    void updateSpread(float spread01);

    // Two-lane (left, right) steps of processSample: the taps of V voices per channel as the
    // mode's mix, the tone filter and the feedback into the flanger lines.
    template <int V> FloatVec2 readVoices(int j) const;
    FloatVec2 filterTone(FloatVec2 x, float inWeight, float fbWeight);
    void feedBack(FloatVec2 injected);

    // Per-sample values of the current chunk: tap delays in samples (already sanitised), BBD cutoff
    // and tone weights, and display position.
    alignas(16) float tapDelay[6][kChunkFrames] = {};
    // Where each tap reads: ring index i of x0, and the Hermite weights of xm, x0, x1, x2 for the
    // fraction, times the voice's mix gain.
    alignas(16) int tapIndex[6][kChunkFrames] = {};
    alignas(16) float tapWeight[6][kChunkFrames][4] = {};
    alignas(16) float bbdCutoff[kChunkFrames] = {};
    alignas(16) float bbdToneIn[kChunkFrames] = {};
    alignas(16) float bbdToneFb[kChunkFrames] = {};
    alignas(16) float position[kChunkFrames] = {};
    int chunkMode = kDelayBbd;
    float feedbackGain = 0.0f;

    float designedCutoffHz = -1.0f;
    float designedRate = -1.0f;
    float spreadKey = -1.0f;
    float spreadCos = 1.0f;
    float spreadSin = 0.0f;
};

} // namespace zephyl
