#pragma once
// DspEngine: the whole stereo audio path, rendered one host block at a time on the audio thread.
//
// Threads. Parameter members, gate steps and band settings are relaxed atomics written from any
// thread; the audio thread copies them once at the top of each block. Signal state belongs to
// the audio thread. A reset or sample-rate change asked for by another thread is carried out
// directly when no block is running, otherwise by the audio thread at the start of its next
// block; neither side ever waits for the other.
//
// Parameter changes. Continuous parameters glide (smoothing.h) from the block start, sample by
// sample; a change of a choice (a mode, a wave, the routing, a switch) fades the wet signal (or
// the whole output, where the dry path or the output stage changes) out over a few ms with the
// old choice, switches on the sample where it is silent, and fades back in.

#include "dsp/delay_section.h"
#include "dsp/engine_params.h"
#include "dsp/equaliser.h"
#include "dsp/loudness.h"
#include "dsp/modulation.h"
#include "dsp/output_stage.h"
#include "dsp/phaser.h"
#include "dsp/smoothing.h"
#include "dsp/telemetry.h"
#include "dsp/tone_stage.h"
#include "dsp/trance_gate.h"

#include <array>
#include <atomic>

namespace zephyl {

class DspEngine {
  public:
    DspEngine();

    // Control thread. Stores the rate (callers pass rates above 1000 only), prepares the
    // loudness matcher for it and resets the signal state.
    void setSampleRate(float rateHz);
    // Control thread. Clears every signal state (delay lines, filter states, phases, meters);
    // keeps parameters, gate steps, band settings and band LFO phases.
    void resetEngine();
    // Control thread, real-time safe, before it stores a program's or a chunk's values: the audio
    // thread fades the output out over a few ms with the parameters it had, clears the signal
    // state if withReset is set (as resetEngine does), takes the new values at once (no glide)
    // and fades back in. While no block runs, or asleep, the change is taken without a fade.
    void requestStateFade(bool withReset);
    // Control thread. The default four-band EQ layout and EQ_En on.
    void setEqDefaults();
    // Any thread: gate step 0..15 (others ignored), level limited to 0..1.
    void setGateStep(int index, float level);
    float gateStepLevel(int index) const;

    // Audio thread, real-time safe. inR may be null (left is used), outR may be null.
    // tempo is in BPM (validated again here), ppq the host position in quarter notes (< 0: none).
    // Runs with flush-to-zero and denormals-are-zero set, and gives the caller's FP control
    // word back on return.
    void processEngineBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                            bool playing, float tempoBpm, double ppq);

    float currentSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    // Any thread: the samples by which the output lags the input, for the host to compensate.
    // Only "TZF" delays its dry path (so that the wet tap can pass it), by 2.1 ms; every other
    // mode reports 0. Changes only with F_Mode and the sample rate.
    int latencySamples() const;

    SharedEngineParams params;
    Equaliser eq;
    EngineTelemetry telemetry;

    // Control thread, while no block runs: whether the block may run compiled for AVX, with the
    // equaliser, the loudness match and the display spectrum in their four-lane forms. The one
    // place that decides: on at construction when the processor and the system support AVX,
    // never where they do not; the same bits either way, so only tests switch it off.
    void setWideVectors(bool on);

    // The parts of the block that have an AVX form, as bits of the last block's widePathsRun().
    static constexpr unsigned kWideBlock = 1, kWideEqualiser = 2, kWideLoudness = 4, kWideSpectrum = 8;
    // Audio thread, or a test once a block has returned: which AVX forms the last block ran.
    unsigned widePathsRun() const { return widePaths; }

  private:
    bool wideVectors = wideVectorsAvailable();
    unsigned widePaths = 0;
    void renderBlock(const float* inL, const float* inR, float* outL, float* outR, int frames, bool playing,
                     float tempoBpm, double ppq);
#if ZEPHYL_WIDE_LANES
    // renderBlock with everything it calls inlined and compiled for AVX.
    ZEPHYL_WIDE __attribute__((flatten)) static void renderBlockWide(DspEngine& engine, const float* inL,
                                                                     const float* inR, float* outL,
                                                                     float* outR, int frames, bool playing,
                                                                     float tempoBpm, double ppq);
#endif
    // The steps of renderBlock, in order. BlockSetup holds what the block computes once (the
    // parameter snapshot, rate, tempo, gate steps, LFO increments); BlockSums the meter sums.
    struct BlockSetup;
    struct BlockSums;
    bool claimBlock(float* outL, float* outR, int frames);
    void takeStageSettings(BlockSetup& block);
    void beginGlides(BlockSetup& block);
    int chunkLength(int framesLeft) const;
    void glideChunk(BlockSetup& block, int n);
    void finishChunk(BlockSetup& block, int n);
    void prepareClocks(BlockSetup& block, float tempoBpm);
    void advanceClocksAsleep(int offset, int frames, bool playing, float tempoBpm, double ppq);
    void prepareBlock(BlockSetup& block, float tempoBpm);
    void prepareChunk(const BlockSetup& block, const float* inL, const float* inR, int base, int n,
                      bool playing, double ppq, BlockSums& sums);
    void runSerialChain(const BlockSetup& block, int n);
    void runFeedForwardTail(const BlockSetup& block, float* outL, float* outR, int n, BlockSums& sums);
    void updateDisplay(int n);
    void countSilence(const float* inL, const float* inR, int n);
    void publishBlock(bool autoGain, int frames, const BlockSums& sums);

