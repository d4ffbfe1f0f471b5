// 24-band equaliser. Each band is an RBJ cookbook biquad (bilinear transform of the analog
// prototype, prewarped at the band frequency), designed in double once per block and run in
// transposed direct form II, also in double: with 24 bands in series and low bands at high
// rates, single precision would put audible noise and coefficient error on the signal.
//
// Block rate: every enabled band below the count advances its LFO by the block length, is
// redesigned and passes a stability guard, so a half-updated band record or a host rate far
// outside the usual range can never make a band oscillate. Per sample: the chosen bands in band
// order, left then right; a channel whose state turns non-finite is cleared and outputs silence.

#include "dsp/equaliser.h"

#include "dsp/det_math.h"
#include "dsp/simd/double_lanes.h"
#include "dsp/simd/wide_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace zephyl {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kSwingOctaves = 2.5;
constexpr double kMaxFreqFactor = 0.48; // of the sample rate
constexpr double kLfoMinFreqHz = 20.0;
constexpr double kDesignMinFreqHz = 10.0;
constexpr double kDesignMinQ = 0.1;
constexpr double kDesignMaxQ = 24.0;
constexpr double kFeedbackLimit = 0.999999999;
constexpr double kTriangleMargin = 0.9999999999;
constexpr double kGuardTolerance = 1e-8;

constexpr double kDivisionBeats[16] = {0.0625, 0.125, 0.25, 0.375, 0.5, 0.75, 1.0,  1.5,
                                       2.0,    3.0,   4.0,  6.0,   8.0, 12.0, 16.0, 32.0};

EqBand* bandAt(std::array<EqBand, kMaxEqBands>& bands, int index) {
    return index >= 0 && index < kMaxEqBands ? &bands[static_cast<size_t>(index)] : nullptr;
}

// Clamp that never lets a NaN through: the caller has already rejected it.
float limited(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
int limited(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void storeIfNumber(std::atomic<float>& field, float v, float lo, float hi) {
    if (std::isnan(v)) return;
    field.store(limited(v, lo, hi), kRelaxed);
}

constexpr EqCoefficients kPassThrough{1.0, 0.0, 0.0, 0.0, 0.0, kEqPassThrough};

} // namespace

EqCoefficients guardEqCoefficients(EqCoefficients c) {
    if (!(std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2) && std::isfinite(c.a1) &&
          std::isfinite(c.a2)))
        return kPassThrough;
    // Keep the poles strictly inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
    const double a2 = std::clamp(c.a2, -kFeedbackLimit, kFeedbackLimit);
    const double m = kTriangleMargin * (a2 + 1.0);
    const double a1 = std::clamp(c.a1, -m, m);
    if (std::fabs(a2 - c.a2) > kGuardTolerance || std::fabs(a1 - c.a1) > kGuardTolerance) return kPassThrough;
    c.status = (a2 != c.a2 || a1 != c.a1) ? kEqFeedbackClamped : kEqDesigned;
    c.a1 = a1;
    c.a2 = a2;
    return c;
}

EqCoefficients designEqBand(int type, double freqHz, double gainDb, double q, double fs) {
    // Written as compares so that a NaN reaches the guard instead of being clamped into range.
    double f = freqHz > kMaxFreqFactor * fs ? kMaxFreqFactor * fs : freqHz;
    f = f < kDesignMinFreqHz ? kDesignMinFreqHz : f;
    q = q > kDesignMaxQ ? kDesignMaxQ : q;
    q = q < kDesignMinQ ? kDesignMinQ : q;

    const double A = det::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * f / fs; // prewarped at the band frequency
    const double c = det::cos(w);
    const double alpha = det::sin(w) / (2.0 * q);
    const double shelf = 2.0 * std::sqrt(A) * alpha;

    double b0, b1, b2, a0, a1, a2;
    switch (type) {
    case kLowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * c + shelf);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - shelf);
        a0 = (A + 1.0) + (A - 1.0) * c + shelf;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - shelf;
        break;
    case kHighShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * c + shelf);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - shelf);
        a0 = (A + 1.0) - (A - 1.0) * c + shelf;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - shelf;
        break;
    case kHighPass:
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case kLowPass:
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    case kNotch:
        b0 = 1.0;
        b1 = -2.0 * c;
        b2 = 1.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha;
        break;
    default: // "BELL", also for a type out of range
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
        break;
    }
    // Normalise by a0.
    return guardEqCoefficients({b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0, kEqDesigned});
}

