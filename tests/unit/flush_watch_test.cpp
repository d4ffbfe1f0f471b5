// The flush watch decides whether a chunk run without the per-sample flush and restart may stand.
// One table of cases, on every lane type that uses it: the band split's two floats, the double
// pair of the equaliser and loudness match, and the four doubles of their AVX form.
#include "dsp/simd/flush_watch.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
using namespace zephyl;
using DoublePair = double __attribute__((vector_size(16)));

constexpr double kThreshold = 1e-15;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
    const char* name;
    double state, output; // one lane's values; the other lanes stay ordinary
    bool allowed;
};
constexpr Case kCases[] = {
    {"ordinary values", 0.25, 0.5, true},
    {"a state exactly at the threshold", kThreshold, 0.5, true},
    {"a state just below the threshold", 0.9 * kThreshold, 0.5, false},
    {"a negative state below the threshold", -0.5 * kThreshold, 0.5, false},
    {"a state at 0", 0.0, 0.5, false},
    {"a NaN output", 0.25, kNaN, false},
    {"an infinite output", 0.25, kInf, false},
    {"a NaN state", kNaN, 0.5, false},
};

template <class V> void checkCases(const char* type) {
    constexpr int kLanes = sizeof(V) / sizeof(V{}[0]);
    for (const Case& c : kCases)
        for (int lane = 0; lane < kLanes; ++lane) {
            FlushWatch<V> watch;
            V s1 = V{} + 0.5, s2 = V{} - 0.75, y = V{} + 0.1;
            watch.states(s1, s2);
            watch.output(y);
            // The odd value in one lane, in the second state of a later step.
            s2[lane] = static_cast<decltype(+s2[0])>(c.state);
            y[lane] = static_cast<decltype(+y[0])>(c.output);
            watch.states(s1, s2);
            watch.output(y);
            watch.states(s1, V{} - 0.75);
            const bool allowed = watch.allowsUnchecked(s1 + s2, kThreshold);
            EXPECT_EQ(allowed, c.allowed) << type << ", " << c.name << ", lane " << lane;
        }
}

TEST(FlushWatch, AllowsTheUncheckedChunkOnlyWhenNoCheckWouldHaveFired) {
    checkCases<DoublePair>("two doubles");
    checkCases<DoubleVec4>("four doubles");
}

TEST(FlushWatch, BandSplitLanesWatchTheFlushAlone) {
    // The band split's input is finite: only the flush is watched, and a NaN state is passed over.
    const struct {
        float state;
        bool above;
    } cases[] = {{0.25f, true},      {1e-15f, true}, {0.5e-15f, false},
                 {-0.5e-15f, false}, {0.0f, false},  {std::numeric_limits<float>::quiet_NaN(), true}};
    for (const auto& c : cases)
        for (int lane = 0; lane < 2; ++lane) {
            FlushWatch<FloatVec2> watch;
            FloatVec2 s = {0.5f, -0.5f};
            s[lane] = c.state;
            watch.states(FloatVec2{0.5f, 0.5f}, s);
            EXPECT_EQ(watch.stayedAbove(1e-15f), c.above) << c.state << " lane " << lane;
        }
}

TEST(FlushWatch, StatesAtRestSkipTheUncheckedRun) {
    EXPECT_TRUE(statesInMotion(DoublePair{0.1, -0.1}, DoublePair{1e-300, 2.0}));
    EXPECT_FALSE(statesInMotion(DoublePair{0.1, 0.0}, DoublePair{1.0, 2.0}));
    EXPECT_FALSE(statesInMotion(DoubleVec4{0.1, 0.1, 0.1, 0.1}, DoubleVec4{1.0, 1.0, 1.0, -0.0}));
    EXPECT_FALSE(statesInMotion(FloatVec2{0.0f, 0.5f}, FloatVec2{0.5f, 0.5f}));
}

} // namespace
