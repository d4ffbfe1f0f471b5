#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"

#include "dsp/denormal_guard.h"

#include "support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

using namespace zephyl;
using namespace zephyl::testing;

namespace {
constexpr float kFs = 48000.0f;

void processSilence(DspEngine& e, int blocks, int frames = 256) {
    StereoBuffer in(static_cast<size_t>(frames)), out(static_cast<size_t>(frames));
    for (int b = 0; b < blocks; ++b)
        e.processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), frames, false, 120.0f, -1.0);
}

float spectrumSum(const DspEngine& e) {
    float s = 0.0f;
    for (const auto& bin : e.telemetry.notchSpectrum) s += bin.load();
    return s;
}
} // namespace

TEST(EngineFrame, MissingBuffersOrNoFramesTouchNothing) {
    auto e = makeNeutralEngine(kFs);
    StereoBuffer in(64, 0.5f), out(64, 7.0f);
    e->processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 0, false, 120.0f, -1.0);
    e->processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), -5, false, 120.0f, -1.0);
    e->processEngineBlock(in.l.data(), in.r.data(), nullptr, out.r.data(), 64, false, 120.0f, -1.0);
    e->processEngineBlock(nullptr, in.r.data(), out.l.data(), out.r.data(), 64, false, 120.0f, -1.0);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(out.l[i], 7.0f);
    EXPECT_EQ(e->telemetry.meterInL.load(), 0.0f);
}

TEST(EngineFrame, MissingRightInputProcessesTheLeftAsBothChannels) {
    auto mono = makeNeutralEngine(kFs);
    auto stereo = makeNeutralEngine(kFs);
    const StereoBuffer in = sine(4096, 0.5f, 440.0f, kFs);
    StereoBuffer a(4096), b(4096);
    mono->processEngineBlock(in.l.data(), nullptr, a.l.data(), a.r.data(), 4096, false, 120.0f, -1.0);
    stereo->processEngineBlock(in.l.data(), in.l.data(), b.l.data(), b.r.data(), 4096, false, 120.0f, -1.0);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
}

TEST(EngineFrame, SleepsAfterAQuarterSecondOfSilenceAndWakesOnSignal) {
    auto e = makeNeutralEngine(kFs);
    render(*e, sine(4800, 0.5f, 440.0f, kFs), 256);
    EXPECT_GT(e->telemetry.meterOutL.load(), 0.0f);
    EXPECT_GT(spectrumSum(*e), 0.0f);

    // Silence lets the signal decay; a quarter of a second after the output is silent too, the
    // engine falls asleep.
    processSilence(*e, 400);
    StereoBuffer in(256), out(256, 3.0f);
    e->processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 256, false, 120.0f, -1.0);
    for (float v : out.l) EXPECT_EQ(v, 0.0f);
    for (float v : out.r) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(e->telemetry.meterInL.load(), 0.0f);
    EXPECT_EQ(e->telemetry.meterOutR.load(), 0.0f);
    EXPECT_EQ(spectrumSum(*e), 0.0f);

    // A block whose peak is exactly 1e-6 still counts as silent: the engine stays asleep.
    StereoBuffer threshold(256, 1e-6f);
    e->processEngineBlock(threshold.l.data(), threshold.r.data(), out.l.data(), out.r.data(), 256, false, 120.0f, -1.0);
    for (float v : out.l) EXPECT_EQ(v, 0.0f);

    const StereoBuffer loud = sine(256, 0.5f, 440.0f, kFs, 7);
    e->processEngineBlock(loud.l.data(), loud.r.data(), out.l.data(), out.r.data(), 256, false, 120.0f, -1.0);
    EXPECT_GT(rms(out.l), 0.01);
    EXPECT_GT(e->telemetry.meterInL.load(), 0.0f);
}

