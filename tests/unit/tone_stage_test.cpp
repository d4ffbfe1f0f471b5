// Tone stage measured with sines and impulses against the filter and mixing definitions:
// cookbook responses through the bilinear prewarp, first-order all-pass phases, exact taps.
#include "dsp/engine_params.h"
#include "dsp/tone_stage.h"
#include "support/tone_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using namespace zephyl;

namespace {
constexpr float kFs = 48000.0f;
constexpr double kPiD2 = 3.14159265358979323846;
constexpr int kSettle = 24000; // 0.5 s, far longer than any filter here needs
// 9600 samples last 0.2 s, so every multiple of 5 Hz completes whole cycles and leaks nothing into
// the measurement.
constexpr int kMeasure = 9600; // whole cycles of 40, 50, 160, 1000 and 5000 Hz at 48 kHz

// Everything optional off: Drive, Prism3D, SubSafe 0, Color 0.5, Width 1, Fatness 0.
EngineParams allOff() {
    EngineParams p;
    p.Drive = 0.0f;
    p.Color = 0.5f;
    p.Width = 1.0f;
    p.Fatness = 0.0f;
    p.SubSafe = 0.0f;
    p.Prism3D = 0.0f;
    return p;
}

// The phase is computed from the index in double precision, so no error builds up over long
// signals.
std::vector<float> sine(double freqHz, double amplitude, int n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * kPiD2 * freqHz * i / kFs));
    return v;
}

// Complex component at freqHz over the last kMeasure samples (whole cycles); |.| is the amplitude.
std::complex<double> phasorAt(const std::vector<float>& x, double freqHz) {
    // The reference oscillator runs on the absolute sample index, so phasors of two signals of
    // equal length can be divided to get a transfer function. The signal must hold at least
    // kMeasure samples.
    std::complex<double> acc;
    const size_t start = x.size() - kMeasure;
    for (size_t i = start; i < x.size(); ++i)
        acc +=
            static_cast<double>(x[i]) * std::polar(1.0, -2.0 * kPiD2 * freqHz * static_cast<double>(i) / kFs);
    // A real sine puts half its amplitude at the positive frequency, hence the factor 2.
    return 2.0 * acc / static_cast<double>(kMeasure);
}
double amplitudeAt(const std::vector<float>& x, double freqHz) {
    return std::abs(phasorAt(x, freqHz));
}

// The largest signed sample, not the largest magnitude, and not necessarily the crest of the sine,
// which may fall between samples. The tests therefore map this value through a monotonic curve and
// compare it with the largest output sample.
double maxOfTail(const std::vector<float>& x) {
    return *std::max_element(x.end() - kMeasure, x.end());
}

// Second-order Butterworth magnitudes of a bilinear (prewarped) design with corner fc.
double prewarpRatio(double f, double fc) {
    // The bilinear transform maps frequency through a tangent, so the analogue ratio f / fc
    // becomes a ratio of tangents. It is exactly 1 at the corner, where lowPassMag and highPassMag
    // both give 0.7071.
    return std::tan(kPiD2 * f / kFs) / std::tan(kPiD2 * fc / kFs);
}
double lowPassMag(double f, double fc) {
    return 1.0 / std::sqrt(1.0 + std::pow(prewarpRatio(f, fc), 4));
}
double highPassMag(double f, double fc) {
    // At 50 Hz with a 140 Hz corner the ratio is about 0.357 and its square 0.1275, which gives a
    // magnitude near 0.126.
    const double r2 = prewarpRatio(f, fc) * prewarpRatio(f, fc);
    return r2 / std::sqrt(1.0 + r2 * r2);
}

// Response of a first-order all-pass with break frequency f0 at frequency f.
std::complex<double> allPassAt(double f0, double f) {
    // The numerator has the denominator's coefficients in reverse order, so the magnitude is 1 at
    // every frequency and only the phase turns, reaching -90 degrees at f0.
    const double t = std::tan(kPiD2 * f0 / kFs);
    const double a = (t - 1.0) / (t + 1.0);
    const std::complex<double> zInv = std::polar(1.0, -2.0 * kPiD2 * f / kFs);
    return (a + zInv) / (1.0 + a * zInv);
}

