// Parameters in use: a host ramp (one value per 512-frame block) leaves no sidebands at
// multiples of the block rate beside a 1 kHz tone, and a single step or a change of choice
// leaves no burst above 5 kHz. The glide itself lands exactly on its target.
#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"
#include "dsp/smoothing.h"

#include "support/engine_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace zephyl;
using namespace zephyl::testing;

namespace {
constexpr float kFs = 48000.0f;
constexpr int kBlock = 512;
constexpr double kPi = 3.141592653589793;

using Apply = std::function<void(SharedEngineParams&, float)>;

// A clean chain around the parameter under test: no sweep, no gate, no drive, so the static
// spectrum beside the tone is the floor and anything on it comes from the parameter's steps.
std::unique_ptr<DspEngine> cleanEngine() {
    auto e = std::make_unique<DspEngine>();
    e->setSampleRate(kFs);
    SharedEngineParams& p = e->params;
    p.P_Dpth = 0.0f, p.F_Dpth = 0.0f, p.Drive = 0.0f, p.Gt_En = false;
    return e;
}

// Renders `in` in host blocks, calling before(blockStartFrame) ahead of each.
StereoBuffer renderBlocks(DspEngine& e, const StereoBuffer& in, const std::function<void(size_t)>& before) {
    StereoBuffer out(in.size());
    for (size_t start = 0; start < in.size(); start += kBlock) {
        const int n = static_cast<int>(std::min(in.size() - start, static_cast<size_t>(kBlock)));
        before(start);
        e.processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start, out.r.data() + start,
                             n, false, 120.0f, -1.0);
    }
    return out;
}

// Renders `in` in host blocks; before each block, value(blockStartFrame) is stored.
StereoBuffer renderWith(DspEngine& e, const StereoBuffer& in, const Apply& apply,
                        const std::function<float(size_t)>& value) {
    return renderBlocks(e, in, [&](size_t start) { apply(e.params, value(start)); });
}

// Magnitude at freqHz of x[start, start + length) under a four-term Blackman-Harris window,
// normalised so that a sine of amplitude A reads A.
double toneMagnitude(const std::vector<float>& x, size_t start, size_t length, double freqHz) {
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (size_t i = 0; i < length; ++i) {
        const double t = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(length - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double ph = 2.0 * kPi * freqHz * static_cast<double>(i) / kFs;
        re += w * x[start + i] * std::cos(ph);
        im += w * x[start + i] * std::sin(ph);
        wsum += w;
    }
    return 2.0 * std::hypot(re, im) / wsum;
}

double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// The loudest sideband at tone +- k fs/512 (k = 1..8), in dB against the tone, over one second
// from `start`. The tone is found within +-12 Hz of 1 kHz (a delay ramp shifts its pitch a little).
double worstSidebandDbc(const std::vector<float>& x, size_t start) {
    const size_t length = static_cast<size_t>(kFs);
    double toneHz = 1000.0, tone = 0.0;
    for (double f = 988.0; f <= 1012.0; f += 0.5) {
        const double m = toneMagnitude(x, start, length, f);
        if (m > tone) tone = m, toneHz = f;
    }
    double worst = -300.0;
    for (int k = 1; k <= 8; ++k)
        for (int side : {-1, 1}) {
            const double f = toneHz + side * k * kFs / kBlock;
            worst = std::max(worst, db(toneMagnitude(x, start, length, f) / tone));
        }
    return worst;
}

// A parameter moved from `from` to `to`, and how it is stored (in the parameters or the EQ bands).
template <class How>
struct MoveCase {
    const char* name;
    float from, to;
    How apply;
};
using RampCase = MoveCase<Apply>;

// The host's ramp over two seconds: the value at a block's first frame.
template <class How>
std::function<float(size_t)> hostRamp(const MoveCase<How>& c) {
    return [&c](size_t frame) {
        const double t = std::clamp(static_cast<double>(frame) / (2.0 * kFs), 0.0, 1.0);
        return static_cast<float>(c.from + (c.to - c.from) * t);
    };
}

const RampCase kRamps[] = {
    {"OutGain", 1.0f, 0.2f, [](SharedEngineParams& p, float v) { p.OutGain = v; }},
    {"InGain", 0.5f, 1.5f, [](SharedEngineParams& p, float v) { p.InGain = v; }},
    {"DryWet", 0.0f, 1.0f, [](SharedEngineParams& p, float v) { p.DryWet = v; }},
    // The delay alone (no dry beside it, no feedback), so that no comb sweeps over the tone.
    {"F_Dly", 0.1f, 0.9f, [](SharedEngineParams& p, float v) { p.DryWet = 1.0f, p.F_Feed = 0.0f, p.F_Dly = v; }},
    {"F_Dly in CHORUS", 0.1f, 0.9f,
     [](SharedEngineParams& p, float v) { p.DryWet = 1.0f, p.F_Feed = 0.0f, p.F_Mode = 4, p.F_Dly = v; }},
    {"P_Freq", 0.1f, 0.9f, [](SharedEngineParams& p, float v) { p.P_Freq = v; }},
    {"P_Feed", 0.0f, 0.9f, [](SharedEngineParams& p, float v) { p.P_Feed = v; }},
    {"F_Feed", 0.0f, 0.9f, [](SharedEngineParams& p, float v) { p.F_Feed = v; }},
    {"Drive", 0.0f, 0.8f, [](SharedEngineParams& p, float v) { p.Drive = v; }},
    {"Width", 0.2f, 1.8f, [](SharedEngineParams& p, float v) { p.Width = v; }},
    {"Color", 0.0f, 1.0f, [](SharedEngineParams& p, float v) { p.Color = v; }},
    {"Fatness", 0.0f, 1.0f, [](SharedEngineParams& p, float v) { p.Fatness = v; }},
};
} // namespace

