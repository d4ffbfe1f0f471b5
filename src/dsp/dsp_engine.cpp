#include "dsp/dsp_engine.h"

#include "dsp/det_math.h"

#include "dsp/denormal_guard.h"
#include "dsp/output_stage.h"
#include "dsp/primitives.h"
#include "dsp/routing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zephyl {

namespace {
constexpr int kIdle = 0;
constexpr int kAudio = 1;
constexpr int kControl = 2;
constexpr float kSilence = 1e-6f;
// The engine sleeps once input and output have been silent this long, on the sample where the
// time is up, and wakes on the first sample of signal: a fixed time, so that when it sleeps does
// not depend on the host's block size.
constexpr float kSleepSeconds = 0.25f;
constexpr int kDelayModeThruZero = 1;

// While a parameter glides, the parameters read once per stretch are taken every kGlideStride
// samples of the engine's own clock, so the stretches fall on the same samples whatever the host
// blocks are.
constexpr int kGlideStride = 16;
// Each half of the fade around a change of choice.
constexpr float kDipSeconds = 0.006f;

// The smoothed parameters. The first kPerSampleGlides are read sample by sample, each from its
// array in the chunk scratch (inGain, outGain, dryWet, sweepCentre, delayPos, in this order):
// the gains and the two positions, where a stretch held for 16 samples would still be heard.
constexpr float EngineParams::*kGlided[] = {
    &EngineParams::InGain,  &EngineParams::OutGain, &EngineParams::DryWet,  &EngineParams::P_Freq,
    &EngineParams::F_Dly,   &EngineParams::P_Dpth,  &EngineParams::P_Feed,  &EngineParams::F_Dpth,
    &EngineParams::F_Feed,  &EngineParams::Drive,   &EngineParams::Fatness, &EngineParams::Color,
    &EngineParams::Width,   &EngineParams::Prism3D, &EngineParams::SubSafe, &EngineParams::Formant,
    &EngineParams::Gt_Dpth, &EngineParams::Gt_Wet};
constexpr int kPerSampleGlides = 5;

// The choices that reshape the signal at once; the rates and divisions are left out, since the
// phases run on without a jump when they change.
constexpr int EngineParams::*kChoices[] = {&EngineParams::P_Mode, &EngineParams::P_Wave, &EngineParams::F_Mode,
                                           &EngineParams::F_Wave, &EngineParams::Topolgy, &EngineParams::Gt_Tgt};
constexpr bool EngineParams::*kSwitches[] = {&EngineParams::P_FbIv, &EngineParams::F_FbIv, &EngineParams::Gt_En,
                                             &EngineParams::Gt_Chop, &EngineParams::EQ_En, &EngineParams::AutoGn};

bool choicesDiffer(const EngineParams& a, const EngineParams& b) {
    for (auto field : kChoices)
        if (a.*field != b.*field) return true;
    for (auto field : kSwitches)
        if (a.*field != b.*field) return true;
    return false;
}

void takeChoices(EngineParams& to, const EngineParams& from) {
    for (auto field : kChoices)
        to.*field = from.*field;
    for (auto field : kSwitches)
        to.*field = from.*field;
}

// A change that reaches the dry path (the thru-zero flanger's delayed dry) or the output stage
// fades the whole output; any other fades the wet signal only.
bool changeReachesDryPath(const EngineParams& a, const EngineParams& b) {
    const bool thruZero = (a.F_Mode == kDelayModeThruZero) != (b.F_Mode == kDelayModeThruZero);
    return thruZero || a.EQ_En != b.EQ_En || a.AutoGn != b.AutoGn;
}

// The fade's gain at step `pos` of `length`: a smoothstep, so the gain has no corner where the
// fade begins or ends.
float fadeGain(int pos, int length, bool out) {
    float t = static_cast<float>(pos) / static_cast<float>(length);
    if (out) t = 1.0f - t;
    return t * t * (3.0f - 2.0f * t);
}

// Lanes that are infinite or NaN become 0 (x - x is NaN exactly for those).
[[gnu::always_inline]] inline FloatVec8 finiteOrZero8(FloatVec8 x) {
    const FloatVec8 zero = {};
    return (x - x) == zero ? x : zero;
}

// A block's sum of squares for a meter, in double precision, as eight partial sums (one per
// lane of a FloatVec8) so that the additions do not form one serial chain. The meters are
// display values: the order of the additions moves only the last bits of the sum.
struct SquareSum {
    DoubleVec4 lo = {}, hi = {};

