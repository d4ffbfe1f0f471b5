// Delay section, once per sample after the lines were written for this sample.
//
// Single-tap modes ("BBD", "TZF", "COMB", "ENV") map a 0..1 position (LFO x depth + F_Dly, plus
// the gate or, for "ENV", half the envelope) linearly onto 0.2..12.5 ms (0.2..3 ms for the comb).
// A sweep that would run past an end of the range is scaled into it instead of clipped: it still
// reaches the end, but moves all the time, where a clipped one stood still on a fixed comb.
// "CHORUS" reads two voices per channel a quarter cycle apart; "ENSEMBLE" three voices a third of
// a cycle apart, each bent by a slow drift sine, so the voices never beat in step. All taps are
// four-point Hermite reads, whose error stays inaudible at the slow sweep speeds used here.
//
// The Hermite cubic ((c3 t + c2) t + c1) t + x0 is linear in the four samples, so it is the dot
// product of [xm x0 x1 x2] with weights that depend on the fraction t only:
//   wm = -t/2 + t^2 - t^3/2,  w0 = 1 - 5t^2/2 + 3t^3/2,  w1 = t/2 + 2t^2 - 3t^3/2,  w2 = -t^2/2 + t^3/2
// (x0 at t = 0 and x1 at t = 1 exactly). The fractions are known a chunk ahead, so the weights are
// computed there, four samples at a time and with each voice's mix gain folded in; per sample a
// tap is one four-float load from the guarded ring and one multiply, and both channels' voices
// are summed in one horizontal add.
//
// The tone filter is a one-pole low-pass whose pole is solved from |H(fc)|^2 = 1/2, so fc is the
// exact -3 dB point: c = 2 - cos(w), p = c - sqrt(c^2 - 1). It stands in for the bucket-brigade
// anti-alias filter (delay dependent) and darkens the chorus and ensemble repeats.
//
// Feedback adds softClip(k w) to the flanger lines at the write position, so the loop cannot run
// away: one injected sample adds at most 1 in magnitude, whatever F_Feed and the signal are.

#include "dsp/delay_section.h"

#include "dsp/det_math.h"
#include "dsp/parameter_laws.h"

#include "dsp/simd/vector_math.h"

#include <algorithm>
#include <cmath>