TEST(ParameterGlide, LandsExactlyOnTheTargetAndFollowsAHostRampInAStraightLine) {
    LinearGlide g;
    g.snap(0.3f);
    g.retarget(0.7f, 100, 1.0); // no rounding: the line itself
    for (int i = 0; i < 99; ++i) g.next();
    EXPECT_TRUE(g.moving());
    EXPECT_EQ(g.next(), 0.7f);
    EXPECT_FALSE(g.moving());
    g.retarget(std::nanf(""), 100, 1.0); // ignored
    EXPECT_EQ(g.next(), 0.7f);

    // With the rounding one-pole the glide still ends on the target's exact bits.
    g.retarget(-0.25f, 100, 0.02);
    int samples = 0;
    while (g.moving() && samples < 100000) g.next(), ++samples;
    EXPECT_EQ(g.current(), -0.25f);
    EXPECT_LT(samples, 2000);

    // A host ramp of 0.001 per 64-sample block through a 100-sample glide and the one-pole:
    // after the start the slope is the host's, 0.001 / 64 per sample, at every sample.
    g.snap(0.0f);
    double previous = 0.0, worstSlopeError = 0.0;
    for (int block = 1; block <= 200; ++block) {
        g.retarget(0.001f * static_cast<float>(block), 100, 0.05);
        for (int j = 0; j < 64; ++j) {
            g.next();
            if (block > 60) worstSlopeError = std::max(worstSlopeError, std::fabs((g.value - previous) - 0.001 / 64.0));
            previous = g.value;
        }
    }
    EXPECT_LT(worstSlopeError, 1e-9);
}

TEST(ParameterGlide, AHostRampLeavesNoSidebandsBesideATone) {
    const size_t frames = static_cast<size_t>(2.5 * kFs);
    const StereoBuffer in = sine(frames, 0.25f, 1000.0f, kFs);
    const size_t measureFrom = static_cast<size_t>(0.5 * kFs); // the middle second of the ramp
    for (const RampCase& c : kRamps) {
        const auto ramp = hostRamp(c);
        auto moving = cleanEngine();
        const StereoBuffer out = renderWith(*moving, in, c.apply, ramp);
        auto still = cleanEngine();
        const StereoBuffer reference = renderWith(*still, in, c.apply, [&](size_t) { return ramp(frames / 2); });
        for (int channel = 0; channel < 2; ++channel) {
            const auto& x = channel == 0 ? out.l : out.r;
            const auto& y = channel == 0 ? reference.l : reference.r;
            const double ramped = worstSidebandDbc(x, measureFrom), stat = worstSidebandDbc(y, measureFrom);
            EXPECT_LT(ramped, std::max(-75.0, stat + 3.0)) << c.name << " channel " << channel << ", static " << stat;
        }
    }
}