double eqDivisionBeatsPerCycle(int index) {
    return kDivisionBeats[limited(index, 0, 15)];
}

double eqLfoWave(int wave, double phase01) {
    const double q = phase01;
    switch (wave) {
    case 0:
        return det::sin(2.0 * std::numbers::pi * q);
    case 1:
        return q < 0.5 ? 4.0 * q - 1.0 : 3.0 - 4.0 * q;
    case 2:
        return 2.0 * q - 1.0;
    case 3:
        return 1.0 - 2.0 * q;
    case 4:
        return q < 0.5 ? 1.0 : -1.0;
    case 5: {
        // A new hashed value for every thousandth of a cycle.
        const double n = std::floor(1000.0 * q);
        const double v = 43758.547 * det::sin(12.9898 * n + 78.233);
        return 2.0 * (v - std::floor(v)) - 1.0;
    }
    default:
        return 0.0;
    }
}

void Equaliser::setBandGain(int band, float gainDb) {
    if (EqBand* b = bandAt(bands, band)) storeIfNumber(b->gain, gainDb, -24.0f, 24.0f);
}
void Equaliser::setBandFreq(int band, float freqHz) {
    if (EqBand* b = bandAt(bands, band)) storeIfNumber(b->freq, freqHz, 20.0f, 20000.0f);
}
void Equaliser::setBandQ(int band, float q) {
    if (EqBand* b = bandAt(bands, band)) storeIfNumber(b->q, q, 0.1f, 18.0f);
}
void Equaliser::setBandLfoDiv(int band, int division) {
    if (EqBand* b = bandAt(bands, band)) b->lfoDiv.store(limited(division, 0, 15), kRelaxed);
}
void Equaliser::setBandLfoRate(int band, float rateHz) {
    if (EqBand* b = bandAt(bands, band)) storeIfNumber(b->lfoRate, rateHz, 0.01f, 20.0f);
}
void Equaliser::setBandLfoDepth(int band, float depth) {
    if (EqBand* b = bandAt(bands, band)) storeIfNumber(b->lfoDepth, depth, 0.0f, 1.0f);
}
void Equaliser::setBandLfoWave(int band, int wave) {
    if (EqBand* b = bandAt(bands, band)) b->lfoWave.store(limited(wave, 0, 5), kRelaxed);
}

void storeBandSettings(EqBand& band, const EqBandSettings& s) {
    band.type.store(s.type, kRelaxed);
    band.freq.store(s.freqHz, kRelaxed);
    band.gain.store(s.gainDb, kRelaxed);
    band.q.store(s.q, kRelaxed);
    band.lfoOn.store(s.lfoOn, kRelaxed);
    band.lfoSync.store(s.lfoSync, kRelaxed);
    band.lfoDiv.store(s.lfoDiv, kRelaxed);
    band.lfoRate.store(s.lfoRate, kRelaxed);
    band.lfoDepth.store(s.lfoDepth, kRelaxed);
    band.lfoWave.store(s.lfoWave, kRelaxed);
    band.enabled.store(true, kRelaxed);
}

void Equaliser::setEqDefaults() {
    struct Layout {
        int type;
        float freqHz, q;
    };
    constexpr Layout kLayout[4] = {{kLowShelf, 120.0f, 0.707f},
                                   {kBell, 950.0f, 3.5f},
                                   {kBell, 3200.0f, 1.2f},
                                   {kHighShelf, 8500.0f, 0.707f}};
    bandCount.store(4, kRelaxed);
    for (int k = 0; k < 4; ++k) {
        EqBand& b = bands[static_cast<size_t>(k)];
        b.enabled.store(true, kRelaxed);
        b.type.store(kLayout[k].type, kRelaxed);
        b.freq.store(kLayout[k].freqHz, kRelaxed);
        b.gain.store(0.0f, kRelaxed);
        b.q.store(kLayout[k].q, kRelaxed);
        b.lfoOn.store(false, kRelaxed);
    }
    // Every band starts neutral (a 0 dB bell or shelf is an exact identity), so a fresh instance
    // and every program leave the spectrum alone. Band 1 carries a ready-made sweep: switching
    // its LFO on (or picking NOTCH) gives a quarter-note swing around 950 Hz.
    EqBand& swept = bands[1];
    storeBandSettings(
        swept, {.type = kLayout[1].type, .freqHz = kLayout[1].freqHz, .q = kLayout[1].q, .lfoDepth = 0.45f});
    swept.lfoPhase.store(0.0, kRelaxed);
    swept.modFreq.store(950.0f, kRelaxed);
}

