// Equaliser: band magnitudes measured with sines against the cookbook's analog prototypes,
// the stability guard, the band LFOs, NaN recovery, the default layout and the setters.
#include "dsp/dsp_engine.h"
#include "dsp/equaliser.h"
#include "support/equaliser_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {
constexpr double kPi = std::numbers::pi;
constexpr float kFs = 48000.0f;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The cookbook filters are the bilinear transforms of these analog prototypes, prewarped at the
// band frequency, so |H(e^jw)| at f equals |H(j*tan(pi f/fs)/tan(pi f0/fs))|.
double prototypeMagnitude(int type, double f, double f0, double gainDb, double q, double fs) {
    using C = std::complex<double>;
    // At f = f0 the tangent ratio is 1 and s is exactly j, so each prototype is then at its centre
    // or corner: the notch numerator s * s + 1 becomes 0, and the bell reduces to A * A.
    const C s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs));
    // A is the square root of the linear gain, hence 40 and not 20. A 6 dB bell has A = 1.4125 and
    // reaches A * A = 1.9953 at its centre.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double rA = std::sqrt(A);
    C h;
    switch (type) {
    case kLowShelf:
        h = A * (s * s + (rA / q) * s + A) / (A * s * s + (rA / q) * s + 1.0);
        break;
    case kHighShelf:
        h = A * (A * s * s + (rA / q) * s + 1.0) / (s * s + (rA / q) * s + A);
        break;
    case kHighPass:
        h = s * s / (s * s + s / q + 1.0);
        break;
    case kLowPass:
        h = 1.0 / (s * s + s / q + 1.0);
        break;
    case kNotch:
        h = (s * s + 1.0) / (s * s + s / q + 1.0);
        break;
    // The bell shares the default branch, so an unlisted type is measured against the bell, in
    // line with what designEqBand does for a type out of range.
    default:
        h = (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0);
        break;
    }
    return std::abs(h);
}

// One band (band 0, count 1) with the given design, prepared at fs.
std::unique_ptr<Equaliser> singleBand(int type, float freqHz, float gainDb, float q, float fs = kFs) {
    // The band is already designed on return, because prepareBlock runs last. A caller that
    // changes a field afterwards must call prepareBlock again before the change reaches the
    // filter.
    auto eq = std::make_unique<Equaliser>();
    eq->bandCount.store(1);
    EqBand& b = eq->bands[0];
    b.type.store(type);
    b.freq.store(freqHz);
    b.gain.store(gainDb);
    b.q.store(q);
    // With the LFO off the design stays at freqHz; a running LFO would move it away by an amount
    // that depends on the phase.
    b.lfoOn.store(false);
    eq->prepareBlock(512, fs, 120.0f);
    return eq;
}

// Steady-state gain of the left and right channels for a sine at f, by correlation over whole
// periods after the band has settled.
std::pair<double, double> measuredGain(Equaliser& eq, double f, double fs) {
    // One equaliser is measured at several frequencies in turn, so the tail of the previous sine
    // has to go first. This relies on reset keeping the coefficients, since no prepareBlock
    // follows it here.
    eq.reset();
    const double w = 2.0 * kPi * f / fs;
    // Half a second, 24000 samples at 48 kHz, is run but not summed, so that the start-up
    // transient does not leak into the correlation.
    const int settle = static_cast<int>(fs / 2);
    const int n = static_cast<int>(fs); // 1 s: whole periods of 100 Hz, 1 kHz and 10 kHz
    std::complex<double> accL, accR;
    for (int i = 0; i < settle + n; ++i) {
        const float x = static_cast<float>(0.5 * std::sin(w * i));
        StereoPair io{x, x};
        processEqualiserSample(eq, io);
        if (i >= settle) {
            // Multiplying by a phasor turning at -w moves the component at f to a constant that
            // adds up, while the mirror component at -f turns at twice the rate and cancels over
            // whole periods. A frequency without whole periods in n samples would leave a
            // remainder.
            const std::complex<double> e = std::polar(1.0, -w * i);
            accL += static_cast<double>(io.l) * e;
            accR += static_cast<double>(io.r) * e;
        }
    }
    // A sine of amplitude a gives a sum of magnitude a * n / 2, so the factor 2 / n recovers a and
    // the division by 0.5 removes the input level. At unity gain and n = 48000 the sum is 12000,
    // and 12000 * 2 / 48000 / 0.5 = 1.
    return {std::abs(accL) * 2.0 / n / 0.5, std::abs(accR) * 2.0 / n / 0.5};
}

// Gathers the five published atomics into one record, one load at a time. The status is not among
// them and is filled with 0, so the result is fit for comparing coefficients but not for checking
// a status.
EqCoefficients shown(const EqBand& b) {
    return {b.shownCoefficients[0].load(), b.shownCoefficients[1].load(), b.shownCoefficients[2].load(),
            b.shownCoefficients[3].load(), b.shownCoefficients[4].load(), 0};
}

// Leaves the status out of the comparison, which lets results of shown be passed in. A tolerance
// of 0.0 demands equal values, and a NaN on either side fails.
void expectSameCoefficients(const EqCoefficients& a, const EqCoefficients& b, double tol) {
    EXPECT_NEAR(a.b0, b.b0, tol);
    EXPECT_NEAR(a.b1, b.b1, tol);
    EXPECT_NEAR(a.b2, b.b2, tol);
    EXPECT_NEAR(a.a1, b.a1, tol);
    EXPECT_NEAR(a.a2, b.a2, tol);
}
} // namespace

// ---- Band responses -------------------------------------------------------------------------

