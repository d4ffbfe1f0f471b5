// Routing topologies: the table of inputs and wet pairs, the cross-modulation blend, and the two
// behaviours that only show through the whole engine (the idle phaser in "P→F" and the one-sample
// delay of "F→P").
#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"
#include "dsp/phaser.h"
#include "dsp/routing.h"
#include "support/engine_harness.h"
#include "support/phaser_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
using namespace zephyl;

constexpr StereoPair kHigh{0.25f, -0.5f};
constexpr StereoPair kPhaser{0.75f, 0.125f};
constexpr StereoPair kFlanger{-0.375f, 0.625f};

// What the flanger lines receive, as the serial loop chooses it.
StereoPair flangerLineInput(const EngineParams& p, StereoPair phaserOut, StereoPair high) {
    return flangerLineTakesPhaser(p) ? phaserOut : high;
}

// crossModulateBlock on a chunk of one sample.
void crossModulate(int topology, LfoValues& v, float envelope) {
    LfoBlock block;
    block.gL[0] = v.gL;
    block.gR[0] = v.gR;
    block.fL[0] = v.fL;
    block.fR[0] = v.fR;
    crossModulateBlock(topology, block, &envelope, 1);
    v = {block.gL[0], block.gR[0], block.fL[0], block.fR[0]};
}

struct TopologyRow {
    int topology;
    StereoPair phaserIn, flangerLineIn, wet;
};

TEST(RoutingTable, InputsAndWetPairOfEveryTopology) {
    const TopologyRow rows[] = {
        {0, kHigh, kPhaser, kFlanger},
        {1, kFlanger, kHigh, kPhaser},
        {2, kHigh, kHigh, {0.65f * 0.75f + 0.35f * -0.375f, 0.35f * 0.125f + 0.65f * 0.625f}},
        {3, kHigh, kHigh, {0.5f * (0.75f - 0.375f), 0.5f * (0.125f + 0.625f)}},
    };
    for (const auto& row : rows) {
        EngineParams p;
        p.Topolgy = row.topology;
        p.P_Dpth = 0.5f;
        p.P_Feed = 0.5f;
        const StereoPair in = phaserInput(row.topology, kHigh, kFlanger);
        const StereoPair line = flangerLineInput(p, kPhaser, kHigh);
        const StereoPair wet = wetPair(row.topology, kPhaser, kFlanger);
        EXPECT_EQ(in.l, row.phaserIn.l) << row.topology;
        EXPECT_EQ(in.r, row.phaserIn.r) << row.topology;
        EXPECT_EQ(line.l, row.flangerLineIn.l) << row.topology;
        EXPECT_EQ(line.r, row.flangerLineIn.r) << row.topology;
        EXPECT_FLOAT_EQ(wet.l, row.wet.l) << row.topology;
        EXPECT_FLOAT_EQ(wet.r, row.wet.r) << row.topology;
        // The block form over a chunk gives the same pair at every sample.
        const float phL[3] = {kPhaser.l, kPhaser.l, kPhaser.l}, phR[3] = {kPhaser.r, kPhaser.r, kPhaser.r};
        float l[3] = {kFlanger.l, kFlanger.l, kFlanger.l}, r[3] = {kFlanger.r, kFlanger.r, kFlanger.r};
        wetPairBlock(row.topology, phL, phR, l, r, 3);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(l[j], wet.l) << row.topology;
            EXPECT_EQ(r[j], wet.r) << row.topology;
        }
        EXPECT_EQ(flangerLineTakesPhaser(p), row.topology == 0);
    }
}

TEST(RoutingTable, ParallelFavoursThePhaserLeftAndTheFlangerRight) {
    const StereoPair onlyPhaser = wetPair(2, {1.0f, 1.0f}, {0.0f, 0.0f});
    const StereoPair onlyFlanger = wetPair(2, {0.0f, 0.0f}, {1.0f, 1.0f});
    EXPECT_FLOAT_EQ(onlyPhaser.l, 0.65f);
    EXPECT_FLOAT_EQ(onlyPhaser.r, 0.35f);
    EXPECT_FLOAT_EQ(onlyFlanger.l, 0.35f);
    EXPECT_FLOAT_EQ(onlyFlanger.r, 0.65f);
}

struct IdleCase {
    float depth, feed;
    bool phaserFeedsFlanger;
};

