// Phaser section.
//
// Sweep: the LFO position (0..1) maps exponentially onto 50 Hz .. 11 kHz (50 x 220^pos), which
// sounds even across the range; the stages sit around that centre with a small spread that
// differs between left and right so the notches never line up across the stereo image.
//
// All-pass coefficients: each stage y = a x + x1 - a y1 has H(z) = (a + z^-1)/(1 + a z^-1), and
// a = (t - 1)/(t + 1) with t = tan(pi f/fs) (bilinear transform with prewarping) puts its -90
// degree point exactly at f. (The opposite sign, (1 - t)/(1 + t), would mirror every stage to
// fs/2 - f: a "50 Hz" stage would sit just below Nyquist.) The identity
// (tan x - 1)/(tan x + 1) = tan(x - pi/4) gives a directly as a tangent of an argument within
// +-pi/4, where the [5/4] Pade form of Lambert's continued fraction for tan is accurate to 1.4e-8.
// The argument is formed as (f - fs/4) pi/fs: the subtraction is exact near fs/4, so a keeps its
// relative accuracy where it crosses 0 (a float tan followed by (t - 1)/(t + 1) does not). This
// replaces up to 24 library tangents per sample with one division each, and the loop over the
// stages vectorises.
//
// Layout: the coefficients are computed ahead of the audio with the left and right lanes of two
// stages in one vector, which is how the ladder reads them; the ladder runs both channels as one
// pair, unrolled for each stage count. Since a stage's input is the previous stage's output, its
// x1 memory equals the y1 memory of the stage before, so the ladder keeps one memory pair per
// stage and flushes and stores them two stages to a vector.
//
// Sweep falls: when the sweep drops by more than two octaves from one sample to the next (the
// rising barber-pole and saw waves jump from the top of the range back to 50 Hz), the memories
// carried over were formed by stages far above their new place. The new stages' poles sit close
// to DC, and the mismatch would ring out through them as a sub-bass thump, which positive
// feedback (unity loop gain at DC) lifts further. Below its break frequency an all-pass stage
// turns the signal above it upside down (y = -x), so that is the state it would have reached:
// each stage's output memory is set to minus its input memory, down the ladder.
//
// Sweep rises: a jump upwards (the falling saw's return) leaves no state to mend, since the new
// poles lie far from DC and ring out within samples; what thumps is the jump of the response
// itself, an instant change of phase of everything the ladder passes, whose step reaches below
// 20 Hz (and feedback lifts it there). So a rise by more than a quarter of the range within one
// sample glides up instead, at a whole range per 20 ms, until it meets the sweep again: as
// smooth below 20 Hz as a sine sweep, and still heard as a return. Continuous sweeps rise far
// slower than that jump and are left alone.
//
// Barber pole: one ladder swept upwards forever must jump back once a cycle, and whatever is
// done to its states the sound of the ladder itself jumps. So two ladders of eight stages run
// half a cycle apart, in the spare lanes of the stereo vector, and are crossfaded by a
// smoothstep of the distance from the wrap: each is silent where it wraps and alone where the
// other does, so the response half a cycle on is the same and nothing is heard to return. Each
// ladder has a feedback loop of its own: around the mix, the two ladders' interference would
// deepen and lift the resonance twice a cycle. A ladder that falls at its wrap is settled as a
// swept ladder is, so it comes back in without what it held.
//
// Formant: two trapezoidal state-variable band-passes per channel (the form that stays well
// behaved under per-sample coefficient changes), tuned between five vowel formant pairs; the
// four filters run as one four-lane step.

#include "dsp/phaser.h"

#include "dsp/parameter_laws.h"

