// Loudness match: the K-weighting pair against the published 48 kHz coefficients, the rate
// limits, and the matcher's correction, its 12 dB limit, its hold zone and its relaxation.
#include "dsp/loudness.h"
#include "support/loudness_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using namespace zephyl;

namespace {
constexpr double kFs = 48000.0;
constexpr double kToneHz = 997.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

double magnitudeAt(const KWeightingBiquad& f, double hz, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / fs);
    return std::abs((f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1));
}

// Sine amplitude whose K-weighted RMS (through the matcher's own chain) is `dbfs`.
float amplitudeForKWeightedLevel(const LoudnessMatcher& m, double dbfs) {
    const double k = magnitudeAt(m.refShelf, kToneHz, m.fs) * magnitudeAt(m.refHighPass, kToneHz, m.fs);
    return static_cast<float>(std::pow(10.0, dbfs / 20.0) * std::sqrt(2.0) / k);
}

// Runs the matcher for `seconds` with a reference tone of amplitude refAmp and an output tone of
// amplitude outAmp (both channels), and returns the gain at the end.
float run(LoudnessMatcher& m, float refAmp, float outAmp, double seconds, long& t) {
    const long n = static_cast<long>(seconds * m.fs);
    for (long i = 0; i < n; ++i, ++t) {
        const float s = static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz * t / m.fs));
        float l = outAmp * s, r = outAmp * s;
        matchLoudnessSample(m, refAmp * s, refAmp * s, l, r);
    }
    return m.gain;
}
} // namespace

TEST(KWeighting, At48kHzMatchesThePublishedCoefficients) {
    KWeightingBiquad shelf, highPass;
    designKWeighting(kFs, shelf, highPass);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
    // The published numerator 1, -2, 1, here divided by the analog design's a0.
    const double K = std::tan(std::numbers::pi * 38.13547087602444 / kFs);
    const double a0 = 1.0 + K / 0.5003270373238773 + K * K;
    EXPECT_NEAR(highPass.b0, 1.0 / a0, 1e-12);
    EXPECT_NEAR(highPass.b1, -2.0 / a0, 1e-12);
    EXPECT_NEAR(highPass.b2, 1.0 / a0, 1e-12);
}

TEST(KWeighting, ShelfLiftsHighsByAboutFourDecibelsAndHighPassCutsLows) {
    KWeightingBiquad shelf, highPass;
    designKWeighting(44100.0, shelf, highPass);
    EXPECT_NEAR(20.0 * std::log10(magnitudeAt(shelf, 10000.0, 44100.0)), 4.0, 0.1);
    EXPECT_NEAR(20.0 * std::log10(magnitudeAt(shelf, 100.0, 44100.0)), 0.0, 0.05);
    EXPECT_LT(magnitudeAt(highPass, 10.0, 44100.0), 0.1);
    EXPECT_NEAR(magnitudeAt(highPass, 1000.0, 44100.0), 1.0, 0.01);
}

TEST(KWeighting, ProcessRunsTheBiquadPerChannel) {
    KWeightingBiquad f;
    f.b0 = 0.5;
    f.b1 = 0.25;
    f.a1 = -0.5;
    EXPECT_FLOAT_EQ(kWeightingStep(f, 1.0f, 0), 0.5f); // y = b0 x
    EXPECT_FLOAT_EQ(kWeightingStep(f, 0.0f, 0), 0.5f); // s1 = b1 x - a1 y = 0.25 + 0.25
    EXPECT_FLOAT_EQ(kWeightingStep(f, 0.0f, 1), 0.0f); // the right channel has its own state
    EXPECT_FLOAT_EQ(kWeightingStep(f, kNaN, 1), 0.0f); // a NaN input counts as silence
    f.reset();
    EXPECT_EQ(f.s1[0], 0.0);
    EXPECT_EQ(f.s2[0], 0.0);
}

TEST(LoudnessPrepare, RateIsLimitedAndEverythingStartsNeutral) {
    const std::pair<double, double> rates[] = {
        {1000000.0, 384000.0}, {384000.0, 384000.0}, {96000.0, 96000.0},
        {1000.0, 8000.0},      {-5.0, 8000.0},       {std::numeric_limits<double>::quiet_NaN(), 8000.0}};
    for (auto [asked, used] : rates) {
        LoudnessMatcher m, reference;
        m.msRef = m.msOut = 0.5f;
        m.gain = 3.0f;
        m.refShelf.s1[0] = 1.0;
        m.prepareLoudness(asked);
        reference.prepareLoudness(used);
        EXPECT_EQ(m.fs, used) << asked;
        for (auto [a, b] : {std::pair{&m.refShelf, &reference.refShelf},
                            {&m.refHighPass, &reference.refHighPass},
                            {&m.outShelf, &reference.outShelf},
                            {&m.outHighPass, &reference.outHighPass}}) {
            EXPECT_EQ(a->b0, b->b0) << asked;
            EXPECT_EQ(a->a1, b->a1) << asked;
            EXPECT_EQ(a->a2, b->a2) << asked;
        }
        EXPECT_EQ(m.refShelf.s1[0], 0.0);
        EXPECT_EQ(m.msRef, 0.0f);
        EXPECT_EQ(m.msOut, 0.0f);
        EXPECT_EQ(m.gain, 1.0f);
        EXPECT_FLOAT_EQ(m.cM, static_cast<float>(1.0 - std::exp(-1.0 / (0.35 * used))));
        EXPECT_FLOAT_EQ(m.cG, static_cast<float>(1.0 - std::exp(-1.0 / (0.16 * used))));
    }
}