namespace zephyl {

namespace {
constexpr float kFeedbackGain[6] = {0.97f, 0.97f, 0.97f, 0.97f, 0.52f, 0.42f};
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kSin120 = 0.866025403784f; // sin(2 pi / 3)
constexpr int kGateTargetFlanger = 2;      // Gt_Tgt of the gate stepping the flanger sweep

// Limits v to [0, 1]; NaN becomes 0 so the display never receives a non-finite position.
inline float unitOrZero(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// A non-finite tap (only after non-finite input reached a line) is neither heard nor fed back,
// so the lines heal once the bad samples have been overwritten.
inline float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Samples per ms, then the [1, 16380] limit and the sanitising rule, as in delayMsToSamples.
inline float msToTap(float delayMs, float samplesPerMs) {
    return sanitizeDelay(clampf(delayMs * samplesPerMs, 1.0f, kMaxDelaySamples));
}

// Each voice's share of its channel's wet signal, per mode and tap (left taps first).
constexpr float kSingleTapGain[2] = {1.0f, 1.0f};
constexpr float kChorusGain[4] = {0.55f, 0.45f, 0.55f, 0.45f};
constexpr float kEnsembleGain[6] = {0.36f, 0.36f, 0.36f, 0.36f, 0.36f, 0.36f};

// Sums of the lanes of a and of b: {a0 + a1 + a2 + a3, b0 + b1 + b2 + b3}, in SSE2 shuffles.
inline FloatVec2 sumLanes(FloatVec4 a, FloatVec4 b) {
    const FloatVec4 s = __builtin_shufflevector(a, b, 0, 4, 1, 5) + __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const FloatVec4 r = s + __builtin_shufflevector(s, s, 2, 3, 2, 3);
    return __builtin_shufflevector(r, r, 0, 1);
}

// finiteOrZero and flushTiny on both lanes.
inline FloatVec2 finiteOrZeroPair(FloatVec2 v) {
    return (v - v) == FloatVec2{} ? v : FloatVec2{};
}
inline FloatVec2 flushTinyPair(FloatVec2 v) {
    const IntVec2 magnitude = {0x7fffffff, 0x7fffffff};
    return (FloatVec2)((IntVec2)v & magnitude) < kFlushThreshold ? FloatVec2{} : v;
}

// Wave index of lfoWave4 that yields the sine (0 and anything outside 1..5).
inline bool isSineWave(int wave) {
    return wave < 1 || wave > 5;
}

// The right channel's phase offset 0.5 x F_Sprd as a rotation. With the sine wave the voices'
// values follow from one sin/cos pair by angle addition instead of one sine call per voice: the
// offsets of a quarter and a third of a cycle are fixed rotations too.
struct SpreadRotation {
    float cosA = 1.0f, sinA = 0.0f;
};

inline SpreadRotation spreadRotation(float spread01) {
    const float a = kTwoPi * (0.5f * spread01);
    return {det::cos(a), det::sin(a)};
}

// clampf, sanitizeDelay and unitOrZero for four or eight values, with the same NaN rules, as lane
// minima and maxima: min(hi, v) is v > hi ? hi : v and max(lo, .) then v < lo ? lo : . for every v
// (a NaN passes both), and min(1, v) followed by max(., 0) maps NaN to 0.
template <class V> [[gnu::always_inline]] inline V clampLanes(V v, float lo, float hi) {
    return maxLanes(V{} + lo, minLanes(V{} + hi, v));
}
template <class V> [[gnu::always_inline]] inline V msToTapLanes(V delayMs, float samplesPerMs) {
    const V d = clampLanes(delayMs * samplesPerMs, 1.0f, kMaxDelaySamples);
    // After the limits only NaN is left non-finite; it becomes 0 (max(d, 0) keeps every other d,
    // which is at least 1), and sanitizeDelay's own limits then hold already.
    return maxLanes(d, V{});
}
template <class V> [[gnu::always_inline]] inline V unitOrZeroLanes(V v) {
    return maxLanes(minLanes(V{} + 1.0f, v), V{});
}
inline FloatVec4 clampVec4(FloatVec4 v, float lo, float hi) {
    return clampLanes(v, lo, hi);
}
inline FloatVec4 msToTap4(FloatVec4 delayMs, float samplesPerMs) {
    return msToTapLanes(delayMs, samplesPerMs);
}
inline FloatVec4 unitOrZero4(FloatVec4 v) {
    return unitOrZeroLanes(v);
}

// The phase's fraction, v - floor(v), for phases of at most a few cycles: the whole part by
// truncation, one less where that rounded up (a negative v).
inline FloatVec4 frac4(FloatVec4 v) {
    FloatVec4 whole = __builtin_convertvector(__builtin_convertvector(v, IntVec4), FloatVec4);
    whole = whole > v ? whole - 1.0f : whole;
    return v - whole;
}

// sin(theta), sin(theta + 2 pi / 3), sin(theta + 4 pi / 3) from s = sin(theta), c = cos(theta).
inline void thirdsOfACycle(FloatVec4 s, FloatVec4 c, FloatVec4 out[3]) {
    out[0] = s;
    out[1] = -0.5f * s + kSin120 * c;
    out[2] = -0.5f * s - kSin120 * c;
}

// The voice laws, for four samples at once: the delays in ms of every voice from the flanger
// (and drift) phases and the gate modulation nL/nR. The one place that defines the "CHORUS" and
// "ENSEMBLE" voices; chorusVoiceDelaysMs and ensembleVoiceDelaysMs read one lane of them.
struct ChorusLanes {
    FloatVec4 left[2], right[2];
};
struct EnsembleLanes {
    FloatVec4 left[3], right[3];
};

[[gnu::always_inline]] inline ChorusLanes chorusDelays(const DelaySettings& p, FloatVec4 delayPos, FloatVec4 phase,
                                                       FloatVec4 gateModL, FloatVec4 gateModR,
                                                       SpreadRotation rot) {
    FloatVec4 wL1, wL2, wR1, wR2;
    if (isSineWave(p.F_Wave)) {
        FloatVec4 s, c;
        sinCosLanes(kTwoPi * phase, s, c);
        wL1 = s;
        wL2 = c; // a quarter cycle on
        wR1 = s * rot.cosA + c * rot.sinA;
        wR2 = c * rot.cosA - s * rot.sinA;
    } else {
        const FloatVec4 q1 = frac4(phase + 0.5f * p.F_Sprd);
        wL1 = lfoWave4(p.F_Wave, phase);
        wL2 = lfoWave4(p.F_Wave, frac4(phase + 0.25f));
        wR1 = lfoWave4(p.F_Wave, q1);
        wR2 = lfoWave4(p.F_Wave, frac4(q1 + 0.25f));
    }
    const DelayRangeMs range = delayRangeMs(kDelayChorus);
    const FloatVec4 base = static_cast<float>(range.lowest) + static_cast<float>(range.span) * delayPos;
    const float sweep = 5.2f * p.F_Dpth;
    const FloatVec4 nL = 2.5f * gateModL, nR = 2.5f * gateModR;
    ChorusLanes d;
    d.left[0] = clampLanes(wL1 * sweep + base + nL, 1.0f, 38.0f);
    d.left[1] = clampLanes(wL2 * sweep + base + 1.8f + nL, 1.0f, 38.0f);
    d.right[0] = clampLanes(wR1 * sweep + base + 0.6f + nR, 1.0f, 38.0f);
    d.right[1] = clampLanes(wR2 * sweep + base + 2.4f + nR, 1.0f, 38.0f);
    return d;
}

[[gnu::always_inline]] inline EnsembleLanes ensembleDelays(const DelaySettings& p, FloatVec4 delayPos, FloatVec4 phase,
                                                           FloatVec4 driftPhase, FloatVec4 gateModL,
                                                           FloatVec4 gateModR, SpreadRotation rot) {
    FloatVec4 aL[3], aR[3], bL[3], bR[3];
    FloatVec4 ds, dc;
    sinCosLanes(kTwoPi * driftPhase, ds, dc);
    thirdsOfACycle(ds, dc, bL);
    thirdsOfACycle(ds * rot.cosA + dc * rot.sinA, dc * rot.cosA - ds * rot.sinA, bR);
    if (isSineWave(p.F_Wave)) {
        FloatVec4 s, c;
        sinCosLanes(kTwoPi * phase, s, c);
        thirdsOfACycle(s, c, aL);
        thirdsOfACycle(s * rot.cosA + c * rot.sinA, c * rot.cosA - s * rot.sinA, aR);
    } else {
        constexpr float kOffset[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
        const float spread = 0.5f * p.F_Sprd;
        for (int k = 0; k < 3; ++k) {
            aL[k] = lfoWave4(p.F_Wave, frac4(phase + kOffset[k]));
            aR[k] = lfoWave4(p.F_Wave, frac4(phase + spread + kOffset[k]));
        }
    }
    const DelayRangeMs range = delayRangeMs(kDelayEnsemble);
    const FloatVec4 base = static_cast<float>(range.lowest) + static_cast<float>(range.span) * delayPos;
    const float sweep = 6.0f * p.F_Dpth;
    const FloatVec4 nL = 3.0f * gateModL, nR = 3.0f * gateModR;
    // Upper limit first, then the lower one.
    const auto limit = [](FloatVec4 v) {
        const FloatVec4 zero = {};
        v = 42.0f < v ? zero + 42.0f : v;
        return v < 1.5f ? zero + 1.5f : v;
    };
    EnsembleLanes d;
    for (int k = 0; k < 3; ++k) {
        const float stagger = 1.4f * static_cast<float>(k);
        d.left[k] = limit((0.82f * aL[k] + 0.18f * bL[k]) * sweep + base + stagger + nL);
        d.right[k] = limit((0.82f * aR[k] + 0.18f * bR[k]) * sweep + base + stagger + 0.5f + nR);
    }
    return d;
}

// F_Dly of samples j .. j + 3 of the chunk.
[[gnu::always_inline]] inline FloatVec4 delayPosAt(const DelaySettings& p, int j) {
    return p.F_DlyAt ? loadVec4(p.F_DlyAt + j) : FloatVec4{} + p.F_Dly;
}
} // namespace

float toneFilterPole(float cutoffHz, float fs) {
    float fc = cutoffHz > 0.48f * fs ? 0.48f * fs : cutoffHz;
    fc = fc < 200.0f ? 200.0f : fc;
    const float c = 2.0f - det::cos(kTwoPi * fc / fs);
    return c - std::sqrt(c * c - 1.0f);
}

float delayMsToSamples(float delayMs, float fs) {
    return msToTap(delayMs, 0.001f * fs);
}

ChorusVoiceDelays chorusVoiceDelaysMs(const DelaySettings& p, float flangerPhase, StereoPair gateMod) {
    const FloatVec4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const ChorusLanes d =
        chorusDelays(p, p.F_Dly * one, flangerPhase * one, gateMod.l * one, gateMod.r * one, spreadRotation(p.F_Sprd));
    return {{d.left[0][0], d.left[1][0]}, {d.right[0][0], d.right[1][0]}};
}

EnsembleVoiceDelays ensembleVoiceDelaysMs(const DelaySettings& p, float flangerPhase, float driftPhase,
                                          StereoPair gateMod) {
    const FloatVec4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const EnsembleLanes d = ensembleDelays(p, p.F_Dly * one, flangerPhase * one, driftPhase * one, gateMod.l * one,
                                           gateMod.r * one, spreadRotation(p.F_Sprd));
    EnsembleVoiceDelays out;
    for (int k = 0; k < 3; ++k) {
        out.left[k] = d.left[k][0];
        out.right[k] = d.right[k][0];
    }
    return out;
}

void DelaySection::reset() {
    for (auto* line : {&flangerLineL, &flangerLineR, &dryLineL, &dryLineR})
        std::fill(line->stored.begin(), line->stored.end(), 0.0f);
    writeIndex = 0;
    tone[0].y1 = tone[1].y1 = 0.0f;
    out = {};
}

int thruZeroDryDelaySamples(float fs) {
    return std::min(static_cast<int>(0.0021f * fs), 16364);
}

void DelaySection::prepareBlock(float fs) {
    tzfDryDelay = thruZeroDryDelaySamples(fs);
}

void DelaySection::write(StereoPair flangerInput, StereoPair dryInput) {
    const size_t at = static_cast<size_t>(writeIndex + 1);
    flangerLineL.stored[at] = flangerInput.l;
    flangerLineR.stored[at] = flangerInput.r;
    dryLineL.stored[at] = dryInput.l;
    dryLineR.stored[at] = dryInput.r;
    if (DelayRing::hasGuardCopy(writeIndex)) {
        const size_t copy = DelayRing::guardSlot(writeIndex);
        flangerLineL.stored[copy] = flangerInput.l;
        flangerLineR.stored[copy] = flangerInput.r;
        dryLineL.stored[copy] = dryInput.l;
        dryLineR.stored[copy] = dryInput.r;
    }
}

void DelaySection::designTone(float cutoffHz, float fs) {
    const float pole = toneFilterPole(cutoffHz, fs);
    designedCutoffHz = cutoffHz;
    designedRate = fs;
    tone[0].inWeight = tone[1].inWeight = 1.0f - pole;
    tone[0].fbWeight = tone[1].fbWeight = -pole;
}

void DelaySection::updateSpread(float spread01) {
    const SpreadRotation rot = spreadRotation(spread01);
    spreadKey = spread01;
    spreadCos = rot.cosA;
    spreadSin = rot.sinA;
}

bool DelaySection::readsFlangerLfo(const DelaySettings& p) {
    // The parameter path only stores 0..5; anything else is treated as the nearest mode.
    const int mode = std::clamp(p.F_Mode, static_cast<int>(kDelayBbd), static_cast<int>(kDelayEnsemble));
    return mode < kDelayChorus && p.F_Dpth != 0.0f;
}

SweepScale singleTapSweep(const DelaySettings& p) {
    // The modulation value lies in [-1, 1] (the "ENV" blend too, for an envelope within 0..1),
    // the gate's in [-Gt_Dpth, Gt_Dpth] when it steps the flanger.
    const float depth = 0.5f * std::fabs(p.F_Dpth);
    const bool gated = p.Gt_En && p.Gt_Tgt == kGateTargetFlanger;
    const float gate = gated ? 0.25f * std::fabs(p.Gt_Dpth) : 0.0f;
    const float lowest = p.F_Dly - depth - gate, highest = p.F_Dly + depth + gate;
    // Inside the range, or nothing to scale: the plain law.
    if (!(lowest < 0.0f || highest > 1.0f) || !(highest > lowest)) return {0.5f * p.F_Dpth, p.F_Dly, 0.25f, 1.0f, false};
    // The span the clipped sweep would reach, travelled end to end: an affine map of the sum.
    const float from = lowest > 0.0f ? lowest : 0.0f, to = highest < 1.0f ? highest : 1.0f;
    const float k = (to - from) / (highest - lowest);
    return {0.5f * p.F_Dpth * k, from + (p.F_Dly - lowest) * k, 0.25f * k, k, true};
}

void DelaySection::prepareSingleTap(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                                    const float* gateModR, const float* envelope, int n, float fs) {
    const int mode = chunkMode;
    const SweepScale sweep = singleTapSweep(p);
    const float depth = sweep.depth, gateWeight = sweep.gate;
    const DelayRangeMs range = delayRangeMs(mode);
    const float lowest = static_cast<float>(range.lowest), span = static_cast<float>(range.span);
    const float samplesPerMs = 0.001f * fs;
    const FloatVec4 one = FloatVec4{} + 1.0f;
    for (int j = 0; j < roundUpToVec4(n); j += 4) {
        FloatVec4 uL = loadVec4(lfo.fL + j), uR = loadVec4(lfo.fR + j);
        if (mode == kDelayEnvelope) {
            const FloatVec4 env = 0.5f * (2.0f * loadVec4(envelope + j) - 1.0f);
            uL = 0.5f * uL + env;
            uR = 0.5f * uR + env;
        }
        // NaN positions pass through the clamp on purpose: they end as a sanitised delay of 0.
        // A gliding F_Dly moves the centre along the same scale.
        const FloatVec4 dly = delayPosAt(p, j);
        const FloatVec4 at = sweep.scaled ? sweep.centre + sweep.centreScale * (dly - p.F_Dly) : dly;
        const FloatVec4 posL = clampVec4(uL * depth + at + gateWeight * loadVec4(gateModL + j), 0.0f, 1.0f);
        const FloatVec4 posR = clampVec4(uR * depth + at + gateWeight * loadVec4(gateModR + j), 0.0f, 1.0f);
        const FloatVec4 dL = msToTap4(posL * span + lowest, samplesPerMs);
        storeVec4(tapDelay[0] + j, dL);
        storeVec4(tapDelay[1] + j, msToTap4(posR * span + lowest, samplesPerMs));
        storeVec4(position + j, unitOrZero4(posL));
        if (mode != kDelayBbd) continue;
        // The bucket-brigade clock falls as the delay grows, and its anti-alias filter with it.
        const FloatVec4 clocked = 0.45f * fs / maxLanes(dL, one);
        storeVec4(bbdCutoff + j, maxLanes(FloatVec4{} + 2500.0f, minLanes(FloatVec4{} + 16000.0f, clocked)));
    }
    if (mode == kDelayBbd) designBbdTone(n, fs);
}

// The tone coefficient of every sample of the chunk, designed here rather than inside the
// per-sample loop: the same designs in the same order. Mostly the cutoff sits on its 2500 Hz floor
// for the whole chunk and one check covers it.
void DelaySection::designBbdTone(int n, float fs) {
    if (n < 1) return;
    const float first = bbdCutoff[0];
    IntVec4 differs = {};
    int j = 0;
    for (; j + 4 <= n; j += 4)
        differs |= loadVec4(bbdCutoff + j) != first;
    bool uniform = (differs[0] | differs[1] | differs[2] | differs[3]) == 0;
    for (; j < n; ++j)
        uniform = uniform && bbdCutoff[j] == first;
    if (uniform) {
        setToneCutoff(first, fs);
        const FloatVec4 in = FloatVec4{} + tone[0].inWeight, fb = FloatVec4{} + tone[0].fbWeight;
        for (int i = 0; i < roundUpToVec4(n); i += 4) {
            storeVec4(bbdToneIn + i, in);
            storeVec4(bbdToneFb + i, fb);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        setToneCutoff(bbdCutoff[i], fs);
        bbdToneIn[i] = tone[0].inWeight;
        bbdToneFb[i] = tone[0].fbWeight;
    }
}

void DelaySection::prepareChorus(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                                 const float* gateModR, int n, float fs) {
    if (!(p.F_Sprd == spreadKey)) updateSpread(p.F_Sprd);
    const float samplesPerMs = 0.001f * fs;
    for (int j = 0; j < roundUpToVec4(n); j += 4) {
        const ChorusLanes d = chorusDelays(p, delayPosAt(p, j), loadVec4(lfo.flangerPhase + j), loadVec4(gateModL + j),
                                           loadVec4(gateModR + j), {spreadCos, spreadSin});
        storeVec4(tapDelay[0] + j, msToTap4(d.left[0], samplesPerMs));
        storeVec4(tapDelay[1] + j, msToTap4(d.left[1], samplesPerMs));
        storeVec4(tapDelay[2] + j, msToTap4(d.right[0], samplesPerMs));
        storeVec4(tapDelay[3] + j, msToTap4(d.right[1], samplesPerMs));
        storeVec4(position + j, unitOrZero4((d.left[0] - 7.0f) / 22.0f));
    }
    setToneCutoff(11500.0f, fs);
}

void DelaySection::prepareEnsemble(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                                   const float* gateModR, int n, float fs) {
    if (!(p.F_Sprd == spreadKey)) updateSpread(p.F_Sprd);
    const float samplesPerMs = 0.001f * fs;
    for (int j = 0; j < roundUpToVec4(n); j += 4) {
        const EnsembleLanes d =
            ensembleDelays(p, delayPosAt(p, j), loadVec4(lfo.flangerPhase + j), loadVec4(lfo.driftPhase + j),
                           loadVec4(gateModL + j), loadVec4(gateModR + j), {spreadCos, spreadSin});
        for (int k = 0; k < 3; ++k) {
            storeVec4(tapDelay[k] + j, msToTap4(d.left[k], samplesPerMs));
            storeVec4(tapDelay[3 + k] + j, msToTap4(d.right[k], samplesPerMs));
        }
        storeVec4(position + j, unitOrZero4((d.left[0] - 9.0f) / 26.0f));
    }
    setToneCutoff(13500.0f, fs);
}

// The read position of every tap of the chunk as the one-sample read forms it at sample j, when
// the write index has moved on by j (the delays are already sanitised): the ring index and the
// fraction t, and from t the four Hermite weights of the tap, scaled by the voice's gain.
namespace {
// Four samples' Hermite weights per point, transposed to four weights per sample at w[0..3].
inline void storeWeights4(float (*w)[4], FloatVec4 wm, FloatVec4 w0, FloatVec4 w1, FloatVec4 w2) {
    const FloatVec4 lo01 = __builtin_shufflevector(wm, w0, 0, 4, 1, 5);
    const FloatVec4 hi01 = __builtin_shufflevector(wm, w0, 2, 6, 3, 7);
    const FloatVec4 lo23 = __builtin_shufflevector(w1, w2, 0, 4, 1, 5);
    const FloatVec4 hi23 = __builtin_shufflevector(w1, w2, 2, 6, 3, 7);
    storeVec4(w[0], __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5));
    storeVec4(w[1], __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7));
    storeVec4(w[2], __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5));
    storeVec4(w[3], __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7));
}
} // namespace

