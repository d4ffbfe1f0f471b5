#include "dsp/dsp_engine.h"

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
constexpr int kBlocksToSleep = 50;
constexpr int kDelayModeThruZero = 1;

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

void DspEngine::performReset() {
    phaser.reset();
    delay.reset();
    mod.reset();
    envelope.reset();
    gate.reset();
    tone.reset();
    loudness.reset();
    dcBlocker.reset();
    eq.reset();
    silentBlocks = 0;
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
    EngineParams p;
    float fs = 44100.0f;
    float tempo = 120.0f;
    std::array<float, kGateSteps> steps;
    LfoIncrements inc;
    bool thruZero = false;
    bool flangerLfo = false;
};

struct DspEngine::BlockSums {
    SquareSum inL, inR, outL, outR;
};

namespace {
// The larger magnitude of the block's input samples; NaN compares false, so it is never a peak.
float inputPeak(const float* inL, const float* inR, int frames) {
    float peak = 0.0f;
    for (int j = 0; j < frames; ++j) {
        const float a = std::fabs(inL[j]), b = std::fabs(inR[j]);
        peak = a > peak ? a : peak;
        peak = b > peak ? b : peak;
    }
    return peak;
}
} // namespace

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

// The sleep test on the raw input peak: signal wakes the engine; asleep, the block is silence
// and the display is cleared once.
[[gnu::always_inline]] inline bool DspEngine::sleepThrough(float peak, float* outL, float* outR, int frames,
                                                           bool playing, float tempoBpm, double ppq) {
    if (peak > kSilence) {
        silentBlocks = 0;
        asleep = sleepCleared = false;
        return false;
    }
    if (!asleep) return false;
    clearOutputs(outL, outR, frames);
    advanceClocksAsleep(frames, playing, tempoBpm, ppq);
    if (!sleepCleared) {
        for (float& m : meters)
            m = 0.0f;
        spectrum.fill(0.0f);
        sleepCleared = true;
        publishTelemetry();
    }
    return true;
}

// The clocks of a block, awake or asleep: the rate (a stored rate of 1000 Hz or less means
// 44.1 kHz), the tempo (outside 20..400 BPM, 120), the parameter and gate-step snapshots and the
// LFO increments, with the gate and the envelope follower prepared for them.
[[gnu::always_inline]] inline void DspEngine::prepareClocks(BlockSetup& block, float tempoBpm) {
    const float storedRate = sampleRate.load(std::memory_order_relaxed);
    block.fs = storedRate > 1000.0f ? storedRate : 44100.0f;
    block.tempo = (tempoBpm >= 20.0f && tempoBpm <= 400.0f) ? tempoBpm : 120.0f;
    block.p = snapshot(params);
    for (int i = 0; i < kGateSteps; ++i)
        block.steps[static_cast<size_t>(i)] = gateStepLevel(i);
    block.inc = computeLfoIncrements(block.p, block.fs, block.tempo);
    gate.prepareBlock(block.p, block.fs, block.tempo);
    envelope.prepare(block.fs);
}

// Asleep, no audio stage runs, but the modulation keeps time: both LFOs and the drift, the
// envelope's release, the gate's clock and smoothing, the band LFOs and, when it is on, the
// loudness match's measurement move on exactly as they would have on silence, so what follows a
// pause does not depend on how many host blocks the pause took. A few operations per sample,
// against the whole chain awake.
void DspEngine::advanceClocksAsleep(int frames, bool playing, float tempoBpm, double ppq) {
    BlockSetup block;
    prepareClocks(block, tempoBpm);
    const EngineParams& p = block.p;
    ChunkScratch& c = chunk;
    for (float* silent : {c.highL, c.highR, c.inL, c.inR})
        std::fill(silent, silent + kChunkFrames, 0.0f);
    for (int base = 0; base < frames; base += kChunkFrames) {
        const int n = frames - base < kChunkFrames ? frames - base : kChunkFrames;
        advanceWithEnvelope(mod, block.inc, envelope, c.highL, c.highR, n, c.lfo, c.envelope);
        gate.tickBlock(p, block.steps, playing, ppq, base, block.fs, n, c.gateGainL, c.gateGainR);
        if (p.AutoGn) {
            std::fill(c.outL, c.outL + kChunkFrames, 0.0f);
            std::fill(c.outR, c.outR + kChunkFrames, 0.0f);
            if (loudness.matchBlock(c.inL, c.inR, c.outL, c.outR, n, wideVectors)) widePaths |= kWideLoudness;
        }
    }
    eq.advanceLfos(frames, block.fs, block.tempo);
}

