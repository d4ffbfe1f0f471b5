// Delay section: delays, voice spans, tone filter, feedback and the thru-zero dry path, measured
// with impulses and sines against the mode definitions.
#include "dsp/engine_params.h"
#include "dsp/delay_section.h"
#include "dsp/dsp_engine.h"
#include "dsp/primitives.h"
#include "support/delay_reference.h"
#include "support/engine_harness.h"
#include "support/hermite_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace zephyl;

namespace {

constexpr double kTwoPiD = 2.0 * 3.14159265358979323846;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A phase in [0, 1).
float frac01(float v) {
    return v - std::floor(v);
}

// The one-pole pole for a -3 dB point at fc, solved from |H|^2 = 1/2 in double precision.
double onePolePole(double fc, double fs) {
    const double c = 2.0 - std::cos(kTwoPiD * fc / fs);
    return c - std::sqrt(c * c - 1.0);
}

// Position -> samples for the single-tap modes: pos (M - 0.2) + 0.2 ms.
double singleTapSamples(double pos, double maxMs, double fs) {
    return (pos * (maxMs - 0.2) + 0.2) * 0.001 * fs;
}

// A delay section driven one sample at a time with hand-held modulation.
struct Rig {
    std::unique_ptr<DelaySection> delay = std::make_unique<DelaySection>();
    EngineParams p;
    LfoValues lfo;
    ModulationState mod;
    StereoPair gate;
    float envelope = 0.0f;
    float fs = 44100.0f;
    StereoPair injected; // what feedback added to the flanger lines in the last step

    explicit Rig(int mode, float fsHz = 44100.0f) : fs(fsHz) {
        p.F_Mode = mode;
        p.F_Dpth = 0.0f;
        p.F_Feed = 0.0f;
        p.F_FbIv = false;
        p.F_Sprd = 0.0f;
        p.F_Wave = 0;
        delay->prepareBlock(fs);
    }

    StereoPair step(StereoPair x) {
        delay->write(x, x);
        processDelaySample(*delay, p, lfo, mod, gate, envelope, fs);
        const int at = delay->writeIndex;
        injected = {ringSample(delay->flangerLineL, at) - x.l, ringSample(delay->flangerLineR, at) - x.r};
        const StereoPair out = delay->out;
        delay->advance();
        return out;
    }
    float step(float x) { return step(StereoPair{x, x}).l; }

