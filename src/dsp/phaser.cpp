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
// Formant: two trapezoidal state-variable band-passes per channel (the form that stays well
// behaved under per-sample coefficient changes), tuned between five vowel formant pairs.

#include "dsp/phaser.h"

#include "dsp/primitives.h"

#include <cmath>

namespace zephyl {

namespace {
constexpr float kLn220 = 5.393627546352362f; // ln(220): 50 Hz .. 11 kHz over the position 0..1
constexpr float kMinStageHz = 20.0f;
constexpr float kMaxStageRatio = 0.48f;

constexpr float kVowelF1[5] = {730.0f, 530.0f, 270.0f, 570.0f, 300.0f};
constexpr float kVowelF2[5] = {1090.0f, 1840.0f, 2290.0f, 840.0f, 870.0f};

// tan(x) for |x| <= pi/4: x (945 - 105 x^2 + x^4) / (945 - 420 x^2 + 15 x^4).
inline float tanQuarter(float x) {
    const float z = x * x;
    const float num = (z - 105.0f) * z + 945.0f;
    const float den = (15.0f * z - 420.0f) * z + 945.0f;
    return x * num / den;
}

inline FloatVec4 sweepFrequencyHz4(FloatVec4 position01) {
    return 50.0f * exp4(position01 * kLn220);
}

} // namespace

float sweepFrequencyHz(float position01) {
    return sweepFrequencyHz4(FloatVec4{} + position01)[0];
}

float allPassCoefficient(float freqHz, float fs) {
    return tanQuarter((freqHz - 0.25f * fs) * (kPi / fs));
}

float tanPiRatio(float freqHz, float rateHz) {
    const float quarter = 0.25f * rateHz;
    if (freqHz <= quarter) return tanQuarter(freqHz * (kPi / rateHz));
    return 1.0f / tanQuarter((2.0f * quarter - freqHz) * (kPi / rateHz));
}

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
    for (auto& channel : stages)
        for (auto& s : channel)
            s.x1 = s.y1 = 0.0f;
    for (auto& f : formant)
        f.ic1 = f.ic2 = 0.0f;
    out = {};
}

void PhaserSection::setStageCount(int n) {
    stageCount = n;
    if (spreadCount == n) return;
    const float count = static_cast<float>(n);
    for (int i = 0; i < kMaxPhaserStages; ++i) {
        const float o = static_cast<float>(i) / count - 0.5f;
        spreadL[i] = 1.0f + 0.28f * o;
        spreadR[i] = 1.0f + 0.32f * o;
    }
    spreadCount = n;
}

void PhaserSection::prepareBlock(const EngineParams& p) {
    setStageCount(phaserStageCount(p.P_Mode));
}

namespace {
inline FloatVec4 tanQuarter4(FloatVec4 x) {
    const FloatVec4 z = x * x;
    const FloatVec4 num = (z - 105.0f) * z + 945.0f;
    const FloatVec4 den = (15.0f * z - 420.0f) * z + 945.0f;
    return x * num / den;
}

// clampf for four values (NaN passes through, as there).
inline FloatVec4 clamp4(FloatVec4 v, float lo, float hi) {
    const FloatVec4 vlo = {lo, lo, lo, lo}, vhi = {hi, hi, hi, hi};
    return v < vlo ? vlo : (v > vhi ? vhi : v);
}

// Four left and four right values stored as four left/right pairs.
inline void storeInterleaved(float* pairs, FloatVec4 l, FloatVec4 r) {
    storeVec4(pairs, __builtin_shufflevector(l, r, 0, 4, 1, 5));
    storeVec4(pairs + 4, __builtin_shufflevector(l, r, 2, 6, 3, 7));
}

// allPassCoefficient(limitStageHz(f, fs), fs) for four frequencies.
inline FloatVec4 stageCoefficient4(FloatVec4 f, float fs) {
    const float hi = kMaxStageRatio * fs;
    f = f > hi ? FloatVec4{hi, hi, hi, hi} : f;
    f = f < kMinStageHz ? FloatVec4{kMinStageHz, kMinStageHz, kMinStageHz, kMinStageHz} : f;
    return tanQuarter4((f - 0.25f * fs) * (kPi / fs));
}
} // namespace

