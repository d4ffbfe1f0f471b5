// Phaser section: measured responses (impulse response + DTFT) against the all-pass ladder,
// barber-pole and formant definitions.
#include "dsp/engine_params.h"
#include "dsp/phaser.h"
#include "dsp/primitives.h"
#include "support/modulation_reference.h"
#include "support/phaser_reference.h"
#include "support/sub_bass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {
using namespace zephyl;
using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

struct Probe {
    std::vector<double> l, r;
};

EngineParams ladderParams(int mode, float freq) {
    EngineParams p;
    p.P_Mode = mode;
    p.P_Freq = freq;
    p.P_Dpth = 0.0f;
    p.P_Feed = 0.0f;
    p.P_FbIv = false;
    p.Formant = 0.0f;
    return p;
}

LfoValues phaserLfo(float gL, float gR) {
    LfoValues v;
    v.gL = gL;
    v.gR = gR;
    return v;
}

// Response of a fresh section to an impulse of the given amplitude on both channels, normalised
// by the amplitude. The barber phase and the LFO values are held constant.
Probe impulseResponse(const EngineParams& p, LfoValues lfo, StereoPair gate, float phase, float fs,
                      int length, float amplitude = 1.0f) {
    PhaserSection ph;
    ph.prepareBlock(p);
    Probe r;
    r.l.resize(static_cast<size_t>(length));
    r.r.resize(static_cast<size_t>(length));
    for (int j = 0; j < length; ++j) {
        const float x = j == 0 ? amplitude : 0.0f;
        processPhaserSample(ph, p, lfo, gate, {x, x}, phase, fs);
        r.l[static_cast<size_t>(j)] = ph.out.l / amplitude;
        r.r[static_cast<size_t>(j)] = ph.out.r / amplitude;
    }
    return r;
}

cd dtft(const std::vector<double>& h, double f, double fs) {
    const cd w = std::polar(1.0, -2.0 * kPi * f / fs);
    cd z = 1.0, acc = 0.0;
    for (double v : h) {
        acc += v * z;
        z *= w;
    }
    return acc;
}

// Unwrapped phase of a cascade of first-order all-passes, each at -90 degrees at its own frequency.
double cascadePhase(const std::vector<double>& stageHz, double f, double fs) {
    const double t = std::tan(kPi * f / fs);
    double phase = 0.0;
    for (double fi : stageHz)
        phase -= 2.0 * std::atan(t / std::tan(kPi * fi / fs));
    return phase;
}

// Stage frequencies from the sweep definition: centre x (1 + spread (i/n - 0.5)), limited to
// at most 0.48 fs, then at least 20 Hz.
std::vector<double> expectedStages(int n, double centreHz, double spread, double fs) {
    std::vector<double> f;
    for (int i = 0; i < n; ++i) {
        double v = centreHz * (1.0 + spread * (static_cast<double>(i) / n - 0.5));
        v = std::min(v, 0.48 * fs);
        f.push_back(std::max(v, 20.0));
    }
    return f;
}

double centreHz(double position) {
    return 50.0 * std::pow(220.0, position);
}

// Frequency where the measured, unwrapped phase first reaches targetRad (scanning upwards).
double measuredCrossingHz(const std::vector<double>& h, double fs, double targetRad) {
    auto unwrappedNear = [&](double f, double reference) {
        double ph = std::arg(dtft(h, f, fs));
        while (ph - reference > kPi)
            ph -= 2.0 * kPi;
        while (ph - reference < -kPi)
            ph += 2.0 * kPi;
        return ph;
    };
    double fPrev = 2.0, phPrev = std::arg(dtft(h, fPrev, fs));
    for (double f = fPrev * 1.01; f < 0.499 * fs; f *= 1.01) {
        const double ph = unwrappedNear(f, phPrev);
        if (ph <= targetRad) {
            double lo = fPrev, hi = f;
            for (int k = 0; k < 40; ++k) {
                const double mid = 0.5 * (lo + hi);
                (unwrappedNear(mid, phPrev) > targetRad ? lo : hi) = mid;
            }
            return 0.5 * (lo + hi);
        }
        fPrev = f;
        phPrev = ph;
    }
    return -1.0;
}

