// What the producer hears at the end of the chain: the safety clipper's law, its transparency
// on a sine below the knee, the aliasing of the drive and the clipper, measured on long
// Blackman-Harris windowed spectra of the real engine.
#include "dsp/output_stage.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#include "support/tone_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

using namespace zephyl;
using zephyl::testing::measureTone;
using zephyl::testing::ToneFigures;
namespace P = zephyl::param;

namespace {

TEST(OutputClip, LinearBelowTheKneeSmoothAboveAndNeverPastTheCeiling) {
    // Exactly the input up to the knee, both signs.
    for (float x = 0.0f; x <= kOutputKnee; x += 1.0f / 1024.0f) {
        ASSERT_EQ(outputClip(x), x) << x;
        ASSERT_EQ(outputClip(-x), -x) << x;
    }
    EXPECT_EQ(outputClip(kOutputKnee), kOutputKnee);
    // The knee: monotonic, at or below the line and the ceiling, slope continuous at both ends.
    const float end = kOutputKnee + 2.0f * (kOutputCeiling - kOutputKnee);
    float previous = outputClip(kOutputKnee);
    for (float x = kOutputKnee; x <= 4.0f; x += 1.0f / 4096.0f) {
        const float y = outputClip(x);
        ASSERT_GE(y, previous) << x;
        ASSERT_LE(y, std::min(x, kOutputCeiling)) << x;
        ASSERT_EQ(outputClip(-x), -y) << x;
        previous = y;
    }
    const float h = 1e-3f;
    EXPECT_NEAR((outputClip(kOutputKnee + h) - outputClip(kOutputKnee)) / h, 1.0f, 0.01f);
    EXPECT_NEAR((outputClip(end) - outputClip(end - h)) / h, 0.0f, 0.01f);
    EXPECT_EQ(outputClip(end), kOutputCeiling);
    EXPECT_EQ(outputClip(1e30f), kOutputCeiling);
    EXPECT_EQ(outputClip(-1e30f), -kOutputCeiling);
}

TEST(DcBlocker, RemovesAnOffsetLeavesTheSubBassAndSurvivesNonFiniteInput) {
    const float fs = 44100.0f;
    // An offset with a 20 Hz and a 40 Hz tone on it: after two seconds the offset is gone and
    // the tones keep their level (within 0.05 dB).
    for (double freqHz : {20.0, 40.0}) {
        DcBlocker blocker;
        const size_t n = 4 * 44100;
        std::vector<float> l(n), r(n);
        for (size_t i = 0; i < n; ++i) {
            l[i] = static_cast<float>(0.25 + 0.5 * std::sin(2.0 * std::numbers::pi * freqHz * static_cast<double>(i) / fs));
            r[i] = -0.25f;
        }
        for (size_t start = 0; start < n; start += 100)
            blocker.processBlock(l.data() + start, r.data() + start, 100, fs);
        const size_t from = 2 * 44100;
        EXPECT_LT(zephyl::testing::dcDbfs(l, from), -80.0) << freqHz;
        EXPECT_LT(zephyl::testing::dcDbfs(r, from), -80.0) << freqHz;
        const ToneFigures f = measureTone(l, from, 16, freqHz, fs);
        EXPECT_NEAR(f.fundamentalDb, 20.0 * std::log10(0.5), 0.05) << freqHz;
    }
    // A NaN or an infinity counts as silence; the state stays finite and the next samples pass.
    DcBlocker blocker;
    float l[4] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f, 0.5f};
    float r[4] = {-std::numeric_limits<float>::infinity(), 0.0f, -3e38f, 0.5f};
    blocker.processBlock(l, r, 4, fs);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    }
    EXPECT_EQ(l[0], 0.0f);
}

constexpr double kFs = 44100.0;

struct Render {
    std::vector<float> l, r;
};

// A sine at the given level on both channels through a fresh instance on the init program with
// the adjustments, in 512-frame blocks.
Render renderSine(double dbfs, double freqHz, double seconds, const std::function<void(PluginCore&)>& adjust) {
    auto instance = std::make_unique<PluginCore>();
    instance->engine.setSampleRate(static_cast<float>(kFs));
    instance->setProgram(0);
    adjust(*instance);
    const size_t frames = static_cast<size_t>(seconds * kFs);
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    std::vector<float> in(frames);
    for (size_t i = 0; i < frames; ++i)
        in[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freqHz * static_cast<double>(i) / kFs));
    Render out{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t start = 0; start < frames; start += 512) {
        const int n = static_cast<int>(std::min<size_t>(512, frames - start));
        instance->engine.processEngineBlock(in.data() + start, in.data() + start, out.l.data() + start,
                                            out.r.data() + start, n, false, 120.0f, -1.0);
    }
    return out;
}

// 2^17 samples (3 s) after one second of settling.
ToneFigures figures(const std::vector<float>& x, double freqHz) {
    return measureTone(x, static_cast<size_t>(kFs), 17, freqHz, kFs);
}

TEST(OutputClip, ASineBelowTheKneeLeavesTheDryPathClean) {
    struct Case {
        double dbfs, maxThdPercent;
    };
    const Case cases[] = {{-20.0, 0.02}, {-6.0, 0.1}, {-3.0, 0.1}};
    std::printf("| level dBFS | THD %% |\n|---|---|\n");
    for (const Case& c : cases) {
        const Render out = renderSine(c.dbfs, 1000.0, 4.5, [](PluginCore& i) {
            i.setParameter(P::Drive, 0.0f);
            i.setParameter(P::DryWet, 0.0f);
        });
        const ToneFigures f = figures(out.l, 1000.0);
        std::printf("| %.0f | %.2e |\n", c.dbfs, f.thdPercent);
        EXPECT_LE(f.thdPercent, c.maxThdPercent) << c.dbfs << " dBFS";
        EXPECT_NEAR(f.fundamentalDb, c.dbfs, 0.5) << c.dbfs << " dBFS"; // the init program's EQ is near flat
    }
}

TEST(OutputClip, HotInputStaysAtOrBelowFullScale) {
    for (double dbfs : {-1.0, 0.0, 6.0, 24.0}) {
        const Render out = renderSine(dbfs, 1000.0, 0.5, [](PluginCore& i) {
            i.setParameter(P::Drive, 0.0f);
            i.setParameter(P::DryWet, 0.0f);
            i.setParameter(P::OutGain, 1.0f);
        });
        float peak = 0.0f;
        for (size_t k = 0; k < out.l.size(); ++k)
            peak = std::max({peak, std::fabs(out.l[k]), std::fabs(out.r[k])});
        EXPECT_LE(peak, 1.0f) << dbfs << " dBFS";
        EXPECT_GT(peak, kOutputKnee) << dbfs << " dBFS";
    }
}

} // namespace