    [[gnu::always_inline]] void add8(FloatVec8 v) {
        const DoubleVec4 a = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), DoubleVec4);
        const DoubleVec4 b = __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), DoubleVec4);
        lo += a * a;
        hi += b * b;
    }
    void add(float v) { lo[0] += static_cast<double>(v) * v; }
    double total() const {
        const DoubleVec4 s = lo + hi;
        return (s[0] + s[1]) + (s[2] + s[3]);
    }
};

void clearOutputs(float* outL, float* outR, int frames) {
    std::memset(outL, 0, sizeof(float) * static_cast<size_t>(frames));
    if (outR && outR != outL) std::memset(outR, 0, sizeof(float) * static_cast<size_t>(frames));
}
} // namespace

DspEngine::DspEngine() {
    for (int i = 0; i < kGateSteps; ++i) gateSteps[static_cast<size_t>(i)].store(i % 2 == 0 ? 1.0f : 0.05f);
    loudness.prepareLoudness(44100.0);
    setEqDefaults();
    performReset();
}

void DspEngine::setSampleRate(float rateHz) {
    sampleRate.store(rateHz, std::memory_order_relaxed);
    pendingRate.store(rateHz, std::memory_order_relaxed);
    preparePending.store(true, std::memory_order_relaxed);
    resetEngine();
}

void DspEngine::resetEngine() {
    resetPending.store(true, std::memory_order_relaxed);
    int expected = kIdle;
    if (owner.compare_exchange_strong(expected, kControl, std::memory_order_acquire)) {
        takePendingWork();
        owner.store(kIdle, std::memory_order_release);
    }
}

void DspEngine::takePendingWork() {
    if (preparePending.exchange(false, std::memory_order_relaxed))
        loudness.prepareLoudness(pendingRate.load(std::memory_order_relaxed));
    if (resetPending.exchange(false, std::memory_order_relaxed)) performReset();
}

void DspEngine::requestStateFade(bool withReset) {
    stateRequest.fetch_or(withReset ? 3 : 1, std::memory_order_relaxed);
    // The values the caller stores next are ordered after the request: a block whose snapshot
    // holds one of them also sees the request (prepareClocks reads them in the opposite order).
    std::atomic_thread_fence(std::memory_order_release);
}

void DspEngine::resetSignalState() {
    phaser.reset();
    delay.reset();
    mod.reset();
    envelope.reset();
    gate.reset();
    tone.reset();
    loudness.reset();
    dcBlocker.reset();
    eq.reset();
}

void DspEngine::performReset() {
    resetSignalState();
    stateFade = false;
    glidesPrimed = false;
    dipStage = kNoDip;
    sampleClock = 0;
    filledValid = false;
    settingsStale = true;
    silentRun = 0;
    asleep = false;
    sleepCleared = false;
    for (float& m : meters) m = 0.0f;
    spectrum.fill(0.0f);
    publishTelemetry();
}

void DspEngine::setEqDefaults() {
    eq.setEqDefaults();
    storeRelaxed(params.EQ_En, true);
}

void DspEngine::setGateStep(int index, float level) {
    if (index < 0 || index >= kGateSteps) return;
    if (!(level >= 0.0f)) level = 0.0f; // NaN and negatives
    gateSteps[static_cast<size_t>(index)].store(level > 1.0f ? 1.0f : level, std::memory_order_relaxed);
}

