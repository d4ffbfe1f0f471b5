/*
 * Checks the small signal-processing building blocks one at a time: clipper, biquad, first-order
 * all-pass, delay-line reads, denormal guard and the four-lane vector versions. Scalar code is
 * compared with closed-form values, such as filter magnitudes worked out from the coefficients,
 * while the vector clipper is compared with the scalar one. Exact comparisons stand where the
 * result must be bit-identical, and tolerances where rounding is allowed.
 */
#include "dsp/denormal_guard.h"
#include "dsp/primitives.h"
#include "support/biquad_reference.h"
#include "support/hermite_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace zephyl;

TEST(SoftClip, ShapeAndLimits) {
    EXPECT_EQ(softClip(0.0f), 0.0f);
    EXPECT_EQ(softClip(3.5f), 1.0f);
    EXPECT_EQ(softClip(-100.0f), -1.0f);
    EXPECT_FLOAT_EQ(softClip(3.0f), 1.0f); // continuous at the knee
    EXPECT_FLOAT_EQ(softClip(-1.0f), -softClip(1.0f));
    EXPECT_FLOAT_EQ(softClip(1.0f), 28.0f / 36.0f);
    // Walks every float from 2.99 to 3, about 42,000 values, because rounding just below the knee
    // could lift the result slightly above 1 where a coarser step would miss it.
    for (float v = 2.99f; v <= 3.0f; v = std::nextafter(v, 4.0f))
        ASSERT_LE(softClip(v), 1.0f) << v;
    // Below any value the clipper can return, so the first comparison always passes; after that
    // the curve may never fall.
    float previous = -2.0f;
    for (float v = -4.0f; v <= 4.0f; v += 0.01f) {
        const float y = softClip(v);
        EXPECT_GE(y, previous) << v;
        EXPECT_LE(std::fabs(y), 1.0f);
        previous = y;
    }
}