struct SplitRun {
    std::vector<float> low, high;
};
// Each run uses a stage of its own, cleared and then prepared, so two runs on the same input can
// be compared sample for sample. Both channels get the same signal and only the left one is kept.
SplitRun runSplit(const std::vector<float>& x, const EngineParams& p) {
    ToneStage tone;
    tone.reset();
    tone.prepareBlock(p, kFs);
    SplitRun r;
    for (float v : x) {
        StereoPair lo, hi;
        splitAndDriveSample(tone, {v, v}, p, lo, hi);
        r.low.push_back(lo.l);
        r.high.push_back(hi.l);
    }
    return r;
}

// An independent form of the saturator in double precision. The fraction reaches exactly 1 at v =
// 3, since 3 x 36 / (81 + 27) = 1, so the limits join it without a step. An input of 0.8 gives
// about 0.675.
float softClipRef(double v) {
    if (v < -3.0) return -1.0f;
    if (v > 3.0) return 1.0f;
    return static_cast<float>(v * (v * v + 27.0) / (9.0 * v * v + 27.0));
}
} // namespace

TEST(ToneStageSplit, LowIsThe160HzLowPassAndHighItsExactComplement) {
    const EngineParams p = allOff();
    for (double f : {40.0, 160.0, 1000.0, 5000.0}) {
        SCOPED_TRACE(f);
        const auto x = sine(f, 0.5, kSettle + kMeasure);
        const SplitRun r = runSplit(x, p);
        // The points lie below, at and above the corner: the expected gains are about 0.998 at 40
        // Hz, 0.707 at 160 Hz and 0.026 at 1 kHz.
        EXPECT_NEAR(amplitudeAt(r.low, f) / 0.5, lowPassMag(f, 160.0), 2e-3);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(r.low[i] + r.high[i], x[i], 1e-6f);
    }
    // The high band keeps the upper spectrum at full level.
    const SplitRun r = runSplit(sine(5000.0, 0.5, kSettle + kMeasure), p);
    EXPECT_NEAR(amplitudeAt(r.high, 5000.0), 0.5, 2e-3);
}

TEST(ToneStageSplit, LowBandReturnsThroughTheSaturatorNotAtUnity) {
    struct Case {
        float fatness;
        double pre, post, square; // (square l|l| + softClip(pre l)) post
    };
    // The constants follow from pre = 1 + 1.8 F, post = 0.5 + 0.9 F and square = 0.12 F. For F =
    // 0.5 that is 1.9, 0.95 and 0.06.
    const Case cases[] = {{0.0f, 1.0, 0.5, 0.0}, {1.0f, 2.8, 1.4, 0.12}, {0.5f, 1.9, 0.95, 0.06}};
    // 40 Hz lies far enough below the split that nearly the whole 0.8 amplitude reaches the low
    // band and drives the saturator into its curve.
    const auto x = sine(40.0, 0.8, kSettle + kMeasure);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatness);
        EngineParams p = allOff();
        p.Fatness = c.fatness;
        ToneStage tone;
        tone.reset();
        tone.prepareBlock(p, kFs);
        std::vector<float> low, returned;
        for (float v : x) {
            // The wet pair is declared anew for each sample, so the recorded signal is the return
            // alone and not a running sum.
            StereoPair lo, hi, wet;
            splitAndDriveSample(tone, {v, v}, p, lo, hi);
            lowBandReturnSample(wet, lo, p);
            low.push_back(lo.l);
            returned.push_back(wet.l);
        }
        // The return is monotonic, so its peak is the image of the low band's peak.
        const double l = maxOfTail(low);
        EXPECT_NEAR(maxOfTail(returned), (c.square * l * l + softClipRef(c.pre * l)) * c.post, 1e-5);
    }
    // At Fatness 0 a 0.8 low band comes back near 0.34, far from unity.
    EngineParams p = allOff();
    ToneStage tone;
    StereoPair wet;
    lowBandReturnSample(wet, {0.8f, -0.8f}, p);
    // Opposite inputs on the two channels also check that the curve is odd: the right result must
    // be the left one with its sign turned.
    EXPECT_NEAR(wet.l, 0.5f * softClipRef(0.8), 1e-6f);
    EXPECT_NEAR(wet.r, -0.5f * softClipRef(0.8), 1e-6f);
}