float DspEngine::gateStepLevel(int index) const {
    if (index < 0 || index >= kGateSteps) return 0.0f;
    return gateSteps[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void DspEngine::publishTelemetry() {
    constexpr auto r = std::memory_order_relaxed;
    telemetry.meterInL.store(meters[0], r);
    telemetry.meterInR.store(meters[1], r);
    telemetry.meterOutL.store(meters[2], r);
    telemetry.meterOutR.store(meters[3], r);
    telemetry.orbitPhaser.store(orbitPhaser, r);
    telemetry.orbitFlanger.store(orbitFlanger, r);
    for (int k = 0; k < kSpectrumBins; ++k)
        telemetry.notchSpectrum[static_cast<size_t>(k)].store(spectrum[static_cast<size_t>(k)], r);
    telemetry.gateStep.store(gate.step, r);
    telemetry.gateLevel.store(gate.level, r);
}

int DspEngine::latencySamples() const {
    if (loadRelaxed(params.F_Mode) != kDelayModeThruZero) return 0;
    // The rate a block runs at: a stored rate of 1000 Hz or less means 44.1 kHz.
    const float storedRate = sampleRate.load(std::memory_order_relaxed);
    return thruZeroDryDelaySamples(storedRate > 1000.0f ? storedRate : 44100.0f);
}

void DspEngine::setWideVectors(bool on) {
    wideVectors = on && wideVectorsAvailable();
}

void DspEngine::processEngineBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                                   bool playing, float tempoBpm, double ppq) {
    // The block's arithmetic is defined with denormals flushed: the same bits whether a host,
    // the renderer or a benchmark calls it, and no denormal slow path in decaying recursions.
    const ScopedDenormalFlush flush;
    widePaths = 0;
#if ZEPHYL_WIDE_LANES
    if (wideVectors) {
        widePaths = kWideBlock;
        renderBlockWide(*this, inL, inR, outL, outR, frames, playing, tempoBpm, ppq);
        return;
    }
#endif
    renderBlock(inL, inR, outL, outR, frames, playing, tempoBpm, ppq);
}

#if ZEPHYL_WIDE_LANES
void DspEngine::renderBlockWide(DspEngine& engine, const float* inL, const float* inR, float* outL,
                                float* outR, int frames, bool playing, float tempoBpm, double ppq) {
    engine.renderBlock(inL, inR, outL, outR, frames, playing, tempoBpm, ppq);
}
#endif

struct DspEngine::BlockSetup {
    EngineParams live; // the parameter snapshot of the block
    EngineParams p;    // what the current chunk renders with: glide values, the choices in effect
    // Each stage's settings, taken from the snapshot once per block.
    PhaserSettings phaser;
    DelaySettings delay;
    LfoSettings lfo;
    RoutingSettings routing;
    ToneSettings tone;
    GateSettings gate;
    OutputSettings output;
    float fs = 44100.0f;
    float tempo = 120.0f;
    std::array<float, kGateSteps> steps;
    LfoIncrements inc;
    bool thruZero = false;
    bool flangerLfo = false;
    bool dipping = false; // the chunk's c.dip gains apply: to the wet signal, or to the whole output
    bool dipWhole = false;
};

struct DspEngine::BlockSums {
    SquareSum inL, inR, outL, outR;
};


// Takes the signal state for this block and carries out a reset or rate change asked for
// meanwhile. While the control thread holds the state, the block is silence: it is a
// discontinuity anyway.
[[gnu::always_inline]] inline bool DspEngine::claimBlock(float* outL, float* outR, int frames) {
    int expected = kIdle;
    if (!owner.compare_exchange_strong(expected, kAudio, std::memory_order_acquire)) {
        clearOutputs(outL, outR, frames);
        return false;
    }
    takePendingWork();
    return true;
}

namespace {
// The first sample from `from` on whose input is above the silence threshold on either channel
// (a NaN is no signal), or `frames`.
int firstSignal(const float* inL, const float* inR, int from, int frames) {
    for (int j = from; j < frames; ++j)
        if (std::fabs(inL[j]) > kSilence || std::fabs(inR[j]) > kSilence) return j;
    return frames;
}
} // namespace

// A state fade asked for by the control thread. With the engine fresh or asleep (nothing is
// heard), it is carried out at once; otherwise the fade-out starts (from the gain a running fade
// has reached) and the block renders with the parameters of the block before.
[[gnu::always_inline]] inline void DspEngine::takeStateRequest(BlockSetup& block) {
    const int request = stateRequest.exchange(0, std::memory_order_relaxed);
    if (request != 0) {
        if (!glidesPrimed || asleep) {
            if (request & 2) resetSignalState();
            glidesPrimed = false;
            dipStage = kNoDip;
            stateFade = false;
        } else {
            if (dipStage == kDipIn) dipPos = dipLength - dipPos;
            else if (dipStage == kNoDip) dipPos = 0;
            if (dipStage == kNoDip) dipLength = std::max(1, static_cast<int>(kDipSeconds * block.fs + 0.5f));
            dipStage = kDipOut;
            dipFull = true;
            stateReset = stateReset || (request & 2) != 0;
            if (!stateFade) held = lastLive;
            stateFade = true;
        }
    }
    if (stateFade) block.live = held;
    else lastLive = block.live;
}

// At the silent sample of a state fade: the reset if asked, then the snapshot as it is now,
// taken at once, and the clocks that follow it.
void DspEngine::switchToSnapshot(BlockSetup& block) {
    const int delayMode = active.F_Mode;
    if (stateReset) {
        resetSignalState();
        sampleClock = 0;
    }
    stateFade = stateReset = false;
    block.live = lastLive = snapshot(params);
    block.p = block.live;
    takeStageSettings(block);
    block.inc = computeLfoIncrements(block.lfo, block.fs, block.tempo);
    gate.prepareBlock(block.gate, block.fs, block.tempo);
    for (int i = 0; i < kGlides; ++i)
        glides[static_cast<size_t>(i)].snap(block.live.*kGlided[i]);
    eq.takeSettings(block.fs, block.tempo, true);
    glidesMoving = false;
    if (block.live.F_Mode != delayMode) delay.reset(); // as for a change of the delay mode alone
    active = block.live;
    filledValid = false;
}

// Each stage's settings from the block's snapshot.
[[gnu::always_inline]] inline void DspEngine::takeStageSettings(BlockSetup& block) {
    const EngineParams& p = block.p;
    block.phaser = PhaserSettings(p);
    block.delay = DelaySettings(p);
    block.lfo = LfoSettings(p);
    block.routing = RoutingSettings(p);
    block.tone = ToneSettings(p);
    block.gate = GateSettings(p);
    block.output = OutputSettings(p);
    block.phaser.P_FreqAt = chunk.sweepCentre;
    block.delay.F_DlyAt = chunk.delayPos;
}

// The clocks of a block, awake or asleep: the rate (a stored rate of 1000 Hz or less means
// 44.1 kHz), the tempo (outside 20..400 BPM, 120), the parameter and gate-step snapshots and the
// LFO increments, with the gate and the envelope follower prepared for them.
[[gnu::always_inline]] inline void DspEngine::prepareClocks(BlockSetup& block, float tempoBpm) {
    const float storedRate = sampleRate.load(std::memory_order_relaxed);
    block.fs = storedRate > 1000.0f ? storedRate : 44100.0f;
    block.tempo = (tempoBpm >= 20.0f && tempoBpm <= 400.0f) ? tempoBpm : 120.0f;
    block.live = snapshot(params);
    std::atomic_thread_fence(std::memory_order_acquire);
    takeStateRequest(block);
    block.p = block.live;
    takeStageSettings(block);
    for (int i = 0; i < kGateSteps; ++i)
        block.steps[static_cast<size_t>(i)] = gateStepLevel(i);
    block.inc = computeLfoIncrements(block.lfo, block.fs, block.tempo);
    gate.prepareBlock(block.gate, block.fs, block.tempo);
    envelope.prepare(block.fs);
}

// Asleep, no audio stage runs, but the modulation keeps time: both LFOs and the drift, the
// envelope's release, the gate's clock and smoothing, the band LFOs and, when it is on, the
// loudness match's measurement move on exactly as they would have on silence, so what follows a
// pause does not depend on how many host blocks the pause took. A few operations per sample,
// against the whole chain awake.
void DspEngine::advanceClocksAsleep(int offset, int frames, bool playing, float tempoBpm, double ppq) {
    BlockSetup block;
    prepareClocks(block, tempoBpm);
    // Asleep, the output is silence: a parameter that moved meanwhile is taken at once on waking,
    // and a state fade under way is complete.
    glidesPrimed = false;
    dipStage = kNoDip;
    if (stateFade) {
        if (stateReset) resetSignalState();
        stateFade = stateReset = false;
    }
    const EngineParams& p = block.p;
    ChunkScratch& c = chunk;
    for (float* silent : {c.highL, c.highR, c.inL, c.inR})
        std::fill(silent, silent + kChunkFrames, 0.0f);
    for (int base = 0; base < frames; base += kChunkFrames) {
        const int n = frames - base < kChunkFrames ? frames - base : kChunkFrames;
        advanceWithEnvelope(mod, block.inc, envelope, c.highL, c.highR, n, c.lfo, c.envelope);
        gate.tickBlock(block.gate, block.steps, playing, ppq, offset + base, block.fs, n, c.gateGainL, c.gateGainR);
        if (p.AutoGn) {
            std::fill(c.outL, c.outL + kChunkFrames, 0.0f);
            std::fill(c.outR, c.outR + kChunkFrames, 0.0f);
            if (loudness.matchBlock(c.inL, c.inR, c.outL, c.outR, n, wideVectors)) widePaths |= kWideLoudness;
        }
    }
    eq.takeSettings(block.fs, block.tempo, true);
    eq.runClocked(nullptr, nullptr, frames, sampleClock, false);
    sampleClock += frames;
}

// Block-rate preparation: the clocks, the glides' new targets and the block-rate designs; the
// designs that follow the parameters are made with each chunk's settings (glideChunk).
[[gnu::always_inline]] inline void DspEngine::prepareBlock(BlockSetup& block, float tempoBpm) {
    prepareClocks(block, tempoBpm);
    delay.prepareBlock(block.fs);
    beginGlides(block);
    sleepAfter = std::max(1, static_cast<int>(kSleepSeconds * block.fs + 0.5f));
}

// The block's targets for the glides (or, after a reset, their values) and the equaliser's
// settings, and the fade-out when a choice differs from the one in effect.
[[gnu::always_inline]] inline void DspEngine::beginGlides(BlockSetup& block) {
    static_assert(std::size(kGlided) == kGlides, "one glide per smoothed parameter");
    const EngineParams& live = block.live;
    const int glideSamples = std::max(1, static_cast<int>(kGlideSeconds * block.fs + 0.5f));
    const double pole = 1.0 - det::exp(-1.0 / (static_cast<double>(kGlideRoundingSeconds) * block.fs));
    eq.takeSettings(block.fs, block.tempo, !glidesPrimed);
    if (!glidesPrimed) {
        for (int i = 0; i < kGlides; ++i)
            glides[static_cast<size_t>(i)].snap(live.*kGlided[i]);
        active = live;
        dipStage = kNoDip;
        glidesPrimed = true;
    } else {
        for (int i = 0; i < kGlides; ++i)
            glides[static_cast<size_t>(i)].retarget(live.*kGlided[i], glideSamples, pole);
    }
    if (dipStage == kNoDip && choicesDiffer(live, active)) {
        dipLength = std::max(1, static_cast<int>(kDipSeconds * block.fs + 0.5f));
        dipStage = kDipOut;
        dipPos = 0;
        dipFull = changeReachesDryPath(live, active);
    }
    glidesMoving = false;
    for (const LinearGlide& g : glides)
        glidesMoving = glidesMoving || g.moving();
    settingsStale = true;
}

// How many samples the next chunk takes: at most kChunkFrames; while a glide moves, up to the
// next stretch boundary of the engine's clock; while a choice fades out, up to the sample where
// the output is silent; near the end of a silence, up to the sample where sleep would begin.
[[gnu::always_inline]] inline int DspEngine::chunkLength(int framesLeft) const {
    int n = framesLeft < kChunkFrames ? framesLeft : kChunkFrames;
    n = std::min(n, std::max(1, sleepAfter - silentRun));
    if (glidesMoving) n = std::min(n, kGlideStride - static_cast<int>(sampleClock % kGlideStride));
    if (dipStage == kDipOut) n = std::min(n, dipLength - dipPos);
    return n;
}

// The chunk's settings: the per-sample glide arrays, the other glides' values at the chunk's
// first sample, the choices in effect, and the designs that follow them; the fade gains.
[[gnu::always_inline]] inline void DspEngine::glideChunk(BlockSetup& block, int n) {
    ChunkScratch& c = chunk;
    float* const perSample[kPerSampleGlides] = {c.inGain, c.outGain, c.dryWet, c.sweepCentre, c.delayPos};
    const int padded = roundUpToVec8(n);
    if (glidesMoving || settingsStale) {
        EngineParams& p = block.p;
        p = block.live;
        takeChoices(p, active);
        const bool moving = glidesMoving;
        glidesMoving = false;
        for (int i = 0; i < kGlides; ++i) {
            LinearGlide& g = glides[static_cast<size_t>(i)];
            if (i < kPerSampleGlides) {
                float* values = perSample[i];
                if (moving) {
                    for (int j = 0; j < n; ++j)
                        values[j] = g.next();
                    std::fill(values + n, values + padded, values[n - 1]);
                    filledValid = false;
                } else if (!filledValid || filledWith[static_cast<size_t>(i)] != g.current()) {
                    std::fill(values, values + kChunkFrames, g.current());
                }
                filledWith[static_cast<size_t>(i)] = g.current();
                p.*kGlided[i] = values[0];
            } else {
                p.*kGlided[i] = g.next();
                g.advance(n - 1);
            }
            glidesMoving = glidesMoving || g.moving();
        }
        if (!moving) filledValid = true;
        // Settled now: one more chunk takes the final values, then the settings stand.
        settingsStale = moving;
        takeStageSettings(block);
        phaser.prepareBlock(block.phaser);
        tone.prepareBlock(block.tone, block.fs);
        block.thruZero = p.F_Mode == kDelayModeThruZero;
        block.flangerLfo = DelaySection::readsFlangerLfo(block.delay);
    }
    block.dipping = dipStage != kNoDip;
    block.dipWhole = dipFull;
    if (!block.dipping) return;
    for (int j = 0; j < n; ++j) {
        if (dipStage == kNoDip) {
            c.dip[j] = 1.0f;
            continue;
        }
        ++dipPos;
        c.dip[j] = fadeGain(dipPos, dipLength, dipStage == kDipOut);
        if (dipStage == kDipIn && dipPos >= dipLength) dipStage = kNoDip;
    }
}

// After a chunk: the engine's clock, and the switch to the new choices once the fade-out is
// complete (the chunk ended on that sample).
[[gnu::always_inline]] inline void DspEngine::finishChunk(BlockSetup& block, int n) {
    sampleClock += n;
    if (dipStage == kDipOut && dipPos >= dipLength) {
        // A new delay mode reads its taps elsewhere: whatever the lines hold, its feedback would
        // write a seam that comes out one delay later. Empty lines fill again from the input
        // that fades in.
        if (stateFade) {
            switchToSnapshot(block);
        } else {
            if (block.live.F_Mode != active.F_Mode) delay.reset();
            takeChoices(active, block.live);
        }
        dipStage = kDipIn;
        dipPos = 0;
        settingsStale = true;
    }
}

// Everything up to the sweep and tap coefficients, for the whole chunk: it depends on the input,
// the parameters and the clocks only, never on the phaser's or flanger's audio. A non-finite host
// sample would poison every filter state downstream for good; it is taken as silence instead.
// Whole vectors while the host's buffer lasts, then one by one.
[[gnu::always_inline]] inline void DspEngine::prepareChunk(const BlockSetup& block, const float* inL,
                                                           const float* inR, int base, int n, bool playing,
                                                           double ppq, BlockSums& sums) {
    const float fs = block.fs;
    ChunkScratch& c = chunk;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const FloatVec8 x = loadVec8(inL + j), y = loadVec8(inR + j);
        const FloatVec8 inGain = loadVec8(c.inGain + j);
        const FloatVec8 zero = {};
        const FloatVec8 L = (x - x) == zero ? x * inGain : zero;
        const FloatVec8 R = (y - y) == zero ? y * inGain : zero;
        storeVec8(c.inL + j, L);
        storeVec8(c.inR + j, R);
        sums.inL.add8(L);
        sums.inR.add8(R);
    }
    for (; j < n; ++j) {
        const float x = inL[j], y = inR[j];
        const float L = std::isfinite(x) ? x * c.inGain[j] : 0.0f;
        const float R = std::isfinite(y) ? y * c.inGain[j] : 0.0f;
        c.inL[j] = L;
        c.inR[j] = R;
        sums.inL.add(L);
        sums.inR.add(R);
    }
    tone.splitAndDriveBlock(c.inL, c.inR, n, block.tone, c.lowL, c.lowR, c.highL, c.highR, c.lowReturnL,
                            c.lowReturnR);
    advanceWithEnvelope(mod, block.inc, envelope, c.highL, c.highR, n, c.lfo, c.envelope);
    gate.tickBlock(block.gate, block.steps, playing, ppq, base, fs, n, c.gateGainL, c.gateGainR);
    lfoValuesBlock(block.lfo, block.flangerLfo, n, c.lfo);
    crossModulateBlock(block.routing.Topolgy, c.lfo, c.envelope, n);
    TranceGate::modulationBlock(block.gate, 1, c.gateGainL, c.gateGainR, n, c.phaserModL, c.phaserModR);
    TranceGate::modulationBlock(block.gate, 2, c.gateGainL, c.gateGainR, n, c.flangerModL, c.flangerModR);
    phaser.prepareCoefficients(block.phaser, c.lfo.gL, c.lfo.gR, c.phaserModL, c.phaserModR, c.lfo.phaserPhase, n,
                               fs);
    delay.prepareTaps(block.delay, c.lfo, c.flangerModL, c.flangerModR, c.envelope, n, fs);
}

