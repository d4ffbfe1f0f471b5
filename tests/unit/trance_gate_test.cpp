// Trance gate: clock from the host position or free, step levels with depth and chop, the one-pole
// smoothing measured from step responses, and the three targets.
#include "dsp/engine_params.h"
#include "dsp/trance_gate.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace zephyl;

namespace {
constexpr float kFs = 48000.0f;
using Steps = std::array<float, kGateSteps>;

Steps allSteps(float level) {
    Steps s;
    s.fill(level);
    return s;
}

// The sweep modulation for `target` from the gate's current gains, by the chunk form.
StereoPair sweepModulation(const TranceGate& g, const EngineParams& p, int target) {
    StereoPair m;
    TranceGate::modulationBlock(p, target, &g.gainL, &g.gainR, 1, &m.l, &m.r);
    return m;
}

EngineParams gateOn() {
    EngineParams p;
    p.Gt_En = true;
    p.Gt_Tgt = 0;
    p.Gt_Dpth = 1.0f;
    p.Gt_Smth = 0.0f;
    p.Gt_Chop = false;
    p.Gt_Sync = false;
    p.Gt_Rate = 0.1f;
    return p;
}

// Runs `n` samples of one block.
void run(TranceGate& g, const EngineParams& p, const Steps& steps, int n, bool playing = false,
         double ppq = -1.0, float tempo = 120.0f) {
    g.prepareBlock(p, kFs, tempo);
    for (int i = 0; i < n; ++i)
        g.tick(p, steps, playing, ppq, kFs);
}

// Samples until gain(fn) first falls to 1/e of its start above the target (start 1, target 0).
int samplesToOneOverE(TranceGate& g, const EngineParams& p, const Steps& steps) {
    g.prepareBlock(p, kFs, 120.0f);
    for (int n = 1; n < 100000; ++n) {
        g.tick(p, steps, false, -1.0, kFs);
        if (g.gainL <= std::exp(-1.0f)) return n;
    }
    return -1;
}
} // namespace

TEST(TranceGateDivisions, TableAndOutOfRangeFallback) {
    const double expected[9] = {16.0, 8.0, 6.0, 4.0, 2.666667, 3.0, 2.0, 1.0, 0.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(gateStepsPerBeat(i), expected[i]) << i;
    for (int i : {-1, 9, 1000})
        EXPECT_EQ(gateStepsPerBeat(i), 4.0) << i;
}

TEST(TranceGateClock, SyncedClockComesFromTheHostPositionForTheWholeBlock) {
    struct Case {
        int division;
        double ppq;
        int step;
        double phase;
    };
    const Case cases[] = {
        {3, 2.3, 9, 0.2},                    // "1/16": x = 9.2
        {0, 2.3, 4, 0.8},                    // "1/64": x = 36.8, 36 mod 16 = 4
        {8, 2.3, 1, 0.15},                   // "1/2": x = 1.15
        {4, 3.0, 8, 8.000001 - 8.0},         // "1/16D": x = 8.000001
        {3, 5.0, 4, 0.0},                    // "1/16": x = 20 exactly, on a step edge
        {3, 0.0, 0, 0.0},                    // position 0 is a valid position
        {99, 2.3, 9, 0.2},                   // unknown division counts as "1/16"
        {3, 1099511627776.25, 1, 0.0},       // 2^40 + 1/4 quarters: x = 2^42 + 1
        {0, 1152921504606846976.0, 0, 0.0},  // 2^60 quarters at "1/64": x = 2^64, beyond any integer
        {6, 1152921504606846976.75, 0, 0.0}, // same, the fraction is below double resolution
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.division);
        SCOPED_TRACE(c.ppq);
        EngineParams p = gateOn();
        p.Gt_Sync = true;
        p.Gt_Div = c.division;
        TranceGate g;
        g.reset();
        g.prepareBlock(p, kFs, 120.0f);
        for (int i = 0; i < 512; ++i) {
            g.tick(p, allSteps(1.0f), true, c.ppq, kFs);
            ASSERT_EQ(g.step, c.step) << "sample " << i;
            ASSERT_NEAR(g.phase, c.phase, 1e-9) << "sample " << i;
        }
    }
}