// Block-rate preparation: the clocks and each stage's block-rate design.
[[gnu::always_inline]] inline void DspEngine::prepareBlock(BlockSetup& block, int frames, float tempoBpm) {
    prepareClocks(block, tempoBpm);
    const EngineParams& p = block.p;
    const float fs = block.fs;
    eq.prepareBlock(frames, fs, block.tempo);
    phaser.prepareBlock(p);
    delay.prepareBlock(fs);
    tone.prepareBlock(p, fs);
    block.thruZero = p.F_Mode == kDelayModeThruZero;
    block.flangerLfo = DelaySection::readsFlangerLfo(p);
}

// Everything up to the sweep and tap coefficients, for the whole chunk: it depends on the input,
// the parameters and the clocks only, never on the phaser's or flanger's audio. A non-finite host
// sample would poison every filter state downstream for good; it is taken as silence instead.
// Whole vectors while the host's buffer lasts, then one by one.
[[gnu::always_inline]] inline void DspEngine::prepareChunk(const BlockSetup& block, const float* inL,
                                                           const float* inR, int base, int n, bool playing,
                                                           double ppq, BlockSums& sums) {
    const EngineParams& p = block.p;
    const float fs = block.fs;
    ChunkScratch& c = chunk;
    const FloatVec8 inGain = FloatVec8{} + p.InGain;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const FloatVec8 x = loadVec8(inL + j), y = loadVec8(inR + j);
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
        const float L = std::isfinite(x) ? x * p.InGain : 0.0f;
        const float R = std::isfinite(y) ? y * p.InGain : 0.0f;
        c.inL[j] = L;
        c.inR[j] = R;
        sums.inL.add(L);
        sums.inR.add(R);
    }
    tone.splitAndDriveBlock(c.inL, c.inR, n, p, c.lowL, c.lowR, c.highL, c.highR, c.lowReturnL, c.lowReturnR);
    advanceWithEnvelope(mod, block.inc, envelope, c.highL, c.highR, n, c.lfo, c.envelope);
    gate.tickBlock(p, block.steps, playing, ppq, base, fs, n, c.gateGainL, c.gateGainR);
    lfoValuesBlock(p, block.flangerLfo, n, c.lfo);
    crossModulateBlock(p.Topolgy, c.lfo, c.envelope, n);
    TranceGate::modulationBlock(p, 1, c.gateGainL, c.gateGainR, n, c.phaserModL, c.phaserModR);
    TranceGate::modulationBlock(p, 2, c.gateGainL, c.gateGainR, n, c.flangerModL, c.flangerModR);
    phaser.prepareCoefficients(p, c.lfo.gL, c.lfo.gR, c.phaserModL, c.phaserModR, c.lfo.phaserPhase, n, fs);
    delay.prepareTaps(p, c.lfo, c.flangerModL, c.flangerModR, c.envelope, n, fs);
}