TEST(LoudnessMatch, GainFollowsTheLevelRatioWithinTwelveDecibels) {
    struct Case {
        float outScale; // output level relative to the reference
        float gain;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.5f, 2.0f}, {2.0f, 0.5f}, {0.1f, 3.9810717f}, {10.0f, 0.2511886f}};
    for (const Case& c : cases) {
        LoudnessMatcher m;
        m.prepareLoudness(kFs);
        long t = 0;
        const float refAmp = amplitudeForKWeightedLevel(m, -20.0);
        EXPECT_NEAR(run(m, refAmp, refAmp * c.outScale, 4.0, t), c.gain, 2e-3 * c.gain) << c.outScale;
    }
}

TEST(LoudnessMatch, ScalesTheOutputInPlace) {
    LoudnessMatcher m;
    m.prepareLoudness(kFs);
    long t = 0;
    const float refAmp = amplitudeForKWeightedLevel(m, -20.0);
    run(m, refAmp, refAmp * 0.1f, 4.0, t); // 20 dB quieter: raised by 12 dB, not 20
    float l = 0.25f, r = -0.5f;
    matchLoudnessSample(m, 0.0f, 0.0f, l, r);
    EXPECT_FLOAT_EQ(l, 0.25f * m.gain);
    EXPECT_FLOAT_EQ(r, -0.5f * m.gain);
    EXPECT_NEAR(20.0 * std::log10(m.gain), 12.0, 0.02);
}

TEST(LoudnessMatch, HoldsInTheDeadZoneAndRelaxesToUnityBelowIt) {
    LoudnessMatcher m;
    m.prepareLoudness(kFs);
    long t = 0;
    // Build up a +10 dB correction at -40 dB, then fade both signals to -60 dB K-weighted RMS.
    run(m, amplitudeForKWeightedLevel(m, -40.0), amplitudeForKWeightedLevel(m, -50.0), 3.0, t);
    const float held =
        run(m, amplitudeForKWeightedLevel(m, -60.0), amplitudeForKWeightedLevel(m, -70.0), 4.0, t);
    EXPECT_NEAR(held, std::sqrt(10.0f), 0.05f);
    // In the zone the correction holds exactly, whatever the output does.
    EXPECT_EQ(run(m, amplitudeForKWeightedLevel(m, -60.0), amplitudeForKWeightedLevel(m, -60.0), 3.0, t),
              held);
    EXPECT_EQ(run(m, amplitudeForKWeightedLevel(m, -60.0), 0.0f, 1.0, t), held);
    // Below about -66 dB it glides back to unity.
    EXPECT_NEAR(run(m, amplitudeForKWeightedLevel(m, -75.0), amplitudeForKWeightedLevel(m, -85.0), 4.0, t),
                1.0f, 1e-3f);
}

TEST(LoudnessMatch, SilentOutputIsNotCorrected) {
    LoudnessMatcher m;
    m.prepareLoudness(kFs);
    long t = 0;
    // The reference is loud but the output is below 1e-5 RMS: no target from a ratio, the gain holds.
    EXPECT_EQ(run(m, amplitudeForKWeightedLevel(m, -20.0), 0.0f, 2.0, t), 1.0f);
}