TEST(RoutingTable, SerialPhaserFeedsTheFlangerOnlyWhenActive) {
    const IdleCase cases[] = {
        {0.0f, 0.0f, false},  {0.0049f, 0.0049f, false}, {0.005f, 0.0f, true},
        {0.0f, 0.005f, true}, {0.0f, 0.01f, true},       {0.75f, 0.65f, true},
    };
    for (const auto& c : cases) {
        EngineParams p;
        p.Topolgy = 0;
        p.P_Dpth = c.depth;
        p.P_Feed = c.feed;
        const StereoPair line = flangerLineInput(p, kPhaser, kHigh);
        EXPECT_EQ(line.l, c.phaserFeedsFlanger ? kPhaser.l : kHigh.l) << c.depth << " " << c.feed;
        // The other topologies always feed the high band, idle or not.
        for (int t = 1; t <= 3; ++t) {
            p.Topolgy = t;
            EXPECT_EQ(flangerLineInput(p, kPhaser, kHigh).l, kHigh.l);
        }
    }
}

TEST(CrossModulation, BlendsFlangerTowardsPhaserAndLiftsThePhaserByTheEnvelope) {
    LfoValues v;
    v.gL = 0.2f;
    v.gR = -0.4f;
    v.fL = 0.6f;
    v.fR = -0.8f;
    crossModulate(kCrossMod, v, 0.5f);
    EXPECT_FLOAT_EQ(v.fL, 0.65f * 0.6f + 0.35f * 0.2f); // uses the phaser values before the lift
    EXPECT_FLOAT_EQ(v.fR, 0.65f * -0.8f + 0.35f * -0.4f);
    EXPECT_FLOAT_EQ(v.gL, 0.2f + 0.4f * 0.5f);
    EXPECT_FLOAT_EQ(v.gR, -0.4f + 0.4f * 0.5f);

    // Silent input: envelope 0, only the blend remains.
    LfoValues s;
    s.gL = 1.0f;
    s.gR = -1.0f;
    s.fL = -1.0f;
    s.fR = 1.0f;
    crossModulate(kCrossMod, s, 0.0f);
    EXPECT_FLOAT_EQ(s.fL, -0.3f);
    EXPECT_FLOAT_EQ(s.fR, 0.3f);
    EXPECT_EQ(s.gL, 1.0f);
    EXPECT_EQ(s.gR, -1.0f);

    for (int t : {0, 1, 2}) {
        LfoValues u = v;
        crossModulate(t, u, 0.9f);
        EXPECT_EQ(u.fL, v.fL);
        EXPECT_EQ(u.gL, v.gL);
        EXPECT_EQ(u.gR, v.gR);
    }
}

// ---------------------------------------------------------------------------------------------
// Through the engine

constexpr float kRate = 48000.0f;
constexpr int kFrames = 4096;

// The second difference of white noise: almost nothing below the 160 Hz band split, so the
// low-band return that every topology adds stays negligible next to the wet signal.
std::vector<float> highPassedNoise(int n, unsigned seed, float amplitude) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> w(static_cast<size_t>(n) + 2), x(static_cast<size_t>(n));
    for (float& v : w)
        v = u(rng);
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] =
            0.25f * amplitude * (w[i + 2] - 2.0f * w[i + 1] + w[static_cast<size_t>(i)]);
    return x;
}

// An engine with everything after the routing neutral: no dry signal, no gate, Color centred,
// width 1, no Prism 3D, sub-bass anchor, equaliser or loudness match, no drive.
std::unique_ptr<DspEngine> neutralEngine(int topology, float depth, float feed, float freq, int mode = 1) {
    auto e = zephyl::testing::makeNeutralEngine(kRate);
    auto& p = e->params;
    storeRelaxed(p.Topolgy, topology);
    storeRelaxed(p.P_Mode, mode);
    storeRelaxed(p.P_Dpth, depth);
    storeRelaxed(p.P_Feed, feed);
    storeRelaxed(p.P_Freq, freq);
    storeRelaxed(p.DryWet, 1.0f);
    storeRelaxed(p.OutGain, 1.0f);
    storeRelaxed(p.InGain, 1.0f);
    return e;
}

struct Render {
    std::vector<float> l, r;
};

Render render(DspEngine& e, const std::vector<float>& inL, const std::vector<float>& inR) {
    Render out{std::vector<float>(inL.size()), std::vector<float>(inR.size())};
    constexpr int kBlock = 512;
    for (size_t at = 0; at < inL.size(); at += kBlock)
        e.processEngineBlock(inL.data() + at, inR.data() + at, out.l.data() + at, out.r.data() + at, kBlock,
                             true, 120.0f, -1.0);
    return out;
}

