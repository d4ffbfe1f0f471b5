// Loudness match after ITU-R BS.1770. The K-weighting pair is the standard's pre-filter (a high
// shelf of about +4 dB above 1.7 kHz, the head's acoustic effect) followed by its RLB high-pass
// at 38 Hz, designed here from their analog parameters for any rate so that 44.1 kHz and 96 kHz
// measure like the standard's 48 kHz coefficients. Both the input and the output are measured
// with 350 ms mean squares; the output gain glides towards their ratio over 160 ms, limited to
// +-12 dB, holds in a dead zone just above the noise floor and relaxes to unity below it, so
// quiet passages and fade-outs are never pumped up.

#include "dsp/loudness.h"

#include "dsp/det_math.h"
#include "dsp/simd/double_lanes.h"
#include "dsp/simd/lanes.h"

#include <cmath>
#include <numbers>
#include <xmmintrin.h>

namespace zephyl {

namespace {
constexpr double kMinRate = 8000.0;
constexpr double kMaxRate = 384000.0;

constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfGainExponent = 0.19999219269866736; // Vh = 10^this, about +4 dB
constexpr double kShelfBandExponent = 0.4996667741545416;  // Vb = Vh^this
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr float kMeasureSeconds = 0.35f;
constexpr float kGlideSeconds = 0.16f;
constexpr float kMinReferenceRms = 0.00178f; // about -55 dBFS: below this the correction holds
constexpr float kMinOutputRms = 0.00001f;
constexpr float kUnityBelowRms = 0.0005f; // about -66 dBFS: below this the gain relaxes to 1
// The thresholds above compared on mean squares, which saves both square roots per sample.
constexpr float kMinReferenceMs = kMinReferenceRms * kMinReferenceRms;
constexpr float kMinOutputMs = kMinOutputRms * kMinOutputRms;
constexpr float kUnityBelowMs = kUnityBelowRms * kUnityBelowRms;
constexpr float kMinGain = 0.2511886f; // -12 dB
constexpr float kMaxGain = 3.9810717f; // +12 dB

// The gain's target for four pairs of mean squares: the level ratio within +-12 dB where both
// are above their floors, unity where the reference is below the relax level, and otherwise
// (the dead zone) no target: `hold` is set there and the gain stays where it is.
FloatVec4 targetGains4(FloatVec4 msRef, FloatVec4 msOut, IntVec4& hold) {
    const FloatVec4 zero = {};
    const FloatVec4 ref = msRef > zero ? msRef : zero;
    const FloatVec4 out = msOut > zero ? msOut : zero;
    const IntVec4 fromRatio = ref >= kMinReferenceMs && out >= kMinOutputMs;
    // sqrt(ref) / sqrt(out) as one root of the ratio.
    FloatVec4 ratio = _mm_sqrt_ps(ref / out);
    ratio = ratio < kMinGain ? zero + kMinGain : (ratio > kMaxGain ? zero + kMaxGain : ratio);
    const IntVec4 toUnity = ref < kUnityBelowMs;
    hold = ~fromRatio & ~toUnity;
    return fromRatio ? ratio : zero + 1.0f;
}

// Keeps a measurement alive after a non-finite or overflowing sample.
void keepFinite(float& meanSquare) {
    if (!std::isfinite(meanSquare)) meanSquare = 0.0f;
}

// Both channels of one filter run as two lanes (dsp/simd/double_lanes.h) on a float in/out pair.
using FloatLanes = float __attribute__((vector_size(8)));

// One K-weighting stage on both channels, as left/right lanes.
BiquadLanes lanesOf(const KWeightingBiquad& f) {
    return {Lanes{f.b0, f.b0}, Lanes{f.b1, f.b1}, Lanes{f.b2, f.b2}, Lanes{f.a1, f.a1},
            Lanes{f.a2, f.a2}, loadLanes(f.s1),   loadLanes(f.s2)};
}
void keepStates(KWeightingBiquad& f, const BiquadLanes& b) {
    storeLanes(f.s1, b.s1);
    storeLanes(f.s2, b.s2);
}

// Each stage takes and gives single precision.
inline Lanes roundToFloat(Lanes v) {
    return __builtin_convertvector(__builtin_convertvector(v, FloatLanes), Lanes);
}

// One K-weighting stage on both channels: a non-finite input counts as 0, a lane whose state
// turns non-finite restarts.
Lanes processPair(BiquadLanes& f, Lanes x) {
    const Lanes zero = {0.0, 0.0};
    const Lanes xProbe = x * zero;
    return roundToFloat(biquadStep(f, xProbe != xProbe ? zero : x));
}

// One K-weighting chain (shelf, then high-pass) over in[0..m) into out[0..m). The common case
// that no check or flush fires runs without them; otherwise the chunk is repeated from the
// stored states with processPair's recovery and the flushes.
void weightChain(KWeightingBiquad& shelf, KWeightingBiquad& highPass, const FloatLanes* in, FloatLanes* out,
                 int m) {
    constexpr int kMaxFrames = 256;
    Lanes x[kMaxFrames];
    for (int j = 0; j < m; ++j)
        x[j] = __builtin_convertvector(in[j], Lanes);
    BiquadLanes a = lanesOf(shelf), b = lanesOf(highPass);
    bool done = false;
    if (statesInMotion(a) && statesInMotion(b)) {
        ChunkWatch watch;
        runSkewedPair(a, b, x, x, m, [&watch](BiquadLanes& f, Lanes v) {
            return roundToFloat(biquadStepUnchecked(f, v, watch));
        });
        done = chunkNeededNoChecks(watch, a, b);
    }
    if (!done) {
        a = lanesOf(shelf);
        b = lanesOf(highPass);
        for (int j = 0; j < m; ++j)
            x[j] = __builtin_convertvector(in[j], Lanes);
        runSkewedPair(a, b, x, x, m, processPair);
    }
    keepStates(shelf, a);
    keepStates(highPass, b);
    for (int j = 0; j < m; ++j)
        out[j] = __builtin_convertvector(x[j], FloatLanes);
}

// One sample of the mean squares and the gain glide without the checks, from the K-weighted
// reference pair (lanes 0, 1 of k) and output pair (lanes 2, 3); ms holds {msRef, msOut}. The
// arithmetic of matchBlock's checked loops when every value stays finite.
[[gnu::always_inline]] inline float glideStep(FloatVec2& ms, float& g, FloatVec4 k, float cM, float cG) {
    const FloatVec4 sq = k * k;
    const FloatVec2 power = (FloatVec2{sq[0], sq[2]} + FloatVec2{sq[1], sq[3]}) / 2.0f;
    ms += cM * (power - ms);
    // targetGains4 on one pair, in scalar steps: the same selections, so the same value.
    const float ref = ms[0] > 0.0f ? ms[0] : 0.0f, out = ms[1] > 0.0f ? ms[1] : 0.0f;
    const bool fromRatio = ref >= kMinReferenceMs && out >= kMinOutputMs;
    float ratio = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(ref / out))); // no errno path for 0 / 0
    ratio = ratio > kMaxGain ? kMaxGain : ratio;
    ratio = ratio < kMinGain ? kMinGain : ratio;
    const bool hold = !fromRatio && !(ref < kUnityBelowMs);
    const float target = hold ? g : (fromRatio ? ratio : 1.0f);
    g += cG * (target - g);
    return g;
}