// The serial chain: the two sections and their feedback, sample by sample; then the wet pair.
[[gnu::always_inline]] inline void DspEngine::runSerialChain(const BlockSetup& block, int n) {
    ChunkScratch& c = chunk;
    if (block.dipping) {
        // Around a change of choice the chain's input fades too, so the delay lines hold a
        // faded stretch rather than a seam that would come out of a tap later, and the
        // recursions have little left to ring with when the choice switches.
        for (int j = 0; j < n; ++j) {
            c.highL[j] *= c.dip[j];
            c.highR[j] *= c.dip[j];
        }
    }
    const int topology = block.routing.Topolgy;
    const bool lineFromPhaser = flangerLineTakesPhaser(block.routing);
    for (int j = 0; j < n; ++j) {
        const StereoPair high{c.highL[j], c.highR[j]};
        phaser.processSample(block.phaser, j, phaserInput(topology, high, delay.out));
        delay.write(lineFromPhaser ? phaser.out : high, high);
        delay.processSample(j);

        c.wetL[j] = delay.out.l; // the wet pair once the loop is done
        c.wetR[j] = delay.out.r;
        c.phaserL[j] = phaser.out.l;
        c.phaserR[j] = phaser.out.r;
        if (block.thruZero) {
            const StereoPair dry = delay.thruZeroDry();
            c.dryL[j] = dry.l;
            c.dryR[j] = dry.r;
        }
        delay.advance();
    }
    phaser.finishChunk(n);
    wetPairBlock(topology, c.phaserL, c.phaserR, c.wetL, c.wetR, n);
}