void Equaliser::reset() {
    for (EqBandFilter& f : filters)
        f.s1L = f.s2L = f.s1R = f.s2R = 0.0;
}

namespace {
// A band LFO's phase moved on by `frames` samples at `rate` Hz; stored and returned.
double advanceBandLfo(EqBand& band, double frames, double rate, float tempoBpm) {
    const double lfoHz = band.lfoSync.load(kRelaxed)
                             ? (tempoBpm / 60.0) / eqDivisionBeatsPerCycle(band.lfoDiv.load(kRelaxed))
                             : static_cast<double>(band.lfoRate.load(kRelaxed));
    double phase = band.lfoPhase.load(kRelaxed);
    if (!std::isfinite(phase)) phase = 0.0; // a corrupt phase restarts the cycle
    phase = std::fmod(phase + frames * lfoHz / rate, 1.0);
    if (!std::isfinite(phase)) phase = 0.0;
    band.lfoPhase.store(phase, kRelaxed);
    return phase;
}
} // namespace

void Equaliser::advanceLfos(int frames, float fs, float tempoBpm) {
    if (!(fs > 0.0f) || !std::isfinite(fs) || frames < 1) return;
    const int count = limited(bandCount.load(kRelaxed), 0, kMaxEqBands);
    for (int k = 0; k < count; ++k) {
        EqBand& band = bands[static_cast<size_t>(k)];
        if (band.enabled.load(kRelaxed) && band.lfoOn.load(kRelaxed))
            advanceBandLfo(band, static_cast<double>(frames), fs, tempoBpm);
    }
}

void Equaliser::prepareBlock(int frames, float fs, float tempoBpm) {
    activeCount = 0;
    if (!(fs > 0.0f) || !std::isfinite(fs)) return;
    const double rate = fs;
    const double blockFrames = frames > 0 ? static_cast<double>(frames) : 0.0;
    const double maxFreq = kMaxFreqFactor * rate;
    const int count = limited(bandCount.load(kRelaxed), 0, kMaxEqBands);

    for (int k = 0; k < count; ++k) {
        EqBand& band = bands[static_cast<size_t>(k)];
        if (!band.enabled.load(kRelaxed)) continue;

        double f = band.freq.load(kRelaxed);
        if (band.lfoOn.load(kRelaxed)) {
            const double phase = advanceBandLfo(band, blockFrames, rate, tempoBpm);
            const double w = eqLfoWave(band.lfoWave.load(kRelaxed), phase - std::floor(phase));
            f *= det::exp2(kSwingOctaves * band.lfoDepth.load(kRelaxed) * w);
        }
        f = f > maxFreq ? maxFreq : f;
        f = f < kLfoMinFreqHz ? kLfoMinFreqHz : f;
        band.modFreq.store(static_cast<float>(f), kRelaxed);

        const int type = band.type.load(kRelaxed);
        const EqCoefficients c = designEqBand(type, f, band.gain.load(kRelaxed), band.q.load(kRelaxed), rate);
        EqBandFilter& filter = filters[static_cast<size_t>(k)];
        filter.typeUsed = (type >= kLowShelf && type <= kNotch) ? type : kBell;
        filter.b0 = c.b0;
        filter.b1 = c.b1;
        filter.b2 = c.b2;
        filter.a1 = c.a1;
        filter.a2 = c.a2;
        filter.status = c.status;
        band.shownCoefficients[0].store(c.b0, kRelaxed);
        band.shownCoefficients[1].store(c.b1, kRelaxed);
        band.shownCoefficients[2].store(c.b2, kRelaxed);
        band.shownCoefficients[3].store(c.a1, kRelaxed);
        band.shownCoefficients[4].store(c.a2, kRelaxed);

        // A band at exact unity (0 dB bell or shelf) with silent states would return every
        // sample unchanged and keep its states at exactly 0: leaving it out gives the same bits.
        const bool unity = c.b0 == 1.0 && c.b1 == c.a1 && c.b2 == c.a2;
        if (unity && filter.s1L == 0.0 && filter.s1R == 0.0 && filter.s2L == 0.0 && filter.s2R == 0.0)
            continue;

        ActiveBand& a = active[static_cast<size_t>(activeCount++)];
        a.b0[0] = a.b0[1] = c.b0;
        a.b1[0] = a.b1[1] = c.b1;
        a.b2[0] = a.b2[1] = c.b2;
        a.a1[0] = a.a1[1] = c.a1;
        a.a2[0] = a.a2[1] = c.a2;
        a.states = &filter.s1L;
    }
}