TEST(EngineFrame, SleepBeginsAndEndsOnTheExactSampleWhateverTheBlockSize) {
    // A tone, then a whisper at -126 dBFS that counts as silence but passes to the output while
    // the engine is awake, then a tone again from `wakeAt`. Asleep, the output is exact zeros, so
    // the first zero shows the sample where sleep began: a quarter of a second after the last
    // sample of signal on the input or the output. The first sample of the second tone is
    // rendered awake.
    const size_t toneEnd = 9000, wakeAt = 61111, frames = 70000;
    StereoBuffer in(frames);
    for (size_t j = 0; j < frames; ++j) {
        const double t = static_cast<double>(j) / kFs;
        const double level = j < toneEnd || j >= wakeAt ? 0.4 : 5e-7;
        in.l[j] = static_cast<float>(level * std::sin(2.0 * 3.14159265358979 * 1000.0 * t + 0.1));
        in.r[j] = static_cast<float>(level * std::cos(2.0 * 3.14159265358979 * 700.0 * t + 0.1));
    }
    const size_t sleepSamples = static_cast<size_t>(0.25 * kFs);
    StereoBuffer reference;
    for (int blockSize : {64, 1000, 4096}) {
        auto e = makeNeutralEngine(kFs);
        const StereoBuffer out = render(*e, in, blockSize);
        size_t lastSignal = 0;
        for (size_t j = 0; j < wakeAt; ++j)
            if (std::fabs(in.l[j]) > 1e-6f || std::fabs(in.r[j]) > 1e-6f || std::fabs(out.l[j]) >= 1e-6f ||
                std::fabs(out.r[j]) >= 1e-6f)
                lastSignal = j;
        const size_t sleepAt = lastSignal + 1 + sleepSamples;
        ASSERT_LT(sleepAt, wakeAt);
        EXPECT_NE(out.l[sleepAt - 1], 0.0f) << "awake up to the sample before, blocks of " << blockSize;
        size_t nonZero = 0;
        for (size_t j = sleepAt; j < wakeAt; ++j) nonZero += (out.l[j] != 0.0f) + (out.r[j] != 0.0f);
        EXPECT_EQ(nonZero, 0u) << "blocks of " << blockSize;
        EXPECT_NE(out.l[wakeAt], 0.0f) << "blocks of " << blockSize;
        if (blockSize == 64) {
            reference = out;
            continue;
        }
        EXPECT_EQ(out.l, reference.l) << "blocks of " << blockSize;
        EXPECT_EQ(out.r, reference.r) << "blocks of " << blockSize;
    }
}

namespace {
// A chord with a little noise on both channels, with digital silence from pauseStart for
// pauseLength frames.
StereoBuffer chordWithPause(size_t frames, size_t pauseStart, size_t pauseLength) {
    StereoBuffer b(frames);
    uint32_t noise = 12345u;
    for (size_t j = 0; j < frames; ++j) {
        if (j >= pauseStart && j < pauseStart + pauseLength) continue;
        const double t = static_cast<double>(j) / kFs;
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.05;
        b.l[j] = static_cast<float>(0.2 * std::sin(2.0 * 3.14159265358979 * 220.0 * t) + white);
        b.r[j] = static_cast<float>(0.2 * std::sin(2.0 * 3.14159265358979 * 330.0 * t) - white);
    }
    return b;
}

// Renders frames [from, to) of `in` into `out` with the transport at `tempo` from quarter note
// `startPpq` (at frame 0), each block told its own position, as a host does.
void renderPlayingSpan(DspEngine& e, const StereoBuffer& in, StereoBuffer& out, size_t from, size_t to,
                       int blockSize, bool playing, float tempo, double startPpq) {
    for (size_t start = from; start < to; start += static_cast<size_t>(blockSize)) {
        const int n = static_cast<int>(std::min(to - start, static_cast<size_t>(blockSize)));
        const double ppq = playing ? startPpq + static_cast<double>(start) / kFs * tempo / 60.0 : -1.0;
        e.processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start,
                             out.r.data() + start, n, playing, tempo, ppq);
    }
}

// Band LFOs on: band 2 boosted by 9 dB and swept by a free LFO at rateHz, band 1 a notch swept
// by a synced one at `division`.
void sweepBands(DspEngine& e, float rateHz, int division) {
    e.eq.setBandGain(2, 9.0f);
    e.eq.setBandLfoRate(2, rateHz);
    e.eq.bands[2].lfoOn.store(true);
    e.eq.bands[2].lfoSync.store(false);
    e.eq.bands[1].type.store(kNotch);
    e.eq.bands[1].lfoOn.store(true);
    e.eq.bands[1].lfoDiv.store(division);
}

StereoBuffer renderPlaying(DspEngine& e, const StereoBuffer& in, int blockSize, bool playing, float tempo,
                           double startPpq) {
    StereoBuffer out(in.size());
    renderPlayingSpan(e, in, out, 0, in.size(), blockSize, playing, tempo, startPpq);
    return out;
}
} // namespace

