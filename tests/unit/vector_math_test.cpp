// Four-lane sine and cosine: on float lanes within 2e-7 of the library sinf/cosf over the angles
// the LFO waves produce from phases in [0, 1), checked densely, and the quadrant boundaries and
// negative angles; on double lanes (the display spectrum) within a few double ulps of the library
// over the comb's angles, as e^x on double lanes over the notch's arguments.
#include "dsp/simd/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {
using namespace zephyl;
constexpr float kTwoPi = 2.0f * 3.14159265358979323846f;
constexpr float kBound = 2e-7f;

struct AngleMap {
    const char* name;
    float scale, offset;
};

TEST(VectorTrig, MatchesTheLibraryOverEveryLfoPhase) {
    // sin(2 pi q) of "SINE" and the voices, and the two partials of "S&H".
    const AngleMap maps[] = {
        {"2 pi q", kTwoPi, 0.0f}, {"3 2 pi q + 0.7", 3.0f * kTwoPi, 0.7f}, {"7 2 pi q", 7.0f * kTwoPi, 0.0f}};
    constexpr int kSteps = 1 << 21;
    for (const AngleMap& m : maps) {
        float worstSin = 0.0f, worstCos = 0.0f;
        for (int i = 0; i < kSteps; i += 4) {
            FloatVec4 x;
            for (int l = 0; l < 4; ++l) {
                // The last lane of the last step is the largest float below 1.
                const float q =
                    i + l == kSteps - 1 ? std::nextafter(1.0f, 0.0f) : static_cast<float>(i + l) / kSteps;
                x[l] = m.scale * q + m.offset;
            }
            FloatVec4 s, c;
            sinCosLanes(x, s, c);
            for (int l = 0; l < 4; ++l) {
                worstSin = std::fmax(worstSin, std::fabs(s[l] - std::sin(x[l])));
                worstCos = std::fmax(worstCos, std::fabs(c[l] - std::cos(x[l])));
            }
        }
        EXPECT_LE(worstSin, kBound) << m.name;
        EXPECT_LE(worstCos, kBound) << m.name;
    }
}

TEST(VectorTrig, QuadrantBoundariesAndNegativeAngles) {
    for (int k = -40; k <= 40; ++k) {
        const float centre = static_cast<float>(k) * 0.25f * kTwoPi;
        const float angles[4] = {std::nextafter(centre, -1e9f), centre, std::nextafter(centre, 1e9f),
                                 centre + 0.5f};
        FloatVec4 x = {angles[0], angles[1], angles[2], angles[3]};
        const FloatVec4 s = sin4(x), c = cos4(x);
        for (int l = 0; l < 4; ++l) {
            EXPECT_NEAR(s[l], std::sin(x[l]), kBound) << x[l];
            EXPECT_NEAR(c[l], std::cos(x[l]), kBound) << x[l];
        }
    }
    const FloatVec4 zero = {};
    EXPECT_EQ(sin4(zero)[0], 0.0f);
    EXPECT_EQ(cos4(zero)[0], 1.0f);
}

TEST(VectorMath, DoubleLanesKeepDoublePrecision) {
    // The comb's angles pi (15 + 45 f) / 31 and a few turns beyond, negative ones included.
    double worstCos = 0.0, worstSin = 0.0;
    for (double x = -40.0; x <= 40.0; x += 0.000731) {
        const DoubleVec4 v = {x, x + 0.25, -x, 0.01 * x};
        DoubleVec4 s, c;
        sinCosLanes(v, s, c);
        for (int l = 0; l < 4; ++l) {
            worstSin = std::fmax(worstSin, std::fabs(s[l] - std::sin(v[l])));
            worstCos = std::fmax(worstCos, std::fabs(c[l] - std::cos(v[l])));
        }
    }
    EXPECT_LT(worstSin, 1e-15);
    EXPECT_LT(worstCos, 1e-15);

    // The notch's arguments 240 o / 31 and -120 o^2, and the ends of the range.
    double worstExp = 0.0;
    for (double x = -700.0; x <= 700.0; x += 0.0137) {
        const DoubleVec4 v = {x, -x, 0.01 * x, 0.0001 * x};
        const DoubleVec4 e = expLanes(v);
        for (int l = 0; l < 4; ++l) {
            const double exact = std::exp(v[l]);
            worstExp = std::fmax(worstExp, std::fabs((e[l] - exact) / exact));
        }
    }
    EXPECT_LT(worstExp, 1e-15);
    EXPECT_EQ(expLanes(DoubleVec4{})[0], 1.0);
}

} // namespace