    std::vector<float> impulseResponse(int length) {
        std::vector<float> h(static_cast<size_t>(length));
        for (int n = 0; n < length; ++n)
            h[static_cast<size_t>(n)] = step(n == 0 ? 1.0f : 0.0f);
        return h;
    }
};

struct Pulse {
    double area = 0.0;
    double centroid = 0.0;
};

// Area and centre of mass of h over [from, to).
Pulse pulseIn(const std::vector<float>& h, int from, int to) {
    Pulse pu;
    double moment = 0.0;
    for (int n = std::max(from, 0); n < std::min(to, static_cast<int>(h.size())); ++n) {
        pu.area += h[static_cast<size_t>(n)];
        moment += static_cast<double>(n) * h[static_cast<size_t>(n)];
    }
    pu.centroid = pu.area != 0.0 ? moment / pu.area : -1.0;
    return pu;
}

// Steady-state gain of a sample-by-sample system for a sine at freqHz (amplitude ratio).
double sineGain(const std::function<float(float)>& system, double freqHz, double fs, double amplitude = 0.5) {
    const int settle = 4096, window = 16384;
    double s = 0.0, c = 0.0;
    for (int n = 0; n < settle + window; ++n) {
        const double ph = kTwoPiD * freqHz * n / fs;
        const float y = system(static_cast<float>(amplitude * std::sin(ph)));
        if (n >= settle) {
            s += y * std::sin(ph);
            c += y * std::cos(ph);
        }
    }
    return 2.0 * std::sqrt(s * s + c * c) / window / amplitude;
}

// Deterministic white noise in [-1, 1].
struct Noise {
    unsigned state = 12345u;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

} // namespace

// ---- Single-tap modes: delay mapping, comb, tone filter --------------------------------------

struct FixedTapCase {
    int mode;
    float fs;
    float dly;
    double maxMs;
};

class FixedTap : public ::testing::TestWithParam<FixedTapCase> {};

TEST_P(FixedTap, ImpulseArrivesAtTheMappedDelay) {
    const FixedTapCase c = GetParam();
    Rig rig(c.mode, c.fs);
    rig.p.F_Dly = c.dly;
    rig.envelope = 0.5f; // "ENV" then sits exactly on F_Dly
    const double d = singleTapSamples(c.dly, c.maxMs, c.fs);
    const std::vector<float> h = rig.impulseResponse(static_cast<int>(d) + 200);

    // The Hermite read reproduces linear ramps, so the response's centre of mass is the delay; the
    // "BBD" one-pole adds its own centre of mass p / (1 - p).
    const double pole = c.mode == kDelayBbd ? onePolePole(2500.0, c.fs) : 0.0;
    // Ring positions are f32: near the top of the 16384-sample ring the fraction is resolved to
    // about 1e-3 sample, which bounds how exactly the kernel weights sum to 1.
    const Pulse pu = pulseIn(h, 0, static_cast<int>(h.size()));
    EXPECT_NEAR(pu.area, 1.0, 1e-3);
    EXPECT_NEAR(pu.centroid, d + pole / (1.0 - pole), 2e-3);
    if (c.mode != kDelayBbd && std::fabs(d - std::round(d)) < 1e-3) {
        EXPECT_NEAR(h[static_cast<size_t>(std::lround(d))], 1.0f, 1e-3f);
        for (int n = 0; n + 2 < std::lround(d); ++n)
            ASSERT_EQ(h[static_cast<size_t>(n)], 0.0f) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FixedTap,
    ::testing::Values(FixedTapCase{kDelayThruZero, 48000.0f, static_cast<float>((100.0 / 48.0 - 0.2) / 12.3),
                                   12.5},
                      FixedTapCase{kDelayThruZero, 44100.0f, 1.0f, 12.5}, // 551.25 samples
                      FixedTapCase{kDelayComb, 44100.0f, 0.0f, 3.0},      // 8.82 samples
                      FixedTapCase{kDelayComb, 96000.0f, 1.0f, 3.0},      // exactly 288 samples
                      FixedTapCase{kDelayEnvelope, 44100.0f, 0.5f, 12.5},
                      FixedTapCase{kDelayBbd, 44100.0f, static_cast<float>(4.8 / 12.3), 12.5})); // 5 ms

TEST(DelaySectionComb, FixedCombHasItsFirstNotchAtHalfTheInverseDelay) {
    // 0.2 ms = 8.82 samples at 44.1 kHz: dry + wet cancel where the delay is half a period, 2500 Hz.
    double minGain = 1e9, minAt = 0.0;
    for (double f = 1000.0; f <= 4000.0; f += 25.0) {
        Rig rig(kDelayComb);
        rig.p.F_Dly = 0.0f;
        const double g = sineGain([&](float x) { return 0.5f * (x + rig.step(x)); }, f, 44100.0);
        if (g < minGain) minGain = g, minAt = f;
    }
    EXPECT_NEAR(minAt, 2500.0, 25.0);
    EXPECT_LT(minGain, 0.02);

    Rig rig(kDelayComb);
    rig.p.F_Dly = 0.0f;
    EXPECT_GT(sineGain([&](float x) { return 0.5f * (x + rig.step(x)); }, 5000.0, 44100.0),
              0.98); // next peak
}

TEST(DelaySectionBbd, FiveMillisecondDelayLowPassesAt2500Hz) {
    const float dly = static_cast<float>(4.8 / 12.3); // 0.2 + pos x 12.3 = 5 ms
    Rig rig(kDelayBbd);
    rig.p.F_Dly = dly;
    rig.step(0.0f);
    const double pole = onePolePole(2500.0, 44100.0);
    EXPECT_NEAR(rig.delay->tone[0].fbWeight, -pole, 1e-5);
    EXPECT_NEAR(rig.delay->tone[0].inWeight, 1.0 - pole, 1e-5);
    EXPECT_EQ(rig.delay->tone[1].fbWeight, rig.delay->tone[0].fbWeight);

    auto gainAt = [&](double f) {
        Rig r(kDelayBbd);
        r.p.F_Dly = dly;
        return sineGain([&](float x) { return r.step(x); }, f, 44100.0);
    };
    EXPECT_NEAR(gainAt(2500.0), std::sqrt(0.5), 0.005);
    EXPECT_GT(gainAt(200.0), 0.99);
    EXPECT_LT(gainAt(12000.0), 0.35);
}

TEST(DelaySectionBbd, CutoffStaysAt2500HzAcrossTheDelayRangeAndRates) {
    for (const float fs : {44100.0f, 96000.0f}) {
        for (const float dly : {0.0f, 0.5f, 1.0f}) {
            Rig rig(kDelayBbd, fs);
            rig.p.F_Dly = dly;
            rig.step(0.0f);
            EXPECT_NEAR(rig.delay->tone[0].fbWeight, -onePolePole(2500.0, fs), 1e-5) << fs << " " << dly;
        }
    }
}

TEST(DelaySectionBbd, ToneFilterPoleFollowsTheCutoffLimits) {
    // Single-precision design: c - sqrt(c^2 - 1) loses a few bits as fc falls and c nears 1.
    EXPECT_NEAR(toneFilterPole(2500.0f, 44100.0f), onePolePole(2500.0, 44100.0), 1e-5);
    EXPECT_NEAR(toneFilterPole(30000.0f, 44100.0f), onePolePole(0.48 * 44100.0, 44100.0), 1e-5);
    EXPECT_NEAR(toneFilterPole(50.0f, 44100.0f), onePolePole(200.0, 44100.0), 1e-5);
}

// ---- Thru-zero dry path ------------------------------------------------------------------------

namespace {
// Engine with every optional stage off, the phaser idle (the flanger lines get the high band), no
// feedback and no sweep: the output is the mix of the "TZF" wet and its 2.1 ms dry pair.
double thruZeroEngineGain(float dly, double freqHz) {
    auto engine = zephyl::testing::makeNeutralEngine(44100.0f);
    auto& q = engine->params;
    storeRelaxed(q.F_Mode, 1);
    storeRelaxed(q.F_Dly, dly);
    storeRelaxed(q.DryWet, 0.5f);
    constexpr int kBlock = 512, kBlocks = 40, kSettleBlocks = 8;
    constexpr double fs = 44100.0, amplitude = 0.05;
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
    double s = 0.0, c = 0.0;
    int n = 0, counted = 0;
    for (int b = 0; b < kBlocks; ++b) {
        for (int j = 0; j < kBlock; ++j)
            in[static_cast<size_t>(j)] =
                static_cast<float>(amplitude * std::sin(kTwoPiD * freqHz * (n + j) / fs));
        engine->processEngineBlock(in.data(), in.data(), outL.data(), outR.data(), kBlock, false, 120.0f,
                                   -1.0);
        for (int j = 0; j < kBlock; ++j, ++n) {
            if (b < kSettleBlocks) continue;
            const double ph = kTwoPiD * freqHz * n / fs;
            s += outL[static_cast<size_t>(j)] * std::sin(ph);
            c += outL[static_cast<size_t>(j)] * std::cos(ph);
            ++counted;
        }
    }
    return 2.0 * std::sqrt(s * s + c * c) / counted / amplitude;
}

// F_Dly that puts the "TZF" wet tap `samples` old at 44.1 kHz.
float thruZeroDlyFor(double samples) {
    return static_cast<float>((samples / 44.1 - 0.2) / 12.3);
}
} // namespace

TEST(DelaySectionThruZero, DryPathIsTheHighBandTwoPointOneMillisecondsBack) {
    Rig rig(kDelayThruZero);
    EXPECT_EQ(rig.delay->tzfDryDelay, 92); // trunc(0.0021 x 44100)
    rig.delay->prepareBlock(48000.0f);
    EXPECT_EQ(rig.delay->tzfDryDelay, 100);
    rig.delay->prepareBlock(1.0e7f);
    EXPECT_EQ(rig.delay->tzfDryDelay, 16364);

    rig.delay->prepareBlock(44100.0f);
    std::vector<float> dry;
    for (int n = 0; n < 200; ++n) {
        rig.step(n == 0 ? 1.0f : 0.0f);
        rig.delay->writeIndex = (rig.delay->writeIndex - 1) & 16383; // look at the sample just processed
        dry.push_back(rig.delay->thruZeroDry().l);
        rig.delay->advance();
    }
    for (int n = 0; n < 200; ++n)
        EXPECT_EQ(dry[static_cast<size_t>(n)], n == 92 ? 1.0f : 0.0f) << n;
}

TEST(DelaySectionThruZero, WetMeetsTheDryPathNearDly0153AndNotchesEitherSide) {
    // At F_Dly 0.153 the wet tap is 91.8 samples old against the 92-sample dry path: flat.
    for (const double f : {3307.5, 5512.5, 7717.5, 9922.5, 4410.0})
        EXPECT_GT(thruZeroEngineGain(0.153f, f), 0.95) << f << " Hz";
    // 20 samples either way: cancellation at odd multiples of fs / 40 = 1102.5 Hz, full gain at
    // multiples of 2205 Hz.
    for (const double offset : {-20.0, 20.0}) {
        const float dly = thruZeroDlyFor(92.0 + offset);
        for (const double f : {3307.5, 5512.5, 9922.5})
            EXPECT_LT(thruZeroEngineGain(dly, f), 0.05) << offset << " samples, " << f << " Hz";
        EXPECT_GT(thruZeroEngineGain(dly, 4410.0), 0.95) << offset;
    }
}

TEST(DelaySectionThruZero, TheEngineReportsTheLatencyAnImpulseShowsInEveryMode) {
    // Dry only: an impulse comes out where the dry path puts it, which is what a host must
    // compensate. Only "TZF" delays that path.
    for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
        for (int mode = kDelayBbd; mode <= kDelayEnsemble; ++mode) {
            auto engine = zephyl::testing::makeNeutralEngine(fs);
            storeRelaxed(engine->params.F_Mode, mode);
            storeRelaxed(engine->params.DryWet, 0.0f);
            zephyl::testing::StereoBuffer in(4096);
            in.l[0] = in.r[0] = 0.5f;
            const zephyl::testing::StereoBuffer out = zephyl::testing::render(*engine, in, 512);
            size_t peak = 0;
            for (size_t i = 0; i < out.size(); ++i)
                if (std::fabs(out.l[i]) > std::fabs(out.l[peak])) peak = i;
            const int expected = mode == kDelayThruZero ? thruZeroDryDelaySamples(fs) : 0;
            EXPECT_EQ(engine->latencySamples(), expected) << "mode " << mode << " at " << fs;
            EXPECT_EQ(static_cast<int>(peak), engine->latencySamples()) << "mode " << mode << " at " << fs;
            EXPECT_GT(std::fabs(out.l[peak]), 0.25f) << "mode " << mode << " at " << fs;
        }
    }
    // 100 samples at 48 kHz; the figure follows the rate and the mode, nothing else.
    auto engine = zephyl::testing::makeNeutralEngine(48000.0f);
    storeRelaxed(engine->params.F_Mode, static_cast<int>(kDelayThruZero));
    EXPECT_EQ(engine->latencySamples(), 100);
    storeRelaxed(engine->params.F_Dly, 0.9f);
    storeRelaxed(engine->params.DryWet, 1.0f);
    EXPECT_EQ(engine->latencySamples(), 100);
    engine->setSampleRate(44100.0f);
    EXPECT_EQ(engine->latencySamples(), 92);
}

// ---- Chorus and ensemble voices -----------------------------------------------------------------

TEST(DelaySectionChorus, LeftVoiceOneSpansItsRangeAndAllVoicesStayInside) {
    EngineParams p;
    p.F_Dly = 1.0f;
    p.F_Dpth = 1.0f;
    p.F_Sprd = 0.5f;
    p.F_Wave = 0;
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 4096; ++i) {
        const ChorusVoiceDelays d = chorusVoiceDelaysMs(p, static_cast<float>(i) / 4096.0f, {});
        lo = std::min(lo, d.left[0]);
        hi = std::max(hi, d.left[0]);
    }
    EXPECT_NEAR(lo, 18.8f, 1e-3f);
    EXPECT_NEAR(hi, 29.2f, 1e-3f);