// The serial chain: the two sections and their feedback, sample by sample; then the wet pair.
[[gnu::always_inline]] inline void DspEngine::runSerialChain(const BlockSetup& block, int n) {
    const EngineParams& p = block.p;
    ChunkScratch& c = chunk;
    const int topology = p.Topolgy;
    const bool lineFromPhaser = flangerLineTakesPhaser(p);
    for (int j = 0; j < n; ++j) {
        const StereoPair high{c.highL[j], c.highR[j]};
        phaser.processSample(p, j, phaserInput(topology, high, delay.out));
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
    const auto coloredWet = [&](int j) {
        // The Fatness low-band return, computed ahead.
        StereoPair wet{c.wetL[j] + c.lowReturnL[j], c.wetR[j] + c.lowReturnR[j]};
        TranceGate::applyVolume(wet, p, {c.gateGainL[j], c.gateGainR[j]});
        tone.color(wet, {c.phaserL[j], c.phaserR[j]}, p);
        return wet;
    };
    if (ToneStage::widenKeepsState(p)) {
        // Prism 3D or Haas: the width runs as its own pass, its filter states held in
        // registers over the chunk.
        for (int j = 0; j < n; ++j) {
            const StereoPair wet = coloredWet(j);
            c.wetL[j] = wet.l;
            c.wetR[j] = wet.r;
        }
        tone.widenBlock(c.wetL, c.wetR, n, p, fs); // now mid and side
        for (int j = 0; j < n; ++j) {
            const StereoPair o = mixOutput({c.wetL[j], c.wetR[j]}, {dryL[j], dryR[j]}, p);
            c.outL[j] = o.l;
            c.outR[j] = o.r;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const StereoPair o = mixOutput(tone.widen(coloredWet(j), p, fs), {dryL[j], dryR[j]}, p);
            c.outL[j] = o.l;
            c.outR[j] = o.r;
        }
    }

    tone.subBassAnchorBlock(c.outL, c.outR, n, p);
    if (p.EQ_En && eq.processBlock(c.outL, c.outR, n, wideVectors)) widePaths |= kWideEqualiser;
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

// Block end: the meters, the sleep count, then the telemetry for the editor.
[[gnu::always_inline]] inline void DspEngine::publishBlock(const BlockSetup& block, float peak, int frames,
                                                           const BlockSums& sums) {
    const double n = static_cast<double>(frames);
    const double rms[4] = {std::sqrt(sums.inL.total() / n), std::sqrt(sums.inR.total() / n),
                           std::sqrt(sums.outL.total() / n), std::sqrt(sums.outR.total() / n)};
    for (int m = 0; m < 4; ++m) meters[m] = 0.85f * meters[m] + 0.15f * static_cast<float>(rms[m]);

    if (peak <= kSilence && rms[2] < kSilence && rms[3] < kSilence) {
        if (++silentBlocks >= kBlocksToSleep) {
            asleep = true;
            for (float& m : meters) m = 0.0f;
            spectrum.fill(0.0f);
            sleepCleared = true;
        }
    } else {
        silentBlocks = 0;
        asleep = sleepCleared = false;
    }
    publishTelemetry();
    if (block.p.AutoGn) telemetry.autoGainLinear.store(loudness.gain, std::memory_order_relaxed);
}

// The block in its steps: claim the state, the sleep test, block-rate preparation, then per chunk
// the feed-forward preparation, the serial chain and the feed-forward tail, and the display;
// finally the meters and the telemetry.
void DspEngine::renderBlock(const float* inL, const float* inR, float* outL, float* outR, int frames,
                            bool playing, float tempoBpm, double ppq) {
    if (frames < 1 || !inL || !outL) return;
    if (!claimBlock(outL, outR, frames)) return;
    if (!inR) inR = inL;
    const float peak = inputPeak(inL, inR, frames);
    if (sleepThrough(peak, outL, outR, frames, playing, tempoBpm, ppq)) {
        owner.store(kIdle, std::memory_order_release);
        return;
    }
    BlockSetup block;
    prepareBlock(block, frames, tempoBpm);
    BlockSums sums;
    for (int base = 0; base < frames; base += kChunkFrames) {
        const int n = frames - base < kChunkFrames ? frames - base : kChunkFrames;
        prepareChunk(block, inL + base, inR + base, base, n, playing, ppq, sums);
        runSerialChain(block, n);
        runFeedForwardTail(block, outL + base, outR && outR != outL ? outR + base : nullptr, n, sums);
        updateDisplay(n);
    }
    publishBlock(block, peak, frames, sums);
    owner.store(kIdle, std::memory_order_release);
}

} // namespace zephyl
