// Random parameters, block sizes, sample rates, band layouts and hostile input: every output
// sample must be finite and inside [-1, 1], and no stage may be left poisoned afterwards.
#include "core/plugin_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace zephyl;

namespace {
// Stress test for the whole plugin core under random settings and deliberately bad audio. One
// PluginCore lives through every round: each round picks a new sample rate, parameters, gate steps
// and EQ bands, then runs blocks filled by the input generator and checks each output sample. The
// round ends with a plain sine through the same engine, without a reset, so damage left in any
// state shows up as silence. One seeded generator drives all the choices, which makes their order
// part of the test.
enum class Input { Sine, Nan, Infinities, FullScaleSquare, DenormalNoise, Mixed };

// Writes the first `frames` samples of both channels, so the vectors must already be that long.
// The index restarts at 0 on each call, so the sine and square begin a new phase at every block.
void fill(std::vector<float>& l, std::vector<float>& r, Input kind, std::mt19937& rng, size_t frames) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < frames; ++i) {
        float a = 0.0f, b = 0.0f;
        switch (kind) {
        case Input::Sine: a = b = 0.5f * std::sin(0.02f * float(i)); break;
        // Left is NaN throughout, while right is NaN only at i = 0, 3, 6 and so on, so finite
        // samples arrive between the bad ones.
        case Input::Nan: a = nan, b = (i % 3) ? 0.2f : nan; break;
        case Input::Infinities: a = (i % 2) ? inf : -inf, b = 0.5f; break;
        case Input::FullScaleSquare: a = b = ((i / 37) % 2) ? 1.0f : -1.0f; break;
        // Both scales lie below the smallest normal float, about 1.18e-38, so the values are
        // subnormal or zero.
        case Input::DenormalNoise: a = 1e-39f * unit(rng), b = 1e-40f * unit(rng); break;
        case Input::Mixed: {
            const float pick[] = {nan, inf, -inf, 1.0f, -1.0f, unit(rng)};
            a = pick[rng() % 6], b = pick[rng() % 6];
            break;
        }
        }
        l[i] = a;
        r[i] = b;
    }
}

void randomiseBands(PluginCore& p, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Equaliser& eq = p.engine.eq;
    // The modulus is one above the maximum, so zero bands and the full set both occur.
    eq.bandCount = static_cast<int>(rng() % (kMaxEqBands + 1));
    // Bands past bandCount are randomised too, so a later round that raises the count finds varied
    // settings there.
    for (int b = 0; b < kMaxEqBands; ++b) {
        EqBand& band = eq.bands[static_cast<size_t>(b)];
        band.enabled = unit(rng) > 0.2f;
        band.type = static_cast<int>(rng() % 6);
        eq.setBandFreq(b, 20.0f + 19980.0f * unit(rng));
        eq.setBandGain(b, 48.0f * unit(rng) - 24.0f);
        eq.setBandQ(b, 0.1f + 17.9f * unit(rng));
        band.lfoOn = unit(rng) > 0.5f;
        band.lfoSync = unit(rng) > 0.5f;
        eq.setBandLfoDiv(b, static_cast<int>(rng() % 16));
        eq.setBandLfoRate(b, 0.01f + 19.99f * unit(rng));
        eq.setBandLfoDepth(b, unit(rng));
        eq.setBandLfoWave(b, static_cast<int>(rng() % 6));
    }
}
} // namespace

TEST(Robustness, RandomSettingsRatesBlocksAndHostileInput) {
    std::mt19937 rng(20261220);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto p = std::make_unique<PluginCore>();
    std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
    const Input kinds[] = {Input::Sine, Input::Nan, Input::Infinities, Input::FullScaleSquare, Input::DenormalNoise,
                           Input::Mixed};
    for (int round = 0; round < 60; ++round) {
        // The exponent spreads rates evenly by ratio: a draw of 0.5 gives about 55.4 kHz.
        const float rate = 8000.0f * std::pow(48.0f, unit(rng)); // 8 kHz .. 384 kHz
        p->engine.setSampleRate(rate);
        for (int i = 0; i < kNumParams; ++i) p->setParameter(i, unit(rng));
        for (int j = 0; j < 16; ++j) p->engine.setGateStep(j, unit(rng));
        randomiseBands(*p, rng);
        const double ppqStart = (rng() % 2) ? -1.0 : 64.0 * unit(rng);
        for (int block = 0; block < 40; ++block) {
            const size_t frames = 1 + rng() % 4096;
            // Adding the round shifts the sequence, so the last kind before the sine check
            // differs: round 0 ends on the square, round 1 on denormals.
            fill(inL, inR, kinds[(round + block) % 6], rng, frames);
            // The position moves by exactly one per block whatever its length or tempo; a start of
            // -1 gives -1, 0, 1 and so on.
            p->engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), static_cast<int>(frames),
                                         rng() % 2, 20.0f + 380.0f * unit(rng), ppqStart + block);
            for (size_t i = 0; i < frames; ++i) {
                ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "round " << round << " block " << block;
                ASSERT_LE(std::fabs(outL[i]), 1.0f);
                ASSERT_LE(std::fabs(outR[i]), 1.0f);
            }
        }
        // After the hostile blocks a clean signal through the wet path must still come out:
        // a stage whose state turned NaN for good would leave only sanitised zeros.
        p->setParameter(param::DryWet, 1.0f);
        // Output gain is pinned because a random value near zero could fail the energy check on a
        // healthy engine. The gate is switched off below for the same reason.
        p->setParameter(param::OutGain, 0.67f);
        p->setParameter(param::Gt_En, 0.0f);
        double energy = 0.0;
        for (int block = 0; block < 8; ++block) {
            fill(inL, inR, Input::Sine, rng, 4096);
            p->engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), 4096, false, 120.0f, -1.0);
            for (size_t i = 0; i < 4096; ++i) energy += double(outL[i]) * outL[i] + double(outR[i]) * outR[i];
        }
        // Non-fatal, unlike the sample checks, so later rounds still run and report their own
        // rate.
        EXPECT_GT(energy, 1e-6) << "round " << round << " at " << rate << " Hz";
    }
}
