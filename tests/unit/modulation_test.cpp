// Modulation sources: LFO rates (free and tempo-locked), waves, stereo spread, phase wrap and the
// envelope follower.
#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"
#include "dsp/modulation.h"
#include "support/modulation_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
using namespace zephyl;
// Double precision, because the reference curve for wave 5 is worked out in double and a float
// lfoWave result is then held to it within 2e-6.
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Rates

TEST(LfoRate, SyncedDivisionsAt120Bpm) {
    // Cycles per beat of "1/64" .. "8 BAR"; at 120 BPM two beats pass per second.
    const double cyclesPerBeat[16] = {16,  8, 6,        4,   2.666667, 3,     2,      1.333333,
                                      1.5, 1, 0.666667, 0.5, 0.25,     0.125, 0.0625, 0.03125};
    // The table's digits matter. For 0.666667 the expected rate is 1.333334, about five float
    // steps from an exact 4/3, while EXPECT_FLOAT_EQ allows four.
    for (int d = 0; d < 16; ++d)
        EXPECT_FLOAT_EQ(lfoRateHz(true, d, 0.4f, 120.0f), static_cast<float>(2.0 * cyclesPerBeat[d])) << d;
    EXPECT_EQ(lfoRateHz(true, 9, 0.4f, 120.0f), 2.0f);     // "1/4"
    EXPECT_EQ(lfoRateHz(true, 15, 0.4f, 120.0f), 0.0625f); // "8 BAR"
    // 90 BPM is 1.5 beats per second, times 0.25 cycles per beat gives 0.375. These factors are
    // exact in binary, so plain equality holds.
    EXPECT_EQ(lfoRateHz(true, 12, 0.4f, 90.0f), 0.375f);   // "1 BAR" at 90 BPM
}

TEST(LfoRate, UnknownDivisionIsOneCyclePerBeatAndFreeRateIgnoresTempo) {
    // -1 and 16 sit just outside the valid indices 0 to 15. Both must yield the beat rate itself,
    // as in 150 / 60 = 2.5, and not the free rate of 0.4.
    EXPECT_EQ(lfoRateHz(true, -1, 0.4f, 120.0f), 2.0f);
    EXPECT_EQ(lfoRateHz(true, 16, 0.4f, 150.0f), 2.5f);
    EXPECT_EQ(lfoRateHz(false, 3, 0.4f, 120.0f), 0.4f);
    EXPECT_EQ(lfoRateHz(false, 3, 20.0f, 400.0f), 20.0f);
}

// The phaser runs free at 20 Hz while the flanger is locked to 2 Hz, so swapped sync flags or
// rates would show. Drift has no rate of its own: it scales the flanger increment, not the
// phaser's.
TEST(LfoRate, IncrementsPerSampleAndTheDrift) {
    EngineParams p;
    p.P_Sync = false;
    p.P_Rate = 20.0f;
    p.F_Sync = true;
    p.F_Div = 9;
    const LfoIncrements inc = computeLfoIncrements(p, 44100.0f, 120.0f);
    EXPECT_EQ(inc.phaser, 20.0f / 44100.0f);
    EXPECT_EQ(inc.flanger, 2.0f / 44100.0f);
    EXPECT_FLOAT_EQ(inc.drift, 3.17f * inc.flanger);
}

// The engine publishes the phaser's left sweep position; with "SAW+", full depth and centre 0.5
// that position is the LFO phase itself, so the tempo the engine used can be read back.
float phaseAfterOneBlock(float tempoBpm) {
    // A new engine for each call makes the phase start from zero, so the result depends on this
    // call's tempo alone.
    auto engine = std::make_unique<DspEngine>();
    engine->setSampleRate(48000.0f);
    auto& prm = engine->params;
    storeRelaxed(prm.P_Mode, 1);
    storeRelaxed(prm.P_Wave, 2);
    storeRelaxed(prm.P_Dpth, 1.0f);
    storeRelaxed(prm.P_Freq, 0.5f);
    storeRelaxed(prm.P_Sync, true);
    storeRelaxed(prm.P_Div, 6); // "1/8": 2 cycles per beat
    storeRelaxed(prm.Topolgy, 0);
    // The block is short enough that the phase cannot wrap: even at 400 BPM the rate is 13.33 Hz,
    // which reaches only about 0.28 of a cycle.
    constexpr int kFrames = 1024;
    std::vector<float> in(kFrames, 0.1f), outL(kFrames), outR(kFrames);
    engine->processEngineBlock(in.data(), in.data(), outL.data(), outR.data(), kFrames, true, tempoBpm, -1.0);
    return engine->telemetry.orbitPhaser.load();
}