double modelCrossingHz(const std::vector<double>& stageHz, double fs, double targetRad) {
    double lo = 1e-3, hi = 0.5 * fs * (1.0 - 1e-12);
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (cascadePhase(stageHz, mid, fs) > targetRad ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Largest |H_measured - e^{j phase_model}| over a log grid: checks flat magnitude and the phase
// of every stage at once.
double worstDeviation(const std::vector<double>& h, const std::vector<double>& stageHz, double fs) {
    double worst = 0.0;
    for (double f = 20.0; f < 0.49 * fs; f *= 1.07) {
        const cd expected = std::polar(1.0, cascadePhase(stageHz, f, fs));
        worst = std::max(worst, std::abs(dtft(h, f, fs) - expected));
    }
    return worst;
}

// ---------------------------------------------------------------------------------------------
// Ladder sweep and stage frequencies

struct LadderCase {
    int mode;
    int stages;
    float freq, depth, gL, gR, mL, mR;
    float fs;
};

class LadderResponse : public ::testing::TestWithParam<LadderCase> {};

TEST_P(LadderResponse, MatchesTheAllPassCascadeOfTheSweepPosition) {
    const LadderCase c = GetParam();
    EngineParams p = ladderParams(c.mode, c.freq);
    p.P_Dpth = c.depth;
    const Probe h = impulseResponse(p, phaserLfo(c.gL, c.gR), {c.mL, c.mR}, 0.3f, c.fs, 32768);

    const double posL = std::clamp(c.gL * 0.5 * c.depth + c.freq + 0.3 * c.mL, 0.0, 1.0);
    const double posR = std::clamp(c.gR * 0.5 * c.depth + c.freq + 0.3 * c.mR, 0.0, 1.0);
    const auto stagesL = expectedStages(c.stages, centreHz(posL), 0.28, c.fs);
    const auto stagesR = expectedStages(c.stages, centreHz(posR), 0.32, c.fs);

    EXPECT_LT(worstDeviation(h.l, stagesL, c.fs), 2e-4);
    EXPECT_LT(worstDeviation(h.r, stagesR, c.fs), 2e-4);

    // The phase passes -180 degrees once per stage pair, where the stage frequencies put it.
    for (int m = 1; m <= c.stages / 2; ++m) {
        const double target = -kPi * m;
        const double expectedL = modelCrossingHz(stagesL, c.fs, target);
        const double expectedR = modelCrossingHz(stagesR, c.fs, target);
        EXPECT_NEAR(measuredCrossingHz(h.l, c.fs, target), expectedL, 2e-3 * expectedL) << "pair " << m;
        EXPECT_NEAR(measuredCrossingHz(h.r, c.fs, target), expectedR, 2e-3 * expectedR) << "pair " << m;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LadderResponse,
    ::testing::Values(LadderCase{0, 2, 0.45f, 0.0f, 0.9f, -0.4f, 0.0f, 0.0f, 48000.0f}, // fixed: depth 0
                      LadderCase{1, 4, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 44100.0f},
                      LadderCase{2, 8, 0.6f, 0.8f, 0.5f, -0.5f, 0.0f, 0.0f, 96000.0f},   // LFO +-0.2
                      LadderCase{3, 12, 0.5f, 0.4f, -1.0f, 1.0f, 0.5f, -0.5f, 48000.0f}, // gate mod
                      LadderCase{3, 12, 1.0f, 0.7f, 1.0f, 1.0f, 0.0f, 0.0f, 8000.0f},    // 0.48 fs limit
                      LadderCase{1, 4, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 44100.0f},  // 50 Hz floor
                      LadderCase{9, 4, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 48000.0f}));  // unknown mode

TEST(PhaserLadder, TwoStagesCrossMinus180AtTheWarpedGeometricMeanOfTheirFrequencies) {
    // Two first-order all-passes at t0 = tan(pi f0/fs), t1: -180 degrees where tan(pi f/fs) = sqrt(t0 t1).
    const float fs = 48000.0f;
    const EngineParams p = ladderParams(0, 0.45f);
    const Probe h = impulseResponse(p, {}, {}, 0.0f, fs, 16384);
    const double fc = centreHz(0.45); // 50 x 220^0.45 = 564 Hz
    const double t0 = std::tan(kPi * fc * 0.86 / fs), t1 = std::tan(kPi * fc * 1.0 / fs);
    const double expected = fs / kPi * std::atan(std::sqrt(t0 * t1));
    EXPECT_NEAR(measuredCrossingHz(h.l, fs, -kPi), expected, 1e-3 * expected);
    const double r0 = std::tan(kPi * fc * 0.84 / fs), r1 = std::tan(kPi * fc * 1.0 / fs);
    const double expectedR = fs / kPi * std::atan(std::sqrt(r0 * r1));
    EXPECT_NEAR(measuredCrossingHz(h.r, fs, -kPi), expectedR, 1e-3 * expectedR);
}

TEST(PhaserLadder, DepthZeroIgnoresTheLfo) {
    const EngineParams p = ladderParams(1, 0.45f);
    const Probe a = impulseResponse(p, phaserLfo(1.0f, -1.0f), {}, 0.1f, 48000.0f, 4096);
    const Probe b = impulseResponse(p, phaserLfo(-1.0f, 0.3f), {}, 0.7f, 48000.0f, 4096);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
}

struct PositionCase {
    int mode;
    float gL, depth, freq, mL, expected;
};

TEST(PhaserLadder, PublishesTheLeftSweepPositionInEveryMode) {
    const PositionCase cases[] = {
        {1, 0.5f, 0.8f, 0.3f, 0.2f, 0.56f}, // 0.5 x 0.5 x 0.8 + 0.3 + 0.3 x 0.2
        {3, -1.0f, 1.0f, 0.2f, 0.0f, 0.0f}, // limited at 0
        {0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f},  // limited at 1
        {4, 0.5f, 0.8f, 0.3f, 0.2f, 0.56f}, // barber modes still publish the LFO position
        {5, -0.25f, 0.4f, 0.6f, 0.0f, 0.55f},
    };
    for (const auto& c : cases) {
        EngineParams p = ladderParams(c.mode, c.freq);
        p.P_Dpth = c.depth;
        PhaserSection ph;
        ph.prepareBlock(p);
        processPhaserSample(ph, p, phaserLfo(c.gL, 0.0f), {c.mL, 0.0f}, {0.1f, 0.1f}, 0.42f, 48000.0f);
        EXPECT_NEAR(ph.sweepPositionL, c.expected, 1e-6f) << "mode " << c.mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Barber pole

// The barber form: ladder A of eight stages at the sweep position, ladder B half a cycle on, and
// A's share of the mix, a smoothstep of the distance from its wrap (0 where A wraps, 1 where B
// does).
struct BarberPositions {
    double a, b, weightA;
};
BarberPositions barberPositions(int mode, double phase) {
    double a = mode == kBarberUp ? phase + 10.0 : 10.0 - phase;
    a -= std::floor(a);
    double b = a + 0.5;
    b -= std::floor(b);
    const double r = std::min(1.0, 1.0 - 2.0 * std::fabs(a - 0.5));
    return {a, b, r * r * (3.0 - 2.0 * r)};
}

Probe barberResponse(int mode, float phase, float fs) {
    EngineParams p = ladderParams(mode, 0.45f);
    return impulseResponse(p, {}, {}, phase, fs, 32768);
}

TEST(PhaserBarber, TwoLaddersHalfACycleApartCrossfadedSoTheWrappingOneIsSilent) {
    // The measured response against w A^8 + (1 - w) B^8 from the definition, both modes, over
    // the whole cycle and up to the stage limit at a low rate (at 8 kHz, 50 x 220^0.9 = 6.5 kHz
    // is limited to 0.48 fs = 3840 Hz).
    struct Case {
        int mode;
        float fs;
        std::vector<float> phases;
    };
    const std::vector<float> cycle = {0.0f, 0.05f, 0.2f, 0.25f, 0.35f, 0.5f, 0.65f, 0.8f, 0.95f, 0.999f};
    const Case cases[] = {{kBarberUp, 48000.0f, cycle}, {kBarberDown, 44100.0f, cycle}, {kBarberUp, 8000.0f, {0.4f, 0.9f}}};
    for (const Case& c : cases) {
        for (float phase : c.phases) {
            const BarberPositions pos = barberPositions(c.mode, phase);
            const auto stages = [&](double position) {
                return std::vector<double>(8, std::max(std::min(centreHz(position), 0.48 * c.fs), 20.0));
            };
            const std::vector<double> a = stages(pos.a), b = stages(pos.b);
            const Probe h = barberResponse(c.mode, phase, c.fs);
            EXPECT_EQ(h.l, h.r) << phase;
            double worst = 0.0;
            for (double f = 20.0; f < 0.49 * c.fs; f *= 1.07) {
                const cd expected = pos.weightA * std::polar(1.0, cascadePhase(a, f, c.fs)) +
                                    (1.0 - pos.weightA) * std::polar(1.0, cascadePhase(b, f, c.fs));
                worst = std::max(worst, std::abs(dtft(h.l, f, c.fs) - expected));
            }
            EXPECT_LT(worst, 2e-3) << "mode " << c.mode << " fs " << c.fs << " phase " << phase;
        }
    }
}

TEST(PhaserBarber, EndlessTheResponseRepeatsEveryHalfCycleAndCrossesTheWrapSmoothly) {
    const float fs = 48000.0f;
    const auto difference = [&](const Probe& x, const Probe& y) {
        double worst = 0.0;
        for (double f = 20.0; f < 0.49 * fs; f *= 1.07)
            worst = std::max(worst, std::abs(dtft(x.l, f, fs) - dtft(y.l, f, fs)));
        return worst;
    };
    for (int mode : {kBarberUp, kBarberDown}) {
        // Half a cycle on, the ladders have swapped places and weights: the same sound.
        for (float phase : {0.1f, 0.25f, 0.4f})
            EXPECT_LT(difference(barberResponse(mode, phase, fs), barberResponse(mode, phase + 0.5f, fs)), 1e-4)
                << "mode " << mode << " phase " << phase;
        // Across the wrap (a single ladder's response there changes completely, by up to 2) the
        // response moves about as little as over the same step elsewhere in the cycle.
        const double acrossWrap = difference(barberResponse(mode, 0.999f, fs), barberResponse(mode, 0.001f, fs));
        const double elsewhere = difference(barberResponse(mode, 0.249f, fs), barberResponse(mode, 0.251f, fs));
        EXPECT_LT(acrossWrap, 0.2) << mode;
        EXPECT_LT(acrossWrap, 2.0 * elsewhere) << mode; // there one ladder moves alone

    }
}

TEST(PhaserBarber, LaddersMoveInTheDirectionOfTheMode) {
    // Where one ladder is alone (w = 1 at position 0.5 of A) its eight stages sit at one frequency,
    // -720 degrees exactly there; a little later in the cycle the loudest ladder has moved up
    // (rising mode) or down (falling mode).
    const float fs = 48000.0f;
    EXPECT_NEAR(measuredCrossingHz(barberResponse(kBarberUp, 0.5f, fs).l, fs, -4.0 * kPi), centreHz(0.5), 0.5);
    EXPECT_NEAR(measuredCrossingHz(barberResponse(kBarberDown, 0.5f, fs).l, fs, -4.0 * kPi), centreHz(0.5), 0.5);
    EXPECT_NEAR(measuredCrossingHz(barberResponse(kBarberUp, 0.0f, fs).l, fs, -4.0 * kPi), centreHz(0.5), 0.5);
    EXPECT_GT(measuredCrossingHz(barberResponse(kBarberUp, 0.52f, fs).l, fs, -4.0 * kPi), centreHz(0.51));
    EXPECT_LT(measuredCrossingHz(barberResponse(kBarberDown, 0.52f, fs).l, fs, -4.0 * kPi), centreHz(0.49));
}

TEST(PhaserBarber, OneCoefficientForBothChannelsWhateverTheSweepControls) {
    EngineParams a = ladderParams(kBarberUp, 0.1f);
    EngineParams b = ladderParams(kBarberUp, 0.9f);
    b.P_Dpth = 1.0f;
    b.P_Wave = 4;
    b.P_Sprd = 1.0f;
    const Probe ha = impulseResponse(a, phaserLfo(0.0f, 0.0f), {}, 0.4f, 48000.0f, 8192);
    const Probe hb = impulseResponse(b, phaserLfo(1.0f, -1.0f), {0.7f, -0.7f}, 0.4f, 48000.0f, 8192);
    EXPECT_EQ(ha.l, hb.l);
    EXPECT_EQ(ha.l, ha.r);
    EXPECT_EQ(hb.l, hb.r);
}

// ---------------------------------------------------------------------------------------------
// Sweep wraps

struct WrapCase {
    const char* what;
    int mode, wave;
    float freq, depth, feed;
};

class PhaserWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(PhaserWrap, PutsNoSubBassOnATone) {
    // A 1 kHz tone at -6 dBFS through three sweep cycles: where the sweep jumps from the top of
    // its range to the bottom, nothing the stages carry over may ring out below 20 Hz. The
    // falling barber-pole and saw, which jump upwards, are the level of a sweep without a fall.
    const WrapCase c = GetParam();
    const float fs = 48000.0f;
    EngineParams p = ladderParams(c.mode, c.freq);
    p.P_Dpth = c.depth;
    p.P_Feed = c.feed;
    p.P_Wave = c.wave;
    PhaserSection ph;
    ph.prepareBlock(p);
    ModulationState mod;
    LfoIncrements inc;
    inc.phaser = 1.0f / fs;
    const size_t frames = static_cast<size_t>(3.2 * fs);
    std::vector<float> l(frames), r(frames);
    for (size_t j = 0; j < frames; ++j) {
        advancePhases(mod, inc);
        const float x = 0.5f * static_cast<float>(std::sin(2.0 * kPi * 1000.0 * static_cast<double>(j) / fs));
        processPhaserSample(ph, p, lfoValues(mod, p), {}, {x, x}, mod.phaserPhase, fs);
        l[j] = ph.out.l;
        r[j] = ph.out.r;
    }
    // The first half second lets the low-pass settle on the tone's onset. What a continuous
    // sweep leaves below 20 Hz stays under 0.012; a state carried across a fall rang out at 0.55.
    EXPECT_LT(zephyl::testing::peakBelow20Hz(l, r, fs, static_cast<size_t>(0.5 * fs)), 0.02) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    RisingJumps, PhaserWrap,
    ::testing::Values(WrapCase{"rising barber-pole", kBarberUp, 1, 0.5f, 0.0f, 0.0f},
                      WrapCase{"rising barber-pole with feedback", kBarberUp, 1, 0.5f, 0.0f, 0.7f},
                      WrapCase{"falling barber-pole with feedback", kBarberDown, 1, 0.5f, 0.0f, 0.7f},
                      WrapCase{"8 stages, rising saw, full depth", kEightStage, 2, 0.5f, 1.0f, 0.6f},
                      WrapCase{"12 stages, falling saw", kTwelveStage, 3, 0.4f, 0.9f, 0.6f},
                      WrapCase{"4 stages, square", kFourStage, 4, 0.45f, 0.9f, 0.5f}));

TEST(PhaserWrap, ARisingJumpGlidesUpAtAWholeRangePer20MsAndAFallStaysInstant) {
    // The sweep position (P_Freq 0.5, depth 1) jumps from 0.1 to 0.9 (a falling saw's return):
    // it climbs 1 / (0.02 fs) per sample until it meets the LFO again; the jump back down is
    // taken at once, and a 20 Hz sine at full depth, the fastest sweep, is never held back.
    const float fs = 48000.0f;
    EngineParams p = ladderParams(kEightStage, 0.5f);
    p.P_Dpth = 1.0f;
    PhaserSection ph;
    ph.reset();
    ph.prepareBlock(p);
    const float step = 1.0f / (0.02f * fs);
    const auto position = [&](float g) {
        processPhaserSample(ph, p, phaserLfo(g, g), {}, {0.1f, 0.1f}, 0.0f, fs);
        return ph.sweepPositionAt(0);
    };
    EXPECT_FLOAT_EQ(position(-0.8f), 0.1f); // the first sample after a reset does not glide
    float expected = 0.1f;
    int samples = 0;
    for (; expected + step < 0.9f; ++samples) {
        expected += step;
        ASSERT_FLOAT_EQ(position(0.8f), expected) << samples;
    }
    EXPECT_NEAR(samples, static_cast<int>(0.8f / step), 1);
    EXPECT_FLOAT_EQ(position(0.8f), 0.9f);
    EXPECT_FLOAT_EQ(position(-0.8f), 0.1f);
    for (int j = 0; j < 4800; ++j) {
        const float g = static_cast<float>(std::sin(2.0 * kPi * 20.0 * (j + 1) / fs + std::asin(-0.8)));
        ASSERT_FLOAT_EQ(position(g), 0.5f + 0.5f * g) << j;
    }
}

// ---------------------------------------------------------------------------------------------
// Feedback

struct FeedbackCase {
    float feed;
    bool invert;
};

class PhaserFeedback : public ::testing::TestWithParam<FeedbackCase> {};

TEST_P(PhaserFeedback, ClosesTheLoopWithGainPlusOrMinus096TimesFeed) {
    const auto c = GetParam();
    const float fs = 48000.0f;
    const int n = 3000;
    constexpr float kSmall = 1e-4f; // keeps the saturator in its linear range (error ~ 1e-9)
    EngineParams open = ladderParams(1, 0.35f);
    const Probe h = impulseResponse(open, {}, {}, 0.0f, fs, n, kSmall);
    EngineParams closed = open;
    closed.P_Feed = c.feed;
    closed.P_FbIv = c.invert;
    const Probe y = impulseResponse(closed, {}, {}, 0.0f, fs, n, kSmall);

    // u[j] = x[j] + k y[j-1], y = h * u.
    const double k = (c.invert ? -0.96 : 0.96) * c.feed;
    std::vector<double> u(n, 0.0), ref(n, 0.0);
    double worst = 0.0, peak = 0.0;
    for (int j = 0; j < n; ++j) {
        u[static_cast<size_t>(j)] =
            (j == 0 ? 1.0 : 0.0) + (j > 0 ? k * ref[static_cast<size_t>(j - 1)] : 0.0);
        double acc = 0.0;
        for (int m = 0; m <= j; ++m)
            acc += h.l[static_cast<size_t>(m)] * u[static_cast<size_t>(j - m)];
        ref[static_cast<size_t>(j)] = acc;
        worst = std::max(worst, std::abs(acc - y.l[static_cast<size_t>(j)]));
        peak = std::max(peak, std::abs(acc));
    }
    EXPECT_LT(worst, 1e-4 * peak);
}

INSTANTIATE_TEST_SUITE_P(SignAndAmount, PhaserFeedback,
                         ::testing::Values(FeedbackCase{0.5f, false}, FeedbackCase{0.5f, true},
                                           FeedbackCase{1.0f, false}, FeedbackCase{1.0f, true}));

TEST(PhaserFeedbackLimits, FullFeedbackWithHotInputStaysBoundedAndDecays) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
    for (int mode = 0; mode <= 5; ++mode) {
        for (bool invert : {false, true}) {
            EngineParams p = ladderParams(mode, 0.5f);
            p.P_Feed = 1.0f;
            p.P_FbIv = invert;
            p.P_Dpth = 1.0f;
            PhaserSection ph;
            ModulationState mod;
            LfoIncrements inc;
            inc.phaser = 7.0f / 48000.0f;
            float peak = 0.0f;
            for (int j = 0; j < 48000; ++j) {
                advancePhases(mod, inc);
                const float x = noise(rng);
                processPhaserSample(ph, p, lfoValues(mod, p), {}, {x, -x}, mod.phaserPhase, 48000.0f);
                ASSERT_TRUE(std::isfinite(ph.out.l) && std::isfinite(ph.out.r));
                peak = std::max({peak, std::fabs(ph.out.l), std::fabs(ph.out.r)});
            }
            EXPECT_LT(peak, 40.0f) << "mode " << mode;
            float tail = 0.0f;
            for (int j = 0; j < 96000; ++j) {
                advancePhases(mod, inc);
                processPhaserSample(ph, p, lfoValues(mod, p), {}, {0.0f, 0.0f}, mod.phaserPhase, 48000.0f);
                if (j >= 95000) tail = std::max({tail, std::fabs(ph.out.l), std::fabs(ph.out.r)});
            }
            EXPECT_LT(tail, 1e-6f) << "mode " << mode << " invert " << invert;
        }
    }
}

TEST(PhaserFeedbackLimits, ResonantFormantInsideFullFeedbackStaysBounded) {
    // The vowel peaks lift the loop gain above 1, so the loop may ring on its own; the saturator
    // keeps the ladder input within |x| + 1 and the output finite.
    EngineParams p = ladderParams(kTwelveStage, 0.5f);
    p.P_Feed = 1.0f;
    p.Formant = 1.0f;
    PhaserSection ph;
    float peak = 0.0f;
    for (int j = 0; j < 96000; ++j) {
        const float x = j < 100 ? 1.0f : 0.0f;
        processPhaserSample(ph, p, phaserLfo(0.3f, -0.3f), {}, {x, x}, 0.0f, 48000.0f);
        ASSERT_TRUE(std::isfinite(ph.out.l) && std::isfinite(ph.out.r));
        peak = std::max({peak, std::fabs(ph.out.l), std::fabs(ph.out.r)});
    }
    EXPECT_LT(peak, 40.0f);
}

// ---------------------------------------------------------------------------------------------
// Formant

TEST(PhaserFormant, AtOrBelowThresholdIsBypassedWithItsStateFrozen) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> in(3000);
    for (float& v : in)
        v = noise(rng);
    const LfoValues lfo = phaserLfo(0.2f, 0.1f);

    EngineParams off = ladderParams(2, 0.4f);
    off.P_Feed = 0.6f;
    for (float amount : {0.0f, 0.003f, 0.005f}) {
        EngineParams p = off;
        p.Formant = amount;
        // b has run its formant filters before; a never has.
        PhaserSection a, b;
        EngineParams warm = off;
        warm.Formant = 0.7f;
        for (int j = 0; j < 500; ++j)
            processPhaserSample(b, warm, lfo, {}, {in[j], in[j]}, 0.0f, 48000.0f);
        const FloatVec4 savedIc1 = b.formantIc1, savedIc2 = b.formantIc2;
        b.reset();
        b.formantIc1 = savedIc1;
        b.formantIc2 = savedIc2;
        ASSERT_NE(savedIc1[0], 0.0f);

        for (size_t j = 0; j < in.size(); ++j) {
            processPhaserSample(a, off, lfo, {}, {in[j], in[j]}, 0.0f, 48000.0f);
            processPhaserSample(b, p, lfo, {}, {in[j], in[j]}, 0.0f, 48000.0f);
            ASSERT_EQ(a.out.l, b.out.l) << amount;
            ASSERT_EQ(a.out.r, b.out.r) << amount;
        }
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(b.formantIc1[f], savedIc1[f]) << amount;
            EXPECT_EQ(b.formantIc2[f], savedIc2[f]) << amount;
        }
    }
    // Just above the threshold the filters run.
    EngineParams on = off;
    on.Formant = 0.006f;
    PhaserSection c;
    for (int j = 0; j < 10; ++j)
        processPhaserSample(c, on, lfo, {}, {in[j], in[j]}, 0.0f, 48000.0f);
    EXPECT_NE(c.formantIc1[0], 0.0f);
}

// Unity-peak band-pass of the trapezoidal SVF: the bilinear image of k s/(s^2 + k s + 1),
// prewarped so that its centre lands exactly on centreHz at the working rate.
cd unityBandPass(double f, double centreHz, double q, double rate) {
    const double k = 1.0 / q;
    const cd s(0.0, std::tan(kPi * f / rate) / std::tan(kPi * centreHz / rate));
    return k * s / (s * s + k * s + 1.0);
}

struct VowelCase {
    float gL, depth, formant, feed;
    float fs;
};

class PhaserVowel : public ::testing::TestWithParam<VowelCase> {};

TEST_P(PhaserVowel, ResonatesAtTheTableFormants) {
    const auto c = GetParam();
    static const double kF1[5] = {730, 530, 270, 570, 300};
    static const double kF2[5] = {1090, 1840, 2290, 840, 870};
    const double v =
        std::clamp((0.5 * c.gL + 0.5) * 0.28 * (0.65 * c.depth + 0.35) + 0.72 * c.formant, 0.0, 1.0);
    const int i = std::min(static_cast<int>(4.0 * v), 3);
    const double w = 4.0 * v - i;
    const double rate = std::max<double>(c.fs, 8000.0);
    const double f1 = kF1[i] + (kF1[i + 1] - kF1[i]) * w, f2 = kF2[i] + (kF2[i + 1] - kF2[i]) * w;
    const double q1 = 5.0 * c.feed + 4.2, q2 = q1 + 1.5;
    const double x = std::min(1.15 * c.formant, 1.0);
    const double k = 0.96 * c.feed;

    EngineParams p = ladderParams(1, 0.5f);
    p.P_Dpth = c.depth;
    p.P_Feed = c.feed;
    p.Formant = c.formant;
    constexpr float kSmall = 1e-4f; // linear range of the feedback saturator
    const Probe h = impulseResponse(p, phaserLfo(c.gL, c.gL), {}, 0.0f, c.fs, 32768, kSmall);
    const auto ladder = expectedStages(4, centreHz(c.gL * 0.5 * c.depth + 0.5), 0.28, c.fs);

    // Frequencies f in Hz at the real rate; the filters are tuned against the working rate.
    auto expected = [&](double f) {
        const double fw = f * rate / c.fs;
        const cd vowel =
            1.35 * x * (0.68 * unityBandPass(fw, f1, q1, rate) + 0.54 * unityBandPass(fw, f2, q2, rate)) +
            (1.0 - 0.55 * x);
        const cd open = std::polar(1.0, cascadePhase(ladder, f, c.fs)) * vowel;
        return open / (1.0 - k * std::polar(1.0, -2.0 * kPi * f / c.fs) * open);
    };
    const double scale = c.fs / rate;
    for (double f : {f1, f2, 0.5 * f1, 0.5 * (f1 + f2), 2.0 * f2, 0.3 * rate}) {
        const cd e = expected(f * scale);
        EXPECT_LT(std::abs(dtft(h.l, f * scale, c.fs) - e), 2e-3 * std::max(1.0, std::abs(e))) << "f " << f;
    }
    if (c.feed == 0.0f && x >= 0.3) {
        // A real resonance: the first formant stands well above the signal an octave below it.
        EXPECT_GT(std::abs(dtft(h.l, f1 * scale, c.fs)), 1.2 * std::abs(dtft(h.l, 0.5 * f1 * scale, c.fs)));
        EXPECT_NEAR(std::abs(dtft(h.l, f1 * scale, c.fs)), std::abs(expected(f1 * scale)), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Vowels, PhaserVowel,
                         ::testing::Values(VowelCase{-1.0f, 0.0f, 0.01f, 0.0f, 48000.0f}, // near vowel 0
                                           VowelCase{-1.0f, 0.0f, 0.25f / 0.72f, 0.0f, 48000.0f}, // vowel 1
                                           VowelCase{-1.0f, 0.3f, 0.5f / 0.72f, 0.0f, 44100.0f},  // vowel 2
                                           VowelCase{1.0f, 1.0f, 0.47f / 0.72f, 0.0f, 48000.0f},  // vowel 3
                                           VowelCase{1.0f, 1.0f, 1.0f, 0.0f, 48000.0f},           // vowel 4
                                           VowelCase{0.0f, 0.5f, 0.4f, 0.0f, 96000.0f}, // between two
                                           VowelCase{-1.0f, 0.0f, 0.5f, 0.0f, 6000.0f}, // below 8 kHz
                                           VowelCase{0.5f, 0.6f, 0.6f, 0.5f, 48000.0f}, // Q with feedback
                                           VowelCase{-0.5f, 0.2f, 0.3f, 0.7f, 48000.0f}));

// ---------------------------------------------------------------------------------------------
// The chunk path against a sample-by-sample reference written from the definitions, in double:
// sweep, stage spread and limits, tangent coefficients, feedback, the ladder with one x1/y1
// record per stage, the two barber ladders and the formant state-variable filters.

struct ReferencePhaser {
    double x1[2][12] = {}, y1[2][12] = {}, out[2] = {}, ic1[4] = {}, ic2[4] = {};
    double lastA0[2] = {}; // stage 0's coefficient of the sample before
    // The barber ladders A and B: memories [ladder][channel][stage], each ladder's last output,
    // and A's position at the sample before (-1: none).
    double bx1[2][2][8] = {}, by1[2][2][8] = {}, bOut[2][2] = {}, lastBarberA = -1.0;

    static double coefficient(double f, double fs) {
        f = std::max(std::min(f, 0.48 * fs), 20.0);
        const double t = std::tan(kPi * f / fs);
        return (t - 1.0) / (t + 1.0);
    }
    static double flush(double v) { return std::fabs(v) < 1e-15 ? 0.0 : v; }

    // Eight stages at coefficient a over the memories, from input x; returns the output.
    static double ladder(double* xm, double* ym, int n, double a, double x) {
        for (int i = 0; i < n; ++i) {
            const double y = a * x + xm[i] - a * ym[i];
            xm[i] = flush(x);
            ym[i] = flush(y);
            x = y;
        }
        return x;
    }
    // A fall of the sweep by more than two octaves settles every stage's output memory to minus
    // its input memory, the state of a stage far below the signal.
    static void settle(double* xm, double* ym, int n) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) xm[i] = ym[i - 1];
            ym[i] = -xm[i];
        }
    }

    void barberStep(const EngineParams& p, double phase, const double in[2], double fs) {
        const double feedback = (p.P_FbIv ? -0.96 : 0.96) * p.P_Feed;
        const bool up = p.P_Mode == kBarberUp;
        double pos[2] = {up ? phase + 10.0 : 10.0 - phase, 0.0};
        pos[0] -= std::floor(pos[0]);
        pos[1] = pos[0] < 0.5 ? pos[0] + 0.5 : pos[0] - 0.5;
        const double last[2] = {lastBarberA, lastBarberA < 0.5 ? lastBarberA + 0.5 : lastBarberA - 0.5};
        double y[2][2];
        for (int l = 0; l < 2; ++l) {
            // On the rising pole a ladder wraps from the top down to 50 Hz.
            const bool wrapped = up && lastBarberA >= 0.0 && pos[l] < last[l] - 0.5;
            const double a = coefficient(centreHz(pos[l]), fs);
            for (int c = 0; c < 2; ++c) {
                if (wrapped) settle(bx1[l][c], by1[l][c], 8);
                const double x = softClip(static_cast<float>(feedback * bOut[l][c])) + in[c];
                y[l][c] = bOut[l][c] = ladder(bx1[l][c], by1[l][c], 8, a, x);
            }
        }
        lastBarberA = pos[0];
        const double r = std::min(1.0, 1.0 - 2.0 * std::fabs(pos[0] - 0.5));
        const double w = r * r * (3.0 - 2.0 * r);
        for (int c = 0; c < 2; ++c) {
            out[c] = w * y[0][c] + (1.0 - w) * y[1][c];
            lastA0[c] = coefficient(centreHz(pos[0]), fs);
        }
    }

    void step(const EngineParams& p, const double g[2], const double m[2], double phase, const double in[2],
              double fs) {
        const int n = phaserStageCount(p.P_Mode);
        const bool barber = p.P_Mode == kBarberUp || p.P_Mode == kBarberDown;
        const double feedback = (p.P_FbIv ? -0.96 : 0.96) * p.P_Feed;
        if (barber) {
            barberStep(p, phase, in, fs);
        } else {
            for (int c = 0; c < 2; ++c) {
                const double pos = std::clamp(g[c] * 0.5 * p.P_Dpth + p.P_Freq + 0.3 * m[c], 0.0, 1.0);
                const double x = softClip(static_cast<float>(feedback * out[c])) + in[c];
                const double a0 = coefficient(centreHz(pos) * (1.0 - (c == 0 ? 0.14 : 0.16)), fs);
                const double t0 = (1.0 + a0) / (1.0 - a0), tBefore = (1.0 + lastA0[c]) / (1.0 - lastA0[c]);
                lastA0[c] = a0;
                if (4.0 * t0 < tBefore) settle(x1[c], y1[c], n);
                double y = x;
                for (int i = 0; i < n; ++i) {
                    const double spread = 1.0 + (c == 0 ? 0.28 : 0.32) * (static_cast<double>(i) / n - 0.5);
                    const double a = coefficient(centreHz(pos) * spread, fs);
                    y = ladder(&x1[c][i], &y1[c][i], 1, a, y);
                }
                out[c] = y;
            }
        }
        if (p.Formant <= 0.005f) return;
        static const double kF[2][5] = {{730, 530, 270, 570, 300}, {1090, 1840, 2290, 840, 870}};
        const double rate = std::max(fs, 8000.0);
        const double q1 = std::clamp(5.0 * p.P_Feed + 4.2, 0.8, 16.0);
        const double q2 = std::clamp(5.0 * p.P_Feed + 4.2 + 1.5, 0.8, 16.0);
        const double mix = std::min(1.15 * p.Formant, 1.0);
        for (int c = 0; c < 2; ++c) {
            const double v =
                std::clamp((0.5 * g[c] + 0.5) * 0.28 * (0.65 * p.P_Dpth + 0.35) + 0.72 * p.Formant, 0.0, 1.0);
            const int i = std::min(static_cast<int>(4.0 * v), 3);
            const double w = 4.0 * v - i;
            double band[2];
            for (int m2 = 0; m2 < 2; ++m2) {
                const int f = 2 * m2 + c;
                const double hz =
                    std::max(std::min(kF[m2][i] + (kF[m2][i + 1] - kF[m2][i]) * w, 0.44 * rate), 60.0);
                const double k = 1.0 / (m2 == 0 ? q1 : q2);
                const double gain = std::tan(kPi * hz / rate);
                const double a1 = 1.0 / (1.0 + gain * (gain + k)), a2 = gain * a1, a3 = gain * a2;
                const double d = out[c] - ic2[f];
                const double bp = a1 * ic1[f] + a2 * d;
                const double lp = ic2[f] + a2 * ic1[f] + a3 * d;
                ic1[f] = flush(2.0 * bp - ic1[f]);
                ic2[f] = flush(2.0 * lp - ic2[f]);
                band[m2] = k * bp;
            }
            out[c] = 1.35 * mix * (0.68 * band[0] + 0.54 * band[1]) + (1.0 - 0.55 * mix) * out[c];
        }
    }
};

struct ChunkCase {
    float fs, feed;
    bool invert;
    float formant, depth;
};

TEST(PhaserChunkPath, EveryModeAndCountChangeFollowsTheReference) {
    // Mode changes that shrink and grow the ladder, so that stages come back with the memories
    // they had when they stopped, and the barber modes in between.
    const int modes[] = {kTwelveStage, kFourStage,  kBarberUp, kTwoStage,   kEightStage,
                         kTwelveStage, kBarberDown, 9,         kTwelveStage};
    const ChunkCase cases[] = {
        {48000.0f, 0.0f, false, 0.0f, 0.8f}, {44100.0f, 0.6f, false, 0.0f, 0.5f},
        {8000.0f, 0.6f, true, 0.0f, 1.0f},   {48000.0f, 0.5f, true, 0.6f, 0.7f},
        {8000.0f, 0.3f, false, 0.9f, 0.4f},  {96000.0f, 0.0f, false, 0.3f, 1.0f},
    };
    for (const auto& tc : cases) {
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::uniform_int_distribution<int> length(1, kChunkFrames);
        PhaserSection ph;
        ReferencePhaser ref;
        EngineParams p = ladderParams(kTwelveStage, 0.45f);
        p.P_Dpth = tc.depth;
        p.P_Feed = tc.feed;
        p.P_FbIv = tc.invert;
        p.Formant = tc.formant;
        double phase = 0.0, lfo = 0.0, worst = 0.0;
        for (int mode : modes) {
            p.P_Mode = mode;
            ph.prepareBlock(p);
            for (int chunk = 0; chunk < 8; ++chunk) {
                const int n = length(rng);
                alignas(16) float gL[kChunkFrames], gR[kChunkFrames], mL[kChunkFrames], mR[kChunkFrames],
                    ph01[kChunkFrames];
                for (int j = 0; j < kChunkFrames; ++j) {
                    lfo += 2.0 * kPi * 3.0 / tc.fs;
                    phase += 5.0 / tc.fs;
                    phase -= std::floor(phase);
                    gL[j] = static_cast<float>(std::sin(lfo));
                    gR[j] = static_cast<float>(std::cos(lfo));
                    mL[j] = 0.2f * noise(rng);
                    mR[j] = 0.2f * noise(rng);
                    ph01[j] = static_cast<float>(phase);
                }
                ph.prepareCoefficients(p, gL, gR, mL, mR, ph01, n, tc.fs);
                for (int j = 0; j < n; ++j) {
                    const float inL = 0.5f * noise(rng), inR = 0.5f * noise(rng);
                    ph.processSample(p, j, {inL, inR});
                    const double g[2] = {gL[j], gR[j]}, m[2] = {mL[j], mR[j]}, in[2] = {inL, inR};
                    ref.step(p, g, m, ph01[j], in, tc.fs);
                    worst =
                        std::max({worst, std::fabs(ph.out.l - ref.out[0]), std::fabs(ph.out.r - ref.out[1])});
                }
                ph.finishChunk(n);
            }
        }
        EXPECT_LT(worst, 1e-4) << "fs " << tc.fs << " feed " << tc.feed << " formant " << tc.formant;
    }
}

// ---------------------------------------------------------------------------------------------
// State

TEST(PhaserState, StagesBeyondTheCountKeepTheirState) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    EngineParams p = ladderParams(kTwelveStage, 0.5f);
    p.P_Dpth = 0.6f;
    p.P_Feed = 0.5f;
    PhaserSection ph;
    for (int j = 0; j < 400; ++j)
        processPhaserSample(ph, p, phaserLfo(0.3f, -0.3f), {}, {noise(rng), noise(rng)}, 0.0f, 48000.0f);

    // The barber modes run ladders of their own: every stage of the swept ladder keeps its
    // memories while they play.
    const struct { int mode, count; } shrinks[] = {{kTwoStage, 2}, {kFourStage, 4}, {kBarberUp, 0}};
    for (const auto& s : shrinks) {
        PhaserSection copy = ph;
        EngineParams q = p;
        q.P_Mode = s.mode;
        for (int j = 0; j < 400; ++j)
            processPhaserSample(copy, q, phaserLfo(0.3f, -0.3f), {}, {noise(rng), noise(rng)}, 0.37f,
                                48000.0f);
        const bool barber = s.mode == kBarberUp;
        if (barber) {
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_NE(PhaserProbe::barberNode(copy, lane, 8), 0.0f) << "barber lane " << lane;
        }
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < kMaxPhaserStages; ++i) {
                if (i < s.count) {
                    EXPECT_NE(PhaserProbe::stage(copy, c, i).y1, PhaserProbe::stage(ph, c, i).y1)
                        << s.mode << " stage " << i;
                } else {
                    EXPECT_EQ(PhaserProbe::stage(copy, c, i).x1, PhaserProbe::stage(ph, c, i).x1)
                        << s.mode << " stage " << i;
                    EXPECT_EQ(PhaserProbe::stage(copy, c, i).y1, PhaserProbe::stage(ph, c, i).y1)
                        << s.mode << " stage " << i;
                    // The barber coefficients take the first two stages' places in the table.
                    if (!barber || i >= 2) {
                        EXPECT_EQ(PhaserProbe::stage(copy, c, i).a, PhaserProbe::stage(ph, c, i).a)
                            << s.mode << " stage " << i;
                    }
                }
            }
        }
    }
}