namespace {
// Energy above 5 kHz (four cascaded second-order high-passes, RBJ, Q 0.7071, in double) in 2 ms
// windows: the loudest window, in dB.
double loudestHighBandWindowDb(const std::vector<float>& x, size_t from, size_t to) {
    const double w0 = 2.0 * kPi * 5000.0 / kFs, alpha = std::sin(w0) / (2.0 * 0.70710678);
    const double cw = std::cos(w0), a0 = 1.0 + alpha;
    const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, b2 = b0, a1 = -2.0 * cw / a0,
                 a2 = (1.0 - alpha) / a0;
    double s1[4] = {}, s2[4] = {};
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double v = x[i];
        for (int k = 0; k < 4; ++k) {
            const double out = b0 * v + s1[k];
            s1[k] = b1 * v - a1 * out + s2[k];
            s2[k] = b2 * v - a2 * out;
            v = out;
        }
        y[i] = v;
    }
    const size_t window = static_cast<size_t>(0.002 * kFs);
    double loudest = 0.0;
    for (size_t s = from; s + window <= to; s += window / 2) {
        double e = 0.0;
        for (size_t i = s; i < s + window; ++i) e += y[i] * y[i];
        loudest = std::max(loudest, e / static_cast<double>(window));
    }
    return 10.0 * std::log10(std::max(loudest, 1e-30));
}

struct StepCase {
    const char* name;
    Apply apply; // value 0: before the step, 1: after it
};

const StepCase kSteps[] = {
    {"OutGain 1 -> 0.1", [](SharedEngineParams& p, float v) { p.OutGain = v < 0.5f ? 1.0f : 0.1f; }},
    {"DryWet 0 -> 1", [](SharedEngineParams& p, float v) { p.DryWet = v; }},
    {"InGain 0.3 -> 1.5", [](SharedEngineParams& p, float v) { p.InGain = v < 0.5f ? 0.3f : 1.5f; }},
    {"F_Dly 0.1 -> 0.9", [](SharedEngineParams& p, float v) { p.F_Dly = 0.1f + 0.8f * v; }},
    {"P_Freq 0.2 -> 0.8", [](SharedEngineParams& p, float v) { p.P_Freq = 0.2f + 0.6f * v; }},
    {"Width 0.3 -> 1.8", [](SharedEngineParams& p, float v) { p.Width = 0.3f + 1.5f * v; }},
    {"P_Mode 4-STG -> 12-STG", [](SharedEngineParams& p, float v) { p.P_Mode = v < 0.5f ? 1 : 3; }},
    {"F_Mode BBD -> CHORUS", [](SharedEngineParams& p, float v) { p.F_Mode = v < 0.5f ? 0 : 4; }},
    {"F_Mode BBD -> TZF", [](SharedEngineParams& p, float v) { p.F_Mode = v < 0.5f ? 0 : 1; }},
    {"Topolgy P->F -> F->P", [](SharedEngineParams& p, float v) { p.Topolgy = v < 0.5f ? 0 : 1; }},
    {"P_FbIv off -> on", [](SharedEngineParams& p, float v) { p.P_FbIv = v > 0.5f; }},
    {"EQ_En on -> off", [](SharedEngineParams& p, float v) { p.EQ_En = v < 0.5f; }},
};
} // namespace

TEST(ParameterGlide, AStepOrAChoiceLeavesNoBurstAboveFiveKilohertz) {
    const size_t frames = static_cast<size_t>(0.6 * kFs), stepAt = 28 * kBlock;
    const StereoBuffer in = sine(frames, 0.25f, 1000.0f, kFs);
    const size_t from = stepAt - static_cast<size_t>(0.05 * kFs), to = stepAt + static_cast<size_t>(0.08 * kFs);
    for (const StepCase& c : kSteps) {
        auto stepped = cleanEngine();
        const StereoBuffer out = renderWith(*stepped, in, c.apply, [&](size_t f) { return f < stepAt ? 0.0f : 1.0f; });
        double quiet = -300.0;
        for (float v : {0.0f, 1.0f}) {
            auto still = cleanEngine();
            const StereoBuffer ref = renderWith(*still, in, c.apply, [&](size_t) { return v; });
            quiet = std::max({quiet, loudestHighBandWindowDb(ref.l, from, to), loudestHighBandWindowDb(ref.r, from, to)});
        }
        const double burst = std::max(loudestHighBandWindowDb(out.l, from, to), loudestHighBandWindowDb(out.r, from, to));
        // 6 dB over the louder static setting, or below -100 dBFS (power), where nothing is heard.
        EXPECT_LT(burst, std::max(-100.0, quiet + 6.0)) << c.name << ", static " << quiet;
    }
}