void PhaserSection::prepareCoefficients(const EngineParams& p, const float* gL, const float* gR,
                                        const float* mL, const float* mR, const float* phase, int n,
                                        float fs) {
    const int count = phaserStageCount(p.P_Mode);
    if (count != stageCount || spreadCount != count) setStageCount(count);
    const int padded = roundUpToVec4(n);

    // Sweep position from the LFO, depth, centre and the gate; published in every mode.
    alignas(16) float posL[kChunkFrames], posR[kChunkFrames];
    const float depth = p.P_Dpth, centre = p.P_Freq;
    for (int j = 0; j < padded; j += 4) {
        storeVec4(posL + j,
                  clamp4(loadVec4(gL + j) * 0.5f * depth + centre + 0.3f * loadVec4(mL + j), 0.0f, 1.0f));
        storeVec4(posR + j,
                  clamp4(loadVec4(gR + j) * 0.5f * depth + centre + 0.3f * loadVec4(mR + j), 0.0f, 1.0f));
    }
    for (int j = 0; j < n; ++j)
        sweepL[j] = posL[j];

    alignas(16) float fcL[kChunkFrames], fcR[kChunkFrames];
    if (p.P_Mode == kBarberUp || p.P_Mode == kBarberDown) {
        const bool up = p.P_Mode == kBarberUp;
        for (int j = 0; j < n; ++j)
            fcL[j] = up ? frac01(phase[j] + 10.0f) : frac01(10.0f - phase[j]);
        for (int j = n; j < padded; ++j)
            fcL[j] = fcL[0];
        for (int j = 0; j < padded; j += 4) {
            const FloatVec4 a = stageCoefficient4(sweepFrequencyHz4(loadVec4(fcL + j)), fs);
            for (int i = 0; i < kBarberStages; ++i)
                storeInterleaved(coef[i][j], a, a);
        }
    } else {
        for (int j = 0; j < padded; j += 4) {
            storeVec4(fcL + j, sweepFrequencyHz4(loadVec4(posL + j)));
            storeVec4(fcR + j, sweepFrequencyHz4(loadVec4(posR + j)));
        }
        for (int i = 0; i < stageCount; ++i) {
            const float sL = spreadL[i], sR = spreadR[i];
            for (int j = 0; j < padded; j += 4)
                storeInterleaved(coef[i][j], stageCoefficient4(loadVec4(fcL + j) * sL, fs),
                                 stageCoefficient4(loadVec4(fcR + j) * sR, fs));
        }
    }

    for (int i = 0; i < stageCount; ++i) {
        memX[i][0] = stages[0][i].x1;
        memX[i][1] = stages[1][i].x1;
        memY[i][0] = stages[0][i].y1;
        memY[i][1] = stages[1][i].y1;
    }
    feedbackGain = (p.P_FbIv ? -0.96f : 0.96f) * p.P_Feed;
    formantOn = p.Formant > 0.005f;
    if (formantOn) prepareFormant(p, gL, gR, n, fs);
}

void PhaserSection::prepareFormant(const EngineParams& p, const float* gL, const float* gR, int n, float fs) {
    const float rate = fs > 8000.0f ? fs : 8000.0f;
    const float depthScale = 0.28f * (0.65f * p.P_Dpth + 0.35f);
    const float q[2] = {clampf(5.0f * p.P_Feed + 4.2f, 0.8f, 16.0f),
                        clampf(5.0f * p.P_Feed + 4.2f + 1.5f, 0.8f, 16.0f)};
    formantMix = p.Formant * 1.15f < 1.0f ? p.Formant * 1.15f : 1.0f;
    for (int c = 0; c < 2; ++c) {
        formant[c].k = 1.0f / q[0];
        formant[2 + c].k = 1.0f / q[1];
    }
    const float* lfoValue[2] = {gL, gR};
    const FloatVec4 zero = {}, one = zero + 1.0f;
    const float quarter = 0.25f * rate;
    const FloatVec4 toArgument = zero + kPi / rate;
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < roundUpToVec4(n); j += 4) {
            FloatVec4 v = (0.5f * loadVec4(lfoValue[c] + j) + 0.5f) * depthScale + 0.72f * p.Formant;
            v = v < zero ? zero : (v > one ? one : v);
            const FloatVec4 s = 4.0f * v;
            IntVec4 i = __builtin_convertvector(s, IntVec4);
            i = i > 3 ? IntVec4{3, 3, 3, 3} : i;
            const FloatVec4 w = s - __builtin_convertvector(i, FloatVec4);
            FloatVec4 lo[2], hi[2];
            for (int k = 0; k < 4; ++k) {
                lo[0][k] = kVowelF1[i[k]];
                hi[0][k] = kVowelF1[i[k] + 1];
                lo[1][k] = kVowelF2[i[k]];
                hi[1][k] = kVowelF2[i[k] + 1];
            }
            for (int m = 0; m < 2; ++m) {
                const int f = 2 * m + c;
                const FloatVec4 vowel = lo[m] + (hi[m] - lo[m]) * w;
                FloatVec4 hz = vowel > 0.44f * rate ? zero + 0.44f * rate : vowel;
                hz = hz < 60.0f ? zero + 60.0f : hz;
                // Prewarped integrator gain (tanPiRatio: tan(x) = 1 / tan(pi/2 - x) above a
                // quarter of the rate), damping 1/Q, and the resolved feedback terms.
                const auto below = hz <= quarter;
                const FloatVec4 t = tanQuarter4((below ? hz : (2.0f * quarter - hz)) * toArgument);
                const FloatVec4 g = below ? t : 1.0f / t;
                const FloatVec4 a1 = 1.0f / (1.0f + g * (g + formant[f].k));
                const FloatVec4 a2 = g * a1;
                storeVec4(formantG[f] + j, g);
                storeVec4(formantA1[f] + j, a1);
                storeVec4(formantA2[f] + j, a2);
                storeVec4(formantA3[f] + j, g * a2);
            }
        }
    }
}