void DelaySection::locateTaps(int taps, int n, const float* gains) {
    constexpr int kMask = kDelayLineLength - 1;
    const FloatVec8 ring = FloatVec8{} + static_cast<float>(kDelayLineLength);
    // Eight samples per step; the tap arrays hold whole eight-sample groups, and the delays past
    // the chunk (left from an earlier chunk, or 0) are sanitised values too.
    const int groups = roundUpToVec8(n);
    // The write position of each sample of the chunk, shared by all taps.
    alignas(32) float writeAt[kChunkFrames];
    for (int j = 0; j < groups; j += 4)
        storeVec4(writeAt + j,
                  __builtin_convertvector((IntVec4{0, 1, 2, 3} + (writeIndex + j)) & kMask, FloatVec4));
    for (int k = 0; k < taps; ++k) {
        // wm, w0 and w2 in Horner form with the gain g in their coefficients, w1 as g minus the
        // other three (the weights sum to 1); with g = 1 they give exactly [0 1 0 0] at t = 0.
        const float g = gains[k];
        const float m1 = -0.5f * g, m2 = g, m3 = -0.5f * g;
        const float z2 = -2.5f * g, z3 = 1.5f * g;
        const float q2 = -0.5f * g, q3 = 0.5f * g;
        for (int j = 0; j < groups; j += 8) {
            FloatVec8 position = loadVec8(writeAt + j) - loadVec8(tapDelay[k] + j);
            // The wrap below 0, with the sign bit as the mask: the position is never -0 or NaN
            // (the delays are at least +0, and x - x is +0), so it is set exactly where
            // position < 0, without an eight-lane compare (see lowHalf).
            position += (FloatVec8)((IntVec8)ring & ((IntVec8)position >> 31));
            // With the delay in [0, 16380] the position lies in [0, 16384], so t = position - i is
            // already in [0, 1) and its limit to [0, 1] changes nothing.
            const IntVec8 i = __builtin_convertvector(position, IntVec8);
            const FloatVec8 t = position - __builtin_convertvector(i, FloatVec8);
            const IntVec8 masked = i & kMask;
            __builtin_memcpy(tapIndex[k] + j, &masked, sizeof masked);

            const FloatVec8 t2 = t * t;
            const FloatVec8 wm = t * (m1 + t * (m2 + t * m3));
            const FloatVec8 w0 = g + t2 * (z2 + t * z3);
            const FloatVec8 w2 = t2 * (q2 + t * q3);
            const FloatVec8 w1 = g - (wm + w0 + w2);
            storeWeights4(tapWeight[k] + j, lowHalf(wm), lowHalf(w0), lowHalf(w1), lowHalf(w2));
            storeWeights4(tapWeight[k] + j + 4, highHalf(wm), highHalf(w0), highHalf(w1), highHalf(w2));
        }
    }
}