TEST(EngineFrame, OutputAfterAPauseDoesNotDependOnTheBlockSize) {
    // Half a second of signal, a pause of 2 s, half a second again. The engine falls asleep a
    // quarter of a second after its output's tail has faded below -120 dB, and wakes on the first sample of signal, both in the
    // middle of a 512- or 4096-frame block: every clock must come out of the pause where it would
    // have been without the sleep, a synced gate must step on the same samples, and a band LFO
    // must be designed on the same samples, whatever the block size: the output is bit for bit
    // the same.
    struct Setting {
        const char* name;
        bool playing;
        void (*apply)(SharedEngineParams&);
    };
    const Setting settings[] = {
        {"free saw sweep into a free BBD flanger", false,
         [](SharedEngineParams& p) {
             p.P_Mode = 2, p.P_Wave = 2, p.P_Rate = 0.7f, p.P_Dpth = 0.8f, p.P_Feed = 0.5f;
             p.F_Mode = 0, p.F_Rate = 1.3f, p.F_Dpth = 0.6f, p.F_Feed = 0.4f, p.F_Wave = 1;
         }},
        {"ensemble drift and the gate's free clock on the phaser, transport stopped", false,
         [](SharedEngineParams& p) {
             p.F_Mode = 5, p.F_Rate = 0.9f, p.Gt_En = true, p.Gt_Tgt = 1, p.Gt_Sync = true, p.Gt_Div = 5;
         }},
        {"loudness match and the envelope into the flanger", false,
         [](SharedEngineParams& p) { p.AutoGn = true, p.F_Mode = 3, p.F_Dpth = 0.8f, p.Topolgy = 3; }},
        {"tempo-locked LFOs, transport playing", true,
         [](SharedEngineParams& p) {
             p.P_Sync = true, p.P_Div = 6, p.F_Sync = true, p.F_Div = 9, p.F_Mode = 0, p.F_Dpth = 0.5f;
         }},
        // Step edges every 125 ms that a clock held for the block would place up to a block late.
        {"gate synced to the playing host at 1/16, sharp edges and chop", true,
         [](SharedEngineParams& p) {
             p.Gt_En = true, p.Gt_Tgt = 0, p.Gt_Sync = true, p.Gt_Div = 3, p.Gt_Smth = 0.0f;
             p.Gt_Chop = true, p.Gt_Wet = 0.8f;
         }},
    };
    const size_t pauseStart = static_cast<size_t>(0.5 * kFs), pause = static_cast<size_t>(2.0 * kFs);
    const StereoBuffer in = chordWithPause(pauseStart + pause + pauseStart, pauseStart, pause);
    // Where the first span ends: 1.8 s into the pause, the engine asleep whatever the block.
    const size_t split = pauseStart + static_cast<size_t>(1.8 * kFs);
    for (const Setting& s : settings)
        for (const bool bandLfos : {false, true}) {
            StereoBuffer reference;
            double referencePhases[2] = {};
            for (int blockSize : {64, 512, 4096}) {
                auto e = std::make_unique<DspEngine>();
                e->setSampleRate(kFs);
                s.apply(e->params);
                if (bandLfos) sweepBands(*e, 1.0f, 4);
                // The song position puts the step edges between samples, away from rounding ties.
                StereoBuffer out(in.size());
                renderPlayingSpan(*e, in, out, 0, split, blockSize, s.playing, 120.0f, 16.0137);
                // Asleep: the meters are cleared, not decaying.
                EXPECT_EQ(e->telemetry.meterOutL.load(), 0.0f) << s.name << ", blocks of " << blockSize;
                renderPlayingSpan(*e, in, out, split, in.size(), blockSize, s.playing, 120.0f, 16.0137);
                EXPECT_GT(rms(out.l), 0.01);
                const double phases[2] = {e->eq.bands[1].lfoPhase.load(), e->eq.bands[2].lfoPhase.load()};
                if (blockSize == 64) {
                    reference = out;
                    referencePhases[0] = phases[0], referencePhases[1] = phases[1];
                    continue;
                }
                size_t differing = 0, first = out.size();
                for (size_t j = 0; j < out.size(); ++j)
                    if (out.l[j] != reference.l[j] || out.r[j] != reference.r[j]) {
                        ++differing;
                        first = std::min(first, j);
                    }
                EXPECT_EQ(differing, 0u) << s.name << (bandLfos ? ", band LFOs" : "") << ", blocks of "
                                         << blockSize << ", first at " << first;
                EXPECT_EQ(phases[0], referencePhases[0]) << s.name << ", blocks of " << blockSize;
                EXPECT_EQ(phases[1], referencePhases[1]) << s.name << ", blocks of " << blockSize;
            }
        }
}