TEST(ParameterGlide, ASettingThatDoesNotMoveKeepsItsBitsWhateverTheBlockSize) {
    // Parameters stored before the first block are taken at once: no glide from the defaults.
    const StereoBuffer in = sine(9000, 0.25f, 440.0f, kFs);
    auto a = cleanEngine(), b = cleanEngine();
    for (DspEngine* e : {a.get(), b.get()}) {
        e->params.OutGain = 0.3f, e->params.F_Dly = 0.8f, e->params.P_Mode = 3;
        e->eq.setBandGain(1, 6.0f), e->eq.setBandFreq(2, 2500.0f), e->eq.setBandGain(2, -4.0f);
    }
    const StereoBuffer x = render(*a, in, 64), y = render(*b, in, 4096);
    for (size_t j = 0; j < in.size(); ++j) {
        ASSERT_EQ(x.l[j], y.l[j]) << j;
        ASSERT_EQ(x.r[j], y.r[j]) << j;
    }
    EXPECT_GT(rms(x.l), 0.01);
}

namespace {
// Two programs far apart: 12-STG with strong feedback into a swept ENSEMBLE, and a 2-STG
// phaser into a COMB with inverted feedback, the gate on, another mix and gain.
void programA(SharedEngineParams& p) {
    p.P_Mode = 3, p.P_Feed = 0.8f, p.P_Dpth = 0.7f, p.P_Freq = 0.3f, p.F_Mode = 5, p.F_Dpth = 0.7f;
    p.F_Feed = 0.5f, p.DryWet = 0.6f, p.OutGain = 1.0f, p.Drive = 0.0f, p.Width = 1.3f;
}
void programB(SharedEngineParams& p) {
    p.P_Mode = 0, p.P_Feed = 0.3f, p.P_Dpth = 0.4f, p.P_Freq = 0.7f, p.F_Mode = 2, p.F_Dpth = 0.3f;
    p.F_Feed = 0.85f, p.F_FbIv = true, p.DryWet = 0.35f, p.OutGain = 0.5f, p.Drive = 0.0f, p.Width = 0.8f;
    p.Gt_En = true, p.Gt_Tgt = 0, p.Gt_Sync = false, p.Gt_Rate = 2.0f, p.Gt_Smth = 0.6f;
}

enum class Change { Fade, FadeWithReset, HardReset };

StereoBuffer renderProgramChange(const StereoBuffer& in, size_t changeAt, bool change, Change how) {
    auto e = std::make_unique<DspEngine>();
    e->setSampleRate(kFs);
    programA(e->params);
    if (!change) programB(e->params);
    StereoBuffer out(in.size());
    for (size_t start = 0; start < in.size(); start += kBlock) {
        if (change && start == changeAt) {
            if (how == Change::HardReset) {
                programB(e->params);
                e->resetEngine();
            } else {
                e->requestStateFade(how == Change::FadeWithReset);
                programB(e->params);
            }
        }
        e->processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start, out.r.data() + start,
                              kBlock, false, 120.0f, -1.0);
    }
    return out;
}
} // namespace