void PhaserSection::applyFormant(int j) {
    const float mix = formantMix;
    float* channelOut[2] = {&out.l, &out.r};
    for (int c = 0; c < 2; ++c) {
        const float y = *channelOut[c];
        float band[2];
        for (int m = 0; m < 2; ++m) {
            const int fi = 2 * m + c;
            FormantFilter& f = formant[fi];
            const float d = y - f.ic2;
            const float bp = formantA1[fi][j] * f.ic1 + formantA2[fi][j] * d;
            const float lp = f.ic2 + formantA2[fi][j] * f.ic1 + formantA3[fi][j] * d;
            f.ic1 = flushTiny(2.0f * bp - f.ic1);
            f.ic2 = flushTiny(2.0f * lp - f.ic2);
            band[m] = bp;
        }
        // k x band is a band-pass with unity gain at its centre.
        const float vowelSignal = 0.68f * formant[c].k * band[0] + 0.54f * formant[2 + c].k * band[1];
        *channelOut[c] = 1.35f * mix * vowelSignal + (1.0f - 0.55f * mix) * y;
    }
}

namespace {
inline FloatVec2 loadPair(const float* p) {
    FloatVec2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void storePair(float* p, FloatVec2 v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// flushTiny on both lanes.
inline FloatVec2 flushTinyPair(FloatVec2 v) {
    const IntVec2 magnitude = {0x7fffffff, 0x7fffffff};
    const FloatVec2 a = (FloatVec2)((IntVec2)v & magnitude);
    return a < kFlushThreshold ? FloatVec2{} : v;
}
} // namespace

void PhaserSection::processSample(const EngineParams& p, int j, StereoPair input) {
    (void)p;
    sweepPositionL = sweepL[j];
    // Saturated feedback of the previous output around the ladder.
    const FloatVec2 fed = softClipLanes(feedbackGain * FloatVec2{out.l, out.r});
    FloatVec2 x = fed + FloatVec2{input.l, input.r};
    // Both channels' ladders as one two-lane chain. The value handed from stage to stage is not
    // flushed (only the stored states are), which keeps the flush off the sample-to-sample
    // dependency chain through the ladder.
    // A stage's input is the previous stage's output, so its flushed memory is the one just
    // stored for that output.
    const int n = stageCount;
    FloatVec2 flushedX = flushTinyPair(x);
    for (int i = 0; i < n; ++i) {
        const FloatVec2 c = loadPair(coef[i][j]);
        const FloatVec2 y = c * x + (loadPair(memX[i]) - c * loadPair(memY[i]));
        const FloatVec2 flushedY = flushTinyPair(y);
        storePair(memX[i], flushedX);
        storePair(memY[i], flushedY);
        flushedX = flushedY;
        x = y;
    }
    out = {x[0], x[1]};
    if (formantOn) applyFormant(j);
}

void PhaserSection::finishChunk(int n) {
    if (n < 1) return;
    const int last = n - 1;
    for (int i = 0; i < stageCount; ++i) {
        stages[0][i].a = coef[i][last][0];
        stages[1][i].a = coef[i][last][1];
        stages[0][i].x1 = memX[i][0];
        stages[1][i].x1 = memX[i][1];
        stages[0][i].y1 = memY[i][0];
        stages[1][i].y1 = memY[i][1];
    }
    if (!formantOn) return;
    for (int f = 0; f < 4; ++f) {
        formant[f].g = formantG[f][last];
        formant[f].a1 = formantA1[f][last];
        formant[f].a2 = formantA2[f][last];
        formant[f].a3 = formantA3[f][last];
    }
}

void PhaserSection::process(const EngineParams& p, const LfoValues& lfo, StereoPair gateMod, StereoPair input,
                            float phaserPhase, float fs) {
    // One sample through the chunk path; the arrays are padded to a whole vector.
    alignas(16) float gL[4] = {lfo.gL}, gR[4] = {lfo.gR}, mL[4] = {gateMod.l}, mR[4] = {gateMod.r};
    alignas(16) float phase[4] = {phaserPhase};
    prepareCoefficients(p, gL, gR, mL, mR, phase, 1, fs);
    processSample(p, 0, input);
    finishChunk(1);
}

} // namespace zephyl