// From the wet pair on, nothing feeds back into the chain: gate volume, Color, width and the
// mix, then the output stage (sub-bass anchor, equaliser, loudness match) and the final clipper
// run over the chunk. outR is null when the host gave no separate right buffer.
[[gnu::always_inline]] inline void DspEngine::runFeedForwardTail(const BlockSetup& block, float* outL,
                                                                 float* outR, int n, BlockSums& sums) {
    const EngineParams& p = block.p;
    const float fs = block.fs;
    ChunkScratch& c = chunk;
    const float* dryL = block.thruZero ? c.dryL : c.inL;
    const float* dryR = block.thruZero ? c.dryR : c.inR;
    if (block.dipping && !block.dipWhole) {
        // The wet signal fades: the wet pair, the low-band return and the phaser output that
        // Color weighs against it, all linear in what follows up to the mix.
        for (float* wet : {c.wetL, c.wetR, c.lowReturnL, c.lowReturnR, c.phaserL, c.phaserR})
            for (int j = 0; j < n; ++j)
                wet[j] *= c.dip[j];
    }
    const auto coloredWet = [&](int j) {
        // The Fatness low-band return, computed ahead.
        StereoPair wet{c.wetL[j] + c.lowReturnL[j], c.wetR[j] + c.lowReturnR[j]};
        TranceGate::applyVolume(wet, block.gate, {c.gateGainL[j], c.gateGainR[j]});
        tone.color(wet, {c.phaserL[j], c.phaserR[j]}, block.tone);
        return wet;
    };
    if (ToneStage::widenKeepsState(block.tone)) {
        // Prism 3D or Haas: the width runs as its own pass, its filter states held in
        // registers over the chunk.
        for (int j = 0; j < n; ++j) {
            const StereoPair wet = coloredWet(j);
            c.wetL[j] = wet.l;
            c.wetR[j] = wet.r;
        }
        tone.widenBlock(c.wetL, c.wetR, n, block.tone, fs); // now mid and side
        for (int j = 0; j < n; ++j) {
            const StereoPair o =
                mixOutput({c.wetL[j], c.wetR[j]}, {dryL[j], dryR[j]}, OutputSettings(c.dryWet[j], c.outGain[j]));
            c.outL[j] = o.l;
            c.outR[j] = o.r;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const StereoPair o = mixOutput(tone.widen(coloredWet(j), block.tone, fs), {dryL[j], dryR[j]},
                                           OutputSettings(c.dryWet[j], c.outGain[j]));
            c.outL[j] = o.l;
            c.outR[j] = o.r;
        }
    }

    if (block.dipping && block.dipWhole)
        for (int j = 0; j < n; ++j) {
            c.outL[j] *= c.dip[j];
            c.outR[j] *= c.dip[j];
        }
    tone.subBassAnchorBlock(c.outL, c.outR, n, block.tone);
    // The equaliser's clock runs whether or not it is switched on.
    if (eq.runClocked(p.EQ_En ? c.outL : nullptr, c.outR, n, sampleClock, wideVectors)) widePaths |= kWideEqualiser;
    if (p.AutoGn && loudness.matchBlock(c.inL, c.inR, c.outL, c.outR, n, wideVectors)) widePaths |= kWideLoudness;
    dcBlocker.processBlock(c.outL, c.outR, n, fs);
    // Non-finite samples become 0, then the final clipper, eight samples at a time; whole
    // vectors go straight to the host's buffers, the last partial one through finalL/finalR.
    for (int j = 0; j < roundUpToVec8(n); j += 8) {
        const FloatVec8 oL = finiteOrZero8(loadVec8(c.outL + j));
        const FloatVec8 oR = finiteOrZero8(loadVec8(c.outR + j));
        storeVec8(c.outL + j, oL);
        storeVec8(c.outR + j, oR);
        const FloatVec8 yL = outputClipLanes(oL), yR = outputClipLanes(oR);
        if (j + 8 <= n) {
            storeVec8(outL + j, yL);
            if (outR) storeVec8(outR + j, yR);
            sums.outL.add8(yL);
            sums.outR.add8(yR);
        } else {
            storeVec8(c.finalL + j, yL);
            storeVec8(c.finalR + j, yR);
            for (int k = j; k < n; ++k) {
                outL[k] = c.finalL[k];
                if (outR) outR[k] = c.finalR[k];
                sums.outL.add(c.finalL[k]);
                sums.outR.add(c.finalR[k]);
            }
        }
    }
}