namespace {
// One band's left/right coefficient pairs and its states (s1L, s1R, s2L, s2R from `states`).
BiquadLanes loadBand(const double* b0, const double* b1, const double* b2, const double* a1, const double* a2,
                     const double* states) {
    static_assert(offsetof(EqBandFilter, s1R) == offsetof(EqBandFilter, s1L) + sizeof(double) &&
                  offsetof(EqBandFilter, s2L) == offsetof(EqBandFilter, s1L) + 2 * sizeof(double) &&
                  offsetof(EqBandFilter, s2R) == offsetof(EqBandFilter, s1L) + 3 * sizeof(double));
    return {loadLanes(b0), loadLanes(b1),     loadLanes(b2),        loadLanes(a1),
            loadLanes(a2), loadLanes(states), loadLanes(states + 2)};
}
} // namespace

namespace {
// Two bands in series (or one, when second is null) from in[0..m) to out[0..m), the second one
// sample behind the first: two independent recursions per step instead of one. The common case
// runs without the per-sample checks and flushes; if the watch shows that one of them would have
// fired, the chunk is repeated from the stored states with them, so in[] must still hold the input.
void runBandPair(const Equaliser::ActiveBand& first, const Equaliser::ActiveBand* second, const Lanes* in,
                 Lanes* out, int m) {
    BiquadLanes u = loadBand(first.b0, first.b1, first.b2, first.a1, first.a2, first.states);
    const Equaliser::ActiveBand& other = second ? *second : first;
    BiquadLanes v = loadBand(other.b0, other.b1, other.b2, other.a1, other.a2, other.states);
    const BiquadLanes u0 = u, v0 = v;
    bool done = false;
    if (statesInMotion(u) && statesInMotion(v)) {
        ChunkWatch watch;
        if (second) {
            runSkewedPair(u, v, in, out, m,
                          [&watch](BiquadLanes& b, Lanes x) { return biquadStepUnchecked(b, x, watch); });
        } else {
            for (int j = 0; j < m; ++j)
                out[j] = biquadStepUnchecked(u, in[j], watch);
            v = u;
        }
        done = chunkNeededNoChecks(watch, u, v);
    }
    if (!done) {
        u = u0;
        v = v0;
        if (second) {
            runSkewedPair(u, v, in, out, m, [](BiquadLanes& b, Lanes x) { return biquadStep(b, x); });
        } else {
            for (int j = 0; j < m; ++j)
                out[j] = biquadStep(u, in[j]);
        }
    }
    storeLanes(first.states, u.s1);
    storeLanes(first.states + 2, u.s2);
    if (second) {
        storeLanes(second->states, v.s1);
        storeLanes(second->states + 2, v.s2);
    }
}

#if ZEPHYL_WIDE_LANES
// Four bands in series with AVX: bands 0|1 in one 256-bit register and 2|3 in another, band k
// running k samples behind band 0, so each step advances four independent recursions. Every
// band performs the operations of biquadStepUnchecked in the same order, so the results equal
// those of runBandPair bit for bit. The states are stored only when the watch shows that no check
// or flush would have fired; otherwise it returns false and leaves them as they were.
ZEPHYL_WIDE inline WideBiquads loadWide(const Equaliser::ActiveBand& lo, const Equaliser::ActiveBand& hi) {
    return {packLanes(lo.b0, hi.b0),
            packLanes(lo.b1, hi.b1),
            packLanes(lo.b2, hi.b2),
            packLanes(lo.a1, hi.a1),
            packLanes(lo.a2, hi.a2),
            packLanes(lo.states, hi.states),
            packLanes(lo.states + 2, hi.states + 2)};
}

ZEPHYL_WIDE inline void storeWide(const WideBiquads& w, const Equaliser::ActiveBand& lo,
                                  const Equaliser::ActiveBand& hi) {
    _mm_storeu_pd(lo.states, _mm256_castpd256_pd128(w.s1));
    _mm_storeu_pd(hi.states, _mm256_extractf128_pd(w.s1, 1));
    _mm_storeu_pd(lo.states + 2, _mm256_castpd256_pd128(w.s2));
    _mm_storeu_pd(hi.states + 2, _mm256_extractf128_pd(w.s2, 1));
}

ZEPHYL_WIDE bool runFourBandsWide(const Equaliser::ActiveBand* bands, const Lanes* in, Lanes* out, int m) {
    WideBiquads p = loadWide(bands[0], bands[1]), q = loadWide(bands[2], bands[3]);
    if (!statesInMotionWide(p) || !statesInMotionWide(q)) return false;
    WideWatch watch;
    __m256d yp = _mm256_setzero_pd(), yq = _mm256_setzero_pd();
    // Step t: band 0 takes sample t, band k the output of band k - 1 for sample t - k.
    for (int t = 0; t < m + 3; ++t) {
        const __m128d x = t < m ? _mm_loadu_pd(reinterpret_cast<const double*>(in + t)) : _mm_setzero_pd();
        const __m256d xp = _mm256_insertf128_pd(_mm256_castpd128_pd256(x), _mm256_castpd256_pd128(yp), 1);
        const __m256d xq = _mm256_permute2f128_pd(yp, yq, 0x21);
        if (t >= 3 && t < m) {
            yp = stepWide(p, xp, watch);
            yq = stepWide(q, xq, watch);
        } else {
            // Filling or draining the skew: a band with no sample at this step keeps its states.
            const auto idle = [t, m](int k) { return t - k < 0 || t - k >= m; };
            yp = stepWide(p, xp, watch, holdLanes(idle(0), idle(1)));
            yq = stepWide(q, xq, watch, holdLanes(idle(2), idle(3)));
        }
        if (t >= 3) _mm_storeu_pd(reinterpret_cast<double*>(out + (t - 3)), _mm256_extractf128_pd(yq, 1));
    }
    if (!chunkNeededNoChecksWide(watch, p, q)) return false;
    storeWide(p, bands[0], bands[1]);
    storeWide(q, bands[2], bands[3]);
    return true;
}
#endif
} // namespace