TEST(LfoRate, EngineFallsBackTo120BpmOutsideTheTempoRange) {
    // Last published sample: index 1008, after 1009 phase advances.
    const double at120 = 1009.0 * (120.0 / 60.0 * 2.0) / 48000.0;
    EXPECT_NEAR(phaseAfterOneBlock(120.0f), at120, 1e-5);
    EXPECT_NEAR(phaseAfterOneBlock(0.0f), at120, 1e-5);
    // 19.9 and 400.5 separate a fallback from a clamp. Clamping 400.5 to 400 would give a phase
    // near 0.280, whereas the 120 BPM default gives about 0.084.
    EXPECT_NEAR(phaseAfterOneBlock(19.9f), at120, 1e-5);
    EXPECT_NEAR(phaseAfterOneBlock(400.5f), at120, 1e-5);
    // Comparisons with NaN are false, so a check that only rejects values below 20 or above 400
    // would let it through and spoil the phase.
    EXPECT_NEAR(phaseAfterOneBlock(NAN), at120, 1e-5);
    // Both ends of the range are inclusive: 400 and 20 are used as given.
    EXPECT_NEAR(phaseAfterOneBlock(400.0f), 1009.0 * (400.0 / 60.0 * 2.0) / 48000.0, 1e-5);
    EXPECT_NEAR(phaseAfterOneBlock(20.0f), 1009.0 * (20.0 / 60.0 * 2.0) / 48000.0, 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Waves

struct WaveCase {
    int wave;
    // Phase in cycles, from 0 up to but not including 1.
    float q;
    double expected;
};

TEST(LfoWave, ShapesAtNamedPhases) {
    // Both terms complete whole numbers of periods (3 and 7) per cycle, so the curve joins up at
    // the wrap. The weights 0.7 and 0.3 add to 1, which bounds it to -1..1.
    const auto sh = [](double q) {
        return 0.7 * std::sin(3.0 * 2.0 * kPi * q + 0.7) + 0.3 * std::cos(7.0 * 2.0 * kPi * q);
    };
    // Phases are chosen where a wrong slope, sign or edge shows. The triangle falls to -1 at 0.5
    // and climbs back at 4 per cycle, so 0.875 gives -1 + 4 * 0.375 = 0.5. The square is still
    // high at 0.499 and already low at 0.5.
    const WaveCase cases[] = {
        {0, 0.0f, 0.0},     {0, 0.25f, 1.0},    {0, 0.75f, -1.0},                       // SINE
        {1, 0.0f, 1.0},     {1, 0.25f, 0.0},    {1, 0.5f, -1.0},      {1, 0.875f, 0.5}, // TRI starts at +1
        {2, 0.0f, -1.0},    {2, 0.75f, 0.5},    {2, 0.5f, 0.0},                         // SAW+
        {3, 0.0f, 1.0},     {3, 0.25f, 0.5},    {3, 0.9f, -0.8},                        // SAW-
        {4, 0.0f, 1.0},     {4, 0.499f, 1.0},   {4, 0.5f, -1.0},      {4, 0.99f, -1.0}, // SQR
        {5, 0.0f, sh(0.0)}, {5, 0.3f, sh(0.3)}, {5, 0.61f, sh(0.61)},                   // S&H: fixed curve
        {6, 0.25f, 1.0},    {-2, 0.75f, -1.0}, // unknown waves are the sine
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lfoWave(c.wave, c.q), c.expected, 2e-6) << c.wave << " @ " << c.q;
}

TEST(LfoWave, SampleAndHoldCurveRepeatsEveryCycleWithinUnitRange) {
    // The bounds start inverted so that the first sample replaces both.
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 1000; ++i) {
        const float q = static_cast<float>(i) / 1000.0f;
        const float v = lfoWave(5, q);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The curve must also come close to both extremes; a flat or scaled-down one would pass the
    // range checks below.
    EXPECT_GT(hi, 0.8f);
    EXPECT_LT(lo, -0.8f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GE(lo, -1.0f);
    EXPECT_NEAR(lfoWave(5, 0.0f), lfoWave(5, 0.9999999f), 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Phases and stereo spread

TEST(LfoPhase, FullSpreadSquareGivesOppositePolarityAtEveryInstant) {
    // Full spread shifts the right channel by half a cycle, which for a square is always the other
    // half. Equality is exact, so even a one-sample disagreement at an edge fails.
    EngineParams p;
    p.F_Wave = 4;
    p.F_Sprd = 1.0f;
    p.P_Wave = 4;
    p.P_Sprd = 1.0f;
    ModulationState mod;
    LfoIncrements inc;
    // One second at 3.3 Hz and 7.1 Hz takes both LFOs through several wraps and many square edges.
    inc.phaser = 3.3f / 48000.0f;
    inc.flanger = 7.1f / 48000.0f;
    for (int j = 0; j < 48000; ++j) {
        advancePhases(mod, inc);
        const LfoValues v = lfoValues(mod, p);
        ASSERT_EQ(v.fL, -v.fR) << j;
        ASSERT_EQ(v.gL, -v.gR) << j;
    }
}

TEST(LfoPhase, SpreadOffsetsTheRightChannelByHalfACycleTimesSpread) {
    EngineParams p;
    p.P_Wave = 2; // SAW+: value = 2q - 1, so the offset reads straight off the values
    p.P_Sprd = 0.5f;
    p.F_Wave = 0;
    p.F_Sprd = 0.0f;
    ModulationState mod;
    // The phases are set by hand and not advanced, so the expected values follow directly: left is
    // 2 * 0.9 - 1 = 0.8, and right wraps from 1.15 to 0.15, giving -0.7.
    mod.phaserPhase = 0.9f;
    mod.flangerPhase = 0.3f;
    const LfoValues v = lfoValues(mod, p);
    EXPECT_NEAR(v.gL, 0.8f, 1e-6);
    EXPECT_NEAR(v.gR, 2.0f * 0.15f - 1.0f, 1e-6); // frac(0.9 + 0.25)
    // With zero spread both channels read the same phase, so they must match exactly.
    EXPECT_EQ(v.fL, v.fR);
}

TEST(LfoPhase, WrapSubtractsExactlyOneAndStaysInUnitInterval) {
    // 20 Hz at 44.1 kHz for one minute of audio.
    LfoIncrements inc;
    inc.phaser = 20.0f / 44100.0f;
    inc.flanger = 0.01f / 44100.0f;
    inc.drift = 3.17f * 20.0f / 44100.0f;
    ModulationState mod;
    int wraps = 0;
    for (int j = 0; j < 44100 * 60; ++j) {
        const float before = mod.phaserPhase;
        advancePhases(mod, inc);
        ASSERT_GE(mod.phaserPhase, 0.0f);
        ASSERT_LT(mod.phaserPhase, 1.0f);
        ASSERT_LT(mod.driftPhase, 1.0f);
        // Recomputed from the phase saved before the advance, in float like the state, so that the
        // comparisons below can be exact.
        const float sum = before + inc.phaser;
        if (sum >= 1.0f) {
            ++wraps;
            // The remainder past 1 must be kept. Restarting at zero would drop part of an
            // increment each cycle and slow the LFO.
            ASSERT_EQ(mod.phaserPhase, sum - 1.0f);
        } else {
            ASSERT_EQ(mod.phaserPhase, sum);
        }
    }
    // 20 Hz for 60 seconds is 1200 cycles; the margin of one covers rounding built up over
    // 2,646,000 float additions.
    EXPECT_NEAR(wraps, 1200, 1);
    mod.reset();
    EXPECT_EQ(mod.phaserPhase, 0.0f);
    EXPECT_EQ(mod.flangerPhase, 0.0f);
    EXPECT_EQ(mod.driftPhase, 0.0f);
}

TEST(LfoPhase, ChunkValuesMatchThePerSampleWavesForEveryWaveAndOddChunkLength) {
    // The chunk path evaluates "SINE" and "S&H" four lanes at a time; every wave must stay within
    // 2e-7 of the per-sample values, including the samples of a chunk that is not a whole number
    // of vectors.
    LfoIncrements inc;
    inc.phaser = 0.0137f;
    inc.flanger = 0.0071f;
    for (int wave = 0; wave < 7; ++wave) {
        EngineParams p;
        p.P_Wave = wave;
        // The offset of 3 gives the flanger a different wave from the phaser in every pass, while
        // each still goes through all seven.
        p.F_Wave = (wave + 3) % 7;
        p.P_Sprd = 0.37f;
        p.F_Sprd = 1.0f;
        // Both states start equal and persist across chunks, so an error in the phase carried over
        // a chunk boundary would show up in later chunks.
        ModulationState chunked, single;
        EnvelopeFollower follower;
        const float silence[kChunkFrames] = {};
        float envelope[kChunkFrames];
        float worst = 0.0f;
        for (int chunk = 0; chunk < 40; ++chunk) {
            // Neither length is a multiple of four: 37 leaves one sample over and 127 leaves
            // three.
            const int n = chunk % 2 ? 127 : 37;
            LfoBlock block;
            // This call must come before lfoValuesBlock: it advances the phases for the n samples,
            // and the values are then derived from the block it filled.
            advanceWithEnvelope(chunked, inc, follower, silence, silence, n, block, envelope);
            lfoValuesBlock(p, true, n, block);
            for (int j = 0; j < n; ++j) {
                // Advance first, then evaluate, so the first sample of a chunk already includes
                // one increment.
                advancePhases(single, inc);
                const LfoValues v = lfoValues(single, p);
                const float diffs[4] = {block.gL[j] - v.gL, block.gR[j] - v.gR, block.fL[j] - v.fL,
                                        block.fR[j] - v.fR};
                for (float d : diffs)
                    worst = std::fmax(worst, std::fabs(d));
            }
        }
        EXPECT_LE(worst, 2e-7f) << "wave " << wave;
    }
}

// ---------------------------------------------------------------------------------------------
// Envelope follower

TEST(EnvelopeFollower, FiveMillisecondAttackAndHundredFiftyMillisecondRelease) {
    for (float fs : {44100.0f, 96000.0f}) {
        EnvelopeFollower env;
        env.prepare(fs);
        // A one-pole coefficient of exp(-1 / (time * rate)) leaves 1/e of the distance to the
        // target after the given time, at either sample rate.
        EXPECT_FLOAT_EQ(env.attackCoeff, static_cast<float>(std::exp(-1.0 / (0.005 * fs))));
        EXPECT_FLOAT_EQ(env.releaseCoeff, static_cast<float>(std::exp(-1.0 / (0.15 * fs))));

        // A step reaches 1 - 1/e after one time constant, and falls to 1/e of it after the release one.
        const int attack = static_cast<int>(std::lround(0.005 * fs));
        for (int j = 0; j < attack; ++j)
            followEnvelope(env, 1.0f, -1.0f);
        // At 44.1 kHz the attack is 220.5 samples, rounded to 221. That half sample moves the
        // result by about 0.0008, within the 0.002 tolerance.
        EXPECT_NEAR(env.envelope, 1.0 - std::exp(-1.0), 2e-3);
        // One second is 200 attack time constants, so the envelope has settled before the release
        // is measured.
        for (int j = 0; j < static_cast<int>(fs); ++j)
            followEnvelope(env, 1.0f, 1.0f);
        const float top = env.envelope;
        const int release = static_cast<int>(std::lround(0.15 * fs));
        for (int j = 0; j < release; ++j)
            followEnvelope(env, 0.0f, 0.0f);
        // Dividing by the level at the start of the release makes this a pure decay ratio.
        EXPECT_NEAR(env.envelope / top, std::exp(-1.0), 2e-3);
    }
}

TEST(EnvelopeFollower, DetectsTheMeanOfBothRectifiedChannels) {
    EnvelopeFollower env;
    env.prepare(48000.0f);
    for (int j = 0; j < 48000; ++j)
        followEnvelope(env, 0.9f, -0.3f);
    // (0.9 + 0.3) / 2 = 0.6. Averaging before rectifying would give 0.3, and taking the louder
    // channel 0.9.
    EXPECT_NEAR(env.envelope, 0.6f, 1e-4);
    env.reset();
    EXPECT_EQ(env.envelope, 0.0f);
    // Silence after a reset must hold exactly zero, so a small constant added inside the follower
    // would fail here.
    for (int j = 0; j < 1000; ++j)
        followEnvelope(env, 0.0f, 0.0f);
    EXPECT_EQ(env.envelope, 0.0f);
}

} // namespace