struct ResponseCase {
    const char* name;
    int type;
    float gainDb;
    float q;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// a dump of the bytes. It has to stay in the namespace of ResponseCase for that to work.
void PrintTo(const ResponseCase& c, std::ostream* os) {
    *os << c.name;
}

class BandResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(BandResponse, MagnitudeAtCentreAndADecadeEitherSideMatchesTheCookbook) {
    const ResponseCase c = GetParam();
    auto eq = singleBand(c.type, 1000.0f, c.gainDb, c.q);
    for (double f : {100.0, 1000.0, 10000.0}) {
        const auto [gL, gR] = measuredGain(*eq, f, kFs);
        const double expected = prototypeMagnitude(c.type, f, 1000.0, c.gainDb, c.q, kFs);
        // The relative part covers ordinary gains. The fixed 2e-6 is needed where the expected
        // gain vanishes: the notch at 1 kHz expects exactly 0, so a purely relative tolerance
        // would leave no room for rounding.
        const double tol = 1e-4 * expected + 2e-6;
        EXPECT_NEAR(gL, expected, tol) << c.name << " at " << f << " Hz";
        EXPECT_NEAR(gR, expected, tol) << c.name << " at " << f << " Hz";
    }
}

// The high-pass and notch cases carry a gain of 12 and 6 dB although their prototypes have no gain
// term, so they also check that the design ignores the gain for these types.
INSTANTIATE_TEST_SUITE_P(AllTypes, BandResponse,
                         ::testing::Values(ResponseCase{"Bell boost", kBell, 9.0f, 1.4f},
                                           ResponseCase{"Bell cut", kBell, -12.0f, 0.7f},
                                           ResponseCase{"LowShelf", kLowShelf, 9.0f, 0.707f},
                                           ResponseCase{"HighShelf", kHighShelf, -6.0f, 0.707f},
                                           ResponseCase{"HighPass", kHighPass, 12.0f, 0.707f},
                                           ResponseCase{"LowPass", kLowPass, 0.0f, 2.0f},
                                           ResponseCase{"Notch", kNotch, 6.0f, 3.5f}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "Bell boost" is registered as "Bellboost". Names
                             // must also stay unique once the spaces are gone.
                             std::string n = info.param.name;
                             std::erase(n, ' ');
                             return n;
                         });

TEST(BandDesign, TypeOutOfRangeDesignsBell) {
    // The values lie on both sides of the valid range: -1 just below it, 6 just above it and 99
    // far beyond.
    for (int type : {-1, 6, 99}) {
        const EqCoefficients c = designEqBand(type, 1000.0, 6.0, 1.0, kFs);
        expectSameCoefficients(c, designEqBand(kBell, 1000.0, 6.0, 1.0, kFs), 0.0);
    }
}

TEST(BandDesign, BellAtZeroGainIsAnExactIdentity) {
    for (double f : {20.0, 1000.0, 20000.0}) {
        // At 0 dB A is 1, so numerator and denominator are the same polynomial. The checks are for
        // equality and not nearness, because even a small difference between b1 and a1 would leave
        // a residue in the states and change the samples.
        const EqCoefficients c = designEqBand(kBell, f, 0.0, 3.0, kFs);
        EXPECT_EQ(c.b0, 1.0);
        EXPECT_EQ(c.b1, c.a1);
        EXPECT_EQ(c.b2, c.a2);
        EXPECT_EQ(c.status, kEqDesigned);
    }
    auto eq = singleBand(kBell, 700.0f, 0.0f, 2.0f);
    uint32_t seed = 1;
    for (int i = 0; i < 4096; ++i) {
        // A linear congruential generator with a fixed seed gives the same noise on every run. The
        // unsigned product wraps modulo 2^32 by definition.
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so the samples cover -1 up to
        // just below 1 without rounding. The bit-exact comparison below then has no conversion
        // error to allow for.
        const float x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        StereoPair io{x, -x};
        processEqualiserSample(*eq, io);
        ASSERT_EQ(io.l, x);
        ASSERT_EQ(io.r, -x);
    }
}

// At 48 kHz the upper limit is 0.48 * 48000 = 23040 Hz, which is why 30000 Hz must design the same
// filter as 23040 Hz. These limits are wider than those of the setters, which stop at 20 Hz, 20
// kHz and Q 18, so they act on values that did not come through a setter. The limit on Q = 0 also
// keeps a zero divisor out of the design.
TEST(BandDesign, FrequencyAndQAreLimitedBeforeTheDesign) {
    // f at most 0.48 fs, then at least 10 Hz; Q at most 24, then at least 0.1.
    expectSameCoefficients(designEqBand(kBell, 30000.0, 6.0, 1.0, kFs),
                           designEqBand(kBell, 23040.0, 6.0, 1.0, kFs), 0.0);
    expectSameCoefficients(designEqBand(kBell, 1.0, 6.0, 1.0, kFs), designEqBand(kBell, 10.0, 6.0, 1.0, kFs),
                           0.0);
    expectSameCoefficients(designEqBand(kBell, 1000.0, 6.0, 100.0, kFs),
                           designEqBand(kBell, 1000.0, 6.0, 24.0, kFs), 0.0);
    expectSameCoefficients(designEqBand(kBell, 1000.0, 6.0, 0.0, kFs),
                           designEqBand(kBell, 1000.0, 6.0, 0.1, kFs), 0.0);
}

// ---- Stability guard ------------------------------------------------------------------------

struct GuardCase {
    const char* name;
    EqCoefficients in;
    int status;
    double a1, a2; // expected feedback when not pass-through
};

TEST(StabilityGuard, TableOfCases) {
    // For a given a2 the guard limits |a1| to 0.9999999999 * (1 + a2), just inside the stability
    // triangle |a2| < 1, |a1| < 1 + a2. With a2 = 0.5 that is 1.49999999985, the value expected
    // when a1 is slightly too large; the sign of a1 is kept.
    const double m05 = 0.9999999999 * 1.5;
    // The table fixes three outcomes: feedback inside the limits is left alone, a slight excess is
    // pulled back to the limit, and a large excess or a non-finite coefficient drops the whole
    // filter. For a2 the limit is 0.999999999, so 1.000000005 is 6e-9 over and gets clamped, while
    // 1.00000002 is 2.1e-8 over and gives a pass-through.
    const GuardCase cases[] = {
        {"stable", {0.5, 0.1, 0.2, -1.8, 0.81, 0}, kEqDesigned, -1.8, 0.81},
        {"NaN b0", {kNaN, 0.0, 0.0, 0.0, 0.0, 0}, kEqPassThrough, 0, 0},
        {"inf a1", {1.0, 0.0, 0.0, std::numeric_limits<double>::infinity(), 0.0, 0}, kEqPassThrough, 0, 0},
        {"NaN a2", {1.0, 0.0, 0.0, 0.0, kNaN, 0}, kEqPassThrough, 0, 0},
        {"a2 just above 1", {1.0, 0.0, 0.0, 0.0, 1.000000005, 0}, kEqFeedbackClamped, 0.0, 0.999999999},
        {"a2 just below -1", {1.0, 0.0, 0.0, 0.0, -1.000000005, 0}, kEqFeedbackClamped, 0.0, -0.999999999},
        {"a1 just outside", {1.0, 0.0, 0.0, -(m05 + 5e-9), 0.5, 0}, kEqFeedbackClamped, -m05, 0.5},
        {"a2 far outside", {1.0, 0.0, 0.0, 0.0, 1.00000002, 0}, kEqPassThrough, 0, 0},
        {"a1 far outside", {1.0, 0.0, 0.0, 2.5, 0.5, 0}, kEqPassThrough, 0, 0},
    };
    for (const GuardCase& c : cases) {
        const EqCoefficients g = guardEqCoefficients(c.in);
        EXPECT_EQ(g.status, c.status) << c.name;
        // A pass-through replaces all five coefficients. Keeping any of the original numerator
        // beside zeroed feedback would still colour the sound.
        if (c.status == kEqPassThrough) {
            EXPECT_EQ(g.b0, 1.0) << c.name;
            EXPECT_EQ(g.b1, 0.0) << c.name;
            EXPECT_EQ(g.b2, 0.0) << c.name;
            EXPECT_EQ(g.a1, 0.0) << c.name;
            EXPECT_EQ(g.a2, 0.0) << c.name;
        } else {
            // Clamping moves only the feedback side, so b0 has to come out bit for bit as it went
            // in.
            EXPECT_EQ(g.b0, c.in.b0) << c.name;
            EXPECT_DOUBLE_EQ(g.a1, c.a1) << c.name;
            EXPECT_DOUBLE_EQ(g.a2, c.a2) << c.name;
        }
    }
}

TEST(StabilityGuard, ANaNDesignBecomesPassThroughInTheBand) {
    EXPECT_EQ(designEqBand(kBell, 1000.0, kNaN, 1.0, kFs).status, kEqPassThrough);
    // The limits on the frequency must let a NaN through to the guard. If limiting turned it into
    // 10 Hz or 0.48 fs, the result would be an ordinary shelf at a frequency nobody asked for.
    EXPECT_EQ(designEqBand(kHighShelf, kNaN, 3.0, 1.0, kFs).status, kEqPassThrough);
    // A band record holding a NaN gain (written directly, past the setters) passes audio through.
    auto eq = singleBand(kBell, 1000.0f, kNaNf, 1.0f);
    EXPECT_EQ(eq->filters[0].status, kEqPassThrough);
    StereoPair io{0.25f, -0.5f};
    processEqualiserSample(*eq, io);
    EXPECT_EQ(io.l, 0.25f);
    EXPECT_EQ(io.r, -0.5f);
}

TEST(StabilityGuard, FeedbackAtTheEdgeIsClampedNotDropped) {
    // 10 Hz at a 1 GHz rate puts a1 within 1e-10 of the stability triangle.
    const EqCoefficients c = designEqBand(kHighPass, 10.0, 0.0, 1.0, 1e9);
    EXPECT_EQ(c.status, kEqFeedbackClamped);
    // The added 1e-15 leaves room for rounding, since a clamped a1 sits on the limit itself and
    // the comparison is strict.
    EXPECT_LT(std::fabs(c.a1), 0.9999999999 * (c.a2 + 1.0) + 1e-15);
    EXPECT_EQ(designEqBand(kHighPass, 1000.0, 0.0, 1.0, kFs).status, kEqDesigned);
}

// ---- Band LFOs ------------------------------------------------------------------------------

namespace {
// A free-running LFO on band 0 at 1 Hz: a 48000-frame block at 48 kHz advances exactly one cycle,
// so the band is designed at the phase it was given.
std::unique_ptr<Equaliser> lfoBand(float freqHz, float depth, int wave, double phase) {
    // singleBand has already prepared a block with the LFO off, so the band is still designed at
    // freqHz on return and the LFO fields take effect at the next prepareBlock. That call advances
    // the phase first and designs at the phase it arrives at: from phase 0, 12000 frames at 48 kHz
    // give the design for phase 0.25.
    auto eq = singleBand(kBell, freqHz, 6.0f, 1.0f);
    EqBand& b = eq->bands[0];
    b.lfoOn.store(true);
    b.lfoSync.store(false);
    b.lfoRate.store(1.0f);
    b.lfoDepth.store(depth);
    b.lfoWave.store(wave);
    b.lfoPhase.store(phase);
    return eq;
}
} // namespace

struct WaveCase {
    int wave;
    double phase;
    double value;
};

TEST(BandLfo, WavesSwingTheFrequencyInOctaves) {
    // The expected sample-and-hold value: the fraction of a large multiple of a sine, stretched
    // from 0..1 to -1..1. The argument is the index of the step within the cycle, a thousand steps
    // long, so phase 0.25 is step 250.
    const auto hash = [](double n) {
        const double v = 43758.547 * std::sin(12.9898 * n + 78.233);
        return 2.0 * (v - std::floor(v)) - 1.0;
    };
    // Reading the values by wave: 0 is a sine, 1 a triangle that starts at -1 and peaks at half a
    // cycle, 2 rises from -1, 3 falls from 1, 4 is a square and 5 is sample-and-hold. The square
    // at phase 0.5 expects -1, so the edge belongs to the second half.
    const WaveCase cases[] = {
        {0, 0.25, 1.0},         {0, 0.125, std::sqrt(0.5)},
        {0, 0.75, -1.0},        {1, 0.0, -1.0},
        {1, 0.25, 0.0},         {1, 0.5, 1.0},
        {1, 0.875, -0.5},       {2, 0.25, -0.5},
        {2, 0.75, 0.5},         {3, 0.25, 0.5},
        {4, 0.25, 1.0},         {4, 0.5, -1.0},
        {5, 0.25, hash(250.0)}, {5, 0.5, hash(500.0)},
    };
    for (const WaveCase& c : cases) {
        // Depth 0.4 makes one unit of the wave one octave.
        auto eq = lfoBand(1000.0f, 0.4f, c.wave, c.phase);
        eq->prepareBlock(48000, kFs, 120.0f);
        EXPECT_NEAR(eq->bands[0].modFreq.load(), 1000.0 * std::exp2(c.value), 1e-3)
            << "wave " << c.wave << " phase " << c.phase;
        // A whole cycle must bring the phase back to where it started, so it has to wrap modulo 1
        // and not keep growing.
        EXPECT_NEAR(eq->bands[0].lfoPhase.load(), c.phase, 1e-12);
    }
}

TEST(BandLfo, SampleAndHoldStepsOnlyEveryThousandthOfACycle) {
    // 0.2501 and 0.2509 both fall in step 250 and share a value, while 0.2511 falls in step 251
    // and takes another.
    EXPECT_EQ(eqLfoWave(5, 0.2501), eqLfoWave(5, 0.2509));
    EXPECT_NE(eqLfoWave(5, 0.2509), eqLfoWave(5, 0.2511));
    for (int n = 0; n < 1000; n += 37) {
        // The added 0.0005 aims at the middle of each step, so that rounding in n / 1000.0 cannot
        // land the phase in the step before.
        const double v = eqLfoWave(5, n / 1000.0 + 0.0005);
        EXPECT_GE(v, -1.0);
        EXPECT_LT(v, 1.0);
    }
}

TEST(BandLfo, FullDepthSwingsTwoAndAHalfOctavesAndTheDesignFollows) {
    auto eq = lfoBand(1000.0f, 1.0f, 4, 0.0); // square: +1 in the first half cycle, -1 after
    eq->prepareBlock(12000, kFs, 120.0f);     // phase 0.25
    // Full depth is 2.5 octaves each way, a factor of 5.657: 5656.9 Hz at the top and 176.8 Hz at
    // the bottom.
    const double up = 1000.0 * std::pow(2.0, 2.5);
    EXPECT_NEAR(eq->bands[0].modFreq.load(), up, 1e-3);
    // The test works out the frequency by its own expression, so the coefficients may differ in
    // the last digits and get 1e-12. The comparison of the running filter with the shown values
    // below is between copies of one design and gets 0.0.
    expectSameCoefficients(shown(eq->bands[0]), designEqBand(kBell, up, 6.0, 1.0, kFs), 1e-12);
    const EqBandFilter& f = eq->filters[0];
    expectSameCoefficients({f.b0, f.b1, f.b2, f.a1, f.a2, 0}, shown(eq->bands[0]), 0.0); // what runs is shown
    eq->prepareBlock(24000, kFs, 120.0f);                                                // phase 0.75
    const double down = 1000.0 / std::pow(2.0, 2.5);
    EXPECT_NEAR(eq->bands[0].modFreq.load(), down, 1e-4);
    expectSameCoefficients(shown(eq->bands[0]), designEqBand(kBell, down, 6.0, 1.0, kFs), 1e-12);
}

TEST(BandLfo, SwingIsHeldBetween20HzAndJustBelowNyquist) {
    struct Case {
        float freqHz, fs;
        double phase; // square wave: +1 below 0.5, -1 above
        double expected;
    };
    const Case cases[] = {
        {100.0f, 48000.0f, 0.75, 20.0},      // 100 Hz / 5.66 would be 17.7 Hz
        {15000.0f, 48000.0f, 0.25, 23040.0}, // 84.9 kHz held at 0.48 fs
        {15000.0f, 44100.0f, 0.25, 21168.0},
    };
    for (const Case& c : cases) {
        auto eq = lfoBand(c.freqHz, 1.0f, 4, c.phase);
        // The rate is 1 Hz, so a block of fs frames is one full cycle at either sample rate, and
        // the design happens at the phase given in the table.
        eq->prepareBlock(static_cast<int>(c.fs), c.fs, 120.0f);
        EXPECT_FLOAT_EQ(eq->bands[0].modFreq.load(), static_cast<float>(c.expected)) << c.freqHz;
        expectSameCoefficients(shown(eq->bands[0]), designEqBand(kBell, c.expected, 6.0, 1.0, c.fs), 1e-12);
    }
}

TEST(BandLfo, BandAboveNyquistLimitAtALowRateIsDesignedThere) {
    auto eq = singleBand(kHighShelf, 5000.0f, 6.0f, 0.707f, 8000.0f);
    // With an 8 kHz rate the limit is 0.48 * 8000 = 3840 Hz. It applies although the LFO is off,
    // and modFreq publishes the limited value and not the 5000 Hz stored in freq.
    EXPECT_FLOAT_EQ(eq->bands[0].modFreq.load(), 3840.0f);
    expectSameCoefficients(shown(eq->bands[0]), designEqBand(kHighShelf, 3840.0, 6.0, 0.707f, 8000.0), 0.0);
    EXPECT_EQ(eq->filters[0].status, kEqDesigned);
}

TEST(BandLfo, SyncedRateFollowsTempoAndDivision) {
    struct Case {
        float bpm;
        int division;
        double rateHz;
    };
    // The rate is the number of beats per second divided by the length of the division in beats.
    // At 120 bpm there are 2 beats per second, so division 6 at 2 Hz lasts one beat, division 10
    // four beats and division 15 thirty-two. At 90 bpm, 24 Hz makes division 0 a sixteenth of a
    // beat, and at 150 bpm division 3 is 3/8 of a beat.
    const Case cases[] = {{120.0f, 10, 0.5},
                          {120.0f, 6, 2.0},
                          {90.0f, 0, 24.0},
                          {120.0f, 15, 1.0 / 16.0},
                          {150.0f, 3, 6.6666666666666667}};
    for (const Case& c : cases) {
        auto eq = lfoBand(1000.0f, 0.5f, 0, 0.0);
        eq->bands[0].lfoSync.store(true);
        eq->bands[0].lfoRate.store(7.0f); // ignored while synced
        eq->bands[0].lfoDiv.store(c.division);
        eq->prepareBlock(480, kFs, c.bpm); // 10 ms
        // In 10 ms the 0.5 Hz case moves by 0.005 of a cycle. If the stored rate of 7 Hz were used
        // by mistake, the phase would read 0.07 instead.
        EXPECT_NEAR(eq->bands[0].lfoPhase.load(), std::fmod(c.rateHz * 0.01, 1.0), 1e-12)
            << c.bpm << " " << c.division;
    }
}

TEST(BandLfo, OnlyEnabledBandsWithinTheCountAdvanceAndAreDesigned) {
    Equaliser eq;
    eq.bandCount.store(2);
    // Three bands are set up alike for a count of 2, so band 2 differs from band 0 only in lying
    // beyond the count. At 1 Hz, 4800 frames move a running LFO by a tenth of a cycle.
    for (int k = 0; k < 3; ++k) {
        EqBand& b = eq.bands[static_cast<size_t>(k)];
        b.gain.store(6.0f);
        b.lfoOn.store(true);
        b.lfoSync.store(false);
        b.lfoRate.store(1.0f);
    }
    eq.bands[1].enabled.store(false);
    eq.prepareBlock(4800, kFs, 120.0f);
    EXPECT_NEAR(eq.bands[0].lfoPhase.load(), 0.1, 1e-12);
    EXPECT_EQ(eq.bands[1].lfoPhase.load(), 0.0); // disabled
    EXPECT_EQ(eq.bands[2].lfoPhase.load(), 0.0); // beyond the count
    // A filter that has never been designed holds the identity, so b0 = 1 shows that prepareBlock
    // skipped the band. A 6 dB bell would have changed it.
    EXPECT_EQ(eq.filters[1].b0, 1.0);
    EXPECT_EQ(eq.filters[2].b0, 1.0);
    EXPECT_NE(eq.filters[0].b0, 1.0);
}

// ---- Per-sample behaviour -------------------------------------------------------------------

TEST(BandProcess, DisabledBandsKeepTheirCoefficientsAndStates) {
    auto eq = singleBand(kBell, 1000.0f, 12.0f, 1.0f);
    for (int i = 0; i < 100; ++i) {
        StereoPair io{std::sin(0.1f * i), std::cos(0.1f * i)};
        processEqualiserSample(*eq, io);
    }
    // Copied after a hundred samples, when the states are no longer zero. A skipped band must be
    // frozen, neither redesigned nor cleared nor fed with input, so that it continues from these
    // values when it runs again.
    const EqBandFilter before = eq->filters[0];
    eq->bands[0].enabled.store(false);
    eq->prepareBlock(512, kFs, 120.0f);
    StereoPair io{0.3f, -0.2f};
    processEqualiserSample(*eq, io);
    EXPECT_EQ(io.l, 0.3f); // not processed
    EXPECT_EQ(io.r, -0.2f);
    EXPECT_EQ(eq->filters[0].s1L, before.s1L);
    EXPECT_EQ(eq->filters[0].s2R, before.s2R);
    EXPECT_EQ(eq->filters[0].b0, before.b0);
    eq->bandCount.store(0); // beyond the count: the same
    eq->bands[0].enabled.store(true);
    eq->prepareBlock(512, kFs, 120.0f);
    EXPECT_EQ(eq->filters[0].s1R, before.s1R);
}

TEST(BandProcess, BandsRunInSeries) {
    // Two +6 dB bells at 1 kHz give the square of one.
    Equaliser eq;
    eq.bandCount.store(2);
    // Only gain and LFO are set; type, 1 kHz and Q come from the constructor. The centre gain of
    // one such bell is 1.9953, so the pair must reach 3.981. Bands in parallel would not multiply
    // like this.
    for (int k = 0; k < 2; ++k) {
        eq.bands[static_cast<size_t>(k)].gain.store(6.0f);
        eq.bands[static_cast<size_t>(k)].lfoOn.store(false);
    }
    eq.prepareBlock(512, kFs, 120.0f);
    const double one = prototypeMagnitude(kBell, 1000.0, 1000.0, 6.0, 1.0, kFs);
    EXPECT_NEAR(measuredGain(eq, 1000.0, kFs).first, one * one, 1e-4);
}

TEST(BandProcess, NaNInABandClearsThatChannelAndTheNextSampleIsNormal) {
    auto eq = singleBand(kBell, 1000.0f, 6.0f, 1.0f);
    for (int i = 0; i < 64; ++i) {
        StereoPair io{std::sin(0.2f * i), std::sin(0.2f * i)};
        processEqualiserSample(*eq, io);
    }
    EqBandFilter& f = eq->filters[0];
    // Saved before the damaged sample, because the right output is checked against the state it
    // started from.
    const double s1R = f.s1R, s2R = f.s2R;
    // The first state is added straight to the output, so the NaN shows up in the very next
    // sample. The band must then output 0 on that channel and clear both of its states; clearing
    // only one would leave a remnant in the following samples.
    f.s1L = std::numeric_limits<double>::quiet_NaN(); // a corrupted left state
    StereoPair io{0.5f, 0.5f};
    processEqualiserSample(*eq, io);
    EXPECT_EQ(io.l, 0.0f);
    EXPECT_EQ(f.s1L, 0.0);
    EXPECT_EQ(f.s2L, 0.0);
    EXPECT_FLOAT_EQ(io.r, static_cast<float>(f.b0 * 0.5 + s1R)); // right untouched
    // A changed state shows that the right channel really ran this sample and was not just skipped
    // along with the left one.
    EXPECT_NE(f.s2R, s2R);
    // With cleared states the next output is b0 * x exactly.
    StereoPair next{0.25f, 0.0f};
    processEqualiserSample(*eq, next);
    EXPECT_EQ(next.l, static_cast<float>(f.b0 * 0.25));
}

TEST(BandProcess, NonFiniteInputCountsAsSilence) {
    auto eq = singleBand(kLowShelf, 200.0f, 9.0f, 0.707f);
    for (float bad : {kNaNf, kInf, -kInf}) {
        StereoPair io{bad, bad};
        processEqualiserSample(*eq, io);
        EXPECT_EQ(io.l, 0.0f);
        EXPECT_EQ(io.r, 0.0f);
    }
    // The states are still zero after the three bad samples, so the first good one gives b0 * x
    // alone. Anything the bad input had left behind would be added to it.
    StereoPair io{0.5f, -0.5f};
    processEqualiserSample(*eq, io);
    EXPECT_EQ(io.l, static_cast<float>(eq->filters[0].b0 * 0.5));
}

// Callers may reset between signals without preparing again, as measuredGain does, so the
// coefficients have to survive. The phase stays at the 0.1 of a cycle reached after 4800 frames at
// 1 Hz.
TEST(BandProcess, ResetClearsStatesButKeepsDesignAndLfoPhase) {
    auto eq = lfoBand(1000.0f, 0.5f, 0, 0.0);
    eq->prepareBlock(4800, kFs, 120.0f);
    for (int i = 0; i < 10; ++i) {
        StereoPair io{1.0f, 1.0f};
        processEqualiserSample(*eq, io);
    }
    const double b0 = eq->filters[0].b0;
    eq->reset();
    EXPECT_EQ(eq->filters[0].s1L, 0.0);
    EXPECT_EQ(eq->filters[0].s2L, 0.0);
    EXPECT_EQ(eq->filters[0].s1R, 0.0);
    EXPECT_EQ(eq->filters[0].s2R, 0.0);
    EXPECT_EQ(eq->filters[0].b0, b0);
    EXPECT_NEAR(eq->bands[0].lfoPhase.load(), 0.1, 1e-12);
}

// ---- Through the engine ---------------------------------------------------------------------

TEST(EqualiserInEngine, SwitchedOffTheLfosStillMoveButTheAudioIsNotEqualised) {
    constexpr int kFrames = 512;
    // Sets up the three engines alike apart from the switch and the band count, so a difference in
    // output can come only from those. The other bands keep the flat layout that construction
    // gives them.
    const auto configure = [](DspEngine& e, bool eqOn, int count) {
        e.setSampleRate(kFs);
        e.params.EQ_En.store(eqOn);
        e.eq.bandCount.store(count);
        EqBand& b = e.eq.bands[0];
        b.type.store(kBell);
        b.freq.store(1000.0f);
        b.gain.store(18.0f);
        b.lfoOn.store(true);
        b.lfoSync.store(false);
        b.lfoRate.store(2.0f);
        b.lfoDepth.store(1.0f);
        b.lfoWave.store(2); // saw up from -1
        b.lfoPhase.store(0.0);
    };
    auto off = std::make_unique<DspEngine>();
    auto bypassed = std::make_unique<DspEngine>(); // no bands at all: the unequalised reference
    auto on = std::make_unique<DspEngine>();
    configure(*off, false, 4);
    configure(*bypassed, true, 0);
    configure(*on, true, 4);

    std::vector<float> in(kFrames), outOff(kFrames), outOffR(kFrames), outRef(kFrames), outRefR(kFrames),
        outOn(kFrames), outOnR(kFrames);
    float lastModFreq = 0.0f;
    bool differs = false;
    for (int block = 0; block < 8; ++block) {
        // The sample index runs on across blocks, so the sine has no jump at a block edge.
        for (int i = 0; i < kFrames; ++i)
            in[static_cast<size_t>(i)] =
                0.2f * std::sin(2.0f * 3.14159265f * 1000.0f * (block * kFrames + i) / kFs);
        off->processEngineBlock(in.data(), in.data(), outOff.data(), outOffR.data(), kFrames, true, 120.0f,
                                -1.0);
        bypassed->processEngineBlock(in.data(), in.data(), outRef.data(), outRefR.data(), kFrames, true,
                                     120.0f, -1.0);
        on->processEngineBlock(in.data(), in.data(), outOn.data(), outOnR.data(), kFrames, true, 120.0f,
                               -1.0);
        // The vectors are compared sample for sample: switched off must equal an equaliser without
        // bands exactly, not just sound like it.
        EXPECT_EQ(outOff, outRef) << "block " << block;
        EXPECT_EQ(outOffR, outRefR) << "block " << block;
        // Collected over all blocks, since one differing block is enough to show that the bell is
        // active.
        differs = differs || outOn != outRef;

        // Each block of 512 frames at 2 Hz adds 0.0213 of a cycle, so the eight blocks end near
        // 0.171. The saw never wraps in this time, which is what allows the strict rise below:
        // modFreq goes from about 190 Hz to about 319 Hz, clear of the 20 Hz floor.
        EXPECT_NEAR(off->eq.bands[0].lfoPhase.load(), std::fmod((block + 1) * kFrames * 2.0 / kFs, 1.0),
                    1e-12);
        const float mf = off->eq.bands[0].modFreq.load();
        EXPECT_GT(mf, lastModFreq) << "the saw keeps rising in the first cycle";
        lastModFreq = mf;
    }
    EXPECT_TRUE(differs) << "an 18 dB bell switched on must be audible";
}

// ---- Defaults and setters -------------------------------------------------------------------

TEST(EqDefaults, LayoutOfTheFourBandsAndNothingElseTouched) {
    auto eq = std::make_unique<Equaliser>();
    // Every field first gets a value unlike its default, so that a field the defaults leave alone
    // can be told apart from one they set. The count of 17 does the same for bandCount.
    for (int k = 0; k < kMaxEqBands; ++k) {
        EqBand& b = eq->bands[static_cast<size_t>(k)];
        b.enabled.store(false);
        b.type.store(kLowPass);
        b.freq.store(77.0f);
        b.gain.store(-3.0f);
        b.q.store(9.0f);
        b.lfoOn.store(true);
        b.lfoSync.store(false);
        b.lfoDiv.store(13);
        b.lfoRate.store(4.5f);
        b.lfoDepth.store(0.9f);
        b.lfoWave.store(5);
        b.lfoPhase.store(0.3);
        b.modFreq.store(77.0f);
    }
    eq->bandCount.store(17);
    eq->setEqDefaults();

    EXPECT_EQ(eq->bandCount.load(), 4);
    struct Expected {
        int type;
        float freq, q;
    };
    const Expected layout[4] = {{kLowShelf, 120.0f, 0.707f},
                                {kBell, 950.0f, 3.5f},
                                {kBell, 3200.0f, 1.2f},
                                {kHighShelf, 8500.0f, 0.707f}};
    for (int k = 0; k < 4; ++k) {
        const EqBand& b = eq->bands[static_cast<size_t>(k)];
        EXPECT_TRUE(b.enabled.load()) << k;
        EXPECT_EQ(b.type.load(), layout[k].type) << k;
        EXPECT_EQ(b.freq.load(), layout[k].freq) << k;
        EXPECT_EQ(b.gain.load(), 0.0f) << k;
        EXPECT_EQ(b.q.load(), layout[k].q) << k;
        EXPECT_FALSE(b.lfoOn.load()) << k;
    }
    // Band 1 receives a complete set of LFO values although its LFO is left off, so switching it
    // on starts from known settings: synced to division 6, a sine, depth 0.45, phase 0. Its
    // modFreq is set to the band frequency, where 77 Hz would otherwise remain.
    const EqBand& swept = eq->bands[1];
    EXPECT_TRUE(swept.lfoSync.load());
    EXPECT_EQ(swept.lfoDiv.load(), 6);
    EXPECT_EQ(swept.lfoRate.load(), 1.0f);
    EXPECT_EQ(swept.lfoDepth.load(), 0.45f);
    EXPECT_EQ(swept.lfoWave.load(), 0);
    EXPECT_EQ(swept.lfoPhase.load(), 0.0);
    EXPECT_EQ(swept.modFreq.load(), 950.0f);
    // Unnamed fields of bands 0, 2, 3 and everything of bands 4..23 keep their values.
    for (int k : {0, 2, 3}) {
        const EqBand& b = eq->bands[static_cast<size_t>(k)];
        EXPECT_FALSE(b.lfoSync.load()) << k;
        EXPECT_EQ(b.lfoDiv.load(), 13) << k;
        EXPECT_EQ(b.lfoRate.load(), 4.5f) << k;
        EXPECT_EQ(b.lfoDepth.load(), 0.9f) << k;
        EXPECT_EQ(b.lfoWave.load(), 5) << k;
        EXPECT_EQ(b.lfoPhase.load(), 0.3) << k;
        EXPECT_EQ(b.modFreq.load(), 77.0f) << k;
    }
    for (int k = 4; k < kMaxEqBands; ++k) {
        const EqBand& b = eq->bands[static_cast<size_t>(k)];
        EXPECT_FALSE(b.enabled.load()) << k;
        EXPECT_EQ(b.type.load(), kLowPass) << k;
        EXPECT_EQ(b.freq.load(), 77.0f) << k;
        EXPECT_TRUE(b.lfoOn.load()) << k;
        EXPECT_EQ(b.lfoPhase.load(), 0.3) << k;
    }
}

// The layout comes from constructing the engine. A bare Equaliser starts with its bands at 1000 Hz
// and 0 dB, as the setter tests rely on.
TEST(EqDefaults, EngineConstructionGivesTheLayoutWithTheEqualiserOn) {
    auto engine = std::make_unique<DspEngine>();
    EXPECT_TRUE(engine->params.EQ_En.load());
    EXPECT_EQ(engine->eq.bandCount.load(), 4);
    EXPECT_EQ(engine->eq.bands[1].type.load(), kBell);
}

TEST(EqSetters, ValuesAreClampedAndNaNIsIgnored) {
    enum Field { Gain, Freq, Q, Rate, Depth };
    struct Case {
        Field field;
        float value, expected;
    };
    // Infinities are clamped like other values that are too large or too small, but a NaN has no
    // nearest limit and must leave the field alone. The ranges are gain -24..24 dB, frequency
    // 20..20000 Hz, Q 0.1..18, rate 0.01..20 Hz and depth 0..1.
    const Case cases[] = {
        {Gain, 6.5f, 6.5f},    {Gain, 30.0f, 24.0f},   {Gain, -100.0f, -24.0f}, {Gain, kInf, 24.0f},
        {Gain, kNaNf, 1.5f},   {Freq, 440.0f, 440.0f}, {Freq, 5.0f, 20.0f},     {Freq, 96000.0f, 20000.0f},
        {Freq, -kInf, 20.0f},  {Freq, kNaNf, 1.5f},    {Q, 0.0f, 0.1f},         {Q, 30.0f, 18.0f},
        {Q, 2.0f, 2.0f},       {Q, kNaNf, 1.5f},       {Rate, 0.0f, 0.01f},     {Rate, 25.0f, 20.0f},
        {Rate, 3.0f, 3.0f},    {Rate, kNaNf, 1.5f},    {Depth, -0.5f, 0.0f},    {Depth, 1.5f, 1.0f},
        {Depth, 0.25f, 0.25f}, {Depth, kNaNf, 1.5f},
    };
    for (const Case& c : cases) {
        auto eq = std::make_unique<Equaliser>();
        EqBand& b = eq->bands[7];
        // Points at the atomic that the setter under test should write, so the preset and the
        // final check can be shared by the five fields. The second switch must pick the setter
        // that matches the first.
        std::atomic<float>* field = nullptr;
        switch (c.field) {
        case Gain:
            field = &b.gain;
            break;
        case Freq:
            field = &b.freq;
            break;
        case Q:
            field = &b.q;
            break;
        case Rate:
            field = &b.lfoRate;
            break;
        case Depth:
            field = &b.lfoDepth;
            break;
        }
        // For frequency and depth 1.5 lies outside the valid range, so the NaN rows also show that
        // the old value is not clamped or rewritten.
        field->store(1.5f); // the previous value a NaN must leave alone
        switch (c.field) {
        case Gain:
            eq->setBandGain(7, c.value);
            break;
        case Freq:
            eq->setBandFreq(7, c.value);
            break;
        case Q:
            eq->setBandQ(7, c.value);
            break;
        case Rate:
            eq->setBandLfoRate(7, c.value);
            break;
        case Depth:
            eq->setBandLfoDepth(7, c.value);
            break;
        }
        EXPECT_EQ(field->load(), c.expected) << "field " << c.field << " value " << c.value;
    }
}

TEST(EqSetters, ChoicesAreClampedAndBadBandIndexesIgnored) {
    Equaliser eq;
    // There are sixteen divisions, 0 to 15, and six waves, 0 to 5. A choice out of range goes to
    // the nearest end and does not wrap, so 16 gives 15.
    const std::pair<int, int> divisions[] = {{-3, 0}, {0, 0}, {10, 10}, {15, 15}, {16, 15}, {1000, 15}};
    for (auto [in, out] : divisions) {
        eq.setBandLfoDiv(3, in);
        EXPECT_EQ(eq.bands[3].lfoDiv.load(), out) << in;
    }
    const std::pair<int, int> waves[] = {{-1, 0}, {3, 3}, {5, 5}, {6, 5}};
    for (auto [in, out] : waves) {
        eq.setBandLfoWave(3, in);
        EXPECT_EQ(eq.bands[3].lfoWave.load(), out) << in;
    }
    // 24 is the first index past the last band. These calls must return without writing, as a
    // write would land outside the array.
    for (int band : {-1, 24, 1000}) {
        eq.setBandGain(band, 12.0f);
        eq.setBandFreq(band, 500.0f);
        eq.setBandQ(band, 5.0f);
        eq.setBandLfoDiv(band, 3);
        eq.setBandLfoRate(band, 5.0f);
        eq.setBandLfoDepth(band, 0.1f);
        eq.setBandLfoWave(band, 2);
    }
    for (const EqBand& b : eq.bands) {
        EXPECT_EQ(b.gain.load(), 0.0f);
        EXPECT_EQ(b.freq.load(), 1000.0f);
    }
    // An index clamped to the nearest band instead of ignored would show up here: -1 would set the
    // division of band 0 to 3, and 24 would set the wave of band 23 to 2. Band 3 was changed on
    // purpose above, so these two fields are checked at the ends only.
    EXPECT_EQ(eq.bands[0].lfoDiv.load(), 6);
    EXPECT_EQ(eq.bands[23].lfoWave.load(), 0);
}

// ---- Threads --------------------------------------------------------------------------------

TEST(EqThreads, EditsWhileTheAudioThreadDesignsStayFinite) {
    auto eq = std::make_unique<Equaliser>();
    eq->bandCount.store(kMaxEqBands);
    // With every LFO running the frequency moves from block to block, so the bands are designed
    // afresh while the editor is writing.
    for (EqBand& b : eq->bands)
        b.lfoOn.store(true);
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        // The editor writes field by field, so the audio side can pick up a band half changed, for
        // example a new frequency with the old Q. The values span the ranges of the setters, -24
        // to 24 dB and Q 0.1 to 18, and any such mixture has to give a finite filter.
        for (int n = 0; !stop.load(); ++n) {
            const int band = n % kMaxEqBands;
            eq->setBandFreq(band, static_cast<float>(20 + (n * 37) % 19980));
            eq->setBandGain(band, static_cast<float>(n % 49 - 24));
            eq->setBandQ(band, 0.1f + static_cast<float>(n % 180) * 0.1f);
            eq->setBandLfoWave(band, n % 6);
            // Stored directly, and n % 7 includes 6, so the design also meets a type out of range.
            eq->bands[static_cast<size_t>(band)].type.store(n % 7);
            eq->bands[static_cast<size_t>(band)].lfoSync.store(n % 2 == 0);
            // Runs from 0 to the full number of bands, so bands drop out and come back with the
            // states they had.
            eq->bandCount.store(n % (kMaxEqBands + 1));
        }
    });
    bool finite = true;
    for (int block = 0; block < 400; ++block) {
        eq->prepareBlock(64, kFs, 128.0f);
        for (int j = 0; j < 64; ++j) {
            StereoPair io{0.5f * std::sin(0.01f * j), 0.25f};
            processEqualiserSample(*eq, io);
            // The result is gathered in a flag and checked after the join. Leaving the test early
            // with the editor still joinable would end the process when the thread object is
            // destroyed.
            finite = finite && std::isfinite(io.l) && std::isfinite(io.r);
        }
        (void)eq->bands[0].shownCoefficients[0].load(); // what the editor reads
    }
    // Must come before the join, since the editor loops until it sees the flag.
    stop.store(true);
    editor.join();
    EXPECT_TRUE(finite);
}