TEST(Biquad, CookbookLowAndHighPassMagnitudes) {
    const float fs = 48000.0f;
    Biquad lp, hp;
    lp.designLowPass(1000.0f, 0.7071f, fs);
    hp.designHighPass(1000.0f, 0.7071f, fs);
    // Evaluates the transfer function on the unit circle. Here z stands for the one-sample delay,
    // hence the negative angle, and the leading 1.0 in the denominator means that the coefficients
    // are already divided by a0.
    auto magnitude = [&](const Biquad& b, float f) {
        const std::complex<double> z = std::polar(1.0, -2.0 * kPiD * f / fs);
        const auto h = (double(b.b0) + double(b.b1) * z + double(b.b2) * z * z) /
                       (1.0 + double(b.a1) * z + double(b.a2) * z * z);
        return std::abs(h);
    };
    EXPECT_NEAR(magnitude(lp, 1.0f), 1.0, 1e-3);
    // With a Q of 0.7071 both filters pass sqrt(0.5), about -3 dB, at the design frequency.
    EXPECT_NEAR(magnitude(lp, 1000.0f), std::sqrt(0.5), 1e-3);
    // Two poles fall by a factor of about 100 one decade above the cutoff, so 0.02 leaves room.
    EXPECT_LT(magnitude(lp, 10000.0f), 0.02);
    EXPECT_NEAR(magnitude(hp, 1000.0f), std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(magnitude(hp, 20000.0f), 1.0, 2e-2);
}

TEST(Biquad, DesignFrequencyIsLimitedAtLowRates) {
    // 20 kHz at 8 kHz would be above Nyquist; the design stops at 0.45 fs and stays stable.
    Biquad lp, limited;
    lp.designLowPass(20000.0f, 0.7071f, 8000.0f);
    limited.designLowPass(3600.0f, 0.7071f, 8000.0f);
    EXPECT_FLOAT_EQ(lp.a1, limited.a1);
    // a2 is the product of the two poles, so a magnitude of 1 or more would mean an unstable
    // filter.
    EXPECT_LT(std::fabs(lp.a2), 1.0f);
}

TEST(Biquad, StatesFlushBelowThreshold) {
    Biquad b;
    b.designLowPass(100.0f, 0.7071f, 48000.0f);
    // The input leaves residues of at most about 1e-20 in the states. They must become exactly
    // zero, otherwise the feedback would carry them down into the denormal range.
    biquadProcess(b, 1e-20f);
    EXPECT_EQ(b.s1, 0.0f);
    EXPECT_EQ(b.s2, 0.0f);
}

TEST(AllPass1, FlatMagnitudeAndImpulse) {
    AllPass1 ap;
    ap.a = -0.6f;
    std::vector<float> h(4096);
    h[0] = ap.process(1.0f);
    for (size_t n = 1; n < h.size(); ++n)
        h[n] = ap.process(0.0f);
    // The first output sample is the coefficient itself. It holds 0.36 of the energy, and the
    // decaying tail of 0.64 * 0.6^(n-1) adds the other 0.64.
    EXPECT_FLOAT_EQ(h[0], -0.6f);
    double energy = 0.0;
    for (float v : h)
        energy += double(v) * v;
    EXPECT_NEAR(energy, 1.0, 1e-4); // an all-pass keeps the impulse's energy
}

TEST(HermiteRead, InterpolatesExactlyOnSamplesAndCubicsBetween) {
    std::vector<float> line(kDelayLineLength);
    // A quadratic is reproduced exactly by the four-point Hermite form.
    for (int i = 0; i < kDelayLineLength; ++i)
        line[static_cast<size_t>(i)] = 0.001f * float(i % 64) * float(i % 64);
    EXPECT_FLOAT_EQ(hermiteRead(line.data(), 10.0f), line[10]);
    // The points around 10.5 are 9 to 12, well inside one 64-sample ramp, so the reset of the ramp
    // does not disturb the result of 0.11025.
    EXPECT_NEAR(hermiteRead(line.data(), 10.5f), 0.001f * 10.5f * 10.5f, 2e-4f);
    // Wraps around the ring.
    line.assign(line.size(), 0.0f);
    line[kDelayLineLength - 1] = 1.0f;
    EXPECT_FLOAT_EQ(hermiteRead(line.data(), float(kDelayLineLength - 1)), 1.0f);
    // The fraction is zero at position 0, so the neighbouring 1.0 at the end of the ring gets no
    // weight.
    EXPECT_NEAR(hermiteRead(line.data(), 0.0f), 0.0f, 1e-6f);
}

TEST(DelaySanitising, NonFiniteAndOutOfRange) {
    EXPECT_EQ(sanitizeDelay(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Infinity becomes 0, like NaN, while a large finite delay is held at the maximum instead.
    EXPECT_EQ(sanitizeDelay(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(sanitizeDelay(-5.0f), 0.0f);
    EXPECT_EQ(sanitizeDelay(1e9f), 16380.0f);
    EXPECT_EQ(sanitizeDelay(12.5f), 12.5f);
    std::vector<float> line(kDelayLineLength);
    line[100] = 1.0f;
    // A tap reads the write position minus the delay: 105 - 5 = 100.
    EXPECT_FLOAT_EQ(readTap(line.data(), 105, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(readTap(line.data(), 100, std::numeric_limits<float>::quiet_NaN()), 1.0f);
    line[kDelayLineLength - 3] = 2.0f;
    // 2 - 5 = -3 wraps to the third sample from the end.
    EXPECT_FLOAT_EQ(readTap(line.data(), 2, 5.0f), 2.0f);
}

TEST(DenormalGuard, SetsFlushBitsAndRestoresTheCallersWord) {
    // The guard lives in an inner scope so that its destructor has run before the final comparison
    // with this word.
    const uint32_t before = currentFpControlWord();
    {
        ScopedDenormalFlush guard;
        EXPECT_EQ(currentFpControlWord() & kFlushDenormalBits, kFlushDenormalBits);
        // volatile keeps the multiplication at run time, where the control word applies. Even
        // doubled, 2e-39 stays below the smallest normal float of about 1.18e-38.
        volatile float tiny = 1e-39f; // a denormal input reads as zero with DAZ
        volatile float doubled = tiny * 2.0f;
        EXPECT_EQ(doubled, 0.0f);
    }
    EXPECT_EQ(currentFpControlWord(), before);
}

TEST(VectorExp, WithinOneUlpAcrossTheFloatRange) {
    double worst = 0.0;
    // At ±87 the exponential is still a normal float, so the relative error stays meaningful
    // across the whole sweep. The four lanes get different arguments to show that they do not
    // affect each other.
    for (float x = -87.0f; x <= 87.0f; x += 0.00113f) {
        const FloatVec4 v = expLanes(FloatVec4{x, -x, 0.5f * x, 0.01f * x});
        const float in[4] = {x, -x, 0.5f * x, 0.01f * x};
        for (int k = 0; k < 4; ++k) {
            const long double exact = std::exp(static_cast<long double>(in[k]));
            worst = std::max(worst, static_cast<double>(std::fabs((v[k] - exact) / exact)));
        }
    }
    // One unit in the last place is at most 2^-23 of the value, about 1.19e-7.
    EXPECT_LT(worst, 1.2e-7);
    const FloatVec4 exact = expLanes(FloatVec4{0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(exact[0], 1.0f);
}

TEST(VectorSoftClip, MatchesTheScalarClipperLaneForLane) {
    for (float v = -5.0f; v <= 5.0f; v += 0.0137f) {
        const FloatVec4 y = softClipLanes(FloatVec4{v, -v, 3.0f * v, 0.1f * v});
        const float in[4] = {v, -v, 3.0f * v, 0.1f * v};
        // Compared for equality, not closeness, so that scalar and vector paths can be exchanged
        // without changing the output. The factor 3 takes one lane to ±15, far beyond the knee.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(y[k], softClip(in[k])) << in[k];
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN must pass through; a clamp built from minimum and maximum could silently turn it into
    // ±1.
    EXPECT_TRUE(std::isnan(softClipLanes(FloatVec4{nan, 0.0f, 0.0f, 0.0f})[0]));
}
