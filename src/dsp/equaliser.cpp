// 24-band equaliser. Each band is an RBJ cookbook biquad (bilinear transform of the analog
// prototype, prewarped at the band frequency), designed in double and run in transposed direct
// form II, also in double: with 24 bands in series and low bands at high rates, single precision
// would put audible noise and coefficient error on the signal.
//
// Tick (every kEqStride samples of the engine's clock): every enabled band below the count
// advances its LFO by the stride and, where its design changed, is redesigned and passes a
// stability guard, so a half-updated band record or a host rate far outside the usual range can
// never make a band oscillate. Per sample: the chosen bands in band order, left then right; a
// channel whose state turns non-finite is cleared and outputs silence.

#include "dsp/equaliser.h"

#include "dsp/det_math.h"
#include "dsp/simd/double_lanes.h"
#include "dsp/simd/wide_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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
    for (EqBandFilter& f : filters) {
        f.s1L = f.s2L = f.s1R = f.s2R = 0.0;
        if (f.ramping) {
            f.b0 = f.e0, f.b1 = f.e1, f.b2 = f.e2, f.a1 = f.ea1, f.a2 = f.ea2;
            f.ramping = false;
        }
    }
    // The next tick builds the list again, the ramps ended.
    settingsChanged = true;
}

void Equaliser::takeSettings(float fs, float tempoBpm, bool snap) {
    if (!(fs > 0.0f) || !std::isfinite(fs)) {
        takenRate = 0.0;
        return;
    }
    const int count = limited(bandCount.load(kRelaxed), 0, kMaxEqBands);
    settingsChanged = settingsChanged || count != takenCount || takenRate != fs || takenTempo != tempoBpm;
    takenCount = count;
    takenRate = fs;
    takenTempo = tempoBpm;
    int glideSamples = 0;
    double pole = 0.0;
    anyMotion = false;
    for (int k = 0; k < count; ++k) {
        const EqBand& band = bands[static_cast<size_t>(k)];
        TakenBand& t = taken[static_cast<size_t>(k)];
        const TakenBand was = t;
        t.enabled = band.enabled.load(kRelaxed);
        t.type = band.type.load(kRelaxed);
        t.freq = band.freq.load(kRelaxed);
        t.gain = band.gain.load(kRelaxed);
        t.q = band.q.load(kRelaxed);
        t.lfoOn = band.lfoOn.load(kRelaxed);
        t.lfoSync = band.lfoSync.load(kRelaxed);
        t.lfoDiv = band.lfoDiv.load(kRelaxed);
        t.lfoWave = band.lfoWave.load(kRelaxed);
        t.lfoRate = band.lfoRate.load(kRelaxed);
        t.lfoDepth = band.lfoDepth.load(kRelaxed);
        settingsChanged = settingsChanged || std::memcmp(&was, &t, sizeof t) != 0;

        EqBandFilter& f = filters[static_cast<size_t>(k)];
        // The frequency glides in octaves, so a sweep moves evenly on the ear's scale.
        const float pitch = static_cast<float>(det::log(std::max(static_cast<double>(t.freq), 1.0)) * det::detail::kInvLn2);
        if (snap) {
            f.gainGlide.snap(t.gain);
            f.pitchGlide.snap(pitch);
        } else if (t.gain != f.gainGlide.target || pitch != f.pitchGlide.target) {
            if (glideSamples == 0) {
                glideSamples = std::max(1, static_cast<int>(kGlideSeconds * fs + 0.5f));
                pole = 1.0 - det::exp(-1.0 / (static_cast<double>(kGlideRoundingSeconds) * fs));
            }
            f.gainGlide.retarget(t.gain, glideSamples, pole);
            f.pitchGlide.retarget(pitch, glideSamples, pole);
        }
        anyMotion = anyMotion || f.ramping ||
                    (t.enabled && (t.lfoOn || f.gainGlide.moving() || f.pitchGlide.moving()));
    }
}

namespace {
// A band LFO's phase moved on by `frames` samples at `rate` Hz; stored and returned.
double advanceBandLfo(EqBand& band, double frames, double rate, float tempoBpm, bool sync, int division,
                      float rateHz) {
    const double lfoHz = sync ? (tempoBpm / 60.0) / eqDivisionBeatsPerCycle(division) : static_cast<double>(rateHz);
    double phase = band.lfoPhase.load(kRelaxed);
    if (!std::isfinite(phase)) phase = 0.0; // a corrupt phase restarts the cycle
    phase = std::fmod(phase + frames * lfoHz / rate, 1.0);
    if (!std::isfinite(phase)) phase = 0.0;
    band.lfoPhase.store(phase, kRelaxed);
    return phase;
}

void setCoefficients(EqBandFilter& f, const EqCoefficients& c) {
    f.b0 = c.b0, f.b1 = c.b1, f.b2 = c.b2, f.a1 = c.a1, f.a2 = c.a2;
}
} // namespace

