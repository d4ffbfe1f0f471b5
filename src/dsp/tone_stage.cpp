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

#include "dsp/det_math.h"
#include "dsp/simd/flush_watch.h"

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
    const float t = det::tan(kPi * f / fs);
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

void ToneStage::prepareBlock(const ToneSettings& p, float fs) {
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

namespace {
// Block-rate shapes of the drive (a gain plus a small even-symmetric square term into the
// soft clipper) and of the Fatness low-band return.
struct BandShapes {
    bool drive;
    float g, bend;
    float pre, post, square;
};
inline BandShapes bandShapes(const ToneSettings& p) {
    const float f = p.Fatness;
    return {p.Drive > kOnThreshold, 1.0f + 3.8f * p.Drive, 0.16f * p.Drive,
            1.0f + 1.8f * f,        0.5f + 0.9f * f,       0.12f * f};
}

// The drive and the low-band return, lane for lane: the one place that defines them.
template <class V> [[gnu::always_inline]] inline V driveLanes(V x, const BandShapes& s) {
    const V u = s.g * x;
    return softClipLanes(u + s.bend * u * absLanes(u));
}
template <class V> [[gnu::always_inline]] inline V lowReturnLanes(V x, const BandShapes& s) {
    return (s.square * x * absLanes(x) + softClipLanes(x * s.pre)) * s.post;
}
} // namespace

namespace {
// Both channels' 160 Hz low-passes as one two-lane recursion in transposed direct form II.
struct SplitLanes {
    FloatVec2 b0, b1, b2, a1, a2, s1, s2;
};

// The recursion for samples from..to-1 with the flush of both states after every sample.
inline void splitExact(SplitLanes& f, const float* inL, const float* inR, int from, int to, float* lowL,
                       float* lowR) {
    const auto flush = [](FloatVec2 v) { return absLanes(v) < kFlushThreshold ? FloatVec2{} : v; };
    for (int j = from; j < to; ++j) {
        const FloatVec2 x = {inL[j], inR[j]};
        const FloatVec2 y = f.b0 * x + f.s1;
        f.s1 = flush(f.b1 * x - f.a1 * y + f.s2);
        f.s2 = flush(f.b2 * x - f.a2 * y);
        lowL[j] = y[0];
        lowR[j] = y[1];
    }
}

// The same recursion without the flush, which sits on the per-sample dependency chain, and the
// flush watch beside it. The input is finite (the engine's input check), so only the flush is
// watched.
inline void splitUnflushed(SplitLanes& f, const float* inL, const float* inR, int from, int to, float* lowL,
                           float* lowR, FlushWatch<FloatVec2>& watch) {
    FlushWatch<FloatVec2> w = watch;
    for (int j = from; j < to; ++j) {
        const FloatVec2 x = {inL[j], inR[j]};
        const FloatVec2 y = f.b0 * x + f.s1;
        f.s1 = f.b1 * x - f.a1 * y + f.s2;
        f.s2 = f.b2 * x - f.a2 * y;
        w.states(f.s1, f.s2);
        lowL[j] = y[0];
        lowR[j] = y[1];
    }
    watch = w;
}

// For the eight samples from j: high = in - low with the drive, and the low band's return.
[[gnu::always_inline]] inline void bands8(const float* inL, const float* inR, const float* lowL,
                                          const float* lowR, int j, const BandShapes& s, float* highL,
                                          float* highR, float* addL, float* addR) {
    const FloatVec8 lL = loadVec8(lowL + j), lR = loadVec8(lowR + j);
    FloatVec8 hL = loadVec8(inL + j) - lL;
    FloatVec8 hR = loadVec8(inR + j) - lR;
    if (s.drive) {
        hL = driveLanes(hL, s);
        hR = driveLanes(hR, s);
    }
    storeVec8(highL + j, hL);
    storeVec8(highR + j, hR);
    storeVec8(addL + j, lowReturnLanes(lL, s));
    storeVec8(addR + j, lowReturnLanes(lR, s));
}
} // namespace

void ToneStage::splitAndDriveBlock(const float* inL, const float* inR, int n, const ToneSettings& p,
                                   float* lowL, float* lowR, float* highL, float* highR, float* addL,
                                   float* addR) {
    const SplitLanes start = {{splitL.b0, splitR.b0}, {splitL.b1, splitR.b1}, {splitL.b2, splitR.b2},
                              {splitL.a1, splitR.a1}, {splitL.a2, splitR.a2}, {splitL.s1, splitR.s1},
                              {splitL.s2, splitR.s2}};
    const BandShapes shapes = bandShapes(p);
    SplitLanes lanes = start;
    const bool inMotion = statesInMotion(start.s1, start.s2);
    FlushWatch<FloatVec2> watch;
    if (inMotion) {
        // Eight samples of the recursion, then the bands of the eight before them: the vector
        // work fills the gaps in the recursion's latency-bound chain, and it reads low-band
        // values whose stores have long completed.
        int j = 0;
        for (; j + 8 <= n; j += 8) {
            splitUnflushed(lanes, inL, inR, j, j + 8, lowL, lowR, watch);
            if (j >= 8) bands8(inL, inR, lowL, lowR, j - 8, shapes, highL, highR, addL, addR);
        }
        splitUnflushed(lanes, inL, inR, j, n, lowL, lowR, watch);
        for (int k = j >= 8 ? j - 8 : 0; k < n; k += 8)
            bands8(inL, inR, lowL, lowR, k, shapes, highL, highR, addL, addR);
    }
    if (!inMotion || !watch.stayedAbove(kFlushThreshold)) {
        // A state came near the denormal range (or was exactly 0 at the start): the chunk again
        // from its starting states, with the flush.
        lanes = start;
        splitExact(lanes, inL, inR, 0, n, lowL, lowR);
        for (int j = 0; j < n; j += 8)
            bands8(inL, inR, lowL, lowR, j, shapes, highL, highR, addL, addR);
    }
    splitL.s1 = lanes.s1[0];
    splitR.s1 = lanes.s1[1];
    splitL.s2 = lanes.s2[0];
    splitR.s2 = lanes.s2[1];
}

void ToneStage::color(StereoPair& wet, StereoPair phaserOut, const ToneSettings& p) const {
    const float d = p.Color - 0.5f;
    if (std::fabs(d) <= kColorDeadBand) return;
    const float k = 0.6f * d;
    wet.l -= k * phaserOut.l;
    wet.r -= k * phaserOut.r;
}

MidSide ToneStage::widen(StereoPair wet, const ToneSettings& p, float fs) {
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

bool ToneStage::widenKeepsState(const ToneSettings& p) {
    return p.Prism3D > kOnThreshold || p.Width > kHaasWidth;
}

void ToneStage::widenBlock(float* l, float* r, int n, const ToneSettings& p, float fs) {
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

void ToneStage::subBassAnchorBlock(float* l, float* r, int n, const ToneSettings& p) {
    if (p.SubSafe <= kOnThreshold || n < 1) return;
    // The two high-passes as two lanes, the second one sample behind the first, so that their
    // recursions overlap.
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