TEST(EngineFrame, SyncedGateEdgesFallOnTheSameSamplesBitForBitWhateverTheBlockSize) {
    // Sharp synced edges at several divisions, tempi and song positions, among them edges that
    // fall exactly on a sample (from bar 1 at 120 BPM), where positions summed block by block
    // came out either side of the edge. Nothing else in the chain depends on the block here, so
    // the output is exact.
    struct Case {
        int division;
        double startPpq;
        float tempo;
    };
    const Case cases[] = {{3, 0.0, 120.0f},      {0, 0.0, 120.0f},        {6, 0.0, 150.0f},
                          {3, 16.0137, 120.0f},  {0, 3.99999, 128.0f},   {5, 101.000001, 97.0f},
                          {8, 0.0, 174.0f}};
    const StereoBuffer in = chordWithPause(static_cast<size_t>(0.8 * kFs), 0, 0);
    for (const Case& c : cases) {
        StereoBuffer reference;
        for (int blockSize : {64, 4096}) {
            auto e = std::make_unique<DspEngine>();
            e->setSampleRate(kFs);
            SharedEngineParams& p = e->params;
            p.EQ_En = false, p.Gt_En = true, p.Gt_Tgt = 0, p.Gt_Sync = true, p.Gt_Div = c.division;
            p.Gt_Smth = 0.0f, p.Gt_Chop = true, p.Gt_Wet = 0.8f;
            const StereoBuffer out = renderPlaying(*e, in, blockSize, true, c.tempo, c.startPpq);
            if (blockSize == 64) {
                reference = out;
                continue;
            }
            size_t differing = 0;
            for (size_t j = 0; j < out.size(); ++j)
                differing += (out.l[j] != reference.l[j]) + (out.r[j] != reference.r[j]);
            EXPECT_EQ(differing, 0u) << "division " << c.division << " from " << c.startPpq;
        }
    }
}

TEST(EngineFrame, MetersConvergeGeometricallyToTheRms) {
    auto e = makeNeutralEngine(kFs);
    const StereoBuffer in = sine(480, 1.0f, 100.0f, kFs); // exactly 1 cycle per block
    float previous = 0.0f;
    for (int block = 1; block <= 40; ++block) {
        StereoBuffer out(480);
        e->processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 480, false, 120.0f, -1.0);
        const float m = e->telemetry.meterInL.load();
        const float expected = static_cast<float>(std::sqrt(0.5)) * (1.0f - std::pow(0.85f, float(block)));
        EXPECT_NEAR(m, expected, 1e-4f) << "block " << block;
        EXPECT_GT(m, previous);
        previous = m;
    }
}

TEST(EngineFrame, HostileInputNeverLeavesAsNonFiniteOrAboveFullScale) {
    auto e = makeNeutralEngine(kFs);
    e->params.InGain = 15.85f; // +24 dB
    StereoBuffer in(1024);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0f, -1.0f, 1e-40f};
    for (size_t i = 0; i < in.size(); ++i) in.l[i] = in.r[i] = specials[i % 6];
    const StereoBuffer out = render(*e, in, 333);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i])) << i;
        ASSERT_LE(std::fabs(out.l[i]), 1.0f);
        ASSERT_LE(std::fabs(out.r[i]), 1.0f);
    }
    // The engine is not poisoned: a clean signal afterwards is processed normally.
    const StereoBuffer clean = render(*e, sine(4800, 0.3f, 440.0f, kFs), 256);
    EXPECT_GT(rms(clean.l, 2400), 0.01);
    for (float v : clean.l) ASSERT_TRUE(std::isfinite(v));
}