TEST(LoudnessMatch, NonFiniteValuesDoNotStickInTheMeasurement) {
    LoudnessMatcher m;
    m.prepareLoudness(kFs);
    m.gain = kNaN;
    float l = 0.5f, r = 0.5f;
    matchLoudnessSample(m, 0.0f, 0.0f, l, r);
    EXPECT_EQ(m.gain, 1.0f); // a non-finite gain restarts at unity
    EXPECT_EQ(l, 0.5f);

    // A NaN and an infinite sample on both sides, then normal signals: the match still converges.
    for (float bad :
         {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        float bl = bad, br = bad;
        matchLoudnessSample(m, bad, bad, bl, br);
        EXPECT_TRUE(std::isfinite(m.msRef));
        EXPECT_TRUE(std::isfinite(m.msOut));
        EXPECT_TRUE(std::isfinite(m.gain));
    }
    long t = 0;
    const float refAmp = amplitudeForKWeightedLevel(m, -20.0);
    EXPECT_NEAR(run(m, refAmp, refAmp * 0.5f, 4.0, t), 2.0f, 4e-3f);
}

TEST(LoudnessMatch, ResetClearsTheMeasurementButKeepsTheDesign) {
    LoudnessMatcher m;
    m.prepareLoudness(96000.0);
    long t = 0;
    run(m, 0.3f, 0.1f, 1.0, t);
    const double b0 = m.outShelf.b0, a2 = m.refHighPass.a2;
    m.reset();
    EXPECT_EQ(m.gain, 1.0f);
    EXPECT_EQ(m.msRef, 0.0f);
    EXPECT_EQ(m.msOut, 0.0f);
    for (const KWeightingBiquad* f : {&m.refShelf, &m.refHighPass, &m.outShelf, &m.outHighPass}) {
        EXPECT_EQ(f->s1[0], 0.0);
        EXPECT_EQ(f->s1[1], 0.0);
        EXPECT_EQ(f->s2[0], 0.0);
        EXPECT_EQ(f->s2[1], 0.0);
    }
    EXPECT_EQ(m.outShelf.b0, b0);
    EXPECT_EQ(m.refHighPass.a2, a2);
    EXPECT_EQ(m.fs, 96000.0);
}

TEST(LoudnessMatch, ChunkPathsMatchThePerSampleMatchIncludingRecovery) {
    // Per-sample match, the two-lane chunk path and (where the processor has AVX) the four-lane one.
    LoudnessMatcher m[3];
    for (LoudnessMatcher& x : m)
        x.prepareLoudness(kFs);
    // The signals, then silence long enough for every K-weighting state to decay through the
    // flush threshold, which the chunk paths must apply exactly where the per-sample match does.
    std::vector<float> refL(900 + 16000, 0.0f), refR = refL, l = refL, r = refL;
    for (size_t j = 0; j < 900; ++j) {
        const float t = static_cast<float>(j);
        refL[j] = 0.4f * std::sin(0.05f * t);
        refR[j] = 0.3f * std::sin(0.11f * t);
        l[j] = 0.2f * std::sin(0.07f * t + 1.0f);
        r[j] = 0.1f * std::sin(0.23f * t);
    }
    // Non-finite output samples in the middle and at the end of a chunk.
    l[300] = kNaN;
    r[555] = std::numeric_limits<float>::infinity();
    std::vector<float> outL[3] = {l, l, l}, outR[3] = {r, r, r};
    std::vector<int> chunks = {1, 128, 200, 256, 226, 89};
    for (size_t left = 16000; left > 0; left -= static_cast<size_t>(chunks.back()))
        chunks.push_back(static_cast<int>(std::min<size_t>(left, 128 + 61 * (chunks.size() % 3))));
    size_t done = 0;
    bool flushed = false; // a high-pass state set to 0 by the flush in the per-sample match
    for (int chunk : chunks) {
        if (done == 329) {
            // A corrupted state in each chain; every path must recover it the same way.
            for (LoudnessMatcher& x : m) {
                x.refHighPass.s2[1] = kNaN;
                x.outShelf.s1[0] = std::numeric_limits<double>::infinity();
            }
        }
        for (int j = 0; j < chunk; ++j) {
            const size_t i = done + static_cast<size_t>(j);
            const KWeightingBiquad before = m[0].refHighPass;
            matchLoudnessSample(m[0], refL[i], refR[i], outL[0][i], outR[0][i]);
            const KWeightingBiquad& after = m[0].refHighPass;
            for (int c = 0; c < 2; ++c)
                flushed = flushed || (i > 1000 && before.s2[c] != 0.0 && after.s2[c] == 0.0);
        }
        for (int e = 1; e < 3; ++e)
            m[e].matchBlock(refL.data() + done, refR.data() + done, outL[e].data() + done,
                            outR[e].data() + done, chunk, e == 2 && wideVectorsAvailable());
        done += static_cast<size_t>(chunk);
    }
    ASSERT_EQ(done, l.size());
    EXPECT_TRUE(flushed) << "the silent tail never reached the flush threshold";
    for (int e = 1; e < 3; ++e) {
        for (size_t j = 0; j < l.size(); ++j) {
            if (j == 300 || j == 555) continue; // NaN != NaN; the gain itself is compared below
            ASSERT_EQ(outL[0][j], outL[e][j]) << j << " path " << e;
            ASSERT_EQ(outR[0][j], outR[e][j]) << j << " path " << e;
        }
        EXPECT_EQ(m[0].gain, m[e].gain);
        EXPECT_EQ(m[0].msRef, m[e].msRef);
        EXPECT_EQ(m[0].msOut, m[e].msOut);
        EXPECT_TRUE(std::isfinite(m[e].gain));
        for (const KWeightingBiquad* f :
             {&m[e].refShelf, &m[e].refHighPass, &m[e].outShelf, &m[e].outHighPass})
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(std::isfinite(f->s1[c]) && std::isfinite(f->s2[c]));
    }
}
