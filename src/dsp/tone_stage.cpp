// Analog tone stage, in chain order.
//
// Band split: a 160 Hz RBJ-cookbook low-pass per channel; the high band is the exact complement
// (input minus low), so low + high always sums back to the input and nothing is lost at the
// crossover. Drive is a gain plus a small even-symmetric square term into the engine's rational
// soft clipper. The low band returns through the same clipper after the modulation core.
//
// Width works on mid/side. Prism 3D derives an extra side signal from the mid through two
// different chains of first-order all-passes: each chain is flat in magnitude, so their
// difference is a frequency-dependent, decorrelated copy of the mid that widens even a mono
// source. The Haas delay blends a short-delayed side (0.36 .. 0.8 ms) for widths above 1.02.
// The sub-bass mono anchor high-passes the side signal twice at 140 Hz (fourth-order slope)
// so that the bass folds to mono.
//
// Optional pieces are switched by a threshold of 0.005 on their amount; while off, their
// filter and delay states are left exactly as they were, so they resume without a click.
#include "dsp/tone_stage.h"

#include <cmath>

namespace zephyl {

namespace {
constexpr float kSplitHz = 160.0f;
constexpr float kAnchorHz = 140.0f;
constexpr float kButterworthQ = 0.7071f;
constexpr float kOnThreshold = 0.005f;
constexpr float kColorDeadBand = 0.02f;
constexpr float kHaasWidth = 1.02f;
constexpr float kHaasMaxDelay = 510.0f;
constexpr int kHaasMask = kHaasLength - 1;
static_assert((kHaasLength & kHaasMask) == 0, "the Haas ring is indexed by mask");
constexpr float kPrismChainAHz[3] = {120.0f, 680.0f, 3200.0f};
constexpr float kPrismChainBHz[3] = {340.0f, 1650.0f, 7400.0f};

// First-order all-pass coefficient for a break frequency: prewarp t = tan(pi f / fs), then
// a = (t - 1) / (t + 1). The frequency is kept below 0.48 fs (tan stays finite) and above 20 Hz.
float allPassCoefficient(float freqHz, float fs) {
    float f = freqHz > 0.48f * fs ? 0.48f * fs : freqHz;
    f = f < 20.0f ? 20.0f : f;
    const float t = std::tan(kPi * f / fs);
    return (t - 1.0f) / (t + 1.0f);
}
} // namespace

void ToneStage::reset() {
    splitL.reset();
    splitR.reset();
    anchorHp1.reset();
    anchorHp2.reset();
    for (auto& s : prismA)
        s.reset();
    for (auto& s : prismB)
        s.reset();
    for (float& v : haasRing)
        v = 0.0f;
    haasIndex = 0;
}

void ToneStage::prepareBlock(const EngineParams& p, float fs) {
    splitL.designLowPass(kSplitHz, kButterworthQ, fs);
    splitR.designLowPass(kSplitHz, kButterworthQ, fs);
    anchorHp1.designHighPass(kAnchorHz, kButterworthQ, fs);
    anchorHp2.designHighPass(kAnchorHz, kButterworthQ, fs);
    if (p.Prism3D > kOnThreshold) {
        const float scale = 0.85f + 0.35f * p.Prism3D;
        for (int k = 0; k < 3; ++k) {
            prismA[k].a = allPassCoefficient(scale * kPrismChainAHz[k], fs);
            prismB[k].a = allPassCoefficient(scale * kPrismChainBHz[k], fs);
        }
    }
}

void ToneStage::splitAndDrive(StereoPair in, const EngineParams& p, StereoPair& low, StereoPair& high) {
    low.l = splitL.process(in.l);
    low.r = splitR.process(in.r);
    high.l = in.l - low.l;
    high.r = in.r - low.r;
    if (p.Drive > kOnThreshold) {
        const float g = 1.0f + 3.8f * p.Drive;
        const float bend = 0.16f * p.Drive;
        const auto drive = [g, bend](float x) {
            const float u = g * x;
            return softClip(u + bend * u * std::fabs(u));
        };
        high.l = drive(high.l);
        high.r = drive(high.r);
    }
}

void ToneStage::splitAndDriveBlock(const float* inL, const float* inR, int n, const EngineParams& p,
                                   float* lowL, float* lowR, float* highL, float* highR) {
    // Both channels' low-passes as one two-lane recursion, the arithmetic of Biquad::process.
    const FloatVec2 b0 = {splitL.b0, splitR.b0}, b1 = {splitL.b1, splitR.b1}, b2 = {splitL.b2, splitR.b2};
    const FloatVec2 a1 = {splitL.a1, splitR.a1}, a2 = {splitL.a2, splitR.a2};
    const IntVec2 magnitude = {0x7fffffff, 0x7fffffff};
    const auto flush = [magnitude](FloatVec2 v) {
        return (FloatVec2)((IntVec2)v & magnitude) < kFlushThreshold ? FloatVec2{} : v;
    };
    FloatVec2 s1 = {splitL.s1, splitR.s1}, s2 = {splitL.s2, splitR.s2};
    for (int j = 0; j < n; ++j) {
        const FloatVec2 x = {inL[j], inR[j]};
        const FloatVec2 y = b0 * x + s1;
        s1 = flush(b1 * x - a1 * y + s2);
        s2 = flush(b2 * x - a2 * y);
        lowL[j] = y[0];
        lowR[j] = y[1];
    }
    splitL.s1 = s1[0];
    splitR.s1 = s1[1];
    splitL.s2 = s2[0];
    splitR.s2 = s2[1];
    for (int j = 0; j < n; ++j) {
        highL[j] = inL[j] - lowL[j];
        highR[j] = inR[j] - lowR[j];
    }
    if (p.Drive > kOnThreshold) {
        const float g = 1.0f + 3.8f * p.Drive;
        const float bend = 0.16f * p.Drive;
        const auto drive = [g, bend](FloatVec4 x) {
            const FloatVec4 u = g * x;
            return softClip4(u + bend * u * abs4(u));
        };
        for (int j = 0; j < roundUpToVec4(n); j += 4) {
            storeVec4(highL + j, drive(loadVec4(highL + j)));
            storeVec4(highR + j, drive(loadVec4(highR + j)));
        }
    }
}

void ToneStage::lowBandReturn(StereoPair& wet, StereoPair low, const EngineParams& p) const {
    const float f = p.Fatness;
    const float pre = 1.0f + 1.8f * f;
    const float post = 0.5f + 0.9f * f;
    const float square = 0.12f * f;
    const auto back = [=](float x) { return (square * x * std::fabs(x) + softClip(x * pre)) * post; };
    wet.l += back(low.l);
    wet.r += back(low.r);
}

void ToneStage::lowBandReturnBlock(const float* lowL, const float* lowR, int n, const EngineParams& p,
                                   float* addL, float* addR) {
    const float f = p.Fatness;
    const float pre = 1.0f + 1.8f * f;
    const float post = 0.5f + 0.9f * f;
    const float square = 0.12f * f;
    const auto back = [=](FloatVec4 x) { return (square * x * abs4(x) + softClip4(x * pre)) * post; };
    for (int j = 0; j < roundUpToVec4(n); j += 4) {
        storeVec4(addL + j, back(loadVec4(lowL + j)));
        storeVec4(addR + j, back(loadVec4(lowR + j)));
    }
}

void ToneStage::color(StereoPair& wet, StereoPair phaserOut, const EngineParams& p) const {
    const float d = p.Color - 0.5f;
    if (std::fabs(d) <= kColorDeadBand) return;
    const float k = 0.6f * d;
    wet.l -= k * phaserOut.l;
    wet.r -= k * phaserOut.r;
}

MidSide ToneStage::widen(StereoPair wet, const EngineParams& p, float fs) {
    const float mid = 0.5f * (wet.l + wet.r);
    float side = 0.5f * (wet.l - wet.r) * p.Width;

    if (p.Prism3D > kOnThreshold) {
        float a = mid, b = mid;
        for (auto& s : prismA)
            a = s.process(a);
        for (auto& s : prismB)
            b = s.process(b);
        side += 0.36f * p.Prism3D * (a - b);
    }

    if (p.Width > kHaasWidth) {
        haasRing[haasIndex] = side;
        haasIndex = (haasIndex + 1) & kHaasMask;
        // The read position is taken from the index after it has moved on.
        float d = ((p.Width - 1.0f) * 0.00045f + 0.00035f) * fs;
        if (!std::isfinite(d)) d = 0.0f;
        d = clampf(d, 0.0f, kHaasMaxDelay);
        float r = static_cast<float>(haasIndex) - d;
        if (r < 0.0f) r += static_cast<float>(kHaasLength);
        if (r >= static_cast<float>(kHaasLength)) r -= static_cast<float>(kHaasLength);
        int i = static_cast<int>(r);
        const float w = clampf(r - static_cast<float>(i), 0.0f, 1.0f);
        i &= kHaasMask;
        const float x0 = haasRing[i];
        const float delayed = x0 + w * (haasRing[(i + 1) & kHaasMask] - x0);
        const float k = 0.35f * (p.Width - 1.0f);
        side = k * delayed + (1.0f - k) * side;
    }
    return {mid, side};
}

bool ToneStage::widenKeepsState(const EngineParams& p) {
    return p.Prism3D > kOnThreshold || p.Width > kHaasWidth;
}

void ToneStage::widenBlock(float* l, float* r, int n, const EngineParams& p, float fs) {
    // Chain A and chain B side by side as two lanes, stage k of both in one step, with the
    // states in locals for the chunk (stored through the output pointers' reach they would be
    // reloaded every sample). Lane for lane the arithmetic of AllPass1::process.
    FloatVec2 coef[3], x1[3], y1[3];
    for (int k = 0; k < 3; ++k) {
        coef[k] = FloatVec2{prismA[k].a, prismB[k].a};
        x1[k] = FloatVec2{prismA[k].x1, prismB[k].x1};
        y1[k] = FloatVec2{prismA[k].y1, prismB[k].y1};
    }
    const IntVec2 magnitude = {0x7fffffff, 0x7fffffff};
    const auto flush = [magnitude](FloatVec2 v) {
        return (FloatVec2)((IntVec2)v & magnitude) < kFlushThreshold ? FloatVec2{} : v;
    };
    const bool prism = p.Prism3D > kOnThreshold;
    const float prismGain = 0.36f * p.Prism3D;
    const bool haas = p.Width > kHaasWidth;
    float haasDelay = 0.0f;
    if (haas) {
        haasDelay = ((p.Width - 1.0f) * 0.00045f + 0.00035f) * fs;
        if (!std::isfinite(haasDelay)) haasDelay = 0.0f;
        haasDelay = clampf(haasDelay, 0.0f, kHaasMaxDelay);
    }
    const float haasMix = 0.35f * (p.Width - 1.0f);
    int index = haasIndex;
    for (int j = 0; j < n; ++j) {
        const float mid = 0.5f * (l[j] + r[j]);
        float side = 0.5f * (l[j] - r[j]) * p.Width;
        if (prism) {
            FloatVec2 x = {mid, mid};
            for (int k = 0; k < 3; ++k) {
                const FloatVec2 y = flush(coef[k] * x + x1[k] - coef[k] * y1[k]);
                x1[k] = x;
                y1[k] = y;
                x = y;
            }
            side += prismGain * (x[0] - x[1]);
        }
        if (haas) {
            haasRing[index] = side;
            index = (index + 1) & kHaasMask;
            // The read position is taken from the index after it has moved on.
            float pos = static_cast<float>(index) - haasDelay;
            if (pos < 0.0f) pos += static_cast<float>(kHaasLength);
            if (pos >= static_cast<float>(kHaasLength)) pos -= static_cast<float>(kHaasLength);
            int i = static_cast<int>(pos);
            const float w = clampf(pos - static_cast<float>(i), 0.0f, 1.0f);
            i &= kHaasMask;
            const float x0 = haasRing[i];
            const float delayed = x0 + w * (haasRing[(i + 1) & kHaasMask] - x0);
            side = haasMix * delayed + (1.0f - haasMix) * side;
        }
        l[j] = mid;
        r[j] = side;
    }
    haasIndex = index;
    for (int k = 0; k < 3; ++k) {
        prismA[k].x1 = x1[k][0];
        prismB[k].x1 = x1[k][1];
        prismA[k].y1 = y1[k][0];
        prismB[k].y1 = y1[k][1];
    }
}

void ToneStage::subBassAnchor(StereoPair& out, const EngineParams& p) {
    if (p.SubSafe <= kOnThreshold) return;
    const float s = 0.5f * (out.l - out.r);
    const float h = anchorHp2.process(anchorHp1.process(s));
    const float s2 = (1.0f - p.SubSafe) * s + p.SubSafe * h;
    const float m = 0.5f * (out.l + out.r);
    out.l = m + s2;
    out.r = m - s2;
}

void ToneStage::subBassAnchorBlock(float* l, float* r, int n, const EngineParams& p) {
    if (p.SubSafe <= kOnThreshold || n < 1) return;
    // The two high-passes as two lanes, the second one sample behind the first, so that their
    // recursions overlap; lane for lane the arithmetic of Biquad::process.
    const FloatVec2 b0 = {anchorHp1.b0, anchorHp2.b0}, b1 = {anchorHp1.b1, anchorHp2.b1},
                    b2 = {anchorHp1.b2, anchorHp2.b2};
    const FloatVec2 a1 = {anchorHp1.a1, anchorHp2.a1}, a2 = {anchorHp1.a2, anchorHp2.a2};
    FloatVec2 s1 = {anchorHp1.s1, anchorHp2.s1}, s2 = {anchorHp1.s2, anchorHp2.s2};
    const IntVec2 magnitude = {0x7fffffff, 0x7fffffff};
    const auto flush = [magnitude](FloatVec2 v) {
        return (FloatVec2)((IntVec2)v & magnitude) < kFlushThreshold ? FloatVec2{} : v;
    };
    // hold is set in a lane that has no sample at this step (filling and draining the skew).
    const auto step = [&](FloatVec2 x, IntVec2 hold) {
        const FloatVec2 y = b0 * x + s1;
        s1 = hold ? s1 : flush(b1 * x - a1 * y + s2);
        s2 = hold ? s2 : flush(b2 * x - a2 * y);
        return y;
    };
    const float amount = p.SubSafe;
    const auto side = [l, r](int j) { return 0.5f * (l[j] - r[j]); };
    const auto finish = [&](int j, float h) {
        const float s = side(j);
        const float s2 = (1.0f - amount) * s + amount * h;
        const float m = 0.5f * (l[j] + r[j]);
        l[j] = m + s2;
        r[j] = m - s2;
    };
    FloatVec2 y = step(FloatVec2{side(0), 0.0f}, IntVec2{0, -1});
    for (int j = 1; j < n; ++j) {
        y = step(FloatVec2{side(j), y[0]}, IntVec2{0, 0});
        finish(j - 1, y[1]);
    }
    y = step(FloatVec2{0.0f, y[0]}, IntVec2{-1, 0});
    finish(n - 1, y[1]);
    anchorHp1.s1 = s1[0];
    anchorHp2.s1 = s1[1];
    anchorHp1.s2 = s2[0];
    anchorHp2.s2 = s2[1];
}

} // namespace zephyl