TEST(PhaserState, ResetClearsMemoriesButKeepsCoefficients) {
    EngineParams p = ladderParams(kTwelveStage, 0.5f);
    p.Formant = 0.5f;
    p.P_Feed = 0.5f;
    PhaserSection ph;
    for (int j = 0; j < 100; ++j)
        processPhaserSample(ph, p, {}, {}, {0.3f, -0.2f}, 0.0f, 48000.0f);
    const float a5 = PhaserProbe::stage(ph, 1, 5).a;
    ph.reset();
    EXPECT_EQ(ph.out.l, 0.0f);
    EXPECT_EQ(ph.out.r, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kMaxPhaserStages; ++i) {
            EXPECT_EQ(PhaserProbe::stage(ph, c, i).x1, 0.0f);
            EXPECT_EQ(PhaserProbe::stage(ph, c, i).y1, 0.0f);
        }
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(ph.formantIc1[f], 0.0f);
        EXPECT_EQ(ph.formantIc2[f], 0.0f);
    }
    EXPECT_EQ(PhaserProbe::stage(ph, 1, 5).a, a5);
}

TEST(PhaserState, StageCountsOfEveryMode) {
    const int expected[] = {2, 4, 8, 12, 8, 8};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(phaserStageCount(m), expected[m]);
    EXPECT_EQ(phaserStageCount(-1), 4);
    EXPECT_EQ(phaserStageCount(6), 4);
}

