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

inline float runLadder(PhaserStage* chain, int n, float x) {
    for (int i = 0; i < n; ++i) {
        PhaserStage& s = chain[i];
        const float y = s.a * x + (s.x1 - s.a * s.y1);
        s.x1 = flushTiny(x);
        s.y1 = flushTiny(y);
        x = y;
    }
    return x;
}

inline float sweepFrequencyHz(float position01) {
    return 50.0f * std::exp(position01 * kLn220);
}

inline float limitStageHz(float f, float fs) {
    const float hi = kMaxStageRatio * fs;
    f = f > hi ? hi : f;
    return f < kMinStageHz ? kMinStageHz : f;
}
} // namespace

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

void PhaserSection::updateLadderCoefficients(float posL, float posR, float fs) {
    const float fcL = sweepFrequencyHz(posL);
    const float fcR = sweepFrequencyHz(posR);
    // Computed four stages at a time (so each group becomes one vector operation) up to the
    // stage count rounded up; only the first n are stored, the records beyond n stay untouched.
    float aL[kMaxPhaserStages], aR[kMaxPhaserStages];
    const int groups = (stageCount + 3) / 4;
    for (int g = 0; g < groups; ++g) {
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * g + j;
            aL[i] = allPassCoefficient(limitStageHz(fcL * spreadL[i], fs), fs);
            aR[i] = allPassCoefficient(limitStageHz(fcR * spreadR[i], fs), fs);
        }
    }
    for (int i = 0; i < stageCount; ++i) {
        stages[0][i].a = aL[i];
        stages[1][i].a = aR[i];
    }
}

void PhaserSection::updateBarberCoefficient(float position01, float fs) {
    const float a = allPassCoefficient(limitStageHz(sweepFrequencyHz(position01), fs), fs);
    for (int i = 0; i < kBarberStages; ++i)
        stages[0][i].a = stages[1][i].a = a;
}

void PhaserSection::applyFormant(const EngineParams& p, const LfoValues& lfo, float fs) {
    const float rate = fs > 8000.0f ? fs : 8000.0f;
    const float depthScale = 0.28f * (0.65f * p.P_Dpth + 0.35f);
    const float q1 = clampf(5.0f * p.P_Feed + 4.2f, 0.8f, 16.0f);
    const float q2 = clampf(5.0f * p.P_Feed + 4.2f + 1.5f, 0.8f, 16.0f);
    const float mix = p.Formant * 1.15f < 1.0f ? p.Formant * 1.15f : 1.0f;
    const float lfoValue[2] = {lfo.gL, lfo.gR};
    float* channelOut[2] = {&out.l, &out.r};

    for (int c = 0; c < 2; ++c) {
        const float v = clampf((0.5f * lfoValue[c] + 0.5f) * depthScale + 0.72f * p.Formant, 0.0f, 1.0f);
        const float s = 4.0f * v;
        int i = static_cast<int>(s);
        i = i > 3 ? 3 : i;
        const float w = s - static_cast<float>(i);
        const float vowel[2] = {kVowelF1[i] + (kVowelF1[i + 1] - kVowelF1[i]) * w,
                                kVowelF2[i] + (kVowelF2[i + 1] - kVowelF2[i]) * w};
        const float q[2] = {q1, q2};
        const float y = *channelOut[c];
        float band[2];
        for (int n = 0; n < 2; ++n) {
            FormantFilter& f = formant[2 * n + c];
            float hz = vowel[n] > 0.44f * rate ? 0.44f * rate : vowel[n];
            hz = hz < 60.0f ? 60.0f : hz;
            // Prewarped integrator gain, damping 1/Q, and the resolved feedback terms.
            f.g = tanPiRatio(hz, rate);
            f.k = 1.0f / q[n];
            f.a1 = 1.0f / (1.0f + f.g * (f.g + f.k));
            f.a2 = f.g * f.a1;
            f.a3 = f.g * f.a2;
            const float d = y - f.ic2;
            const float bp = f.a1 * f.ic1 + f.a2 * d;
            const float lp = f.ic2 + f.a2 * f.ic1 + f.a3 * d;
            f.ic1 = flushTiny(2.0f * bp - f.ic1);
            f.ic2 = flushTiny(2.0f * lp - f.ic2);
            band[n] = bp;
        }
        // k x band is a band-pass with unity gain at its centre.
        const float vowelSignal = 0.68f * formant[c].k * band[0] + 0.54f * formant[2 + c].k * band[1];
        *channelOut[c] = 1.35f * mix * vowelSignal + (1.0f - 0.55f * mix) * y;
    }
}

void PhaserSection::process(const EngineParams& p, const LfoValues& lfo, StereoPair gateMod, StereoPair input,
                            float phaserPhase, float fs) {
    const int n = phaserStageCount(p.P_Mode);
    if (n != stageCount || spreadCount != n) setStageCount(n);

    // Sweep position from the LFO, depth, centre and the gate; published in every mode.
    const float posL = clampf(lfo.gL * 0.5f * p.P_Dpth + p.P_Freq + 0.3f * gateMod.l, 0.0f, 1.0f);
    const float posR = clampf(lfo.gR * 0.5f * p.P_Dpth + p.P_Freq + 0.3f * gateMod.r, 0.0f, 1.0f);
    sweepPositionL = posL;

    if (p.P_Mode == kBarberUp)
        updateBarberCoefficient(frac01(phaserPhase + 10.0f), fs);
    else if (p.P_Mode == kBarberDown)
        updateBarberCoefficient(frac01(10.0f - phaserPhase), fs);
    else
        updateLadderCoefficients(posL, posR, fs);

    // Saturated feedback of the previous output around the ladder.
    const float k = (p.P_FbIv ? -0.96f : 0.96f) * p.P_Feed;
    const float xL = softClip(k * out.l) + input.l;
    const float xR = softClip(k * out.r) + input.r;
    // The value handed from stage to stage is not flushed (only the stored states are), which
    // keeps the flush off the sample-to-sample dependency chain through the ladder. The two
    // channels are independent chains that the processor overlaps.
    out = {runLadder(stages[0], n, xL), runLadder(stages[1], n, xR)};

    if (p.Formant > 0.005f) applyFormant(p, lfo, fs);
}

} // namespace zephyl