TEST(ParameterGlide, AProgramChangeWhilePlayingFadesWithoutABurst) {
    const size_t frames = 60 * kBlock, changeAt = 40 * kBlock;
    const StereoBuffer in = sine(frames, 0.25f, 1000.0f, kFs);
    const size_t from = changeAt - static_cast<size_t>(0.05 * kFs), to = frames;
    // The louder of the two programs played on their own over the same stretch.
    const StereoBuffer onlyB = renderProgramChange(in, changeAt, false, Change::Fade);
    auto engineA = std::make_unique<DspEngine>();
    engineA->setSampleRate(kFs);
    programA(engineA->params);
    const StereoBuffer onlyA = render(*engineA, in, kBlock);
    double quiet = -300.0;
    for (const StereoBuffer* x : {&onlyA, &onlyB})
        quiet = std::max({quiet, loudestHighBandWindowDb(x->l, from, to), loudestHighBandWindowDb(x->r, from, to)});
    for (Change how : {Change::Fade, Change::FadeWithReset}) {
        const StereoBuffer out = renderProgramChange(in, changeAt, true, how);
        const double burst = std::max(loudestHighBandWindowDb(out.l, from, to), loudestHighBandWindowDb(out.r, from, to));
        EXPECT_LT(burst, quiet + 6.0) << (how == Change::Fade ? "fade" : "fade with reset") << ", static " << quiet;
        // After the fade the new program plays at its level.
        EXPECT_GT(rms(out.l, changeAt + static_cast<size_t>(0.05 * kFs)), 0.3 * rms(onlyB.l, changeAt));
    }
    // The same change with a reset and no fade clicks: the measure sees it.
    const StereoBuffer hard = renderProgramChange(in, changeAt, true, Change::HardReset);
    EXPECT_GT(std::max(loudestHighBandWindowDb(hard.l, from, to), loudestHighBandWindowDb(hard.r, from, to)), quiet + 6.0);
}

namespace {
// The equaliser's band settings in use: what the EQ editor or a loaded chunk stores, one value
// per host block. The engine is the clean one, with only band 1 (a bell, Q 3.5) or band 0 (a
// low shelf) doing anything.
using EqApply = std::function<void(Equaliser&, float)>;

StereoBuffer renderEqWith(DspEngine& e, const StereoBuffer& in, const EqApply& apply,
                          const std::function<float(size_t)>& value) {
    return renderBlocks(e, in, [&](size_t start) { apply(e.eq, value(start)); });
}

// The loudest sideband at tone +- k fs/512 (the host blocks, k = 1..8, with blockRate) and at
// tone +- k fs/64 (the equaliser's ticks, k = 1..4), in dB against the tone, over one second from
// `start`.
double worstEqSidebandDbc(const std::vector<float>& x, size_t start, bool blockRate = true) {
    const size_t length = static_cast<size_t>(kFs);
    const double tone = toneMagnitude(x, start, length, 1000.0);
    double worst = -300.0;
    const auto side = [&](double spacing, int count) {
        for (int k = 1; k <= count; ++k)
            for (int sign : {-1, 1})
                worst = std::max(worst, db(toneMagnitude(x, start, length, 1000.0 + sign * k * spacing) / tone));
    };
    if (blockRate) side(static_cast<double>(kFs) / kBlock, 8);
    side(static_cast<double>(kFs) / kEqStride, 4);
    return worst;
}

using EqCase = MoveCase<EqApply>;

const EqCase kEqRamps[] = {
    {"bell gain", -12.0f, 12.0f, [](Equaliser& q, float v) { q.setBandGain(1, v); }},
    // The bell's flank sweeps over the tone: the steepest change of the tone's level.
    {"bell frequency", 500.0f, 2000.0f,
     [](Equaliser& q, float v) { q.setBandGain(1, 12.0f), q.setBandFreq(1, v); }},
    {"low shelf gain and frequency", 0.0f, 1.0f,
     [](Equaliser& q, float v) { q.setBandGain(0, -18.0f + 30.0f * v), q.setBandFreq(0, 200.0f + 1600.0f * v); }},
};
} // namespace

TEST(ParameterGlide, AnEqualiserBandRampLeavesNoSidebandsBesideATone) {
    const size_t frames = static_cast<size_t>(2.5 * kFs);
    const StereoBuffer in = sine(frames, 0.25f, 1000.0f, kFs);
    const size_t measureFrom = static_cast<size_t>(0.5 * kFs);
    for (const EqCase& c : kEqRamps) {
        const auto ramp = hostRamp(c);
        auto moving = cleanEngine();
        const StereoBuffer out = renderEqWith(*moving, in, c.apply, ramp);
        auto still = cleanEngine();
        const StereoBuffer reference = renderEqWith(*still, in, c.apply, [&](size_t) { return ramp(frames / 2); });
        const double ramped = worstEqSidebandDbc(out.l, measureFrom), stat = worstEqSidebandDbc(reference.l, measureFrom);
        EXPECT_LT(ramped, std::max(-75.0, stat + 3.0)) << c.name << ", static " << stat;
    }
}