void DelaySection::prepareTaps(const DelaySettings& p, const LfoBlock& lfo, const float* gateModL,
                               const float* gateModR, const float* envelope, int n, float fs) {
    // The parameter path only stores 0..5; anything else is treated as the nearest mode.
    chunkMode = std::clamp(p.F_Mode, static_cast<int>(kDelayBbd), static_cast<int>(kDelayEnsemble));
    switch (chunkMode) {
    case kDelayChorus:
        prepareChorus(p, lfo, gateModL, gateModR, n, fs);
        break;
    case kDelayEnsemble:
        prepareEnsemble(p, lfo, gateModL, gateModR, n, fs);
        break;
    default:
        prepareSingleTap(p, lfo, gateModL, gateModR, envelope, n, fs);
        break;
    }
    if (chunkMode == kDelayChorus)
        locateTaps(4, n, kChorusGain);
    else if (chunkMode == kDelayEnsemble)
        locateTaps(6, n, kEnsembleGain);
    else
        locateTaps(2, n, kSingleTapGain);
    float k = kFeedbackGain[chunkMode] * p.F_Feed;
    if (p.F_FbIv) k = -k;
    feedbackGain = finiteOrZero(k);
}

// Left voices are taps 0 .. V-1, right voices taps V .. 2V-1.
template <int V> FloatVec2 DelaySection::readVoices(int j) const {
    const float* lineL = flangerLineL.stored.data();
    const float* lineR = flangerLineR.stored.data();
    FloatVec4 sumL = loadVec4(lineL + tapIndex[0][j]) * loadVec4(tapWeight[0][j]);
    FloatVec4 sumR = loadVec4(lineR + tapIndex[V][j]) * loadVec4(tapWeight[V][j]);
    for (int k = 1; k < V; ++k) {
        sumL += loadVec4(lineL + tapIndex[k][j]) * loadVec4(tapWeight[k][j]);
        sumR += loadVec4(lineR + tapIndex[V + k][j]) * loadVec4(tapWeight[V + k][j]);
    }
    return sumLanes(sumL, sumR);
}