bool Equaliser::processBlock(float* l, float* r, int n, bool wide) {
    const int count = activeCount;
    if (count == 0 || n < 1) return false;
    bool ranWide = false;
    constexpr int kMaxFrames = 256;
    Lanes buffers[2][kMaxFrames];
    for (int base = 0; base < n; base += kMaxFrames) {
        const int m = n - base < kMaxFrames ? n - base : kMaxFrames;
        Lanes* x = buffers[0];
        Lanes* y = buffers[1];
        // A band's output is always finite, so only the chain's input needs the non-finite check.
        for (int j = 0; j < m; ++j) {
            const float a = l[base + j], b = r[base + j];
            x[j] = Lanes{std::isfinite(a) ? a : 0.0, std::isfinite(b) ? b : 0.0};
        }
        // Every sample still passes the bands in band order. Each group writes the other buffer,
        // so its input is still there should it need the repeat with recovery.
        int i = 0;
#if ZEPHYL_WIDE_LANES
        if (wide) {
            for (; i + 4 <= count; i += 4) {
                ranWide = true;
                const ActiveBand* group = active.data() + i;
                if (runFourBandsWide(group, x, y, m)) [[likely]] {
                    std::swap(x, y);
                } else {
                    runBandPair(group[0], &group[1], x, y, m);
                    runBandPair(group[2], &group[3], y, x, m);
                }
            }
        }
#else
        (void)wide;
#endif
        for (; i < count; i += 2) {
            const ActiveBand* second = i + 1 < count ? &active[static_cast<size_t>(i + 1)] : nullptr;
            runBandPair(active[static_cast<size_t>(i)], second, x, y, m);
            std::swap(x, y);
        }
        for (int j = 0; j < m; ++j) {
            l[base + j] = static_cast<float>(x[j][0]);
            r[base + j] = static_cast<float>(x[j][1]);
        }
    }
    return ranWide;
}

} // namespace zephyl