TEST(ToneStageDrive, SwitchesOnAboveTheThresholdAndFollowsTheCurve) {
    const auto x = sine(5000.0, 0.5, kSettle + kMeasure);
    const SplitRun clean = runSplit(x, allOff());
    // The threshold itself still counts as off. The results are compared for equality, not
    // closeness, because the high band must then skip the drive arithmetic altogether.
    for (float drive : {0.0f, 0.005f}) {
        SCOPED_TRACE(drive);
        EngineParams p = allOff();
        p.Drive = drive;
        const SplitRun r = runSplit(x, p);
        EXPECT_EQ(r.high, clean.high);
        EXPECT_EQ(r.low, clean.low);
    }
    // 0.006 lies just past the threshold, and 1.0 pushes the peak into the limit: u is about 4.8 x
    // 0.5 = 2.4, the square term adds about 0.92, and 3.32 is beyond 3, so the reference returns
    // 1.
    for (float drive : {0.006f, 0.5f, 1.0f}) {
        SCOPED_TRACE(drive);
        EngineParams p = allOff();
        p.Drive = drive;
        const SplitRun r = runSplit(x, p);
        EXPECT_EQ(r.low, clean.low) << "drive must stay off the low band";
        // The peak is positive, so u |u| can be written as u squared. For Drive 0.5, u is about
        // 2.9 x 0.5 = 1.45, the argument about 1.62 and the expected peak about 0.95.
        const double u = (1.0 + 3.8 * drive) * maxOfTail(clean.high);
        EXPECT_NEAR(maxOfTail(r.high), softClipRef(u + 0.16 * drive * u * u), 1e-5);
    }
}

TEST(ToneStageColor, DeadBandAroundTheCentreThenTiltAgainstThePhaser) {
    struct Case {
        float color, phaserGain; // wet changes by phaserGain x phaser output
    };
    // Outside the dead band the gain is -0.6 (Color - 0.5): 0.53 gives -0.018 and 1.0 gives -0.3.
    // The same line would give -0.006 at 0.51, where the expected change is zero, so the tolerance
    // of 1e-6 tells the two apart.
    const Case cases[] = {{0.5f, 0.0f},    {0.51f, 0.0f}, {0.49f, 0.0f}, {0.53f, -0.018f},
                          {0.47f, 0.018f}, {1.0f, -0.3f}, {0.0f, 0.3f}};
    const StereoPair phaser{0.7f, -0.4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EngineParams p = allOff();
        p.Color = c.color;
        // The stage is neither reset nor prepared, so the tilt has to come from the arguments of
        // the call alone.
        ToneStage tone;
        StereoPair wet{0.25f, 0.5f};
        tone.color(wet, phaser, p);
        EXPECT_NEAR(wet.l, 0.25f + c.phaserGain * phaser.l, 1e-6f);
        EXPECT_NEAR(wet.r, 0.5f + c.phaserGain * phaser.r, 1e-6f);
    }
}