void Equaliser::prepareBlock(int frames, float fs, float tempoBpm) {
    takeSettings(fs, tempoBpm, true);
    designBands(frames > 0 ? static_cast<double>(frames) : 0.0, false);
}

void Equaliser::designBands(double lfoFrames, bool glide) {
    activeCount = 0;
    const double rate = takenRate;
    if (!(rate > 0.0)) return;
    const double maxFreq = kMaxFreqFactor * rate;
    bool moving = false;
    for (int k = 0; k < takenCount; ++k) {
        const TakenBand& t = taken[static_cast<size_t>(k)];
        EqBandFilter& filter = filters[static_cast<size_t>(k)];
        if (filter.ramping) {
            // The stretch before ended on its target: the ramp starts from exactly there.
            filter.b0 = filter.e0, filter.b1 = filter.e1, filter.b2 = filter.e2;
            filter.a1 = filter.ea1, filter.a2 = filter.ea2;
            filter.ramping = false;
        }
        if (!t.enabled) continue;
        EqBand& band = bands[static_cast<size_t>(k)];

        // A gliding band is designed for the end of the stretch and ramps there.
        const bool gliding = glide && (filter.gainGlide.moving() || filter.pitchGlide.moving());
        if (gliding) {
            filter.gainGlide.advance(kEqStride);
            filter.pitchGlide.advance(kEqStride);
        }
        double f = filter.pitchGlide.moving() ? det::exp2(filter.pitchGlide.value) : static_cast<double>(t.freq);
        const double gain = filter.gainGlide.moving() ? filter.gainGlide.value : static_cast<double>(t.gain);
        moving = moving || filter.gainGlide.moving() || filter.pitchGlide.moving() || t.lfoOn;
        if (t.lfoOn) {
            const double phase = advanceBandLfo(band, lfoFrames, rate, takenTempo, t.lfoSync, t.lfoDiv, t.lfoRate);
            const double w = eqLfoWave(t.lfoWave, phase - std::floor(phase));
            f *= det::exp2(kSwingOctaves * t.lfoDepth * w);
        }
        f = f > maxFreq ? maxFreq : f;
        f = f < kLfoMinFreqHz ? kLfoMinFreqHz : f;

        // Written so that a NaN (which equals nothing) is designed again, to the guard's answer.
        const bool same = filter.designedType == t.type && filter.designedFreq == f && filter.designedGain == gain &&
                          filter.designedQ == t.q && filter.designedRate == rate;
        if (!same) {
            band.modFreq.store(static_cast<float>(f), kRelaxed);
            const EqCoefficients c = designEqBand(t.type, f, gain, t.q, rate);
            filter.designedType = t.type;
            filter.designedFreq = f;
            filter.designedGain = gain;
            filter.designedQ = t.q;
            filter.designedRate = rate;
            filter.typeUsed = (t.type >= kLowShelf && t.type <= kNotch) ? t.type : kBell;
            filter.status = c.status;
            band.shownCoefficients[0].store(c.b0, kRelaxed);
            band.shownCoefficients[1].store(c.b1, kRelaxed);
            band.shownCoefficients[2].store(c.b2, kRelaxed);
            band.shownCoefficients[3].store(c.a1, kRelaxed);
            band.shownCoefficients[4].store(c.a2, kRelaxed);
            if (gliding) {
                // A straight line from the coefficients in use to the new design; the stable
                // region of (a1, a2) is convex, so every point on the way is stable too.
                constexpr double kPerSample = 1.0 / kEqStride;
                filter.e0 = c.b0, filter.e1 = c.b1, filter.e2 = c.b2, filter.ea1 = c.a1, filter.ea2 = c.a2;
                filter.d0 = (c.b0 - filter.b0) * kPerSample;
                filter.d1 = (c.b1 - filter.b1) * kPerSample;
                filter.d2 = (c.b2 - filter.b2) * kPerSample;
                filter.da1 = (c.a1 - filter.a1) * kPerSample;
                filter.da2 = (c.a2 - filter.a2) * kPerSample;
                filter.ramping = true;
            } else {
                setCoefficients(filter, {c.b0, c.b1, c.b2, c.a1, c.a2, c.status});
            }
        }

        // A ramp must be ended by the next tick.
        moving = moving || filter.ramping;
        // A band at exact unity (0 dB bell or shelf) with silent states would return every
        // sample unchanged and keep its states at exactly 0: leaving it out gives the same bits.
        const bool unity = !filter.ramping && filter.b0 == 1.0 && filter.b1 == filter.a1 && filter.b2 == filter.a2;
        if (unity && filter.s1L == 0.0 && filter.s1R == 0.0 && filter.s2L == 0.0 && filter.s2R == 0.0) continue;

        ActiveBand& a = active[static_cast<size_t>(activeCount++)];
        a.b0[0] = a.b0[1] = filter.b0;
        a.b1[0] = a.b1[1] = filter.b1;
        a.b2[0] = a.b2[1] = filter.b2;
        a.a1[0] = a.a1[1] = filter.a1;
        a.a2[0] = a.a2[1] = filter.a2;
        a.states = &filter.s1L;
        a.ramp = filter.ramping ? &filter : nullptr;
    }
    anyMotion = moving;
    settingsChanged = false;
}

