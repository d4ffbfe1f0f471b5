#pragma once
// Parameter smoothing: each continuous parameter glides to a new value along a straight line of
// a fixed length, started again from where it is whenever the target moves. A host ramp sends
// one value per block; in the steady state of such a ramp the distance left is the same at every
// block start, so the glide's slope is the host's slope and the result is one straight line with
// no corner at the block boundaries (no sidebands at multiples of the block rate), as long as the
// glide is longer than the block. A single step becomes a ramp of the glide's length. The glide
// lands exactly on the target, so a setting that does not move is never touched: its bits are
// those of the unsmoothed value. Everything advances per sample, so the result does not depend
// on how the host cuts the stream into blocks.

#include <cmath>

namespace zephyl {

// The glide's length: long enough to cover a 1024-frame host block at 44.1 kHz, short enough to
// follow a knob. After the straight line, a one-pole of kGlideRoundingSeconds rounds its corners,
// so that a single step of a delay time starts and ends its pitch glide gently; on a straight
// line the one-pole only lags, the line stays straight.
constexpr float kGlideSeconds = 0.025f;
constexpr float kGlideRoundingSeconds = 0.003f;

// The line and the one-pole run in double precision: a float sum of 512 small steps would
// drift from the line by hundreds of units in the last place before each new target pulls it
// back, a saw at the block rate that a delay time turns into sidebands.
struct LinearGlide {
    double line = 0.0;     // the straight line
    double value = 0.0;    // after the one-pole: what is read
    float target = 0.0f;
    double step = 0.0;
    double pole = 0.0;     // one-pole coefficient per sample
    int remaining = 0;

    // Jumps to v with no glide (after a reset, at the first block).
    void snap(float v) {
        line = value = target = v;
        step = 0.0;
        remaining = 0;
    }
    // A new target at a block start; glideSamples >= 1, pole in (0, 1]. A target that is not
    // finite is ignored.
    void retarget(float v, int glideSamples, double onePole) {
        if (v == target || !std::isfinite(v)) return;
        target = v;
        remaining = glideSamples;
        step = (static_cast<double>(v) - line) / static_cast<double>(glideSamples);
        pole = onePole;
    }
    bool moving() const { return remaining > 0 || value != static_cast<double>(target); }
    float current() const { return static_cast<float>(value); }
    // One sample on. Once the line has landed, the one-pole is taken to the target when it is
    // within 1e-9 of it (far below a float's resolution of the value).
    float next() {
        if (remaining > 0) line = --remaining == 0 ? static_cast<double>(target) : line + step;
        if (value != static_cast<double>(target)) {
            value += pole * (line - value);
            if (remaining == 0 && std::fabs(value - line) <= 1e-9 * (1.0 + std::fabs(line))) value = line;
        }
        return static_cast<float>(value);
    }
    // n samples on (the same values as n calls of next()).
    void advance(int n) {
        for (int i = 0; i < n && moving(); ++i)
            next();
    }
};

} // namespace zephyl