TEST(ToneStageWidth, WidthZeroIsMonoAndPrismStillAddsADecorrelatedSide) {
    const int n = kSettle + kMeasure;
    // Different tones on the two channels give a large side signal at the input, so an exact zero
    // at the output shows that Width removes it.
    const auto l = sine(1000.0, 0.5, n), r = sine(5000.0, 0.3, n);
    EngineParams p = allOff();
    p.Width = 0.0f;
    ToneStage tone;
    tone.reset();
    tone.prepareBlock(p, kFs);
    for (int i = 0; i < n; ++i) {
        const MidSide ms = tone.widen({l[static_cast<size_t>(i)], r[static_cast<size_t>(i)]}, p, kFs);
        ASSERT_EQ(ms.side, 0.0f);
        ASSERT_FLOAT_EQ(ms.mid, 0.5f * (l[static_cast<size_t>(i)] + r[static_cast<size_t>(i)]));
    }

    // Prism on a mono 1 kHz source: side = 0.36 Prism (A - B) mid, chain frequencies scaled by s.
    const float prism = 1.0f;
    // Width is still 0 here, so whatever appears in the side comes from the Prism chains.
    p.Prism3D = prism;
    tone.reset();
    tone.prepareBlock(p, kFs);
    const auto mono = sine(1000.0, 0.5, n);
    std::vector<float> mid, side;
    for (float v : mono) {
        const MidSide ms = tone.widen({v, v}, p, kFs);
        mid.push_back(ms.mid);
        side.push_back(ms.side);
    }
    // Full Prism gives s = 1.2, which moves the first chain's break frequencies to 144, 816 and
    // 3840 Hz and the second's to 408, 1980 and 8880 Hz.
    const double s = 0.85 + 0.35 * prism;
    std::complex<double> a = 1.0, b = 1.0;
    for (double f0 : {120.0, 680.0, 3200.0})
        a *= allPassAt(s * f0, 1000.0);
    for (double f0 : {340.0, 1650.0, 7400.0})
        b *= allPassAt(s * f0, 1000.0);
    const std::complex<double> expected = 0.36 * prism * (a - b);
    // Guards the comparison below: if the two chains nearly cancelled at 1 kHz, a missing side
    // signal could pass for a correct one.
    EXPECT_GT(std::abs(expected), 0.1);
    // Dividing by the mid's phasor cancels the amplitude and phase of the source and leaves the
    // response from mid to side. Real and imaginary parts are checked separately, so a phase error
    // shows as well as a wrong level.
    const std::complex<double> measured = phasorAt(side, 1000.0) / phasorAt(mid, 1000.0);
    EXPECT_NEAR(measured.real(), expected.real(), 2e-3);
    EXPECT_NEAR(measured.imag(), expected.imag(), 2e-3);
}

TEST(ToneStagePrism, EachChainIsFlatInMagnitude) {
    // 0.01 is a setting just above 0.005, the value at which the Prism is expected to be off
    // further down.
    for (float prism : {0.01f, 0.5f, 1.0f}) {
        SCOPED_TRACE(prism);
        EngineParams p = allOff();
        p.Prism3D = prism;
        ToneStage tone;
        tone.reset();
        tone.prepareBlock(p, kFs);
        for (AllPass1* chain : {tone.prismA, tone.prismB}) {
            // An all-pass keeps all the energy of an impulse.
            double energy = 0.0;
            // One second of samples, long enough for the tail of the impulse response to become
            // negligible in the sum.
            for (int i = 0; i < kFs; ++i) {
                float y = i == 0 ? 1.0f : 0.0f;
                for (int k = 0; k < 3; ++k)
                    y = chain[k].process(y);
                energy += static_cast<double>(y) * y;
            }
            EXPECT_NEAR(energy, 1.0, 1e-4);
            for (double f : {50.0, 1000.0, 15000.0}) {
                // Clears what the impulse or the previous sine left in the memories, so that each
                // frequency starts from rest.
                for (int k = 0; k < 3; ++k)
                    chain[k].reset();
                std::vector<float> out;
                for (float v : sine(f, 0.5, kSettle + kMeasure)) {
                    for (int k = 0; k < 3; ++k)
                        v = chain[k].process(v);
                    out.push_back(v);
                }
                EXPECT_NEAR(amplitudeAt(out, f), 0.5, 1e-3) << f << " Hz";
            }
        }
    }
}