    // Every wave, both ends of delay and depth, full gate modulation either way, whole cycles.
    for (int wave = 0; wave < 6; ++wave)
        for (const float dly : {0.0f, 1.0f})
            for (const float dpth : {0.0f, 1.0f})
                for (const float n : {-1.0f, 0.0f, 1.0f}) {
                    p.F_Wave = wave, p.F_Dly = dly, p.F_Dpth = dpth, p.F_Sprd = 1.0f;
                    for (int i = 0; i < 1024; ++i) {
                        const ChorusVoiceDelays d =
                            chorusVoiceDelaysMs(p, static_cast<float>(i) / 1024.0f, {n, n});
                        for (const float ms : {d.left[0], d.left[1], d.right[0], d.right[1]}) {
                            ASSERT_GE(ms, 1.0f);
                            ASSERT_LE(ms, 38.0f);
                        }
                    }
                }
    // Out-of-range inputs are held at the limits.
    p.F_Dly = 5.0f;
    EXPECT_EQ(chorusVoiceDelaysMs(p, 0.3f, {}).right[1], 38.0f);
    p.F_Dly = 0.0f;
    EXPECT_EQ(chorusVoiceDelaysMs(p, 0.3f, {-10.0f, -10.0f}).left[0], 1.0f);
}

TEST(DelaySectionEnsemble, LeftVoiceZeroSpansThreeToFifteenMsAndNoVoiceReaches42) {
    EngineParams p;
    p.F_Dly = 0.0f;
    p.F_Dpth = 1.0f;
    p.F_Wave = 0;
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 256; ++k) {
            const EnsembleVoiceDelays d =
                ensembleVoiceDelaysMs(p, static_cast<float>(i) / 256.0f, static_cast<float>(k) / 256.0f, {});
            lo = std::min(lo, d.left[0]);
            hi = std::max(hi, d.left[0]);
        }
    EXPECT_NEAR(lo, 3.0f, 1e-3f);
    EXPECT_NEAR(hi, 15.0f, 1e-3f);

    float highest = 0.0f;
    for (int wave = 0; wave < 6; ++wave)
        for (const float dly : {0.0f, 1.0f})
            for (const float n : {-1.0f, 1.0f}) {
                p.F_Wave = wave, p.F_Dly = dly, p.F_Sprd = 1.0f;
                for (int i = 0; i < 128; ++i)
                    for (int k = 0; k < 128; ++k) {
                        const EnsembleVoiceDelays d = ensembleVoiceDelaysMs(
                            p, static_cast<float>(i) / 128.0f, static_cast<float>(k) / 128.0f, {n, n});
                        for (int v = 0; v < 3; ++v)
                            for (const float ms : {d.left[v], d.right[v]}) {
                                ASSERT_GE(ms, 1.5f);
                                highest = std::max(highest, ms);
                            }
                    }
            }
    EXPECT_LT(highest, 42.0f);
    EXPECT_GT(highest, 40.0f); // 29 + 6 + 2.8 + 0.5 + 3 at the extremes
}