// ---------------------------------------------------------------------------------------------
// Coefficient evaluation

TEST(PhaserCoefficients, WithinOneMillionthOfTheExactTangentDesign) {
    // a = (t - 1)/(t + 1): -90 degrees at f for y = a x + x1 - a y1.
    for (float fs : {1001.0f, 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        double worst = 0.0;
        for (float f = 20.0f; f <= 0.48f * fs; f *= 1.0007f) {
            const long double t = std::tan(static_cast<long double>(kPi) * f / fs);
            const long double exact = (t - 1.0L) / (t + 1.0L);
            const double err =
                static_cast<double>(std::fabs(allPassCoefficient(f, fs) - exact) / std::fabs(exact));
            worst = std::max(worst, err);
        }
        // Right at a quarter of the rate the coefficient is 0 and must come out as 0.
        EXPECT_EQ(allPassCoefficient(0.25f * fs, fs), 0.0f);
        EXPECT_LT(worst, 1e-6) << "fs " << fs;
    }
}

TEST(PhaserCoefficients, TangentOfTheFormantFiltersWithinOneMillionth) {
    for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
        double worst = 0.0;
        for (float f = 1.0f; f <= 0.49f * rate; f *= 1.0007f) {
            const long double exact = std::tan(static_cast<long double>(kPi) * f / rate);
            worst = std::max(worst, static_cast<double>(std::fabs(tanPiRatio(f, rate) - exact) / exact));
        }
        EXPECT_LT(worst, 1e-6) << "rate " << rate;
    }
}