// The one-pole tone filter on both channels, with weights 1 - p and -p (both channels share them).
FloatVec2 DelaySection::filterTone(FloatVec2 x, float inWeight, float fbWeight) {
    const FloatVec2 y1 = {tone[0].y1, tone[1].y1};
    const FloatVec2 y = flushTinyPair(inWeight * x - fbWeight * y1);
    tone[0].y1 = y[0];
    tone[1].y1 = y[1];
    return y;
}

// Adds to the flanger lines at writeIndex, guard copy included, so later reads see the sum.
void DelaySection::feedBack(FloatVec2 injected) {
    float* lineL = flangerLineL.stored.data();
    float* lineR = flangerLineR.stored.data();
    const size_t at = static_cast<size_t>(writeIndex + 1);
    lineL[at] += injected[0];
    lineR[at] += injected[1];
    if (DelayRing::hasGuardCopy(writeIndex)) {
        const size_t copy = DelayRing::guardSlot(writeIndex);
        lineL[copy] = lineL[at];
        lineR[copy] = lineR[at];
    }
}

void DelaySection::processSample(int j) {
    FloatVec2 w;
    switch (chunkMode) {
    case kDelayChorus:
        w = filterTone(finiteOrZeroPair(readVoices<2>(j)), tone[0].inWeight, tone[0].fbWeight);
        break;
    case kDelayEnsemble:
        w = filterTone(finiteOrZeroPair(readVoices<3>(j)), tone[0].inWeight, tone[0].fbWeight);
        break;
    default:
        w = finiteOrZeroPair(readVoices<1>(j));
        if (chunkMode == kDelayBbd) w = filterTone(w, bbdToneIn[j], bbdToneFb[j]);
        break;
    }
    publishedPosition = position[j];

    // Without feedback the injected value would be a signed zero: nothing to add. w and the gain
    // are finite, so the clipper never passes a NaN into the lines.
    if (feedbackGain != 0.0f) feedBack(softClipLanes(feedbackGain * w));
    out = {w[0], w[1]};
}

StereoPair DelaySection::thruZeroDry() const {
    // A whole number of samples back: the Hermite weights for t = 0.
    constexpr FloatVec4 kWholeSample = {0.0f, 1.0f, 0.0f, 0.0f};
    const int d = std::clamp(tzfDryDelay, 0, static_cast<int>(kMaxDelaySamples));
    const int i = (writeIndex - d) & (kDelayLineLength - 1);
    const FloatVec2 dry =
        sumLanes(loadVec4(dryLineL.quadAt(i)) * kWholeSample, loadVec4(dryLineR.quadAt(i)) * kWholeSample);
    return {dry[0], dry[1]};
}

} // namespace zephyl