// The voice laws, evaluated over lanes with the engine's own sine, against a transcription in
// double with the library's: every wave (the S&H curve included), with spread, drift and gate
// modulation, within a few float rounding steps of the millisecond values.
TEST(DelaySectionVoices, EveryWaveFollowsTheVoiceLawsInDouble) {
    constexpr double kTau = 2.0 * 3.14159265358979323846;
    const auto wave = [&](int w, double q) {
        q -= std::floor(q);
        switch (w) {
        case 1:
            return 4.0 * std::fabs(q - 0.5) - 1.0;
        case 2:
            return 2.0 * q - 1.0;
        case 3:
            return 1.0 - 2.0 * q;
        case 4:
            return q < 0.5 ? 1.0 : -1.0;
        case 5:
            return 0.7 * std::sin(3.0 * kTau * q + 0.7) + 0.3 * std::cos(7.0 * kTau * q);
        default:
            return std::sin(kTau * q);
        }
    };
    // At the square's edges the float phase sum's last bit decides the side.
    const auto onSquareEdge = [](double q) {
        const double f = std::fmod(q, 0.5);
        return f < 1e-6 || f > 0.5 - 1e-6;
    };
    EngineParams p;
    p.F_Dly = 0.4f, p.F_Dpth = 0.9f, p.F_Sprd = 0.7f;
    const double spread = 0.5 * p.F_Sprd;
    for (int w = 0; w < 6; ++w)
        for (int i = 0; i < 512; ++i) {
            p.F_Wave = w;
            const float phase = static_cast<float>(i) / 512.0f,
                        drift = static_cast<float>((i * 37) % 512) / 512.0f;
            const StereoPair gate{0.3f, -0.6f};
            const double base = 7.0 + 17.0 * p.F_Dly, sweep = 5.2 * p.F_Dpth;
            const double chorus[4] = {wave(w, phase) * sweep + base + 2.5 * gate.l,
                                      wave(w, phase + 0.25) * sweep + base + 1.8 + 2.5 * gate.l,
                                      wave(w, phase + spread) * sweep + base + 0.6 + 2.5 * gate.r,
                                      wave(w, phase + spread + 0.25) * sweep + base + 2.4 + 2.5 * gate.r};
            const ChorusVoiceDelays c = chorusVoiceDelaysMs(p, phase, gate);
            const float gotChorus[4] = {c.left[0], c.left[1], c.right[0], c.right[1]};
            const double eBase = 9.0 + 20.0 * p.F_Dly, eSweep = 6.0 * p.F_Dpth;
            const EnsembleVoiceDelays e = ensembleVoiceDelaysMs(p, phase, drift, gate);
            for (int k = 0; k < 4; ++k) {
                if (w == 4 && onSquareEdge(phase + (k & 1) * 0.25 + (k >> 1) * spread)) continue;
                EXPECT_NEAR(gotChorus[k], std::clamp(chorus[k], 1.0, 38.0), 2e-5)
                    << "wave " << w << " @ " << phase;
            }
            for (int k = 0; k < 3; ++k) {
                const double third = k / 3.0;
                const double left =
                    (0.82 * wave(w, phase + third) + 0.18 * std::sin(kTau * (drift + third))) * eSweep +
                    eBase + 1.4 * k + 3.0 * gate.l;
                const double right = (0.82 * wave(w, phase + spread + third) +
                                      0.18 * std::sin(kTau * (drift + spread + third))) *
                                         eSweep +
                                     eBase + 1.4 * k + 0.5 + 3.0 * gate.r;
                if (w == 4 && (onSquareEdge(phase + third) || onSquareEdge(phase + spread + third))) continue;
                EXPECT_NEAR(e.left[k], std::clamp(left, 1.5, 42.0), 2e-5) << "wave " << w << " @ " << phase;
                EXPECT_NEAR(e.right[k], std::clamp(right, 1.5, 42.0), 2e-5) << "wave " << w << " @ " << phase;
            }
        }
}

// The voices heard in the output sit at the phase-derived delays with the mode's weights.
struct VoiceCase {
    int mode;
    float flangerPhase;
    float driftPhase;
};

class VoiceTaps : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(VoiceTaps, ImpulseShowsEachVoiceAtItsDelayWithItsWeight) {
    const VoiceCase c = GetParam();
    Rig rig(c.mode);
    rig.p.F_Dly = 0.6f;
    rig.p.F_Dpth = 1.0f;
    rig.p.F_Sprd = 0.5f;
    rig.mod.flangerPhase = c.flangerPhase;
    rig.mod.driftPhase = c.driftPhase;
    rig.lfo = {0.0f, 0.0f, 0.9f, -0.9f}; // a cross-modulated fL/fR must not move the voices

    // Expected delays (ms) and weights straight from the mode definitions, sine wave.
    auto w = [](double q) { return std::sin(kTwoPiD * q); };
    auto frac = [](double v) { return v - std::floor(v); };
    std::vector<double> msL, msR, weight;
    double fc;
    if (c.mode == kDelayChorus) {
        const double b = 7.0 + 17.0 * 0.6, s = 5.2, p1 = c.flangerPhase, q1 = frac(p1 + 0.25);
        msL = {w(p1) * s + b, w(frac(p1 + 0.25)) * s + b + 1.8};
        msR = {w(q1) * s + b + 0.6, w(frac(q1 + 0.25)) * s + b + 2.4};
        weight = {0.55, 0.45};
        fc = 11500.0;
    } else {
        const double b = 9.0 + 20.0 * 0.6, s = 6.0;
        for (int k = 0; k < 3; ++k) {
            const double o = k / 3.0;
            msL.push_back((0.82 * w(c.flangerPhase + o) + 0.18 * w(c.driftPhase + o)) * s + b + 1.4 * k);
            msR.push_back((0.82 * w(c.flangerPhase + 0.25 + o) + 0.18 * w(c.driftPhase + 0.25 + o)) * s + b +
                          1.4 * k + 0.5);
            weight.push_back(0.36);
        }
        fc = 13500.0;
    }
    const double pole = onePolePole(fc, 44100.0);
    const double toneCentre = pole / (1.0 - pole);