TEST(EngineFrame, SampleRateChangeClearsSignalStateButKeepsSettings) {
    auto e = makeNeutralEngine(kFs);
    e->params.F_Feed = 0.9f;
    e->setGateStep(3, 0.25f);
    render(*e, sine(4800, 0.8f, 300.0f, kFs), 512);
    e->setSampleRate(96000.0f);
    EXPECT_EQ(e->currentSampleRate(), 96000.0f);
    EXPECT_EQ(e->telemetry.meterInL.load(), 0.0f); // reset carried out at once while no block runs
    // Nothing rings on after the reset: silence in gives exact silence out.
    const StereoBuffer out = render(*e, StereoBuffer(2048), 512);
    for (float v : out.l) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(e->params.F_Feed.load(), 0.9f);
    EXPECT_EQ(e->gateStepLevel(3), 0.25f);
}

TEST(EngineFrame, OutputIsBoundedBySoftClip) {
    auto e = makeNeutralEngine(kFs);
    e->params.OutGain = 3.98f;
    e->params.InGain = 15.85f;
    const StereoBuffer out = render(*e, sine(4800, 1.0f, 1000.0f, kFs), 480);
    float peak = 0.0f;
    for (float v : out.l) peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 1.0f); // samples far above 3 before the clipper leave as exactly +-1
}

TEST(EngineFrame, GateStepsAreLimitedAndOutOfRangeIgnored) {
    DspEngine e;
    EXPECT_EQ(e.gateStepLevel(0), 1.0f);
    EXPECT_EQ(e.gateStepLevel(1), 0.05f);
    e.setGateStep(2, 1.5f);
    e.setGateStep(3, -1.0f);
    e.setGateStep(4, std::numeric_limits<float>::quiet_NaN());
    e.setGateStep(16, 0.5f);
    e.setGateStep(-1, 0.5f);
    EXPECT_EQ(e.gateStepLevel(2), 1.0f);
    EXPECT_EQ(e.gateStepLevel(3), 0.0f);
    EXPECT_EQ(e.gateStepLevel(4), 0.0f);
    EXPECT_EQ(e.gateStepLevel(16), 0.0f);
}

TEST(Telemetry, SpectrumNotchSitsOnThePhaserPositionAndDecaysInSilence) {
    std::array<float, kSpectrumBins> bins{};
    updateNotchSpectrum(bins, 1.0f, 0.0f, 0.0f, false);
    // bin 0 carries the notch: 15 % of the undipped level.
    const float comb0 = 0.3f + 0.35f * 2.0f;
    EXPECT_NEAR(bins[0], 0.15f * comb0, 1e-5f);
    std::array<float, kSpectrumBins> held = bins;
    updateNotchSpectrum(bins, 0.0f, 0.5f, 0.5f, false);
    for (int k = 0; k < kSpectrumBins; ++k) EXPECT_FLOAT_EQ(bins[k], 0.92f * held[k]);
    // The comb's density follows the flanger position: 15 + 45 x orbitFlanger half-periods.
    std::array<float, kSpectrumBins> dense{};
    updateNotchSpectrum(dense, 1.0f, 2.0f, 1.0f, false); // notch far off the scale
    const float x = 10.0f / 31.0f;
    const float comb = 0.3f + 0.35f * (1.0f + std::cos(kPi * x * 60.0f));
    const float dip = std::exp(-120.0f * (x - 2.0f) * (x - 2.0f));
    EXPECT_NEAR(dense[10], (1.0f - 0.85f * dip) * comb, 1e-5f);
}

TEST(Telemetry, ShortBlockUpdatesOrbitAndSpectrumOnce) {
    auto e = makeNeutralEngine(kFs);
    const StereoBuffer in = sine(8, 0.5f, 4000.0f, kFs, 3);
    StereoBuffer out(8);
    e->processEngineBlock(in.l.data(), in.r.data(), out.l.data(), out.r.data(), 8, false, 120.0f, -1.0);
    EXPECT_GT(spectrumSum(*e), 0.0f);
}

TEST(Telemetry, SpectrumMatchesTheDirectFormulaEverywhere) {
    for (float phaser : {0.0f, 0.3f, 0.77f, 1.0f})
        for (float flanger : {0.0f, 0.5f, 1.0f}) {
            std::array<float, kSpectrumBins> bins{}, wide{};
            updateNotchSpectrum(bins, 0.8f, phaser, flanger, false);
            updateNotchSpectrum(wide, 0.8f, phaser, flanger, wideVectorsAvailable());
            EXPECT_EQ(bins, wide) << "the AVX form gives the same bits";
            for (int k = 0; k < kSpectrumBins; ++k) {
                const double x = k / 31.0;
                const double dip = std::exp(-120.0 * (x - phaser) * (x - phaser));
                const double comb = 0.3 + 0.35 * (1.0 + std::cos(3.14159265358979 * x * (15.0 + 45.0 * flanger)));
                EXPECT_NEAR(bins[k], 0.8 * (1.0 - 0.85 * dip) * comb, 1e-6) << phaser << " " << flanger << " " << k;
            }
        }
}