TEST(ToneStageWidth, OffPiecesLeaveTheSideAndKeepTheirStateFrozen) {
    // Warm up every state with Prism and Haas on.
    EngineParams on = allOff();
    // Both pieces must run here, because the checks below compare memories that would prove
    // nothing if they were still zero.
    on.Prism3D = 0.8f;
    on.Width = 1.7f;
    ToneStage tone;
    tone.reset();
    tone.prepareBlock(on, kFs);
    const auto x = sine(700.0, 0.5, 2000);
    for (float v : x)
        tone.widen({v, -0.3f * v}, on, kFs);

    // All three widths lie at or below the level where the delayed side sets in, with 1.02 as the
    // last value that is still off; 0.005 does the same for the Prism.
    for (float width : {1.0f, 1.01f, 1.02f}) {
        SCOPED_TRACE(width);
        EngineParams p = allOff();
        p.Width = width;
        p.Prism3D = 0.005f;
        // A copy of the warmed stage, so that every width starts from the same state and the
        // original remains the reference.
        ToneStage t = tone;
        t.prepareBlock(p, kFs);
        for (float v : x) {
            const MidSide ms = t.widen({v, -0.3f * v}, p, kFs);
            // With left v and right -0.3 v the side is half of 1.3 v, scaled by Width. At Width 1
            // an input of 0.5 gives 0.325.
            ASSERT_FLOAT_EQ(ms.side, 0.5f * 1.3f * v * width);
        }
        // An unmoved index alone would not show a write in place, so the contents of the ring are
        // compared too.
        EXPECT_EQ(t.haasIndex, tone.haasIndex);
        EXPECT_TRUE(std::equal(std::begin(t.haasRing), std::end(t.haasRing), std::begin(tone.haasRing)));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(t.prismA[k].x1, tone.prismA[k].x1);
            EXPECT_EQ(t.prismA[k].y1, tone.prismA[k].y1);
            EXPECT_EQ(t.prismB[k].x1, tone.prismB[k].x1);
            EXPECT_EQ(t.prismB[k].y1, tone.prismB[k].y1);
            EXPECT_EQ(t.prismA[k].a, tone.prismA[k].a) << "coefficients are only redesigned while on";
        }
    }
}

TEST(ToneStageHaas, AboveTheThresholdBlendsTheDelayedSide) {
    struct Case {
        float width;
    };
    // 1.021 is just past the switching point, so the smallest blend and the shortest delay are
    // covered as well as the largest.
    for (const Case c : {Case{1.021f}, Case{1.5f}, Case{2.0f}}) {
        SCOPED_TRACE(c.width);
        EngineParams p = allOff();
        p.Width = c.width;
        ToneStage tone;
        tone.reset();
        tone.prepareBlock(p, kFs);
        // Side impulse of height 1 (left 1, right -1 gives side = Width).
        std::vector<float> side;
        for (int i = 0; i < 600; ++i) {
            const float v = i == 0 ? 1.0f : 0.0f;
            // Dividing by Width removes the plain side gain, so the recorded response is that of
            // the blend alone and its weights sum to 1.
            side.push_back(tone.widen({v, -v}, p, kFs).side / c.width);
        }
        const double k = 0.35 * (c.width - 1.0);
        // Nominal delay d in samples, read from the already advanced write index: the taps sit
        // d - 1 samples back, split linearly between the two neighbours.
        const double d = ((c.width - 1.0) * 0.00045 + 0.00035) * kFs;
        const double tap = d - 1.0;
        const int i0 = static_cast<int>(std::floor(tap));
        const double frac = tap - i0;
        std::vector<double> expected(side.size(), 0.0);
        expected[0] = 1.0 - k;
        expected[static_cast<size_t>(i0)] += k * (1.0 - frac);
        expected[static_cast<size_t>(i0 + 1)] += k * frac;
        for (size_t i = 0; i < side.size(); ++i)
            ASSERT_NEAR(side[i], expected[i], 2e-4) << "sample " << i;
    }
}