    std::vector<float> hL, hR;
    for (int n = 0; n < 2000; ++n) {
        const StereoPair y = rig.step(StereoPair{n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f});
        hL.push_back(y.l);
        hR.push_back(y.r);
    }
    for (size_t v = 0; v < msL.size(); ++v) {
        for (const auto& [ms, h] : {std::pair{msL[v], &hL}, std::pair{msR[v], &hR}}) {
            const double d = ms * 44.1;
            const Pulse pu = pulseIn(*h, static_cast<int>(d) - 3, static_cast<int>(d) + 12);
            EXPECT_NEAR(pu.area, weight[v], 1e-3) << "voice " << v << " at " << ms << " ms";
            EXPECT_NEAR(pu.centroid, d + toneCentre, 0.02) << "voice " << v << " at " << ms << " ms";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, VoiceTaps,
    ::testing::Values(VoiceCase{kDelayChorus, 0.0f, 0.0f}, VoiceCase{kDelayChorus, 0.37f, 0.0f},
                      VoiceCase{kDelayChorus, 0.8f, 0.0f}, VoiceCase{kDelayEnsemble, 0.0f, 0.0f},
                      VoiceCase{kDelayEnsemble, 0.21f, 0.64f}, VoiceCase{kDelayEnsemble, 0.9f, 0.33f}));

// ---- Published position, gate modulation and the envelope blend ---------------------------------

struct PositionCase {
    const char* name;
    int mode;
    float dly, dpth, fL, envelope, phase, gate;
    float expected;
};

class PublishedPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PublishedPosition, FollowsTheModeFormula) {
    const PositionCase c = GetParam();
    Rig rig(c.mode);
    rig.p.F_Dly = c.dly;
    rig.p.F_Dpth = c.dpth;
    rig.lfo.fL = rig.lfo.fR = c.fL;
    rig.envelope = c.envelope;
    rig.mod.flangerPhase = c.phase;
    rig.gate = {c.gate, c.gate};
    rig.step(0.0f);
    EXPECT_NEAR(rig.delay->publishedPosition, c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PublishedPosition,
    ::testing::Values(
        // Single tap: pos = u x 0.5 x F_Dpth + F_Dly + 0.25 n, limited to [0, 1] (a sweep that
        // would leave the range is scaled into it, below).
        PositionCase{"BbdLfo", kDelayBbd, 0.4f, 0.6f, 0.5f, 0.0f, 0.0f, 0.0f, 0.55f},
        PositionCase{"BbdGate", kDelayBbd, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.525f},
        PositionCase{"TzfGateDown", kDelayThruZero, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.15f},
        PositionCase{"CombCeiling", kDelayComb, 0.9f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        PositionCase{"CombFloor", kDelayComb, 0.1f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        // "ENV": u = 0.5 fL + 0.5 (2 envelope - 1). F_Dly 0.25 +- 0.5 would leave the range, so
        // the sweep is scaled onto [0, 0.75]: pos = 0.375 + 0.375 u.
        PositionCase{"EnvFull", kDelayEnvelope, 0.25f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5625f},
        PositionCase{"EnvHalf", kDelayEnvelope, 0.25f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.375f},
        PositionCase{"EnvSilent", kDelayEnvelope, 0.25f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1875f},
        PositionCase{"EnvWithLfo", kDelayEnvelope, 0.25f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.75f},
        PositionCase{"EnvInRange", kDelayEnvelope, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f},
        // "CHORUS": (cL1 - 7) / 22 from the phase; fL is ignored, the gate adds 2.5 n ms.
        PositionCase{"ChorusGate", kDelayChorus, 0.5f, 0.0f, 0.9f, 0.0f, 0.0f, 1.0f, 0.5f},
        PositionCase{"ChorusPhase", kDelayChorus, 0.5f, 1.0f, -0.9f, 0.0f, 0.25f, 0.0f,
                     (15.5f + 5.2f - 7.0f) / 22.0f},
        PositionCase{"ChorusCeiling", kDelayChorus, 1.0f, 1.0f, 0.0f, 0.0f, 0.25f, 1.0f, 1.0f},
        // "ENSEMBLE": (dL0 - 9) / 26, the gate adds 3 n ms.
        PositionCase{"EnsembleGate", kDelayEnsemble, 0.5f, 0.0f, 0.9f, 0.0f, 0.0f, -1.0f, 7.0f / 26.0f},
        PositionCase{"EnsembleFloor", kDelayEnsemble, 0.0f, 1.0f, 0.0f, 0.0f, 0.75f, -1.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct SweepRangeCase {
    const char* name;
    float dly, dpth;
    bool gated; // the gate steps the flanger, Gt_Dpth 1
    float lowest, highest;
};

class SingleTapSweepRange : public ::testing::TestWithParam<SweepRangeCase> {};

TEST_P(SingleTapSweepRange, TravelsTheRangeTheClippedSweepReachedWithoutStopping) {
    // The extremes of u x depth + centre + gate x n over u and n in [-1, 1] (n only when the
    // gate steps the flanger): the ends of the unscaled sweep, each limited to the range. Inside
    // the range the law is the plain one, bit for bit.
    const SweepRangeCase c = GetParam();
    EngineParams p;
    p.F_Dly = c.dly;
    p.F_Dpth = c.dpth;
    p.Gt_En = c.gated;
    p.Gt_Tgt = 2;
    p.Gt_Dpth = 1.0f;
    const SweepScale s = singleTapSweep(p);
    const float n = c.gated ? 1.0f : 0.0f;
    EXPECT_NEAR(s.centre - s.depth - s.gate * n, c.lowest, 1e-6f);
    EXPECT_NEAR(s.centre + s.depth + s.gate * n, c.highest, 1e-6f);
    const bool inside = c.dly - 0.5f * c.dpth - 0.25f * n >= 0.0f && c.dly + 0.5f * c.dpth + 0.25f * n <= 1.0f;
    if (inside) {
        EXPECT_EQ(s.depth, 0.5f * c.dpth);
        EXPECT_EQ(s.centre, c.dly);
        EXPECT_EQ(s.gate, 0.25f);
    } else {
        // One scale for the LFO and the gate, so the shape of the sweep is kept.
        EXPECT_NEAR(s.depth / s.gate, 2.0f * c.dpth, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SingleTapSweepRange,
    ::testing::Values(SweepRangeCase{"Inside", 0.5f, 0.6f, false, 0.2f, 0.8f},
                      SweepRangeCase{"WholeRange", 0.5f, 1.0f, false, 0.0f, 1.0f},
                      SweepRangeCase{"Fixed", 0.0f, 0.0f, false, 0.0f, 0.0f},
                      SweepRangeCase{"BelowTheFloor", 0.25f, 0.7f, false, 0.0f, 0.6f},
                      SweepRangeCase{"FarBelow", 0.15f, 0.6f, false, 0.0f, 0.45f},
                      SweepRangeCase{"AboveTheCeiling", 0.9f, 0.6f, false, 0.6f, 1.0f},
                      SweepRangeCase{"BothEnds", 0.5f, 1.0f, true, 0.0f, 1.0f},
                      SweepRangeCase{"GateBelow", 0.1f, 0.0f, true, 0.0f, 0.35f},
                      SweepRangeCase{"GateInside", 0.5f, 0.4f, true, 0.05f, 0.95f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleTapSweepRange, AScaledSweepStandsAtAnEndOnlyAtTheLfoTurningPoint) {
    // A triangle through a sweep that would clip 14 % of the time: the published position
    // reaches 0 once per cycle, for a sample, and moves on.
    Rig rig(kDelayBbd, 48000.0f);
    rig.p.F_Dly = 0.25f;
    rig.p.F_Dpth = 0.7f;
    const int period = 4800;
    int atAnEnd = 0;
    float lowest = 1.0f, highest = 0.0f;
    for (int n = 0; n < 2 * period; ++n) {
        const float q = frac01(static_cast<float>(n) / period);
        rig.lfo.fL = rig.lfo.fR = 4.0f * std::fabs(q - 0.5f) - 1.0f;
        rig.step(0.0f);
        const float pos = rig.delay->publishedPosition;
        atAnEnd += pos <= 0.0f || pos >= 1.0f;
        lowest = std::min(lowest, pos);
        highest = std::max(highest, pos);
    }
    EXPECT_LE(atAnEnd, 2);
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_NEAR(highest, 0.6f, 1e-6f);
}

// ---- Feedback --------------------------------------------------------------------------------

struct FeedbackCase {
    int mode;
    float gain;
    int firstPass; // samples before any tap can read back an earlier injection (F_Dly 0.5, no sweep)
};

class Feedback : public ::testing::TestWithParam<FeedbackCase> {};

TEST_P(Feedback, InjectsSoftClipOfGainTimesWetAndInversionFlipsIt) {
    const FeedbackCase c = GetParam();
    auto run = [&](bool invert) {
        Rig rig(c.mode);
        rig.p.F_Dly = 0.5f;
        rig.p.F_Feed = 0.8f;
        rig.p.F_FbIv = invert;
        rig.envelope = 0.5f;
        Noise noise;
        std::vector<float> injected;
        const float k = (invert ? -1.0f : 1.0f) * c.gain * 0.8f;
        for (int n = 0; n < c.firstPass; ++n) {
            const StereoPair y = rig.step(StereoPair{noise(), noise()});
            EXPECT_NEAR(rig.injected.l, softClip(k * y.l), 1e-6f) << n;
            EXPECT_NEAR(rig.injected.r, softClip(k * y.r), 1e-6f) << n;
            injected.push_back(rig.injected.l);
        }
        return injected;
    };
    const std::vector<float> plain = run(false), inverted = run(true);
    double energy = 0.0;
    for (size_t n = 0; n < plain.size(); ++n) {
        ASSERT_NEAR(inverted[n], -plain[n], 1e-6f) << n;
        energy += plain[n] * plain[n];
    }
    EXPECT_GT(energy, 1.0);
}

TEST_P(Feedback, EachInjectedSampleAddsAtMostOne) {
    const FeedbackCase c = GetParam();
    for (const bool invert : {false, true}) {
        Rig rig(c.mode);
        rig.p.F_Dly = 0.3f;
        rig.p.F_Dpth = 1.0f;
        rig.p.F_Feed = 1.0f;
        rig.p.F_FbIv = invert;
        Noise noise;
        float largest = 0.0f;
        for (int n = 0; n < 20000; ++n) {
            rig.mod.flangerPhase = frac01(static_cast<float>(n) / 3000.0f);
            rig.lfo.fL = rig.lfo.fR = std::sin(static_cast<float>(n) / 500.0f);
            const StereoPair y = rig.step(StereoPair{30.0f * noise(), 30.0f * noise()});
            ASSERT_TRUE(std::isfinite(y.l) && std::isfinite(y.r)) << n;
            largest = std::max({largest, std::fabs(rig.injected.l), std::fabs(rig.injected.r)});
        }
        EXPECT_LE(largest, 1.0f + 1e-5f); // measured against a 30-amplitude sample: rounding only
        EXPECT_GT(largest, 0.99f);        // the loud signal really hits the saturator
    }
}

// First taps at F_Dly 0.5: 6.35 ms single tap (280 samples), 1.6 ms comb (70.6), 15.5 ms chorus
// (683.6), 19 ms ensemble (837.9); a second pass can start 4 samples before twice that.
INSTANTIATE_TEST_SUITE_P(
    Modes, Feedback,
    ::testing::Values(FeedbackCase{kDelayBbd, 0.97f, 550}, FeedbackCase{kDelayThruZero, 0.97f, 550},
                      FeedbackCase{kDelayComb, 0.97f, 130}, FeedbackCase{kDelayEnvelope, 0.97f, 550},
                      FeedbackCase{kDelayChorus, 0.52f, 1350}, FeedbackCase{kDelayEnsemble, 0.42f, 1650}));

// ---- Reads across the end of the ring ------------------------------------------------------------

namespace {
// The section as a plain 16384-sample ring pair read through readTap (hermiteRead), with the
// mode's voice gains, tone filter and feedback written out from their definitions.
struct PlainRings {
    std::vector<float> flangerL = std::vector<float>(kDelayLineLength, 0.0f);
    std::vector<float> flangerR = std::vector<float>(kDelayLineLength, 0.0f);
    std::vector<float> dryL = std::vector<float>(kDelayLineLength, 0.0f);
    int writeIndex = 0;
    StereoPair toneState;

    // One sample: delays in samples per voice (left voices, then right), their gains, the tone
    // pole (< 0: no filter) and the feedback gain k. Returns the wet pair.
    StereoPair step(StereoPair x, float dry, const std::vector<float>& delays,
                    const std::vector<float>& gains, float pole, float k) {
        flangerL[static_cast<size_t>(writeIndex)] = x.l;
        flangerR[static_cast<size_t>(writeIndex)] = x.r;
        dryL[static_cast<size_t>(writeIndex)] = dry;
        const size_t voices = gains.size() / 2;
        StereoPair w;
        for (size_t v = 0; v < voices; ++v) {
            w.l += gains[v] * readTap(flangerL.data(), writeIndex, delays[v]);
            w.r += gains[voices + v] * readTap(flangerR.data(), writeIndex, delays[voices + v]);
        }
        w = {std::isfinite(w.l) ? w.l : 0.0f, std::isfinite(w.r) ? w.r : 0.0f};
        if (pole >= 0.0f) {
            toneState = {flushTiny((1.0f - pole) * w.l + pole * toneState.l),
                         flushTiny((1.0f - pole) * w.r + pole * toneState.r)};
            w = toneState;
        }
        flangerL[static_cast<size_t>(writeIndex)] += softClip(k * w.l);
        flangerR[static_cast<size_t>(writeIndex)] += softClip(k * w.r);
        return w;
    }
    void advance() { writeIndex = (writeIndex + 1) & (kDelayLineLength - 1); }
};

struct WrapCase {
    const char* name;
    int mode;
    float fs;
    float dly, dpth, feed;
    int chunk;    // frames per prepareTaps call
    int nanEvery; // every nanEvery-th sample has a non-finite LFO value (0: none)
};
} // namespace

class RingWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(RingWrap, TapsMatchAPlainRingThroughTheWrapPoint) {
    const WrapCase c = GetParam();
    auto delay = std::make_unique<DelaySection>();
    EngineParams p;
    p.F_Mode = c.mode;
    p.F_Dly = c.dly;
    p.F_Dpth = c.dpth;
    p.F_Feed = c.feed;
    p.F_FbIv = false;
    p.F_Sprd = 0.7f;
    p.F_Wave = 1; // not the sine: the voice delays below are then the section's own, bit for bit
    delay->prepareBlock(c.fs);
    PlainRings plain;
    LfoBlock lfo;
    const float noGate[kChunkFrames] = {}, envelope[kChunkFrames] = {};
    const bool singleTap = c.mode < kDelayChorus;
    const float k = (c.mode == kDelayChorus ? 0.52f : (c.mode == kDelayEnsemble ? 0.42f : 0.97f)) * c.feed;
    const float maxMs = c.mode == kDelayComb ? 3.0f : 12.5f;
    Noise noise;

    // Twice round the ring, so that every read straddles the end with a full history behind it.
    const int total = 2 * kDelayLineLength + 300;
    double worst = 0.0;
    for (int base = 0; base < total; base += c.chunk) {
        const int n = std::min(c.chunk, total - base);
        for (int j = 0; j < n; ++j) {
            const int s = base + j;
            const bool bad = c.nanEvery > 0 && s % c.nanEvery == 0;
            lfo.fL[j] = bad ? kNaN : std::sin(static_cast<float>(s) / 300.0f);
            lfo.fR[j] = std::cos(static_cast<float>(s) / 410.0f);
            lfo.flangerPhase[j] = frac01(static_cast<float>(s) / 3000.0f);
            lfo.driftPhase[j] = frac01(static_cast<float>(s) / 7000.0f);
        }
        delay->prepareTaps(p, lfo, noGate, noGate, envelope, n, c.fs);
        for (int j = 0; j < n; ++j) {
            std::vector<float> delays, gains;
            float pole = -1.0f;
            if (singleTap) {
                const SweepScale sweep = singleTapSweep(p); // its law is checked on its own below
                for (const float u : {lfo.fL[j], lfo.fR[j]}) {
                    const float pos = clampf(u * sweep.depth + sweep.centre, 0.0f, 1.0f);
                    delays.push_back(delayMsToSamples(pos * (maxMs - 0.2f) + 0.2f, c.fs));
                }
                gains = {1.0f, 1.0f};
                if (c.mode == kDelayBbd) {
                    const float cutoff =
                        std::max(std::min(0.45f * c.fs / std::max(delays[0], 1.0f), 16000.0f), 2500.0f);
                    pole = toneFilterPole(cutoff, c.fs);
                }
            } else if (c.mode == kDelayChorus) {
                const ChorusVoiceDelays d = chorusVoiceDelaysMs(p, lfo.flangerPhase[j], {});
                for (const float ms : {d.left[0], d.left[1], d.right[0], d.right[1]})
                    delays.push_back(delayMsToSamples(ms, c.fs));
                gains = {0.55f, 0.45f, 0.55f, 0.45f};
                pole = toneFilterPole(11500.0f, c.fs);
            } else {
                const EnsembleVoiceDelays d =
                    ensembleVoiceDelaysMs(p, lfo.flangerPhase[j], lfo.driftPhase[j], {});
                for (const float ms : {d.left[0], d.left[1], d.left[2], d.right[0], d.right[1], d.right[2]})
                    delays.push_back(delayMsToSamples(ms, c.fs));
                gains.assign(6, 0.36f);
                pole = toneFilterPole(13500.0f, c.fs);
            }
            const StereoPair x{noise(), noise()};
            const float dry = noise();
            const StereoPair want = plain.step(x, dry, delays, gains, pole, k);
            delay->write(x, {dry, dry});
            delay->processSample(j);
            worst = std::max({worst, std::fabs(static_cast<double>(delay->out.l) - want.l),
                              std::fabs(static_cast<double>(delay->out.r) - want.r)});
            // The thru-zero dry pair, a whole number of samples back, exactly.
            ASSERT_EQ(delay->thruZeroDry().l,
                      readTap(plain.dryL.data(), plain.writeIndex, static_cast<float>(delay->tzfDryDelay)))
                << base + j;
            ASSERT_LT(worst, 1e-5) << "sample " << base + j << ", write index " << plain.writeIndex;
            delay->advance();
            plain.advance();
        }
    }
    EXPECT_GT(worst, 0.0); // the comparison really ran on signal
}

// 0.2 ms is 1.6 samples at 8 kHz, so the four points of a read span the wrap for several write
// positions in a row; 12.5 ms at 1.3104 MHz is 16380 samples, the longest delay, which reads just
// ahead of the write position. Odd chunk lengths move the wrap across the four-sample groups.
INSTANTIATE_TEST_SUITE_P(
    Modes, RingWrap,
    ::testing::Values(WrapCase{"ShortCombDry", kDelayComb, 8000.0f, 0.0f, 0.0f, 0.0f, 128, 0},
                      WrapCase{"ShortCombFed", kDelayComb, 8000.0f, 0.0f, 0.3f, 1.0f, 37, 0},
                      WrapCase{"SweptThruZeroFed", kDelayThruZero, 44100.0f, 0.4f, 1.0f, 0.9f, 128, 0},
                      WrapCase{"LongestDelayFed", kDelayThruZero, 1310400.0f, 1.0f, 0.02f, 0.8f, 50, 0},
                      WrapCase{"BbdWithNonFiniteSweep", kDelayBbd, 8000.0f, 0.1f, 1.0f, 1.0f, 128, 7},
                      WrapCase{"ChorusFed", kDelayChorus, 8000.0f, 0.3f, 1.0f, 1.0f, 128, 0},
                      WrapCase{"EnsembleFed", kDelayEnsemble, 8000.0f, 0.0f, 1.0f, 1.0f, 37, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Bad values, mode changes, reset -----------------------------------------------------------

struct NonFiniteCase {
    int mode;
    double dcGain; // the mode's gain for a tap at delay 0
};

class NonFiniteDelay : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteDelay, ReadsTheCurrentSample) {
    const NonFiniteCase c = GetParam();
    const bool unfiltered = c.mode == kDelayThruZero || c.mode == kDelayComb || c.mode == kDelayEnvelope;
    // A NaN reaches the delay through F_Dly, or through the LFO value (single tap) and the phase (voices).
    for (int source = 0; source < 2; ++source) {
        auto makeRig = [&] {
            auto rig = std::make_unique<Rig>(c.mode);
            rig->p.F_Dly = source == 0 ? kNaN : 0.5f;
            rig->p.F_Dpth = 1.0f;
            rig->p.F_Feed = 0.5f;
            if (source == 1) rig->lfo.fL = rig->lfo.fR = kNaN, rig->mod.flangerPhase = kNaN;
            return rig;
        };
        if (unfiltered) {
            auto rig = makeRig();
            Noise noise;
            for (int n = 0; n < 200; ++n) {
                const float x = noise();
                ASSERT_EQ(rig->step(x), x) << source << " " << n;
            }
        }
        // Every normal tap is at least 0.2 ms (8.8 samples) old and reads silence for the first six
        // samples; anything heard by then is the sample just written, through the mode's tone filter.
        auto rig = makeRig();
        float y = 0.0f;
        for (int n = 0; n < 6; ++n)
            y = rig->step(1.0f);
        EXPECT_GT(y, 0.85 * c.dcGain) << source;
        EXPECT_LT(y, c.dcGain + 1e-4) << source;
        EXPECT_TRUE(std::isfinite(rig->delay->publishedPosition));
        EXPECT_GE(rig->delay->publishedPosition, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NonFiniteDelay,
                         ::testing::Values(NonFiniteCase{kDelayBbd, 1.0}, NonFiniteCase{kDelayThruZero, 1.0},
                                           NonFiniteCase{kDelayComb, 1.0}, NonFiniteCase{kDelayEnvelope, 1.0},
                                           NonFiniteCase{kDelayChorus, 1.0},
                                           NonFiniteCase{kDelayEnsemble, 1.08}));

TEST(DelaySectionFailure, NonFiniteInputOrFeedbackDoesNotPoisonTheLoop) {
    for (const int mode : {kDelayBbd, kDelayComb, kDelayChorus, kDelayEnsemble}) {
        Rig rig(mode);
        rig.p.F_Dly = 0.2f;
        rig.p.F_Feed = 1.0f;
        rig.step(kNaN);
        bool finite = true;
        for (int n = 0; n < 3 * kDelayLineLength; ++n) {
            const float y = rig.step(0.1f * std::sin(0.01f * static_cast<float>(n)));
            finite = finite && std::isfinite(y) && std::isfinite(rig.delay->tone[0].y1);
        }
        EXPECT_TRUE(finite) << mode;

        rig.p.F_Feed = kNaN;
        for (int n = 0; n < 1000; ++n)
            rig.step(0.5f);
        EXPECT_EQ(rig.injected.l, 0.0f) << mode;
        EXPECT_TRUE(std::isfinite(rig.delay->out.l)) << mode;
    }
}

TEST(DelaySectionModes, ModeChangeKeepsTheLineContents) {
    Rig rig(kDelayComb);
    rig.p.F_Dly = 0.0f;
    std::vector<float> h;
    for (int n = 0; n < 400; ++n) {
        if (n == 10) {
            rig.p.F_Mode = kDelayThruZero;
            rig.p.F_Dly = thruZeroDlyFor(300.0);
        }
        h.push_back(rig.step(n == 0 ? 1.0f : 0.0f));
    }
    EXPECT_NEAR(h[300], 1.0f, 1e-3f); // the impulse written in "COMB" is read by "TZF"
}

TEST(DelaySectionModes, OutOfRangeModeBehavesAsTheNearestMode) {
    for (const auto& [bad, near] : {std::pair{-3, kDelayBbd}, std::pair{9, kDelayEnsemble}}) {
        Rig a(bad), b(near);
        a.p.F_Dly = b.p.F_Dly = 0.3f;
        Noise na, nb;
        for (int n = 0; n < 3000; ++n)
            ASSERT_EQ(a.step(na()), b.step(nb())) << bad << " " << n;
    }
}

TEST(DelaySectionReset, ClearsLinesIndexToneStatesAndOutputs) {
    Rig rig(kDelayChorus);
    rig.p.F_Feed = 0.9f;
    Noise noise;
    for (int n = 0; n < 5000; ++n)
        rig.step(noise());
    ASSERT_NE(rig.delay->tone[0].y1, 0.0f);
    ASSERT_NE(rig.delay->writeIndex, 0);
    rig.delay->reset();
    for (const auto* line :
         {&rig.delay->flangerLineL, &rig.delay->flangerLineR, &rig.delay->dryLineL, &rig.delay->dryLineR}) {
        // The whole ring and the copies of its ends.
        for (int i = -1; i <= kDelayLineLength + 1; ++i)
            ASSERT_EQ(ringSample(*line, i), 0.0f) << i;
    }
    EXPECT_EQ(rig.delay->writeIndex, 0);
    EXPECT_EQ(rig.delay->tone[0].y1, 0.0f);
    EXPECT_EQ(rig.delay->tone[1].y1, 0.0f);
    EXPECT_EQ(rig.delay->out.l, 0.0f);
    EXPECT_EQ(rig.delay->out.r, 0.0f);
    // Silence in, silence out after the reset.
    for (int n = 0; n < 3000; ++n)
        ASSERT_EQ(rig.step(0.0f), 0.0f);
}
