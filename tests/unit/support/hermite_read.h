// Four-point Hermite reads of a delay ring one sample at a time: the plain form of the taps that
// the delay section computes from weights a chunk ahead, for tests that compare the two.
#pragma once

#include "dsp/primitives.h"

namespace zephyl {

// Four-point, third-order Hermite interpolation between line[i] and line[i + 1] (i already
// masked to the ring, t in [0, 1]).
inline float hermiteAt(const float* line, int i, float t) {
    constexpr int kMask = kDelayLineLength - 1;
    const float xm = line[(i - 1) & kMask];
    const float x0 = line[i];
    const float x1 = line[(i + 1) & kMask];
    const float x2 = line[(i + 2) & kMask];
    const float c1 = 0.5f * (x1 - xm);
    const float c2 = xm - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

// Four-point, third-order Hermite read of a 16384-sample ring at a fractional position in [0, 16384).
inline float hermiteRead(const float* line, float position) {
    constexpr int kMask = kDelayLineLength - 1;
    int i = static_cast<int>(position);
    float t = position - static_cast<float>(i);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return hermiteAt(line, i & kMask, t);
}

// Read a tap `delaySamples` old relative to writeIndex; the delay is sanitised first.
inline float readTap(const float* line, int writeIndex, float delaySamples) {
    float p = static_cast<float>(writeIndex) - sanitizeDelay(delaySamples);
    if (p < 0.0f) p += static_cast<float>(kDelayLineLength);
    if (p >= static_cast<float>(kDelayLineLength)) p -= static_cast<float>(kDelayLineLength);
    return hermiteRead(line, p);
}

} // namespace zephyl