// Inverse of the final saturator v (v^2 + 27) / (9 v^2 + 27) on (-1, 1), by Newton steps.
double unclip(double y) {
    double v = y;
    for (int k = 0; k < 30; ++k) {
        const double v2 = v * v;
        const double f = v * (v2 + 27.0) / (9.0 * v2 + 27.0) - y;
        const double d = (27.0 * v2 * v2 - 162.0 * v2 + 729.0) / ((9.0 * v2 + 27.0) * (9.0 * v2 + 27.0));
        v -= f / d;
    }
    return v;
}

TEST(RoutingEngine, IdleSerialPhaserIsTakenOutOfThePath) {
    // P_Dpth = 0 and P_Feed = 0: the flanger hears the unphased high band, so the phaser's own
    // settings no longer matter. At P_Feed = 0.01 its all-pass output is what the flanger hears.
    const auto inL = highPassedNoise(kFrames, 1, 0.2f), inR = highPassedNoise(kFrames, 2, 0.2f);
    auto idleA = neutralEngine(0, 0.0f, 0.0f, 0.1f, 0);
    auto idleB = neutralEngine(0, 0.0f, 0.0f, 0.9f, 3);
    const Render a = render(*idleA, inL, inR), b = render(*idleB, inL, inR);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);

    auto activeA = neutralEngine(0, 0.0f, 0.01f, 0.1f, 0);
    auto activeB = neutralEngine(0, 0.0f, 0.01f, 0.9f, 3);
    const Render c = render(*activeA, inL, inR), d = render(*activeB, inL, inR);
    double diff = 0.0, energy = 0.0, idleDiff = 0.0;
    for (size_t j = 0; j < c.l.size(); ++j) {
        diff += (c.l[j] - d.l[j]) * (c.l[j] - d.l[j]);
        idleDiff += (d.l[j] - b.l[j]) * (d.l[j] - b.l[j]);
        energy += a.l[j] * a.l[j];
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_GT(diff, 0.01 * energy);
    EXPECT_GT(idleDiff, 0.01 * energy);
}

TEST(RoutingEngine, FlangerIntoPhaserAddsOneSampleBetweenTheSections) {
    // "P→F" with an idle phaser renders the flanger's output F; "F→P" renders the phaser applied
    // to F. With the phaser fixed (no depth, no feedback) it is the all-pass H of the section,
    // so the "F→P" output must equal H applied to the "P→F" output delayed by exactly one sample.
    const auto inL = highPassedNoise(kFrames, 5, 0.2f), inR = highPassedNoise(kFrames, 6, 0.2f);
    auto serial = neutralEngine(0, 0.0f, 0.0f, 0.45f);
    auto reverse = neutralEngine(1, 0.0f, 0.0f, 0.45f);
    const Render f = render(*serial, inL, inR), y = render(*reverse, inL, inR);

    EngineParams p;
    p.P_Mode = 1;
    p.P_Dpth = 0.0f;
    p.P_Feed = 0.0f;
    p.P_Freq = 0.45f;
    p.Formant = 0.0f;
    auto residual = [&](int delay) {
        PhaserSection ph;
        ph.prepareBlock(p);
        double err = 0.0, energy = 0.0;
        for (int j = 0; j < kFrames; ++j) {
            const int src = j - delay;
            const StereoPair x = src >= 0
                                     ? StereoPair{static_cast<float>(unclip(f.l[static_cast<size_t>(src)])),
                                                  static_cast<float>(unclip(f.r[static_cast<size_t>(src)]))}
                                     : StereoPair{};
            processPhaserSample(ph, p, {}, {}, x, 0.0f, kRate);
            const double yl = unclip(y.l[static_cast<size_t>(j)]), yr = unclip(y.r[static_cast<size_t>(j)]);
            err += (yl - ph.out.l) * (yl - ph.out.l) + (yr - ph.out.r) * (yr - ph.out.r);
            energy += yl * yl + yr * yr;
        }
        return std::sqrt(err / energy);
    };
    // What remains at one sample is the low-band return the two renders share (about 1e-3).
    const double atOne = residual(1), atZero = residual(0), atTwo = residual(2);
    EXPECT_LT(atOne, 0.01);
    EXPECT_GT(atZero, 0.5);
    EXPECT_GT(atTwo, 0.5);
}

} // namespace