// The engine hands a chunk's display updates over in one call; the bins must be those of the
// same updates made one by one, for every count and with orbits far off the scale among them
// (the comb's cosine then needs a wide range reduction, the notch's exponentials leave it).
TEST(Telemetry, ChunkOfSpectrumUpdatesEqualsTheUpdatesOneByOne) {
    const float levels[8] = {0.8f, 0.1f, 0.5f, 0.0f, 0.9f, 0.3f, 0.7f, 0.2f};
    const float phaser[8] = {0.0f, 0.3f, 0.77f, 1.0f, 0.5f, 12.0f, 0.2f, 0.9f};
    const float flanger[8] = {0.5f, 1.0f, 0.0f, 0.25f, 0.6f, 0.1f, -300.0f, 0.4f};
    for (bool wide : {false, wideVectorsAvailable()})
        for (int count = 1; count <= kMaxSpectrumUpdates; ++count) {
            std::array<float, kSpectrumBins> one{}, chunk{};
            for (int u = 0; u < count; ++u)
                updateNotchSpectrum(one, levels[u], phaser[u], flanger[u], wide);
            updateNotchSpectrum(chunk, levels, phaser, flanger, count, wide);
            EXPECT_EQ(chunk, one) << count << " " << wide;
        }
    std::array<float, kSpectrumBins> bins{};
    updateNotchSpectrum(bins, 0.8f, 0.2f, -300.0f, false);
    for (int k = 0; k < kSpectrumBins; ++k) {
        const double x = k / 31.0;
        const double dip = std::exp(-120.0 * (x - 0.2) * (x - 0.2));
        const double comb = 0.3 + 0.35 * (1.0 + std::cos(3.14159265358979 * x * (15.0 + 45.0 * -300.0)));
        EXPECT_NEAR(bins[k], 0.8 * (1.0 - 0.85 * dip) * comb, 1e-6) << k;
    }
}

// The block is rendered in chunks, most of each chunk's modulation computed ahead of the serial
// chain; the equaliser's bands are designed on the engine's own clock. How the host cuts the
// stream into blocks must not change a single output sample: chunk boundaries inside a long
// block carry every state exactly as sample-by-sample blocks do.
TEST(EngineFrame, OutputDoesNotDependOnHowTheStreamIsCutIntoBlocks) {
    struct Setting {
        const char* name;
        void (*apply)(SharedEngineParams&);
        bool bandLfos = false; // a boosted bell on a fast free LFO and a synced notch
    };
    const Setting settings[] = {
        {"constructor values", [](SharedEngineParams&) {}},
        {"12-STG ENSEMBLE formant Prism drive SubSafe", [](SharedEngineParams& p) {
             p.P_Mode = 3, p.P_Feed = 0.8f, p.F_Mode = 5, p.F_Dpth = 0.7f, p.F_Feed = 0.5f;
             p.Formant = 0.7f, p.Prism3D = 0.8f, p.Drive = 0.7f, p.SubSafe = 1.0f, p.Width = 1.6f;
         }},
        {"BARB- CHORUS F->P gate on the flanger", [](SharedEngineParams& p) {
             p.P_Mode = 5, p.F_Mode = 4, p.Topolgy = 1, p.Gt_En = true, p.Gt_Tgt = 2, p.Gt_Sync = false;
             p.Gt_Rate = 50.0f, p.Gt_Chop = true, p.Gt_Wet = 0.3f;
         }},
        {"TZF CROSS-MOD square and S&H waves, loudness", [](SharedEngineParams& p) {
             p.F_Mode = 1, p.Topolgy = 3, p.P_Wave = 4, p.F_Wave = 5, p.AutoGn = true, p.Color = 0.9f;
         }},
        {"ENV mode PARALLEL gate on the phaser", [](SharedEngineParams& p) {
             p.F_Mode = 3, p.Topolgy = 2, p.Gt_En = true, p.Gt_Tgt = 1, p.Gt_Sync = false;
             p.Gt_Rate = 40.0f, p.P_Mode = 0;
         }},
        {"band LFOs", [](SharedEngineParams&) {}, true},
    };
    const StereoBuffer in = [] {
        StereoBuffer b = sine(3000, 0.6f, 330.0f, kFs);
        for (size_t j = 0; j < b.size(); ++j)
            b.r[j] = 0.5f * std::sin(0.021f * static_cast<float>(j * j % 977));
        return b;
    }();
    // The last run takes the two-lane code everywhere instead of the AVX forms (where the
    // processor has AVX): the same bits again.
    struct Run {
        int blockSize;
        bool wide;
    };
    for (const Setting& s : settings) {
        StereoBuffer reference;
        for (const Run run : {Run{1, true}, Run{3000, true}, Run{128, true}, Run{129, true}, Run{61, true},
                              Run{3000, false}}) {
            auto e = std::make_unique<DspEngine>();
            e->setSampleRate(kFs);
            s.apply(e->params);
            if (s.bandLfos) sweepBands(*e, 7.0f, 0);
            e->setWideVectors(run.wide);
            const StereoBuffer out = render(*e, in, run.blockSize);
            if (run.blockSize == 1) {
                reference = out;
                continue;
            }
            EXPECT_EQ(out.l, reference.l)
                << s.name << ", blocks of " << run.blockSize << (run.wide ? "" : ", no AVX");
            EXPECT_EQ(out.r, reference.r)
                << s.name << ", blocks of " << run.blockSize << (run.wide ? "" : ", no AVX");
        }
    }
}