// The orbits and the display spectrum from every 16th sample of the block; chunks start on
// multiples of 16. The chunk's display updates go together, so that their transcendentals
// share vectors.
[[gnu::always_inline]] inline void DspEngine::updateDisplay(int n) {
    static_assert(kChunkFrames % 16 == 0, "the display update relies on chunk starts");
    static_assert(kChunkFrames / 16 <= kMaxSpectrumUpdates, "one call takes a chunk's updates");
    float levels[kMaxSpectrumUpdates], phaserAt[kMaxSpectrumUpdates], flangerAt[kMaxSpectrumUpdates];
    int updates = 0;
    for (int j = 0; j < n; j += 16, ++updates) {
        phaserAt[updates] = phaser.sweepPositionAt(j);
        flangerAt[updates] = delay.positionAt(j);
        levels[updates] = 0.5f * (std::fabs(chunk.outL[j]) + std::fabs(chunk.outR[j]));
    }
    orbitPhaser = phaserAt[updates - 1];
    orbitFlanger = flangerAt[updates - 1];
    if (updateNotchSpectrum(spectrum, levels, phaserAt, flangerAt, updates, wideVectors)) widePaths |= kWideSpectrum;
}

// After a chunk: the silence so far, counted back from the chunk's end to its last sample of
// signal on the host's input or the output (before the final clipper, which keeps silence
// silent). chunkLength ended the chunk where the count would reach sleepAfter, if it does.
[[gnu::always_inline]] inline void DspEngine::countSilence(const float* inL, const float* inR, int n) {
    const ChunkScratch& c = chunk;
    int j = n - 1;
    for (; j >= 0; --j)
        if (std::fabs(inL[j]) > kSilence || std::fabs(inR[j]) > kSilence || std::fabs(c.outL[j]) >= kSilence ||
            std::fabs(c.outR[j]) >= kSilence)
            break;
    silentRun = j < 0 ? silentRun + n : n - 1 - j;
    if (silentRun >= sleepAfter) asleep = true;
}