// The end of a fused pass (below): the mean squares and the gain are kept if they stayed finite.
// Every K-weighted value enters the mean squares, and a non-finite one stays in them for good, so
// this check also covers the filter outputs: the watch's sum of them is not needed.
bool finishFused(LoudnessMatcher& lm, FloatVec2 ms, float g) {
    if (!std::isfinite(ms[0]) || !std::isfinite(ms[1]) || !std::isfinite(g)) return false;
    lm.msRef = ms[0];
    lm.msOut = ms[1];
    lm.gain = g;
    return true;
}

// The whole measurement of one chunk in one pass, for the common case that nothing needs a check
// or a flush: both K-weighting chains (each high-pass one sample behind its shelf), the mean
// squares and the glide, so that their recursions overlap instead of running one after another.
// gains[0..m) receives each sample's gain. The matcher is updated only when the watch, the mean
// squares and the gain show that the checked path would have computed the same; otherwise it
// returns false with the matcher untouched.
bool matchFused(LoudnessMatcher& lm, const float* refL, const float* refR, const float* l, const float* r,
                float* gains, int m) {
    BiquadLanes rs = lanesOf(lm.refShelf), rh = lanesOf(lm.refHighPass);
    BiquadLanes os = lanesOf(lm.outShelf), oh = lanesOf(lm.outHighPass);
    if (!statesInMotion(rs) || !statesInMotion(rh) || !statesInMotion(os) || !statesInMotion(oh))
        return false;
    ChunkWatch watch;
    FloatVec2 ms = {lm.msRef, lm.msOut};
    float g = lm.gain;
    const auto shelve = [&](BiquadLanes& f, float a, float b) {
        return roundToFloat(biquadStepUnchecked(f, Lanes{a, b}, watch));
    };
    Lanes shelvedRef = shelve(rs, refL[0], refR[0]), shelvedOut = shelve(os, l[0], r[0]);
    for (int t = 1; t <= m; ++t) {
        const Lanes kRef = roundToFloat(biquadStepUnchecked(rh, shelvedRef, watch));
        const Lanes kOut = roundToFloat(biquadStepUnchecked(oh, shelvedOut, watch));
        if (t < m) {
            shelvedRef = shelve(rs, refL[t], refR[t]);
            shelvedOut = shelve(os, l[t], r[t]);
        }
        const FloatVec4 k = {float(kRef[0]), float(kRef[1]), float(kOut[0]), float(kOut[1])};
        gains[t - 1] = glideStep(ms, g, k, lm.cM, lm.cG);
    }
    watch.seen = Lanes{}; // see finishFused
    if (!chunkNeededNoChecks(watch, rs, rh) || !chunkNeededNoChecks(watch, os, oh) || !finishFused(lm, ms, g))
        return false;
    keepStates(lm.refShelf, rs);
    keepStates(lm.refHighPass, rh);
    keepStates(lm.outShelf, os);
    keepStates(lm.outHighPass, oh);
    return true;
}

