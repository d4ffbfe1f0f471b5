// Loudness match after ITU-R BS.1770. The K-weighting pair is the standard's pre-filter (a high
// shelf of about +4 dB above 1.7 kHz, the head's acoustic effect) followed by its RLB high-pass
// at 38 Hz, designed here from their analog parameters for any rate so that 44.1 kHz and 96 kHz
// measure like the standard's 48 kHz coefficients. Both the input and the output are measured
// with 350 ms mean squares; the output gain glides towards their ratio over 160 ms, limited to
// +-12 dB, holds in a dead zone just above the noise floor and relaxes to unity below it, so
// quiet passages and fade-outs are never pumped up.

#include "dsp/loudness.h"

#include "dsp/chunk.h"
#include "dsp/double_lanes.h"

#include <cmath>
#include <numbers>
#include <xmmintrin.h>

namespace zephyl {

namespace {
constexpr double kFlush = 1e-15;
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
constexpr float kMinGain = 0.2511886f;    // -12 dB
constexpr float kMaxGain = 3.9810717f;    // +12 dB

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

// Both channels of one filter run as two lanes (dsp/double_lanes.h) on a float in/out pair; the
// per-channel arithmetic is exactly that of KWeightingBiquad::process.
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

// Each stage takes and gives single precision, as KWeightingBiquad::process does.
inline Lanes roundToFloat(Lanes v) {
    return __builtin_convertvector(__builtin_convertvector(v, FloatLanes), Lanes);
}

// KWeightingBiquad::process on both channels: a non-finite input counts as 0, a lane whose
// state turns non-finite restarts.
Lanes processPair(BiquadLanes& f, Lanes x) {
    const Lanes zero = {0.0, 0.0};
    const Lanes xProbe = x * zero;
    return roundToFloat(biquadStep(f, xProbe != xProbe ? zero : x));
}

// One K-weighting chain (shelf, then high-pass) over in[0..m) into out[0..m). The common case
// that every value stays finite runs without the checks; otherwise the chunk is repeated from
// the stored states with processPair's recovery.
void weightChain(KWeightingBiquad& shelf, KWeightingBiquad& highPass, const FloatLanes* in, FloatLanes* out,
                 int m) {
    constexpr int kMaxFrames = 256;
    Lanes x[kMaxFrames];
    for (int j = 0; j < m; ++j)
        x[j] = __builtin_convertvector(in[j], Lanes);
    BiquadLanes a = lanesOf(shelf), b = lanesOf(highPass);
    Lanes seen = {0.0, 0.0};
    runSkewedPair(a, b, x, x, m,
                  [&seen](BiquadLanes& f, Lanes v) { return roundToFloat(biquadStepFinite(f, v, seen)); });
    if (!chunkStayedFinite(seen, a, b)) [[unlikely]] {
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

#if ZEPHYL_WIDE_LANES
// Both K-weighting chains over one chunk with AVX: the two shelves (reference | output) in one
// 256-bit register, the two high-passes in another one sample behind, so each step advances
// four independent recursions. Operation for operation that of weightChain's fast path, so the
// same bits; the states are stored only when everything stayed finite, otherwise it returns
// false and the caller runs weightChain for each chain.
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

ZEPHYL_WIDE bool weightBothWide(LoudnessMatcher& lm, const FloatLanes* ref, const FloatLanes* out,
                                FloatLanes* kRef, FloatLanes* kOut, int m) {
    WideBiquads p = loadWide(lm.refShelf, lm.outShelf), q = loadWide(lm.refHighPass, lm.outHighPass);
    __m256d seen = _mm256_setzero_pd();
    __m128 shelved = _mm_setzero_ps(); // the shelves' outputs of the previous step, in float
    for (int t = 0; t <= m; ++t) {
        const __m128 x = t < m ? _mm_setr_ps(ref[t][0], ref[t][1], out[t][0], out[t][1]) : _mm_setzero_ps();
        const __m256d xq = _mm256_cvtps_pd(shelved);
        if (t > 0 && t < m) {
            shelved = _mm256_cvtpd_ps(stepWide(p, _mm256_cvtps_pd(x), seen));
        } else {
            shelved = _mm256_cvtpd_ps(stepWide(p, _mm256_cvtps_pd(x), seen, holdLanes(t == m, t == m)));
        }
        if (t > 0) {
            const __m128 k = _mm256_cvtpd_ps(stepWide(q, xq, seen));
            _mm_storel_pi(reinterpret_cast<__m64*>(kRef + (t - 1)), k);
            _mm_storeh_pi(reinterpret_cast<__m64*>(kOut + (t - 1)), k);
        }
    }
    if (!chunkStayedFiniteWide(seen, p, q)) return false;
    storeWide(p, lm.refShelf, lm.outShelf);
    storeWide(q, lm.refHighPass, lm.outHighPass);
    return true;
}
#endif
} // namespace

float KWeightingBiquad::process(float x, int channel) {
    const double in = std::isfinite(x) ? static_cast<double>(x) : 0.0;
    double& z1 = s1[channel];
    double& z2 = s2[channel];
    const double y = b0 * in + z1;
    double n1 = b1 * in - a1 * y + z2;
    double n2 = b2 * in - a2 * y;
    if (std::fabs(n1) < kFlush) n1 = 0.0;
    if (std::fabs(n2) < kFlush) n2 = 0.0;
    if (!(std::isfinite(y) && std::isfinite(n1) && std::isfinite(n2))) {
        z1 = z2 = 0.0;
        return 0.0f;
    }
    z1 = n1;
    z2 = n2;
    return static_cast<float>(y);
}

void KWeightingBiquad::reset() {
    s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
}

void designKWeighting(double fs, KWeightingBiquad& shelf, KWeightingBiquad& highPass) {
    {
        const double f0 = std::fmin(0.45 * fs, kShelfHz);
        const double K = std::tan(std::numbers::pi * f0 / fs); // prewarped bilinear transform
        const double Vh = std::pow(10.0, kShelfGainExponent);
        const double Vb = std::pow(Vh, kShelfBandExponent);
        const double a0 = 1.0 + K / kShelfQ + K * K;
        shelf.b0 = (Vh + Vb * K / kShelfQ + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / kShelfQ + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / kShelfQ + K * K) / a0;
    }
    {
        const double f0 = std::fmin(0.45 * fs, kHighPassHz);
        const double K = std::tan(std::numbers::pi * f0 / fs);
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
    cM = static_cast<float>(1.0 - std::exp(-1.0 / (kMeasureSeconds * fs)));
    cG = static_cast<float>(1.0 - std::exp(-1.0 / (kGlideSeconds * fs)));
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

void LoudnessMatcher::match(float refL, float refR, float& l, float& r) {
    const FloatLanes refIn = {refL, refR}, outIn = {l, r};
    FloatLanes k, o;
    weightChain(refShelf, refHighPass, &refIn, &k, 1);
    msRef += cM * ((k[0] * k[0] + k[1] * k[1]) / 2.0f - msRef);
    keepFinite(msRef);

    weightChain(outShelf, outHighPass, &outIn, &o, 1);
    msOut += cM * ((o[0] * o[0] + o[1] * o[1]) / 2.0f - msOut);
    keepFinite(msOut);

    const float target = targetGain();
    gain += cG * (target - gain);
    if (!std::isfinite(gain)) gain = 1.0f;
    l *= gain;
    r *= gain;
}

float LoudnessMatcher::targetGain() const {
    IntVec4 hold;
    const FloatVec4 target = targetGains4(FloatVec4{} + msRef, FloatVec4{} + msOut, hold);
    return hold[0] ? gain : target[0];
}


void LoudnessMatcher::matchBlock(const float* refL, const float* refR, float* l, float* r, int n) {
    constexpr int kMaxFrames = 256;
    FloatLanes ref[kMaxFrames], in[kMaxFrames], kRef[kMaxFrames], kOut[kMaxFrames];
    for (int base = 0; base < n; base += kMaxFrames) {
        const int m = n - base < kMaxFrames ? n - base : kMaxFrames;
        // The output is measured before its correction, so both K-weightings run ahead.
        for (int j = 0; j < m; ++j) {
            ref[j] = FloatLanes{refL[base + j], refR[base + j]};
            in[j] = FloatLanes{l[base + j], r[base + j]};
        }
        bool weighted = false;
#if ZEPHYL_WIDE_LANES
        weighted = wideVectors && weightBothWide(*this, ref, in, kRef, kOut, m);
#endif
        if (!weighted) {
            weightChain(refShelf, refHighPass, ref, kRef, m);
            weightChain(outShelf, outHighPass, in, kOut, m);
        }
        // Each sample's K-weighted power (the mean of both channels' squares), four at a time.
        alignas(16) float powRef[kMaxFrames], powOut[kMaxFrames], gains[kMaxFrames];
        for (int j = m; j < roundUpToVec4(m); ++j)
            kRef[j] = kOut[j] = FloatLanes{};
        FloatVec4 probe = {};
        for (int j = 0; j < m; j += 4) {
            const auto power = [](const FloatLanes* k) {
                FloatVec4 a, b;
                __builtin_memcpy(&a, k, sizeof a);
                __builtin_memcpy(&b, k + 2, sizeof b);
                const FloatVec4 left = __builtin_shufflevector(a, b, 0, 2, 4, 6);
                const FloatVec4 right = __builtin_shufflevector(a, b, 1, 3, 5, 7);
                return (left * left + right * right) / 2.0f;
            };
            const FloatVec4 pr = power(kRef + j), po = power(kOut + j);
            storeVec4(powRef + j, pr);
            storeVec4(powOut + j, po);
            probe += (pr + po) * 0.0f;
        }
        float g = gain;
        if (probe[0] == 0.0f && probe[1] == 0.0f && probe[2] == 0.0f && probe[3] == 0.0f &&
            std::isfinite(g)) {
            // Every power finite: the mean squares and a finite gain stay finite, so the checks
            // drop out, and the three recursions share one loop and overlap.
            for (int j = 0; j < m; ++j) {
                msRef += cM * (powRef[j] - msRef);
                msOut += cM * (powOut[j] - msOut);
                IntVec4 hold;
                const float target = targetGains4(FloatVec4{} + msRef, FloatVec4{} + msOut, hold)[0];
                g += cG * ((hold[0] ? g : target) - g);
                gains[j] = g;
            }
        } else {
            alignas(16) float refMs[kMaxFrames], outMs[kMaxFrames];
            alignas(16) int holds[kMaxFrames];
            for (int j = 0; j < m; ++j) {
                msRef += cM * (powRef[j] - msRef);
                keepFinite(msRef);
                msOut += cM * (powOut[j] - msOut);
                keepFinite(msOut);
                refMs[j] = msRef;
                outMs[j] = msOut;
            }
            for (int j = m; j < roundUpToVec4(m); ++j)
                refMs[j] = outMs[j] = 0.0f;
            for (int j = 0; j < m; j += 4) {
                IntVec4 hold;
                storeVec4(gains + j, targetGains4(loadVec4(refMs + j), loadVec4(outMs + j), hold));
                __builtin_memcpy(holds + j, &hold, sizeof hold);
            }
            for (int j = 0; j < m; ++j) {
                // In the dead zone the target is the gain itself.
                g = holds[j] ? g + cG * (g - g) : g + cG * (gains[j] - g);
                if (!std::isfinite(g)) g = 1.0f;
                gains[j] = g;
            }
        }
        gain = g;
        for (int j = 0; j < m; ++j) {
            l[base + j] *= gains[j];
            r[base + j] *= gains[j];
        }
    }
}

} // namespace zephyl