TEST(ToneStageAnchor, FullSubSafeRemovesSideBassWithAFourthOrderSlope) {
    EngineParams p = allOff();
    p.SubSafe = 1.0f;
    for (double f : {50.0, 1000.0}) {
        SCOPED_TRACE(f);
        ToneStage tone;
        tone.reset();
        tone.prepareBlock(p, kFs);
        const auto s = sine(f, 0.5, kSettle + kMeasure);
        // The mid carries a tone of another frequency than the side, so a leak from one into the
        // other cannot hide in the sum.
        const auto m = sine(73.0, 0.25, kSettle + kMeasure);
        std::vector<float> sideOut;
        for (size_t i = 0; i < s.size(); ++i) {
            StereoPair o{m[i] + s[i], m[i] - s[i]};
            subBassAnchorSample(tone, o, p);
            ASSERT_NEAR(0.5f * (o.l + o.r), m[i], 1e-6f) << "mid must pass untouched";
            sideOut.push_back(0.5f * (o.l - o.r));
        }
        const double hp = highPassMag(f, 140.0);
        // The side passes two equal second-order sections in series, so the magnitude of one is
        // squared. At 50 Hz 0.126 becomes about 0.016, and at the 140 Hz corner the pair would
        // give 0.5.
        EXPECT_NEAR(amplitudeAt(sideOut, f) / 0.5, hp * hp, 1e-3);
    }
    // Named figures: about -36 dB at 50 Hz, flat at 1 kHz.
    EXPECT_LT(highPassMag(50.0, 140.0) * highPassMag(50.0, 140.0), 0.02);
}

TEST(ToneStageAnchor, AtOrBelowTheThresholdLeavesTheImageAndFreezesTheFilters) {
    EngineParams on = allOff();
    on.SubSafe = 1.0f;
    ToneStage warm;
    warm.reset();
    warm.prepareBlock(on, kFs);
    const auto s = sine(60.0, 0.5, 3000);
    for (float v : s) {
        StereoPair o{v, -v};
        subBassAnchorSample(warm, o, on);
    }
    // Shows that the warm-up really left something in the filter; otherwise the comparison of
    // states below would hold for zeros too.
    ASSERT_NE(warm.anchorHp1.s1, 0.0f);

    for (float amount : {0.0f, 0.005f}) {
        SCOPED_TRACE(amount);
        EngineParams p = allOff();
        p.SubSafe = amount;
        ToneStage t = warm;
        // Preparing a block with the anchor off is part of what is tested: it must not disturb the
        // memories either.
        t.prepareBlock(p, kFs);
        for (float v : s) {
            StereoPair o{0.2f + v, 0.2f - v};
            subBassAnchorSample(t, o, p);
            // Exact equality is possible because the anchor returns before any arithmetic.
            // Splitting into mid and side and joining again could already change the last bit.
            ASSERT_EQ(o.l, 0.2f + v);
            ASSERT_EQ(o.r, 0.2f - v);
        }
        for (const auto& pair :
             {std::pair{&t.anchorHp1, &warm.anchorHp1}, std::pair{&t.anchorHp2, &warm.anchorHp2}}) {
            EXPECT_EQ(pair.first->s1, pair.second->s1);
            EXPECT_EQ(pair.first->s2, pair.second->s2);
        }
    }
}

TEST(ToneStage, ResetClearsEveryStateAndParameterExtremesStayFinite) {
    EngineParams p = allOff();
    p.Drive = 1.0f;
    p.Fatness = 1.0f;
    p.Color = 0.0f;
    p.Width = 2.0f;
    p.Prism3D = 1.0f;
    p.SubSafe = 1.0f;
    ToneStage tone;
    tone.reset();
    // The stage is not reset between rates, so each rate takes over the states of the one before.
    // Half of 1001 Hz lies below several of the Prism's break frequencies, which makes it the hard
    // case for the coefficient design.
    for (float fs : {1001.0f, 44100.0f, 192000.0f}) {
        tone.prepareBlock(p, fs);
        for (int i = 0; i < 4000; ++i) {
            // The channels are opposite, so the input is all side signal, which is what the
            // widening and the anchor act on. The values lie far beyond full scale to push the
            // saturators into their limits.
            const float x = (i % 7 == 0) ? 10.0f : -3.0f;
            StereoPair lo, hi;
            splitAndDriveSample(tone, {x, -x}, p, lo, hi);
            StereoPair wet = hi;
            lowBandReturnSample(wet, lo, p);
            // The high band serves as the phaser input of the tilt here, since only finite results
            // matter and not the sound.
            tone.color(wet, hi, p);
            const MidSide ms = tone.widen(wet, p, fs);
            // The widening returns mid and side, while the anchor works on left and right, so the
            // pair is decoded in between.
            StereoPair o{ms.mid + ms.side, ms.mid - ms.side};
            subBassAnchorSample(tone, o, p);
            ASSERT_TRUE(std::isfinite(o.l) && std::isfinite(o.r)) << fs << " Hz, sample " << i;
        }
    }
    tone.reset();
    EXPECT_EQ(tone.haasIndex, 0);
    EXPECT_TRUE(
        std::all_of(std::begin(tone.haasRing), std::end(tone.haasRing), [](float v) { return v == 0.0f; }));
    for (const Biquad* b : {&tone.splitL, &tone.splitR, &tone.anchorHp1, &tone.anchorHp2}) {
        EXPECT_EQ(b->s1, 0.0f);
        EXPECT_EQ(b->s2, 0.0f);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tone.prismA[k].y1 + tone.prismB[k].x1, 0.0f);
}