#if ZEPHYL_WIDE_LANES
// matchFused with AVX: the two shelves (reference | output) in one 256-bit register, the two
// high-passes in another. Operation for operation the same, so the same bits.
ZEPHYL_WIDE inline __m256d coefficientPair(double lo, double hi) {
    return _mm256_set_pd(hi, hi, lo, lo);
}

ZEPHYL_WIDE WideBiquads loadWide(const KWeightingBiquad& lo, const KWeightingBiquad& hi) {
    return {coefficientPair(lo.b0, hi.b0), coefficientPair(lo.b1, hi.b1), coefficientPair(lo.b2, hi.b2),
            coefficientPair(lo.a1, hi.a1), coefficientPair(lo.a2, hi.a2), packLanes(lo.s1, hi.s1),
            packLanes(lo.s2, hi.s2)};
}

ZEPHYL_WIDE void storeWide(const WideBiquads& w, KWeightingBiquad& lo, KWeightingBiquad& hi) {
    _mm_storeu_pd(lo.s1, _mm256_castpd256_pd128(w.s1));
    _mm_storeu_pd(hi.s1, _mm256_extractf128_pd(w.s1, 1));
    _mm_storeu_pd(lo.s2, _mm256_castpd256_pd128(w.s2));
    _mm_storeu_pd(hi.s2, _mm256_extractf128_pd(w.s2, 1));
}

// The reference and output pairs of sample t as four double lanes.
ZEPHYL_WIDE inline __m256d inputsAt(const float* refL, const float* refR, const float* l, const float* r,
                                    int t) {
    return _mm256_cvtps_pd(_mm_setr_ps(refL[t], refR[t], l[t], r[t]));
}

ZEPHYL_WIDE bool matchFusedWide(LoudnessMatcher& lm, const float* refL, const float* refR, const float* l,
                                const float* r, float* gains, int m) {
    WideBiquads p = loadWide(lm.refShelf, lm.outShelf), q = loadWide(lm.refHighPass, lm.outHighPass);
    if (!statesInMotionWide(p) || !statesInMotionWide(q)) return false;
    WideWatch watch;
    FloatVec2 ms = {lm.msRef, lm.msOut};
    float g = lm.gain;
    __m128 shelved = _mm256_cvtpd_ps(stepWide(p, inputsAt(refL, refR, l, r, 0), watch));
    for (int t = 1; t <= m; ++t) {
        const __m128 k = _mm256_cvtpd_ps(stepWide(q, _mm256_cvtps_pd(shelved), watch));
        if (t < m) shelved = _mm256_cvtpd_ps(stepWide(p, inputsAt(refL, refR, l, r, t), watch));
        FloatVec4 kv;
        __builtin_memcpy(&kv, &k, sizeof kv);
        gains[t - 1] = glideStep(ms, g, kv, lm.cM, lm.cG);
    }
    watch.seen = DoubleVec4{}; // see finishFused
    if (!chunkNeededNoChecksWide(watch, p, q) || !finishFused(lm, ms, g)) return false;
    storeWide(p, lm.refShelf, lm.outShelf);
    storeWide(q, lm.refHighPass, lm.outHighPass);
    return true;
}
#endif
} // namespace

void KWeightingBiquad::reset() {
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
}