#include "dsp/primitives.h"

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zephyl {

namespace {
constexpr float kMinStageHz = 20.0f;
// Stage frequencies spread around the sweep centre by 1 + k (i/n - 1/2), k per channel.
constexpr float kSpreadLeft = 0.28f;
constexpr float kSpreadRight = 0.32f;
constexpr float kMaxStageRatio = 0.48f;
// A rise of the sweep position within one sample beyond which the sweep glides (more than two
// octaves: 220^0.26 > 4), and the time a glide over the whole range takes.
constexpr float kRiseJump = 0.26f;
constexpr float kRiseGlideSeconds = 0.02f;
// More than the LFO phase can advance in one sample (106 Hz, 1/64 at 400 BPM, at 8 kHz).
constexpr float kMaxPhaseStep = 0.05f;

constexpr float kVowelF1[5] = {730.0f, 530.0f, 270.0f, 570.0f, 300.0f};
constexpr float kVowelF2[5] = {1090.0f, 1840.0f, 2290.0f, 840.0f, 870.0f};

inline FloatVec4 sweepFrequencyHz4(FloatVec4 position01) {
    return sweepCentreHzLanes(position01);
}

} // namespace

int phaserStageCount(int mode) {
    switch (mode) {
    case kTwoStage:
        return 2;
    case kEightStage:
        return 8;
    case kTwelveStage:
        return 12;
    case kBarberUp:
    case kBarberDown:
        return kBarberStages;
    default:
        return 4;
    }
}

void PhaserSection::reset() {
    for (float& m : barberMem)
        m = 0.0f;
    barberLast = -1.0f;
    barberOut = FloatVec4{};
    glideFrom[0] = glideFrom[1] = -1.0f;
    glideActive[0] = glideActive[1] = false;
    glidePhase = 0.0f;
    for (float& m : mem)
        m = 0.0f;
    for (float& m : seamX)
        m = 0.0f;
    formantIc1 = formantIc2 = FloatVec4{};
    out = {};
}

void PhaserSection::setStageCount(int n) {
    stageCount = n;
    if (spreadCount == n) return;
    const float count = static_cast<float>(n);
    for (int i = 0; i < kMaxPhaserStages; ++i) {
        const float o = static_cast<float>(i) / count - 0.5f;
        spreadPairs[i / 2][2 * (i % 2)] = 1.0f + kSpreadLeft * o;
        spreadPairs[i / 2][2 * (i % 2) + 1] = 1.0f + kSpreadRight * o;
    }
    spreadCount = n;
}

void PhaserSection::prepareBlock(const PhaserSettings& p) {
    setStageCount(phaserStageCount(p.P_Mode));
}

namespace {
// tan(x) for |x| <= pi/4, x (945 - 105 x^2 + x^4) / (945 - 420 x^2 + 15 x^4), lane by lane
// (FloatVec4, FloatVec8).
template <class V> [[gnu::always_inline]] inline V tanQuarterLanes(V x) {
    const V z = x * x;
    const V num = (z - 105.0f) * z + 945.0f;
    const V den = (15.0f * z - 420.0f) * z + 945.0f;
    return x * num / den;
}
inline FloatVec4 tanQuarter4(FloatVec4 x) {
    return tanQuarterLanes(x);
}

// flushTiny on four lanes, with the mask and the limit of k.
template <class K> inline FloatVec4 flush4(FloatVec4 v, const K& k) {
    return (FloatVec4)((IntVec4)v & k.magnitude) < k.flushLimit ? FloatVec4{} : v;
}

// floor of four values, exact for every float (from 2^23 on every float is a whole number).
inline FloatVec4 floor4(FloatVec4 v) {
    const auto small = abs4(v) < 8388608.0f;
    const FloatVec4 inRange = small ? v : FloatVec4{};
    const FloatVec4 t = __builtin_convertvector(__builtin_convertvector(inRange, IntVec4), FloatVec4);
    return small ? (t > v ? t - 1.0f : t) : v;
}

// A left/right pair in the low two lanes of a vector (the upper two are 0), and back.
inline FloatVec4 loadPair4(const float* p) {
#if defined(__SSE2__)
    return (FloatVec4)_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
#else
    FloatVec2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return __builtin_shufflevector(v, FloatVec2{}, 0, 1, 2, 3);
#endif
}
inline void storePair4(float* p, FloatVec4 v) {
    const FloatVec2 low = __builtin_shufflevector(v, v, 0, 1);
    __builtin_memcpy(p, &low, sizeof low);
}
inline FloatVec4 loadStereo(const StereoPair& s) {
    static_assert(sizeof(StereoPair) == 2 * sizeof(float));
    return loadPair4(&s.l);
}
inline void storeStereo(StereoPair& s, FloatVec4 v) {
    storePair4(&s.l, v);
}

// The all-pass coefficient tan(pi f / fs - pi/4) of the limited stage frequency, for four
// frequencies, with maxHz = max(0.48 fs, 20 Hz). Every stage frequency is at least 0.84 x 50 Hz,
// so the 20 Hz floor only matters where 0.48 fs lies below it, and then it replaces the ceiling.
// Without limit (rates where no stage reaches 0.48 fs) the ceiling is left out.
template <bool limit = true, class V>
[[gnu::always_inline]] inline V stageCoefficientLanes(V f, V maxHz, float fs) {
    if (limit) f = minLanes(maxHz, f);
    return tanQuarterLanes((f - 0.25f * fs) * (kPi / fs));
}
template <bool limit = true> inline FloatVec4 stageCoefficient4(FloatVec4 f, FloatVec4 maxHz, float fs) {
    return stageCoefficientLanes<limit>(f, maxHz, fs);
}

// Highest stage frequency: the top of the sweep times the widest spread (the last of twelve
// stages, 1 + k x 5/12), with a margin for the exponential's rounding. Where the stage limit lies
// above it, the ladder skips the limit: no stage can reach it.
constexpr float kHighestStageHz = 1.01f * kSweepHighestHz * (1.0f + kSpreadRight * 5.0f / 12.0f);

// The stage coefficients of n stages (even) for the chunk, sample by sample, in the ladder's
// layout: left and right of each stage side by side, the stages in order. First the sweep
// centres, eight samples at a time, each sample's left/right pair repeated over eight floats;
// then per sample the tangents on whole vectors, four stages to an eight-lane vector (the
// two-stage ladder takes four lanes), stored as they are. The repeated pairs go through memory:
// without AVX an eight-lane vector built from halves goes lane by lane.
template <int n, bool limit>
void fillStageCoefficients(const float* posL, const float* posR, const FloatVec4* spreadPairs, float* coef,
                           int padded, float fs) {
    const float maxHzValue = kMaxStageRatio * fs > kMinStageHz ? kMaxStageRatio * fs : kMinStageHz;
    constexpr int kSampleStride = 2 * kMaxPhaserStages;
    constexpr int kWide = n / 4;
    constexpr bool kNarrow = n % 4 != 0;
    alignas(32) float centre[kChunkFrames][8];
    for (int j = 0; j < padded; j += 8) {
        const FloatVec8 fcL = sweepCentreHzLanes(loadVec8(posL + j));
        const FloatVec8 fcR = sweepCentreHzLanes(loadVec8(posR + j));
        const FloatVec4 lowL = lowHalf(fcL), lowR = lowHalf(fcR), highL = highHalf(fcL),
                        highR = highHalf(fcR);
        const FloatVec4 pairs[4] = {__builtin_shufflevector(lowL, lowR, 0, 4, 1, 5),
                                    __builtin_shufflevector(lowL, lowR, 2, 6, 3, 7),
                                    __builtin_shufflevector(highL, highR, 0, 4, 1, 5),
                                    __builtin_shufflevector(highL, highR, 2, 6, 3, 7)};
        const int count = padded - j < 8 ? padded - j : 8;
        for (int k = 0; k < count; ++k) {
            const FloatVec4 two = pairs[k / 2];
            const FloatVec4 c = k % 2 == 0 ? __builtin_shufflevector(two, two, 0, 1, 0, 1)
                                           : __builtin_shufflevector(two, two, 2, 3, 2, 3);
            storeVec4(centre[j + k], c);
            storeVec4(centre[j + k] + 4, c);
        }
    }
    FloatVec8 spread8[kWide > 0 ? kWide : 1] = {};
    for (int q = 0; q < kWide; ++q)
        spread8[q] = loadVec8(reinterpret_cast<const float*>(spreadPairs) + 8 * q);
    const FloatVec4 spread4 = spreadPairs[kNarrow ? kWide * 2 : 0];
    const FloatVec8 maxHz8 = FloatVec8{} + maxHzValue;
    const FloatVec4 maxHz4 = FloatVec4{} + maxHzValue;
    for (int j = 0; j < padded; ++j) {
        float* out = coef + j * kSampleStride;
        if constexpr (limit) {
            // The ceiling is a lane minimum, which eight lanes would take half by half: at the
            // low rates that need it the pairs run four lanes at a time.
            const FloatVec4 c = loadVec4(centre[j]);
#pragma GCC unroll 6
            for (int pair = 0; pair < n / 2; ++pair)
                storeVec4(out + 4 * pair, stageCoefficientLanes<true>(c * spreadPairs[pair], maxHz4, fs));
            continue;
        }
        if (kWide > 0) {
            const FloatVec8 c = loadVec8(centre[j]);
#pragma GCC unroll 3
            for (int q = 0; q < kWide; ++q)
                storeVec8(out + 8 * q, stageCoefficientLanes<limit>(c * spread8[q], maxHz8, fs));
        }
        if (kNarrow)
            storeVec4(out + 8 * kWide,
                      stageCoefficientLanes<limit>(loadVec4(centre[j]) * spread4, maxHz4, fs));
    }
}

// fillStageCoefficients for a stage count known only at run time (2, 8, 12, else 4).
template <bool limit>
void fillStageCoefficientsFor(int count, const float* posL, const float* posR, const FloatVec4* spreadPairs,
                              float* coef, int padded, float fs) {
    switch (count) {
    case 2:
        fillStageCoefficients<2, limit>(posL, posR, spreadPairs, coef, padded, fs);
        break;
    case 8:
        fillStageCoefficients<8, limit>(posL, posR, spreadPairs, coef, padded, fs);
        break;
    case 12:
        fillStageCoefficients<12, limit>(posL, posR, spreadPairs, coef, padded, fs);
        break;
    default:
        fillStageCoefficients<4, limit>(posL, posR, spreadPairs, coef, padded, fs);
        break;
    }
}

// The ladder of n stages (a constant here, so the stages unroll) on the left/right pair in the
// low lanes of x. Stage i reads its coefficient at c + i * stride (stride 0: one coefficient for
// all), x1 from pair i of mem and y1 from pair i + 1, and computes y = a x + (x1 - a y1): the
// bracket does not wait for the stage before, so each stage adds one multiply and one add to the
// sample's dependency chain through the ladder. The value handed from stage to stage is not
// flushed, only the stored memories are, two pairs to a vector after the chain and the last pair
// on its own (pair n + 1 is y1 of the first stage beyond the count).
template <int n, int stride, class K>
[[gnu::always_inline]] inline FloatVec4 runLadder(FloatVec4 x, const float* c, float* mem, const K& k) {
    FloatVec4 m[n + 1];
#pragma GCC unroll 16
    for (int i = 0; i <= n; ++i)
        m[i] = loadPair4(mem + 2 * i);
    FloatVec4 y[n + 1];
    y[0] = x;
    const FloatVec4 shared = loadPair4(c);
#pragma GCC unroll 16
    for (int i = 0; i < n; ++i) {
        const FloatVec4 a = stride == 0 ? shared : loadPair4(c + i * stride);
        y[i + 1] = a * y[i] + (m[i] - a * m[i + 1]);
    }
#pragma GCC unroll 8
    for (int i = 0; i + 1 <= n; i += 2)
        storeVec4(mem + 2 * i, flush4(__builtin_shufflevector(y[i], y[i + 1], 0, 1, 4, 5), k));
    if (n % 2 == 0) storePair4(mem + 2 * n, flush4(y[n], k));
    return y[n];
}

// The same ladder for the one sample after the stage count grew: stage i takes x1 from pair i of
// seamX instead of from the output memory of the stage before.
template <class K>
inline FloatVec4 runLadderSeam(FloatVec4 x, const float* c, int stride, const float* x1, float* mem, int n,
                               const K& k) {
    for (int i = 0; i < n; ++i) {
        const FloatVec4 a = loadPair4(c + i * stride);
        const FloatVec4 y = a * x + (loadPair4(x1 + 2 * i) - a * loadPair4(mem + 2 * (i + 1)));
        storePair4(mem + 2 * i, flush4(x, k));
        x = y;
    }
    storePair4(mem + 2 * n, flush4(x, k));
    return x;
}

// The two barber ladders of eight stages in one four-lane pass, lanes (A left, A right, B left,
// B right): node i of both ladders is vector i of mem, stage coefficients {a, a, b, b} at c.
// x is each ladder's input in its lanes; returns each ladder's output in its lanes.
template <class K>
[[gnu::always_inline]] inline FloatVec4 runBarberLadders(FloatVec4 x, const float* c, float* mem, const K& k) {
    const FloatVec4 a = loadVec4(c);
    FloatVec4 y = x;
    FloatVec4 m = loadVec4(mem);
#pragma GCC unroll 8
    for (int i = 0; i < kBarberStages; ++i) {
        const FloatVec4 next = loadVec4(mem + 4 * (i + 1));
        const FloatVec4 out = a * y + (m - a * next);
        storeVec4(mem + 4 * i, flush4(y, k));
        y = out;
        m = next;
    }
    storeVec4(mem + 4 * kBarberStages, flush4(y, k));
    return y;
}

inline std::uint32_t bitsOf(float v) {
    return std::bit_cast<std::uint32_t>(v);
}
} // namespace

void PhaserSection::prepareCoefficients(const PhaserSettings& p, const float* gL, const float* gR,
                                        const float* mL, const float* mR, const float* phase, int n,
                                        float fs) {
    const int count = phaserStageCount(p.P_Mode);
    if (count != stageCount || spreadCount != count) setStageCount(count);
    // Stage 0's coefficients of the sample before the chunk, before they are overwritten.
    const float before[2] = {coef[lastSample][0][0], coef[lastSample][0][1]};
    const int padded = roundUpToVec4(n);
    const FloatVec4 zero = {}, one = zero + 1.0f;

    // Sweep position from the LFO, depth, centre and the gate; published in every mode.
    alignas(16) float posR[kChunkFrames];
    const float depth = 0.5f * p.P_Dpth;
    for (int j = 0; j < padded; j += 4) {
        const FloatVec4 centre = p.P_FreqAt ? loadVec4(p.P_FreqAt + j) : FloatVec4{} + p.P_Freq;
        const FloatVec4 l = loadVec4(gL + j) * depth + centre + 0.3f * loadVec4(mL + j);
        const FloatVec4 r = loadVec4(gR + j) * depth + centre + 0.3f * loadVec4(mR + j);
        storeVec4(sweepL + j, maxLanes(zero, minLanes(one, l)));
        storeVec4(posR + j, maxLanes(zero, minLanes(one, r)));
    }
    // A gap in the LFO phase (the engine slept through silence) is no jump: the sweep starts
    // afresh where the clocks have taken it.
    if (n > 0) {
        const float gap = std::fabs(phase[0] - glidePhase);
        if (gap > kMaxPhaseStep && gap < 1.0f - kMaxPhaseStep) glideFrom[0] = glideFrom[1] = -1.0f;
        glidePhase = phase[n - 1];
    }
    glideRisingJumps(sweepL, 0, n, fs);
    glideRisingJumps(posR, 1, n, fs);
    // The coefficient loop reads whole eight-sample groups.
    if (padded < roundUpToVec8(padded)) storeVec4(posR + padded, zero);

    const bool barber = p.P_Mode == kBarberUp || p.P_Mode == kBarberDown;
    const bool limit = kMaxStageRatio * fs < kHighestStageHz;
    float* const c = &coef[0][0][0];
    if (barber) {
        // Two coefficients per sample, ladder A at the sweep position and ladder B half a cycle
        // on, each read for every stage of both channels; A's share of the mix; and which ladder
        // wraps at the sample.
        const bool up = p.P_Mode == kBarberUp;
        const FloatVec4 maxHz =
            zero + (kMaxStageRatio * fs > kMinStageHz ? kMaxStageRatio * fs : kMinStageHz);
        for (int j = 0; j < padded; j += 4) {
            const FloatVec4 ph = loadVec4(phase + j);
            const FloatVec4 t = up ? ph + 10.0f : 10.0f - ph;
            const FloatVec4 posA = t - floor4(t);
            const FloatVec4 u = posA + 0.5f;
            const FloatVec4 posB = u - floor4(u);
            const FloatVec4 a = stageCoefficient4(sweepFrequencyHz4(posA), maxHz, fs);
            const FloatVec4 b = stageCoefficient4(sweepFrequencyHz4(posB), maxHz, fs);
            // A's share, a smoothstep of the distance from its wrap: 0 where A wraps, 1 where
            // B does.
            const FloatVec4 r = minLanes(one, 1.0f - 2.0f * abs4(posA - 0.5f));
            storeVec4(barberMix + j, r * r * (3.0f - 2.0f * r));
            for (int k = 0; k < 4; ++k) {
                coef[j + k][0][0] = coef[j + k][0][1] = a[k];
                coef[j + k][1][0] = coef[j + k][1][1] = b[k];
                barberPos[j + k] = posA[k];
            }
        }
        markBarberFalls(n, up);
    } else if (limit) {
        fillStageCoefficientsFor<true>(stageCount, sweepL, posR, spreadPairs, c, padded, fs);
    } else {
        fillStageCoefficientsFor<false>(stageCount, sweepL, posR, spreadPairs, c, padded, fs);
    }

    if (barber) {
        // The barber ladders keep states of their own; the swept ladder's stay as they were,
        // for when the mode comes back.
        ladderKind = steadyLadder = kLadderBarber;
    } else {
        markSweepFalls(n, before);
        LadderKind steady = kLadder4;
        if (stageCount == 2)
            steady = kLadder2;
        else if (stageCount == 8)
            steady = kLadder8;
        else if (stageCount == 12)
            steady = kLadder12;
        enterLadder(steady);
    }

    const float k = (p.P_FbIv ? -0.96f : 0.96f) * p.P_Feed;
    feedbackGain = zero + k;
    formantOn = p.Formant > 0.005f;
    if (formantOn) prepareFormant(p, gL, gR, n, fs);
}

void PhaserSection::glideRisingJumps(float* pos, int channel, int n, float fs) {
    // A whole-range return takes kRiseGlideSeconds; a smaller jump its share of that.
    const float step = 1.0f / (kRiseGlideSeconds * fs);
    float last = glideFrom[channel];
    bool gliding = glideActive[channel] && last >= 0.0f;
    for (int j = 0; j < n; ++j) {
        const float target = pos[j];
        if (!(last >= 0.0f)) last = target; // no sample before (after a reset)
        if (!gliding && target - last > kRiseJump) gliding = true;
        if (gliding) {
            const float next = last + step;
            if (next < target)
                pos[j] = next;
            else
                gliding = false; // caught up, or the sweep turned down
        }
        last = pos[j];
    }
    glideFrom[channel] = last;
    glideActive[channel] = gliding;
}

void PhaserSection::enterLadder(LadderKind steady) {
    // While a stage is active its x1 is the y1 of the stage before, pair i of mem; only a change
    // of the count needs anything here.
    bool seam = false;
    if (stageCount > ladderCount) {
        // The stages that stayed hand their x1 to the seam ladder; the stages that come back take
        // it unless their parked x1 still matches the output memory before them.
        for (int i = 0; i < 2 * stageCount; ++i) {
            if (i < 2 * ladderCount)
                seamX[i] = mem[i];
            else
                seam = seam || bitsOf(seamX[i]) != bitsOf(mem[i]);
        }
    } else {
        // The stages that stop park their x1.
        for (int i = 2 * stageCount; i < 2 * ladderCount; ++i)
            seamX[i] = mem[i];
    }
    ladderCount = stageCount;
    steadyLadder = steady;
    ladderKind = seam ? kLadderSeam : steady;
}

void PhaserSection::markSweepFalls(int n, const float* before) {
    // t = tan(pi f / fs) = (1 + a) / (1 - a) grows with the stage frequency; a fall by more than a
    // factor of four, t < t_prev / 4, is tested without the divisions (1 - a > 0 for every a).
    float previous[2] = {before[0], before[1]};
    anySweepFell = false;
    for (int j = 0; j < n; ++j) {
        unsigned char fell = 0;
        for (int c = 0; c < 2; ++c) {
            const float a = coef[j][0][c], before = previous[c];
            if (4.0f * (1.0f + a) * (1.0f - before) < (1.0f + before) * (1.0f - a))
                fell = static_cast<unsigned char>(fell | (1 << c));
            previous[c] = a;
        }
        sweepFell[j] = fell;
        anySweepFell = anySweepFell || fell != 0;
    }
}

void PhaserSection::settleAfterFall(int channels) {
    for (int c = 0; c < 2; ++c) {
        if ((channels & (1 << c)) == 0) continue;
        const float input = mem[c]; // the ladder's input memory stays what it was
        for (int i = 1; i <= stageCount; ++i) {
            mem[2 * i + c] = (i % 2 == 1) ? -input : input;
            if (i < stageCount) seamX[2 * i + c] = mem[2 * i + c];
        }
    }
}

void PhaserSection::markBarberFalls(int n, bool up) {
    // A ladder wraps where its position steps by more than half the range; on the rising pole
    // that is a fall from the top to 50 Hz, whose memories are settled as on a swept ladder (a
    // rise needs no mending, as there). Either way the ladder is muted around it.
    float last = barberLast;
    anySweepFell = false;
    for (int j = 0; j < n; ++j) {
        const float posA = barberPos[j];
        unsigned char wrapped = 0;
        if (up && last >= 0.0f) {
            const float posB = posA < 0.5f ? posA + 0.5f : posA - 0.5f;
            const float lastB = last < 0.5f ? last + 0.5f : last - 0.5f;
            if (posA < last - 0.5f) wrapped |= 1;
            if (posB < lastB - 0.5f) wrapped |= 2;
        }
        sweepFell[j] = wrapped;
        anySweepFell = anySweepFell || wrapped != 0;
        last = posA;
    }
    if (n > 0) barberLast = last;
}

void PhaserSection::settleBarber(int ladders) {
    // Bit 0 ladder A (lanes 0 and 1 of every node), bit 1 ladder B (lanes 2 and 3).
    for (int l = 0; l < 2; ++l) {
        if ((ladders & (1 << l)) == 0) continue;
        for (int c = 2 * l; c < 2 * l + 2; ++c) {
            const float input = barberMem[c];
            for (int i = 1; i <= kBarberStages; ++i)
                barberMem[4 * i + c] = (i % 2 == 1) ? -input : input;
        }
    }
}

namespace {
// The vowel tables as sums of hinges, T(s) = T0 + D0 s + sum over m = 1..3 of
// (D_m - D_(m-1)) max(s - m, 0) with D_m = T[m+1] - T[m]: the piecewise-linear interpolation
// between the five vowels without an indexed read.
constexpr float slopeOf(const float* t, int m) {
    return t[m + 1] - t[m];
}
constexpr float bendOf(const float* t, int m) {
    return slopeOf(t, m) - slopeOf(t, m - 1);
}
constexpr FloatVec4 lanesOf(float f1, float f2) {
    return FloatVec4{f1, f1, f2, f2};
}
struct VowelHinges {
    float base, slope, bend[3];
};
constexpr VowelHinges hingesOf(const float* t) {
    return {t[0], slopeOf(t, 0), {bendOf(t, 1), bendOf(t, 2), bendOf(t, 3)}};
}
constexpr VowelHinges kHingesF1 = hingesOf(kVowelF1), kHingesF2 = hingesOf(kVowelF2);

// A table at s = 4 v for four samples, with the hinges max(s - m, 0) shared by both tables.
inline FloatVec4 vowelHz(const VowelHinges& t, FloatVec4 s, const FloatVec4 hinge[3]) {
    return t.base + t.slope * s + t.bend[0] * hinge[0] + t.bend[1] * hinge[1] + t.bend[2] * hinge[2];
}

// Every table frequency lies inside the formant limits [60 Hz, 0.44 F] at the lowest working
// rate F = 8 kHz, and an interpolation never leaves the range of its table, so the limits never
// act and are not applied.
constexpr bool vowelsWithin(const float* t, float lo, float hi) {
    for (int i = 0; i < 5; ++i)
        if (t[i] < lo || t[i] > hi) return false;
    return true;
}
static_assert(vowelsWithin(kVowelF1, 60.0f, 0.44f * 8000.0f) &&
                  vowelsWithin(kVowelF2, 60.0f, 0.44f * 8000.0f),
              "vowel table outside the formant frequency limits");
constexpr float kHighestVowelHz = 2290.0f;
} // namespace

void PhaserSection::prepareFormant(const PhaserSettings& p, const float* gL, const float* gR, int n, float fs) {
    const float rate = fs > 8000.0f ? fs : 8000.0f;
    const float depthScale = 0.28f * (0.65f * p.P_Dpth + 0.35f);
    const float k1 = 1.0f / clampf(5.0f * p.P_Feed + 4.2f, 0.8f, 16.0f);
    const float k2 = 1.0f / clampf(5.0f * p.P_Feed + 4.2f + 1.5f, 0.8f, 16.0f);
    const float mix = p.Formant * 1.15f < 1.0f ? p.Formant * 1.15f : 1.0f;
    // k x band is a band-pass with unity gain at its centre; the vowel mix folds into the weights.
    formantWeight = 1.35f * mix * lanesOf(0.68f * k1, 0.54f * k2);
    const FloatVec4 zero = {}, one = zero + 1.0f;
    formantDry = zero + (1.0f - 0.55f * mix);

    const FloatVec4 damping = lanesOf(k1, k2);
    const float offset = 0.72f * p.Formant;
    const float quarter = 0.25f * rate;
    const FloatVec4 toArgument = zero + kPi / rate;
    // Above a working rate of about 9.2 kHz every formant lies below a quarter of it, where the
    // tangent needs no reflection (a margin covers the rounding of the interpolation); the loop
    // is written out for both cases. The vowel frequencies are interpolated four samples at a
    // time per filter, then turned into one vector of the four filters per sample.
    const float* lfo[2] = {gL, gR};
    const auto fill = [&]<bool reflect>() {
        for (int j = 0; j < n; j += 4) {
            FloatVec4 hz[4]; // F1 left, F1 right, F2 left, F2 right over four samples
            for (int c = 0; c < 2; ++c) {
                const FloatVec4 v =
                    maxLanes(zero, minLanes(one, (0.5f * loadVec4(lfo[c] + j) + 0.5f) * depthScale + offset));
                const FloatVec4 s = 4.0f * v;
                // A NaN in s reaches hz through the slope term, whatever the hinges make of it.
                const FloatVec4 hinge[3] = {maxLanes(s - 1.0f, zero), maxLanes(s - 2.0f, zero),
                                            maxLanes(s - 3.0f, zero)};
                hz[c] = vowelHz(kHingesF1, s, hinge);
                hz[2 + c] = vowelHz(kHingesF2, s, hinge);
            }
            const FloatVec4 t0 = __builtin_shufflevector(hz[0], hz[1], 0, 4, 1, 5);
            const FloatVec4 t1 = __builtin_shufflevector(hz[2], hz[3], 0, 4, 1, 5);
            const FloatVec4 t2 = __builtin_shufflevector(hz[0], hz[1], 2, 6, 3, 7);
            const FloatVec4 t3 = __builtin_shufflevector(hz[2], hz[3], 2, 6, 3, 7);
            const FloatVec4 perSample[4] = {
                __builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
            for (int k = 0; k < 4; ++k) {
                const FloatVec4 f = perSample[k];
                // Prewarped integrator gain tan(pi f / rate) (as 1 / tan(pi/2 - x) above a
                // quarter of the rate), damping 1/Q, and the resolved feedback terms.
                FloatVec4 gain;
                if constexpr (reflect) {
                    const auto below = f <= quarter;
                    const FloatVec4 t = tanQuarter4((below ? f : (2.0f * quarter - f)) * toArgument);
                    gain = below ? t : 1.0f / t;
                } else {
                    gain = tanQuarter4(f * toArgument);
                }
                FormantLanes& c = formantCoef[j + k];
                c.g = gain;
                c.a1 = 1.0f / (1.0f + gain * (gain + damping));
                c.a2 = gain * c.a1;
                c.a3 = gain * c.a2;
            }
        }
    };
    if (kHighestVowelHz * 1.001f <= quarter)
        fill.template operator()<false>();
    else
        fill.template operator()<true>();
}

FloatVec4 PhaserSection::applyFormant(int j, FloatVec4 y) {
    // The four trapezoidal state-variable filters as one step; each channel's signal feeds its
    // F1 and F2 lanes.
    const FormantLanes& c = formantCoef[j];
    const FloatVec4 in = __builtin_shufflevector(y, y, 0, 1, 0, 1);
    const FloatVec4 ic1 = formantIc1, ic2 = formantIc2;
    const FloatVec4 d = in - ic2;
    const FloatVec4 band = c.a1 * ic1 + c.a2 * d;
    const FloatVec4 low = ic2 + c.a2 * ic1 + c.a3 * d;
    formantIc1 = flush4(band + band - ic1, sampleConst);
    formantIc2 = flush4(low + low - ic2, sampleConst);
    const FloatVec4 vowel = formantWeight * band;
    return vowel + __builtin_shufflevector(vowel, vowel, 2, 3, 2, 3) + formantDry * y;
}

void PhaserSection::processSample(const PhaserSettings& p, int j, StereoPair input) {
    (void)p;
    const SampleConstants& k = sampleConst;
    FloatVec4 x;
    if (ladderKind == kLadderBarber) {
        // Each barber ladder runs inside a feedback loop of its own, so that its resonance stays
        // the same over the cycle, and the two loops' outputs are crossfaded.
        if (anySweepFell && sweepFell[j] != 0) settleBarber(sweepFell[j]);
        const FloatVec4 in = loadStereo(input);
        const FloatVec4 y = runBarberLadders(softClipLanes(feedbackGain * barberOut) + __builtin_shufflevector(in, in, 0, 1, 0, 1),
                                             coef[j][0], barberMem, k);
        barberOut = y;
        const FloatVec4 b = __builtin_shufflevector(y, y, 2, 3, 2, 3);
        x = b + barberMix[j] * (y - b);
    } else {
        // Saturated feedback of the previous output around the ladder; the pair rides in the low
        // two lanes.
        x = softClipLanes(feedbackGain * loadStereo(out)) + loadStereo(input);
        if (anySweepFell && sweepFell[j] != 0) settleAfterFall(sweepFell[j]);
        constexpr int kStride = 2;
        const float* c = coef[j][0];
        switch (ladderKind) {
        case kLadder2:
            x = runLadder<2, kStride>(x, c, mem, k);
            break;
        case kLadder4:
            x = runLadder<4, kStride>(x, c, mem, k);
            break;
        case kLadder8:
            x = runLadder<8, kStride>(x, c, mem, k);
            break;
        case kLadder12:
            x = runLadder<12, kStride>(x, c, mem, k);
            break;
        case kLadderSeam:
            x = runLadderSeam(x, c, kStride, seamX, mem, stageCount, k);
            ladderKind = steadyLadder;
            break;
        default:
            __builtin_unreachable();
        }
    }
    if (formantOn) x = applyFormant(j, x);
    storeStereo(out, x);
}

void PhaserSection::finishChunk(int n) {
    if (n < 1) return;
    lastSample = n - 1;
    sweepPositionL = sweepL[lastSample];
}

} // namespace zephyl