// The chunk path runs the bands in skewed pairs and repeats a chunk with the recovery when a
// value turned non-finite: it must give exactly what the per-sample path gives, including the
// recovery of a poisoned band, for odd and even band counts and chunks of any length.
TEST(BandProcess, ChunkPathsMatchThePerSampleChainIncludingRecovery) {
    // The per-sample chain, the two-lane chunk path and (where the processor has AVX) the
    // four-band chunk path, including chunks shorter than the four-band skew.
    for (int bands : {1, 4, 5, 7, 24}) {
        // Element 0 runs sample by sample and is the reference, 1 takes the two-lane path and 2
        // the four-band path. Without wide vectors element 2 runs the same path as element 1.
        std::unique_ptr<Equaliser> eqs[3];
        for (auto& eq : eqs) {
            eq = std::make_unique<Equaliser>();
            eq->bandCount = bands;
            for (int k = 0; k < bands; ++k) {
                eq->bands[static_cast<size_t>(k)].enabled = true;
                eq->bands[static_cast<size_t>(k)].type = k % 6;
                // The frequencies rise by a factor of 1.35 per band. From band 20 on the result
                // would exceed 20 kHz (60 * 1.35^20 is about 24.3 kHz), and the setter holds it
                // there.
                eq->setBandFreq(k, 60.0f * std::pow(1.35f, static_cast<float>(k)));
                eq->setBandGain(k, k % 2 ? 6.0f : -4.0f);
            }
            eq->prepareBlock(512, 48000.0f, 120.0f);
        }
        // A sine pair, then silence long enough for every band to decay through the flush
        // threshold, which the chunk paths must apply exactly where the per-sample chain does.
        std::vector<float> l(700 + 24000, 0.0f), r(700 + 24000, 0.0f);
        for (size_t j = 0; j < 700; ++j) {
            l[j] = 0.5f * std::sin(0.07f * static_cast<float>(j));
            r[j] = 0.4f * std::sin(0.19f * static_cast<float>(j) + 1.0f);
        }
        std::vector<float> outL[3] = {l, l, l}, outR[3] = {r, r, r};
        // These seven lengths add up to the 700 samples of signal. The first five add up to 299,
        // the position where the states are poisoned, so changing one of them means changing that
        // number too.
        std::vector<int> chunks = {1, 2, 3, 37, 256, 300, 101};
        // The tail is cut into lengths of 225, 322 and 128 in turn, with the last one shortened to
        // what is left, so chunk edges do not settle into one alignment.
        for (size_t left = 24000; left > 0; left -= static_cast<size_t>(chunks.back()))
            chunks.push_back(static_cast<int>(std::min<size_t>(left, 128 + 97 * (chunks.size() % 3))));
        size_t done = 0;
        bool flushed = false; // a state of the first band set to 0 by the flush, per sample
        for (int chunk : chunks) {
            if (done == 299) {
                // Poison two bands' states in all three; each must recover the same way. A bad
                // second state reaches the output only a sample later.
                for (auto& eq : eqs) {
                    // With one band, bands / 2 is 0 and both bad values go into the same band, one
                    // per channel. With more bands they hit two different bands. All three
                    // equalisers are poisoned before any of them runs the chunk, so they start it
                    // alike.
                    eq->filters[static_cast<size_t>(bands / 2)].s1L =
                        std::numeric_limits<double>::quiet_NaN();
                    eq->filters[0].s2R = std::numeric_limits<double>::infinity();
                }
            }
            for (int j = 0; j < chunk; ++j) {
                const size_t i = done + static_cast<size_t>(j);
                StereoPair io{outL[0][i], outR[0][i]};
                const double before = eqs[0]->filters[0].s2L;
                processEqualiserSample(*eqs[0], io);
                // A nonzero state that becomes exactly 0 within one sample is taken as the flush.
                // The bound i > 1000 keeps out the recovery after sample 299, which also sets
                // states to 0.
                flushed = flushed || (i > 1000 && before != 0.0 && eqs[0]->filters[0].s2L == 0.0);
                outL[0][i] = io.l;
                outR[0][i] = io.r;
            }
            // Both chunk paths work in place on their own copy of the signal. They also get to the
            // same position before the next poisoning check, so the states can be compared at the
            // end.
            for (int e = 1; e < 3; ++e)
                eqs[e]->processBlock(outL[e].data() + done, outR[e].data() + done, chunk,
                                     e == 2 && wideVectorsAvailable());
            done += static_cast<size_t>(chunk);
        }
        ASSERT_EQ(done, l.size());
        for (int e = 1; e < 3; ++e) {
            EXPECT_EQ(outL[0], outL[e]) << bands << " bands, path " << e;
            EXPECT_EQ(outR[0], outR[e]) << bands << " bands, path " << e;
            for (int k = 0; k < bands; ++k) {
                const EqBandFilter &want = eqs[0]->filters[static_cast<size_t>(k)],
                                   &got = eqs[e]->filters[static_cast<size_t>(k)];
                // The final states have to match as well as the output, since a difference there
                // would show only in later samples. A NaN left in a state fails too, because it
                // equals nothing.
                EXPECT_TRUE(want.s1L == got.s1L && want.s1R == got.s1R && want.s2L == got.s2L &&
                            want.s2R == got.s2R)
                    << bands << " bands, band " << k << ", path " << e;
            }
        }
        for (float v : outL[2])
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_TRUE(flushed) << bands << " bands: the silent tail never reached the flush threshold";
    }
}