TEST(ParameterGlide, AnEqualiserBandJumpGlidesWithoutZipperOrBurst) {
    // A jump of gain or frequency, as a chunk or the editor stores it, in the middle of a 1 kHz
    // tone: no burst above 5 kHz, no sidebands at the rate of the equaliser's ticks (a glide in
    // steps would put them there; the 25 ms glide itself spreads the tone by some tens of Hz,
    // as any level change of that length does), and the band lands on exactly the design of its
    // new setting.
    const size_t frames = static_cast<size_t>(1.6 * kFs), stepAt = 60 * kBlock;
    const StereoBuffer in = sine(frames, 0.25f, 1000.0f, kFs);
    const EqCase jumps[] = {
        {"bell gain 0 -> +15 dB", 0.0f, 15.0f, [](Equaliser& q, float v) { q.setBandGain(1, v); }},
        // Frequencies on one side of the tone: a band swept over it lifts or cuts it for a
        // moment, which is the sweep, not a click.
        {"bell 2 -> 5 kHz at +12 dB", 2000.0f, 5000.0f,
         [](Equaliser& q, float v) { q.setBandGain(1, 12.0f), q.setBandFreq(1, v); }},
        {"notch 1.4 -> 4 kHz", 1400.0f, 4000.0f,
         [](Equaliser& q, float v) { q.bands[1].type.store(kNotch), q.setBandFreq(1, v); }},
        {"low shelf at -15 dB, 100 -> 600 Hz", 100.0f, 600.0f,
         [](Equaliser& q, float v) { q.setBandGain(0, -15.0f), q.setBandFreq(0, v); }},
    };
    const size_t from = stepAt - static_cast<size_t>(0.05 * kFs), to = stepAt + static_cast<size_t>(0.08 * kFs);
    const size_t measureFrom = stepAt - static_cast<size_t>(0.5 * kFs);
    double glidedBell = 0.0;
    for (const EqCase& c : jumps) {
        auto stepped = cleanEngine();
        const StereoBuffer out = renderEqWith(*stepped, in, c.apply, [&](size_t f) { return f < stepAt ? c.from : c.to; });
        double quiet = -300.0;
        for (float v : {c.from, c.to}) {
            auto still = cleanEngine();
            const StereoBuffer ref = renderEqWith(*still, in, c.apply, [&](size_t) { return v; });
            quiet = std::max(quiet, loudestHighBandWindowDb(ref.l, from, to));
        }
        EXPECT_LT(loudestHighBandWindowDb(out.l, from, to), std::max(-100.0, quiet + 6.0)) << c.name << ", static " << quiet;
        EXPECT_LT(worstEqSidebandDbc(out.l, measureFrom, false), -75.0) << c.name;
        if (&c == &jumps[1]) glidedBell = worstEqSidebandDbc(out.l, measureFrom);

        const int k = c.from == 100.0f ? 0 : 1;
        const EqBand& band = stepped->eq.bands[static_cast<size_t>(k)];
        const EqCoefficients designed =
            designEqBand(band.type.load(), band.freq.load(), band.gain.load(), band.q.load(), kFs);
        const EqBandFilter& filter = stepped->eq.filters[static_cast<size_t>(k)];
        EXPECT_EQ(filter.b0, designed.b0) << c.name;
        EXPECT_EQ(filter.b1, designed.b1) << c.name;
        EXPECT_EQ(filter.a1, designed.a1) << c.name;
        EXPECT_EQ(filter.a2, designed.a2) << c.name;
        EXPECT_FALSE(filter.ramping) << c.name;
    }
    // The bell's jump taken at once (as after a reset, where nothing plays) is a click: the
    // spread beside the tone is far above the glided jump's.
    auto hard = cleanEngine();
    const StereoBuffer out = renderBlocks(*hard, in, [&](size_t start) {
        hard->eq.setBandGain(1, 12.0f);
        hard->eq.setBandFreq(1, start < stepAt ? 2000.0f : 5000.0f);
        if (start == stepAt) hard->eq.prepareBlock(0, kFs, 120.0f);
    });
    EXPECT_GT(worstEqSidebandDbc(out.l, measureFrom), glidedBell + 10.0) << "glided " << glidedBell;
}