namespace {
TEST(ToneStageChunk, WidthAndAnchorOverAChunkEqualThePerSampleStage) {
    // The chunk forms hold their filter states in locals: every sample and the state they leave
    // behind must be those of the per-sample stage, for each combination of the pieces.
    struct Case {
        float width, prism, subSafe;
    };
    // In turn: Prism alone, delayed side with anchor, all three pieces together, and plain
    // narrowing with none of them.
    for (const Case c :
         {Case{1.0f, 0.8f, 0.0f}, Case{1.7f, 0.0f, 1.0f}, Case{2.0f, 0.5f, 0.6f}, Case{0.4f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.width);
        EngineParams p = allOff();
        p.Width = c.width;
        p.Prism3D = c.prism;
        p.SubSafe = c.subSafe;
        ToneStage single, chunked;
        single.prepareBlock(p, kFs);
        chunked.prepareBlock(p, kFs);
        const std::vector<float> l = sine(70.0, 0.6, 1000), r = sine(3100.0, 0.4, 1000);
        int base = 0;
        // The lengths add up to 1000, the whole signal. The stages run on from chunk to chunk, so
        // a wrong state left by one chunk shows up as a wrong sample in a later one.
        for (const int n : {1, 2, 97, 125, 275, 500}) { // single samples fill and drain the skews
            std::vector<float> ml(l.begin() + base, l.begin() + base + n);
            std::vector<float> sr(r.begin() + base, r.begin() + base + n);
            // Works in place: the arrays go in as left and right and come back as mid and side.
            chunked.widenBlock(ml.data(), sr.data(), n, p, kFs);
            // The anchor also overwrites its arrays, so it gets copies and the widened values stay
            // available for the comparison. Mid and side serve simply as its two input channels,
            // in the per-sample path below as well.
            std::vector<float> ol(ml), orr(sr);
            chunked.subBassAnchorBlock(ol.data(), orr.data(), n, p);
            for (int j = 0; j < n; ++j) {
                const size_t i = static_cast<size_t>(base + j);
                const MidSide ms = single.widen({l[i], r[i]}, p, kFs);
                ASSERT_EQ(ml[static_cast<size_t>(j)], ms.mid) << i;
                ASSERT_EQ(sr[static_cast<size_t>(j)], ms.side) << i;
                StereoPair o{ms.mid, ms.side};
                subBassAnchorSample(single, o, p);
                ASSERT_EQ(ol[static_cast<size_t>(j)], o.l) << i;
                ASSERT_EQ(orr[static_cast<size_t>(j)], o.r) << i;
            }
            base += n;
        }
    }
}

// The chunk split runs its recursion without the per-sample flush while no state comes near the
// denormal range and repeats the chunk with the flush otherwise; either way it must give the
// per-sample split, drive and Fatness return bit for bit, however the stream is cut. The
// signals drive the flush: a burst that decays through the threshold inside a chunk, exact
// silence, and a level so low that the states hover around the threshold.
TEST(ToneStageChunk, SplitOverAChunkEqualsThePerSampleSplitAcrossTheFlush) {
    constexpr int kBurst = 300, kLength = 3300; // the burst's tail reaches 1e-15 after ~2300 samples
    struct Signal {
        const char* name;
        std::vector<float> l, r;
    };
    std::vector<Signal> signals = {{"burst", sine(90.0, 0.7, kLength), sine(2300.0, 0.4, kLength)},
                                   {"silence", std::vector<float>(kLength), std::vector<float>(kLength)},
                                   {"threshold", sine(50.0, 1e-13, kLength), sine(70.0, 3e-14, kLength)}};
    // Only the first 300 samples of the sines remain; after them the filters ring out on exact
    // zeros.
    std::fill(signals[0].l.begin() + kBurst, signals[0].l.end(), 0.0f);
    std::fill(signals[0].r.begin() + kBurst, signals[0].r.end(), 0.0f);
    EngineParams shaped = allOff();
    shaped.Drive = 0.8f;
    shaped.Fatness = 0.6f;
    // Comparing bit patterns is stricter than comparing floats, for which -0 and +0 are equal.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    // Three signals, two settings and 128 chunk lengths give 768 runs. With everything off the
    // drive is bypassed, while the shaped setting sends the same bands through the drive and the
    // Fatness curve.
    for (const Signal& sig : signals)
        for (const EngineParams& p : {allOff(), shaped})
            for (int len = 1; len <= 128; ++len) {
                SCOPED_TRACE(testing::Message() << sig.name << " drive " << p.Drive << " chunk " << len);
                // Both stages are new for every length, so a difference belongs to the length
                // named in the trace and not to an earlier run.
                ToneStage single, chunked;
                single.prepareBlock(p, kFs);
                chunked.prepareBlock(p, kFs);
                const size_t room = static_cast<size_t>(roundUpToVec8(len));
                std::vector<float> inL(room), inR(room), lowL(room), lowR(room), highL(room), highR(room),
                    addL(room), addR(room);
                for (int base = 0; base < kLength; base += len) {
                    // The last chunk is shorter when the length does not divide 3300: chunks of
                    // 128 leave 100 samples. The input buffers then still hold older samples past
                    // n, which must not affect the compared outputs.
                    const int n = std::min(len, kLength - base);
                    std::copy_n(sig.l.begin() + base, n, inL.begin());
                    std::copy_n(sig.r.begin() + base, n, inR.begin());
                    chunked.splitAndDriveBlock(inL.data(), inR.data(), n, p, lowL.data(), lowR.data(),
                                               highL.data(), highR.data(), addL.data(), addR.data());
                    for (int j = 0; j < n; ++j) {
                        const size_t i = static_cast<size_t>(base + j), k = static_cast<size_t>(j);
                        StereoPair lo, hi, add{-0.0f, -0.0f}; // -0 + x is x, bit for bit
                        splitAndDriveSample(single, {sig.l[i], sig.r[i]}, p, lo, hi);
                        lowBandReturnSample(add, lo, p);
                        ASSERT_EQ(bits(lowL[k]), bits(lo.l)) << i;
                        ASSERT_EQ(bits(lowR[k]), bits(lo.r)) << i;
                        ASSERT_EQ(bits(highL[k]), bits(hi.l)) << i;
                        ASSERT_EQ(bits(highR[k]), bits(hi.r)) << i;
                        ASSERT_EQ(bits(addL[k]), bits(add.l)) << i;
                        ASSERT_EQ(bits(addR[k]), bits(add.r)) << i;
                    }
                }
                // The burst's states have been flushed to exact zeros by the end.
                if (sig.l[kLength - 1] == 0.0f) {
                    // Silence ends on a zero sample as well, so it is checked here along with the
                    // burst.
                    EXPECT_EQ(chunked.splitL.s1, 0.0f);
                    EXPECT_EQ(chunked.splitR.s2, 0.0f);
                }
            }
}
} // namespace