TEST(TranceGateClock, WithoutAValidPositionItRunsFreeAtTheSyncedRateFromTheLastStep) {
    struct Case {
        const char* why;
        bool playing;
        double ppq;
    };
    const Case cases[] = {{"position negative", true, -1.0},
                          {"transport stopped", false, 2.3},
                          {"position not finite", true, std::numeric_limits<double>::infinity()},
                          {"position NaN", true, std::numeric_limits<double>::quiet_NaN()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EngineParams p = gateOn();
        p.Gt_Sync = true;
        p.Gt_Div = 3; // "1/16"
        TranceGate g;
        g.reset();
        run(g, p, allSteps(1.0f), 64, true, 2.3); // synced: step 9, phase 0.2
        ASSERT_EQ(g.step, 9);
        // 120 BPM / 60 x 4 = 8 steps per second = one step per 6000 samples at 48 kHz.
        run(g, p, allSteps(1.0f), 3000, c.playing, c.ppq);
        EXPECT_EQ(g.step, 9);
        EXPECT_NEAR(g.phase, 0.7, 1e-9);
        run(g, p, allSteps(1.0f), 3000, c.playing, c.ppq);
        EXPECT_EQ(g.step, 10);
        EXPECT_NEAR(g.phase, 0.2, 1e-9);
        ASSERT_TRUE(std::isfinite(g.phase));
    }
}

TEST(TranceGateClock, FreeRateAndWrapAroundSixteenSteps) {
    EngineParams p = gateOn();
    p.Gt_Rate = 8.0f; // steps per second
    TranceGate g;
    g.reset();
    g.step = 14;
    run(g, p, allSteps(1.0f), 51000); // 8.5 steps on: 14 + 8 = 22 -> 6, half-way through it
    EXPECT_EQ(g.step, 6);
    EXPECT_NEAR(g.phase, 0.5, 1e-6);
    // Synced at 90 BPM "1/8" while free: 1.5 x 2 = 3 steps per second.
    p.Gt_Sync = true;
    p.Gt_Div = 6;
    run(g, p, allSteps(1.0f), 12000, false, -1.0, 90.0f); // 0.75 step more
    EXPECT_EQ(g.step, 7);
    EXPECT_NEAR(g.phase, 0.25, 1e-6);
}

TEST(TranceGateLevel, StepsAtOrBelowOneHundredthAreClosedByDepth) {
    struct Case {
        float level, depth, settled;
    };
    const Case cases[] = {{0.0f, 0.7f, 0.3f}, {0.01f, 0.7f, 0.3f}, {0.011f, 0.7f, 0.011f},
                          {0.5f, 0.7f, 0.5f}, {0.01f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.depth);
        EngineParams p = gateOn();
        p.Gt_Dpth = c.depth;
        TranceGate g;
        g.reset();
        run(g, p, allSteps(c.level), 4800);
        EXPECT_NEAR(g.gainL, c.settled, 1e-5f);
        EXPECT_NEAR(g.gainR, c.settled, 1e-5f);
        EXPECT_NEAR(g.level, c.settled, 1e-5f);
        StereoPair wet{0.8f, -0.4f};
        TranceGate::applyVolume(wet, p, {g.gainL, g.gainR});
        EXPECT_NEAR(wet.l, 0.8f * c.settled, 1e-5f);
        EXPECT_NEAR(wet.r, -0.4f * c.settled, 1e-5f);
    }
}

TEST(TranceGateLevel, ChopAttenuatesRightOnEvenAndLeftOnOddSteps) {
    struct Case {
        int step;
        float wet, left, right;
    };
    const Case cases[] = {{4, 1.0f, 0.8f, 0.0f},
                          {5, 1.0f, 0.0f, 0.8f},
                          {0, 0.25f, 0.8f, 0.6f},
                          {15, 0.25f, 0.6f, 0.8f},
                          {6, 0.0f, 0.8f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EngineParams p = gateOn();
        p.Gt_Chop = true;
        p.Gt_Wet = c.wet;
        p.Gt_Sync = true;
        p.Gt_Div = 7; // "1/4": the position in quarter notes is the step
        TranceGate g;
        g.reset();
        run(g, p, allSteps(0.8f), 4800, true, c.step + 0.5);
        ASSERT_EQ(g.step, c.step);
        EXPECT_NEAR(g.gainL, c.left, 1e-5f);
        EXPECT_NEAR(g.gainR, c.right, 1e-5f);
        EXPECT_NEAR(g.level, 0.5f * (c.left + c.right), 1e-5f);
    }
}

TEST(TranceGateSmoothing, TimeConstantFollowsSmoothingFromHalfAMillisecond) {
    struct Case {
        float smoothing;
        double tauSeconds;
    };
    for (const Case c : {Case{0.0f, 0.0005}, Case{0.5f, 0.0205}, Case{1.0f, 0.0405}}) {
        SCOPED_TRACE(c.smoothing);
        EngineParams p = gateOn();
        p.Gt_Smth = c.smoothing;
        TranceGate g;
        g.reset(); // gains start at 1; all steps 0 with full depth target 0
        const int n = samplesToOneOverE(g, p, allSteps(0.0f));
        EXPECT_NEAR(n / kFs, c.tauSeconds, 1.5 / kFs);
    }
    // Never an instant jump: one sample at 0.5 ms moves exp(-1/24) of the way.
    EngineParams p = gateOn();
    TranceGate g;
    g.reset();
    run(g, p, allSteps(0.0f), 1);
    EXPECT_NEAR(g.gainL, std::exp(-1.0 / 24.0), 1e-6);
    EXPECT_GT(g.gainL, 0.95f);
}

TEST(TranceGateSmoothing, CoefficientFollowsSmoothingAndRateChanges) {
    // A gate that has run at one setting must time the next step with the new one.
    EngineParams p = gateOn();
    p.Gt_Smth = 1.0f;
    TranceGate g;
    g.reset();
    run(g, p, allSteps(1.0f), 100);
    p.Gt_Smth = 0.0f;
    EXPECT_NEAR(samplesToOneOverE(g, p, allSteps(0.0f)) / kFs, 0.0005, 1.5 / kFs);

    g.reset();
    g.prepareBlock(p, 96000.0f, 120.0f);
    int n = 0;
    while (g.gainL > std::exp(-1.0f) && n < 1000) {
        g.tick(p, allSteps(0.0f), false, -1.0, 96000.0f);
        ++n;
    }
    EXPECT_NEAR(n, 48, 1); // 0.5 ms at 96 kHz
}

TEST(TranceGateTargets, SweepModulationGoesOnlyToTheTargetedSection) {
    struct Case {
        int target;
        float level;
        float phaser, flanger; // settled modulation values
    };
    const float depth = 0.6f;
    const Case cases[] = {
        {1, 1.0f, depth, 0.0f}, // all steps at 1: the phaser is shifted by +0.3 x depth
        {2, 1.0f, 0.0f, depth}, {2, 0.0f, 0.0f, -0.12f}, // gain 1 - depth = 0.4 -> 2 (0.4 - 0.5) depth
        {0, 1.0f, 0.0f, 0.0f},                           // "AMP" modulates nothing
        {3, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(c.level);
        EngineParams p = gateOn();
        p.Gt_Tgt = c.target;
        p.Gt_Dpth = depth;
        TranceGate g;
        g.reset();
        run(g, p, allSteps(c.level), 4800);
        const StereoPair ph = sweepModulation(g, p, 1), fl = sweepModulation(g, p, 2);
        EXPECT_NEAR(ph.l, c.phaser, 1e-5f);
        EXPECT_NEAR(ph.r, c.phaser, 1e-5f);
        EXPECT_NEAR(fl.l, c.flanger, 1e-5f);
        EXPECT_NEAR(fl.r, c.flanger, 1e-5f);
        EXPECT_EQ(sweepModulation(g, p, 0).l, 0.0f);
        if (c.target != 0) {
            StereoPair wet{0.5f, 0.5f};
            TranceGate::applyVolume(wet, p, {g.gainL, g.gainR});
            EXPECT_EQ(wet.l, 0.5f) << "a sweep target must not gate the volume";
        }
    }
}

TEST(TranceGateTargets, GateOffGivesNoModulationAndGainsGlideBackToOne) {
    EngineParams p = gateOn();
    p.Gt_Tgt = 1;
    p.Gt_Smth = 0.5f; // 20.5 ms
    TranceGate g;
    g.reset();
    run(g, p, allSteps(0.0f), 9600);
    ASSERT_LT(g.gainL, 1e-3f);

    p.Gt_En = false;
    for (int target : {0, 1, 2}) {
        p.Gt_Tgt = target;
        EXPECT_EQ(sweepModulation(g, p, 1).l, 0.0f);
        EXPECT_EQ(sweepModulation(g, p, 2).r, 0.0f);
        StereoPair wet{0.5f, -0.5f};
        TranceGate::applyVolume(wet, p, {g.gainL, g.gainR});
        EXPECT_EQ(wet.l, 0.5f);
        EXPECT_EQ(wet.r, -0.5f);
    }
    run(g, p, allSteps(0.0f), 1);
    EXPECT_LT(g.gainL, 0.01f) << "the way back to 1 is smoothed too";
    run(g, p, allSteps(0.0f), 984 - 1); // one time constant in all
    EXPECT_NEAR(g.gainL, 1.0f - std::exp(-1.0f), 0.01f);
    // An f32 one-pole with c this close to 1 comes to rest a few ulps x tau short of its target.
    run(g, p, allSteps(0.0f), 48000);
    EXPECT_NEAR(g.gainL, 1.0f, 1e-4f);
    EXPECT_NEAR(g.gainR, 1.0f, 1e-4f);
    EXPECT_NEAR(g.level, 1.0f, 1e-4f);
}

TEST(TranceGate, ResetClearsPhaseAndGainsButKeepsTheStep) {
    EngineParams p = gateOn();
    p.Gt_Rate = 50.0f;
    TranceGate g;
    g.reset();
    run(g, p, allSteps(0.0f), 5000);
    ASSERT_NE(g.step, 0);
    const int step = g.step;
    g.reset();
    EXPECT_EQ(g.step, step);
    EXPECT_EQ(g.phase, 0.0);
    EXPECT_EQ(g.gainL, 1.0f);
    EXPECT_EQ(g.gainR, 1.0f);
    EXPECT_EQ(g.level, 1.0f);
}

TEST(TranceGate, BadRatesHoldTheClockInsteadOfBreakingIt) {
    for (float rate :
         {std::numeric_limits<float>::quiet_NaN(), -5.0f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(rate);
        EngineParams p = gateOn();
        p.Gt_Rate = rate;
        TranceGate g;
        g.reset();
        g.step = 3;
        g.phase = 0.25;
        run(g, p, allSteps(1.0f), 1000);
        EXPECT_EQ(g.step, 3);
        EXPECT_EQ(g.phase, 0.25);
    }
}

TEST(TranceGate, ChunkClockAndGainsEqualThePerSampleTicks) {
    // Gate off from rest (gains exactly 1), on with chop at a fast rate, then off while the
    // gains glide back: every sample's gains and the clock must be those of per-sample ticks.
    Steps steps;
    for (int k = 0; k < kGateSteps; ++k)
        steps[static_cast<size_t>(k)] = k % 3 == 0 ? 0.0f : 0.3f + 0.04f * static_cast<float>(k);
    EngineParams off = gateOn();
    off.Gt_En = false;
    off.Gt_Rate = 31.0f;
    EngineParams on = off;
    on.Gt_En = true;
    on.Gt_Chop = true;
    on.Gt_Wet = 0.6f;
    on.Gt_Smth = 0.05f;
    TranceGate single, chunked;
    single.reset();
    chunked.reset();
    for (const EngineParams& p : {off, on, off}) {
        for (int n : {1, 128, 77, 512}) {
            single.prepareBlock(p, kFs, 120.0f);
            chunked.prepareBlock(p, kFs, 120.0f);
            std::vector<float> gl(static_cast<size_t>(n)), gr(static_cast<size_t>(n));
            chunked.tickBlock(p, steps, false, -1.0, 0, kFs, n, gl.data(), gr.data());
            for (int j = 0; j < n; ++j) {
                single.tick(p, steps, false, -1.0, kFs);
                ASSERT_EQ(gl[static_cast<size_t>(j)], single.gainL) << j;
                ASSERT_EQ(gr[static_cast<size_t>(j)], single.gainR) << j;
            }
            EXPECT_EQ(chunked.phase, single.phase);
            EXPECT_EQ(chunked.step, single.step);
            EXPECT_EQ(chunked.level, single.level);
        }
    }
}