    void takeStateRequest(BlockSetup& block);
    void switchToSnapshot(BlockSetup& block);
    void takePendingWork();
    void resetSignalState();
    void performReset();
    void publishTelemetry();

    std::atomic<float> sampleRate{44100.0f};
    std::array<std::atomic<float>, kGateSteps> gateSteps{};

    // Hand-over of resets between the control thread and the audio thread.
    std::atomic<int> owner{0}; // 0 idle, 1 audio block running, 2 control thread working
    std::atomic<bool> resetPending{false};
    std::atomic<bool> preparePending{false};
    std::atomic<float> pendingRate{44100.0f};
    // requestStateFade's request: bit 0 fade, bit 1 with a reset.
    std::atomic<int> stateRequest{0};

    // Signal state (audio thread).
    PhaserSection phaser;
    DelaySection delay;
    ModulationState mod;
    EnvelopeFollower envelope;
    TranceGate gate;
    ToneStage tone;
    LoudnessMatcher loudness;
    DcBlocker dcBlocker;

    // Parameter glides (audio thread): one per entry of the engine's table of smoothed
    // parameters; the first ones are read sample by sample, the others once per stretch of
    // kGlideStride samples.
    static constexpr int kGlides = 18;
    std::array<LinearGlide, kGlides> glides{};
    bool glidesPrimed = false; // false after a reset: the next block takes its values at once
    bool glidesMoving = false;
    bool settingsStale = true; // the chunk's settings must be taken again from the glides
    // Samples since the last reset, asleep or awake: the stretches of the glides and the
    // equaliser's ticks fall on it.
    long long sampleClock = 0;
    // The choices in effect (a change waits for its fade-out) and the fade around a change.
    EngineParams active;
    enum DipStage : int { kNoDip, kDipOut, kDipIn };
    int dipStage = kNoDip;
    int dipPos = 0;
    int dipLength = 192;
    bool dipFull = false;
    // A state fade: the parameters of the block before the request stand until the output is
    // silent; then the reset (when asked) and the new values.
    bool stateFade = false;
    bool stateReset = false;
    EngineParams lastLive, held;
    // The constants last written into the per-sample glide arrays, so that a settled parameter
    // does not rewrite its array every chunk.
    std::array<float, kGlides> filledWith{};
    bool filledValid = false;

    // Per-sample values of the current chunk that do not depend on the chain's audio.
    struct ChunkScratch {
        alignas(16) float inL[kChunkFrames] = {};
        alignas(16) float inR[kChunkFrames] = {};
        alignas(16) float lowL[kChunkFrames] = {};
        alignas(16) float lowR[kChunkFrames] = {};
        alignas(16) float highL[kChunkFrames] = {};
        alignas(16) float highR[kChunkFrames] = {};
        alignas(16) float lowReturnL[kChunkFrames] = {};
        alignas(16) float lowReturnR[kChunkFrames] = {};
        alignas(16) float envelope[kChunkFrames] = {};
        alignas(16) float gateGainL[kChunkFrames] = {};
        alignas(16) float gateGainR[kChunkFrames] = {};
        alignas(16) float phaserModL[kChunkFrames] = {};
        alignas(16) float phaserModR[kChunkFrames] = {};
        alignas(16) float flangerModL[kChunkFrames] = {};
        alignas(16) float flangerModR[kChunkFrames] = {};
        alignas(16) float wetL[kChunkFrames] = {};
        alignas(16) float wetR[kChunkFrames] = {};
        alignas(16) float phaserL[kChunkFrames] = {};
        alignas(16) float phaserR[kChunkFrames] = {};
        alignas(16) float dryL[kChunkFrames] = {};
        alignas(16) float dryR[kChunkFrames] = {};
        alignas(16) float outL[kChunkFrames] = {};
        alignas(16) float outR[kChunkFrames] = {};
        alignas(16) float finalL[kChunkFrames] = {};
        alignas(16) float finalR[kChunkFrames] = {};
        // The gliding parameters read sample by sample, and the fade gain around a choice.
        alignas(16) float inGain[kChunkFrames] = {};
        alignas(16) float outGain[kChunkFrames] = {};
        alignas(16) float dryWet[kChunkFrames] = {};
        alignas(16) float sweepCentre[kChunkFrames] = {};
        alignas(16) float delayPos[kChunkFrames] = {};
        alignas(16) float dip[kChunkFrames] = {};
        LfoBlock lfo;
    };
    ChunkScratch chunk;

    // Telemetry working copies (audio thread), published at the end of each block.
    float meters[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // in L, in R, out L, out R
    float orbitPhaser = 0.5f, orbitFlanger = 0.5f;
    std::array<float, kSpectrumBins> spectrum{};
    // Samples of silence on input and output so far; at sleepAfter (a fixed time) the engine
    // sleeps until the input carries signal again.
    int silentRun = 0;
    int sleepAfter = 11025;
    bool asleep = false;
    bool sleepCleared = false;
};

} // namespace zephyl