bool Equaliser::runClocked(float* l, float* r, int n, long long clock, bool wide) {
    bool ranWide = false;
    for (int done = 0; done < n;) {
        const int offset = static_cast<int>(clock % kEqStride);
        // At a tick, only what can have changed is looked at: with nothing moving and no new
        // setting since the last design, the bands chosen stand.
        if (offset == 0 && (anyMotion || settingsChanged)) designBands(kEqStride, true);
        const int m = std::min(n - done, kEqStride - offset);
        if (l && processStretch(l + done, r + done, m, offset, wide)) ranWide = true;
        done += m;
        clock += m;
    }
    return ranWide;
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

namespace {
// A gliding band from in[0..m) to out[0..m), `offset` samples into its stretch: its coefficients
// move on by their increments every sample, so it runs alone, with the checked step.
void runRampBand(const Equaliser::ActiveBand& band, const Lanes* in, Lanes* out, int m, int offset) {
    const EqBandFilter& f = *band.ramp;
    BiquadLanes b = loadBand(band.b0, band.b1, band.b2, band.a1, band.a2, band.states);
    for (int j = 0; j < m; ++j) {
        // From the stretch's start each time, so that the line does not depend on where a
        // chunk begins.
        const double k = static_cast<double>(offset + j + 1);
        b.b0 = Lanes{f.b0 + f.d0 * k, f.b0 + f.d0 * k};
        b.b1 = Lanes{f.b1 + f.d1 * k, f.b1 + f.d1 * k};
        b.b2 = Lanes{f.b2 + f.d2 * k, f.b2 + f.d2 * k};
        b.a1 = Lanes{f.a1 + f.da1 * k, f.a1 + f.da1 * k};
        b.a2 = Lanes{f.a2 + f.da2 * k, f.a2 + f.da2 * k};
        out[j] = biquadStep(b, in[j]);
    }
    storeLanes(band.states, b.s1);
    storeLanes(band.states + 2, b.s2);
}
} // namespace

bool Equaliser::processStretch(float* l, float* r, int n, int offset, bool wide) {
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
        // Every sample still passes the bands in band order: each run of fixed bands in groups,
        // a gliding band on its own. Each group writes the other buffer, so its input is still
        // there should it need the repeat with recovery.
        for (int i = 0; i < count;) {
            if (active[static_cast<size_t>(i)].ramp) {
                runRampBand(active[static_cast<size_t>(i)], x, y, m, offset + base);
                std::swap(x, y);
                ++i;
                continue;
            }
            int end = i + 1;
            while (end < count && !active[static_cast<size_t>(end)].ramp) ++end;
#if ZEPHYL_WIDE_LANES
            if (wide) {
                for (; i + 4 <= end; i += 4) {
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
            for (; i < end; i += 2) {
                const ActiveBand* second = i + 1 < end ? &active[static_cast<size_t>(i + 1)] : nullptr;
                runBandPair(active[static_cast<size_t>(i)], second, x, y, m);
                std::swap(x, y);
            }
            i = end;
        }
        for (int j = 0; j < m; ++j) {
            l[base + j] = static_cast<float>(x[j][0]);
            r[base + j] = static_cast<float>(x[j][1]);
        }
    }
    return ranWide;
}

} // namespace zephyl