TEST(PhaserCoefficients, SweepCentreFollowsFiftyTimes220ToThePosition) {
    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i) {
        const float pos = static_cast<float>(i) / 200000.0f;
        const long double exact = 50.0L * std::pow(220.0L, static_cast<long double>(pos));
        worst = std::max(worst, static_cast<double>(std::fabs((sweepFrequencyHz(pos) - exact) / exact)));
    }
    // Half an ulp of the exponent argument (up to ln 220) plus the exponential itself.
    EXPECT_LT(worst, 5e-7);
}

// The whole chunk path from the sweep position to the stage coefficients, over the sweep range
// and the rates a host can set: every stage gets exactly the tangent design (within 1e-6, tested
// above) of its rounded frequency, and against the exact design at the exact frequency the error
// stays at the floor set by rounding the frequency to float (half an ulp of the exponent
// argument, up to three times larger in the coefficient near 0.48 fs).
TEST(PhaserCoefficients, SweptStageCoefficientsAtEveryRate) {
    for (float fs : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f}) {
        PhaserSection ph;
        EngineParams p;
        p.P_Mode = kTwelveStage;
        p.P_Dpth = 0.0f;
        p.P_Feed = 0.0f;
        double worst = 0.0;
        for (int step = 0; step <= 2000; ++step) {
            p.P_Freq = static_cast<float>(step) / 2000.0f;
            processPhaserSample(ph, p, LfoValues{}, {}, {}, 0.0f, fs);
            for (int i = 0; i < 12; ++i) {
                const float spread = 1.0f + 0.28f * (static_cast<float>(i) / 12.0f - 0.5f);
                const float rounded =
                    std::min(std::max(sweepFrequencyHz(p.P_Freq) * spread, 20.0f), 0.48f * fs);
                ASSERT_EQ(PhaserProbe::stage(ph, 0, i).a, allPassCoefficient(rounded, fs))
                    << "fs " << fs << " stage " << i;
                long double f = 50.0L * std::pow(220.0L, static_cast<long double>(p.P_Freq)) * spread;
                f = std::min<long double>(std::max<long double>(f, 20.0L), 0.48L * fs);
                const long double t = std::tan(3.14159265358979323846L * f / fs);
                const long double exact = (t - 1.0L) / (t + 1.0L);
                // Relative where the coefficient is clear of 0; near f = fs/4, where it crosses 0,
                // the bound is on the absolute error.
                const long double scale = std::max<long double>(std::fabs(exact), 0.25L);
                worst = std::max(
                    worst, static_cast<double>(std::fabs(PhaserProbe::stage(ph, 0, i).a - exact) / scale));
            }
        }
        EXPECT_LT(worst, 2e-6) << "fs " << fs;
    }
}

} // namespace