void designKWeighting(double fs, KWeightingBiquad& shelf, KWeightingBiquad& highPass) {
    {
        const double f0 = std::fmin(0.45 * fs, kShelfHz);
        const double K = det::tan(std::numbers::pi * f0 / fs); // prewarped bilinear transform
        const double Vh = det::pow(10.0, kShelfGainExponent);
        const double Vb = det::pow(Vh, kShelfBandExponent);
        const double a0 = 1.0 + K / kShelfQ + K * K;
        shelf.b0 = (Vh + Vb * K / kShelfQ + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / kShelfQ + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / kShelfQ + K * K) / a0;
    }
    {
        const double f0 = std::fmin(0.45 * fs, kHighPassHz);
        const double K = det::tan(std::numbers::pi * f0 / fs);
        const double a0 = 1.0 + K / kHighPassQ + K * K;
        // The numerator is normalised by a0 too; the common gain cancels in the level ratio.
        highPass.b0 = 1.0 / a0;
        highPass.b1 = -2.0 / a0;
        highPass.b2 = 1.0 / a0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / kHighPassQ + K * K) / a0;
    }
}

void LoudnessMatcher::prepareLoudness(double rate) {
    fs = rate > kMaxRate ? kMaxRate : (rate >= kMinRate ? rate : kMinRate); // NaN gives the minimum
    designKWeighting(fs, refShelf, refHighPass);
    designKWeighting(fs, outShelf, outHighPass);
    cM = static_cast<float>(1.0 - det::exp(-1.0 / (kMeasureSeconds * fs)));
    cG = static_cast<float>(1.0 - det::exp(-1.0 / (kGlideSeconds * fs)));
    reset();
}

void LoudnessMatcher::reset() {
    refShelf.reset();
    refHighPass.reset();
    outShelf.reset();
    outHighPass.reset();
    msRef = msOut = 0.0f;
    gain = 1.0f;
}

bool LoudnessMatcher::matchBlock(const float* refL, const float* refR, float* l, float* r, int n, bool wide) {
    constexpr int kMaxFrames = 256;
    alignas(16) float gains[kMaxFrames];
    for (int base = 0; base < n; base += kMaxFrames) {
        const int m = n - base < kMaxFrames ? n - base : kMaxFrames;
        const float *rl = refL + base, *rr = refR + base;
        float *ol = l + base, *orr = r + base;
#if ZEPHYL_WIDE_LANES
        const bool fused = wide ? matchFusedWide(*this, rl, rr, ol, orr, gains, m)
                                : matchFused(*this, rl, rr, ol, orr, gains, m);
#else
        wide = false;
        const bool fused = matchFused(*this, rl, rr, ol, orr, gains, m);
#endif
        if (!fused) matchChecked(rl, rr, ol, orr, gains, m);
        for (int j = 0; j < m; ++j) {
            ol[j] *= gains[j];
            orr[j] *= gains[j];
        }
    }
    return wide && n > 0;
}

void LoudnessMatcher::matchChecked(const float* refL, const float* refR, const float* l, const float* r,
                                   float* gains, int m) {
    constexpr int kMaxFrames = 256;
    FloatLanes ref[kMaxFrames], in[kMaxFrames], kRef[kMaxFrames], kOut[kMaxFrames];
    // The output is measured before its correction, so both K-weightings run ahead.
    for (int j = 0; j < m; ++j) {
        ref[j] = FloatLanes{refL[j], refR[j]};
        in[j] = FloatLanes{l[j], r[j]};
    }
    weightChain(refShelf, refHighPass, ref, kRef, m);
    weightChain(outShelf, outHighPass, in, kOut, m);
    alignas(16) float refMs[kMaxFrames] = {}, outMs[kMaxFrames] = {}; // padding to whole vectors: 0
    alignas(16) int holds[kMaxFrames];
    for (int j = 0; j < m; ++j) {
        msRef += cM * ((kRef[j][0] * kRef[j][0] + kRef[j][1] * kRef[j][1]) / 2.0f - msRef);
        keepFinite(msRef);
        msOut += cM * ((kOut[j][0] * kOut[j][0] + kOut[j][1] * kOut[j][1]) / 2.0f - msOut);
        keepFinite(msOut);
        refMs[j] = msRef;
        outMs[j] = msOut;
    }
    for (int j = 0; j < m; j += 4) {
        IntVec4 hold;
        storeVec4(gains + j, targetGains4(loadVec4(refMs + j), loadVec4(outMs + j), hold));
        __builtin_memcpy(holds + j, &hold, sizeof hold);
    }
    float g = gain;
    for (int j = 0; j < m; ++j) {
        // In the dead zone the target is the gain itself.
        g = holds[j] ? g + cG * (g - g) : g + cG * (gains[j] - g);
        if (!std::isfinite(g)) g = 1.0f;
        gains[j] = g;
    }
    gain = g;
}

} // namespace zephyl