// The engine decides AVX in one place: switched off, no part of the block runs its AVX form;
// switched on where the processor has AVX, every part that has one does.
TEST(DspEngine, TheVectorChoiceReachesEveryPartThatHasAnAvxForm) {
    const unsigned every =
        DspEngine::kWideBlock | DspEngine::kWideEqualiser | DspEngine::kWideLoudness | DspEngine::kWideSpectrum;
    for (bool wide : {false, true}) {
        auto e = std::make_unique<DspEngine>();
        e->setSampleRate(kFs);
        e->params.AutoGn = true;
        for (int k = 0; k < 4; ++k)
            e->eq.setBandGain(k, 6.0f); // four bands in use: one group of the four-band form
        e->setWideVectors(wide);
        render(*e, sine(1024, 0.5f, 440.0f, kFs), 512);
        EXPECT_EQ(e->widePathsRun(), wide && wideVectorsAvailable() ? every : 0u) << wide;
    }
}

// The engine sets flush-to-zero and denormals-are-zero for its block itself, so a caller that
// leaves them off (the renderer, a benchmark, a host that clears them) hears the same bits as
// one that set them, and gets its own control word back. The input is a tone that stops, so the
// recursions decay through the denormal range, with denormal host samples in the tail.
TEST(EngineFrame, SameBitsWhateverTheCallersFlushModeAndTheCallersWordComesBack) {
    StereoBuffer in = sine(6000, 0.5f, 220.0f, kFs);
    for (size_t j = 3000; j < in.size(); ++j) in.l[j] = in.r[j] = j % 7 == 0 ? 3e-39f : 0.0f;
    const auto renderWith = [&](bool callerFlush) {
        auto e = std::make_unique<DspEngine>();
        e->setSampleRate(kFs);
        e->params.F_Mode = 5, e->params.F_Feed = 0.7f, e->params.P_Feed = 0.8f, e->params.AutoGn = true;
        const std::optional<ScopedDenormalFlush> flush =
            callerFlush ? std::make_optional<ScopedDenormalFlush>() : std::nullopt;
        const uint32_t before = currentFpControlWord();
        const StereoBuffer out = render(*e, in, 256);
        EXPECT_EQ(currentFpControlWord(), before);
        return out;
    };
    const uint32_t word = currentFpControlWord();
    ASSERT_EQ(word & kFlushDenormalBits, 0u) << "the test starts with denormals kept";
    const StereoBuffer plain = renderWith(false), flushed = renderWith(true);
    EXPECT_EQ(plain.l, flushed.l);
    EXPECT_EQ(plain.r, flushed.r);
    EXPECT_EQ(currentFpControlWord(), word);
}