// Block end: the meters, then the telemetry for the editor; asleep, the display is cleared once.
[[gnu::always_inline]] inline void DspEngine::publishBlock(bool autoGain, int frames, const BlockSums& sums) {
    if (asleep) {
        if (sleepCleared) return;
        for (float& m : meters) m = 0.0f;
        spectrum.fill(0.0f);
        sleepCleared = true;
    } else {
        const double n = static_cast<double>(frames);
        const double rms[4] = {std::sqrt(sums.inL.total() / n), std::sqrt(sums.inR.total() / n),
                               std::sqrt(sums.outL.total() / n), std::sqrt(sums.outR.total() / n)};
        for (int m = 0; m < 4; ++m) meters[m] = 0.85f * meters[m] + 0.15f * static_cast<float>(rms[m]);
    }
    publishTelemetry();
    if (autoGain) telemetry.autoGainLinear.store(loudness.gain, std::memory_order_relaxed);
}

// The block in its steps: claim the state; then, asleep, silence up to the first sample of
// signal (the clocks moving on), and awake, block-rate preparation and per chunk the
// feed-forward preparation, the serial chain and the feed-forward tail, and the display, up to
// the sample where a silence is long enough to sleep; finally the meters and the telemetry. Sleep
// begins and ends on the same samples whatever the host's block size, so the output does too.
void DspEngine::renderBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                            bool playing, float tempoBpm, double ppq) {
    if (frames < 1 || !inL || !outL) return;
    if (!claimBlock(outL, outR, frames)) return;
    if (!inR) inR = inL;
    BlockSums sums;
    bool autoGain = false;
    for (int base = 0; base < frames;) {
        if (asleep) {
            const int wake = firstSignal(inL, inR, base, frames);
            clearOutputs(outL + base, outR ? outR + base : nullptr, wake - base);
            advanceClocksAsleep(base, wake - base, playing, tempoBpm, ppq);
            base = wake;
            if (base == frames) break;
            asleep = sleepCleared = false;
            silentRun = 0;
        }
        BlockSetup block;
        prepareBlock(block, tempoBpm);
        autoGain = block.live.AutoGn;
        while (base < frames && !asleep) {
            const int n = chunkLength(frames - base);
            glideChunk(block, n);
            prepareChunk(block, inL + base, inR + base, base, n, playing, ppq, sums);
            runSerialChain(block, n);
            runFeedForwardTail(block, outL + base, outR && outR != outL ? outR + base : nullptr, n, sums);
            updateDisplay(n);
            countSilence(inL + base, inR + base, n);
            finishChunk(block, n);
            base += n;
        }
    }
    publishBlock(autoGain, frames, sums);
    owner.store(kIdle, std::memory_order_release);
}

} // namespace zephyl