TEST(BandProcess, ABandReturnedToZeroDecibelsRingsOutBeforeItPassesSamplesUnchanged) {
    auto eq = singleBand(kBell, 1000.0f, 12.0f, 8.0f);
    std::vector<float> l(512), r(512);
    // 0.13 radians per sample is about 993 Hz at 48 kHz, close to the centre of the bell, so the
    // narrow resonance is well charged when the signal stops.
    for (size_t j = 0; j < l.size(); ++j)
        l[j] = r[j] = std::sin(0.13f * static_cast<float>(j));
    eq->processBlock(l.data(), r.data(), 512, wideVectorsAvailable());
    eq->setBandGain(0, 0.0f);
    eq->prepareBlock(512, kFs, 120.0f);
    EqBandFilter f = eq->filters[0];
    // The new design is already the identity while the states still hold energy. A band that
    // skipped its work as soon as the gain reads 0 dB would cut the tail off with a click, so the
    // skip has to wait until the states are zero.
    ASSERT_EQ(f.b0, 1.0);
    ASSERT_NE(f.s1L, 0.0);
    // Silence in: the tail of the resonance, exactly as the biquad gives it from its states.
    for (int block = 0; block < 40; ++block) {
        std::vector<float> zl(512, 0.0f), zr(512, 0.0f);
        eq->processBlock(zl.data(), zr.data(), 512, wideVectorsAvailable());
        for (size_t j = 0; j < zl.size(); ++j) {
            // A scalar model of the left channel with zero input: the output is the first state,
            // and the states move on through the feedback alone. States below 1e-15 are set to 0,
            // and without the same flush the model would drift away from the filter near the end
            // of the tail.
            const double y = f.s1L;
            const double n1 = -f.a1 * y + f.s2L, n2 = -f.a2 * y;
            f.s1L = std::fabs(n1) < 1e-15 ? 0.0 : n1;
            f.s2L = std::fabs(n2) < 1e-15 ? 0.0 : n2;
            ASSERT_EQ(zl[j], static_cast<float>(y)) << block << " " << j;
        }
        // Preparing again with nothing changed must leave the states and the design alone, because
        // the model keeps the coefficients it copied at the start.
        eq->prepareBlock(512, kFs, 120.0f);
    }
    // Once rung out, the band returns every sample unchanged.
    EXPECT_EQ(eq->filters[0].s1L, 0.0);
    std::vector<float> x(512);
    for (size_t j = 0; j < x.size(); ++j)
        x[j] = 0.7f * std::sin(0.31f * static_cast<float>(j));
    std::vector<float> yl = x, yr = x;
    eq->processBlock(yl.data(), yr.data(), 512, wideVectorsAvailable());
    EXPECT_EQ(yl, x);
    EXPECT_EQ(yr, x);
}
