// Laws that turn a normalised parameter into its physical value, written once for the engine and
// for every display of the value (host text, knob text). Any thread, real-time safe.
#pragma once

#include "dsp/delay_section.h"
#include "dsp/det_math.h"
#include "dsp/primitives.h"

#include <cmath>

namespace zephyl {

// Phaser sweep centre: 50 x 220^position, 50 Hz .. 11 kHz over the position 0..1.
inline constexpr float kSweepLowestHz = 50.0f;
inline constexpr float kSweepSpan = 220.0f;
inline constexpr float kLnSweepSpan = 5.393627546352362f; // ln(220)
inline constexpr float kSweepHighestHz = kSweepLowestHz * kSweepSpan;

// The sweep centre on lanes of any width, with the vector exponential of the chunk path.
template <class V> [[gnu::always_inline]] inline V sweepCentreHzLanes(V position01) {
    return kSweepLowestHz * expLanes(position01 * kLnSweepSpan);
}

// The same law in double precision for display texts.
inline double sweepCentreHz(double position01) {
    return static_cast<double>(kSweepLowestHz) * det::pow(static_cast<double>(kSweepSpan), position01);
}
// Its inverse, for a centre typed in Hz, limited to the sweep's range.
inline double sweepPositionFromHz(double hz) {
    const double f = std::fmin(std::fmax(hz, double(kSweepLowestHz)), double(kSweepHighestHz));
    return det::log(f / double(kSweepLowestHz)) / det::log(double(kSweepSpan));
}

// Delay time of a 0..1 position for an F_Mode: the single tap's delay, or the centre of the
// chorus and ensemble voices (from F_Dly). Kept in double so that the display texts see the
// decimal constants; the engine takes them rounded to float.
struct DelayRangeMs {
    double lowest;
    double span;
};
constexpr DelayRangeMs delayRangeMs(int delayMode) {
    switch (delayMode) {
    case kDelayComb:
        return {0.2, 2.8};
    case kDelayChorus:
        return {7.0, 17.0};
    case kDelayEnsemble:
        return {9.0, 20.0};
    default:
        return {0.2, 12.3};
    }
}
inline double delayMs(int delayMode, double position01) {
    const DelayRangeMs r = delayRangeMs(delayMode);
    return position01 * r.span + r.lowest;
}
// The position whose delay time is `ms` in that mode, limited to the mode's range.
inline double delayPositionFromMs(int delayMode, double ms) {
    const DelayRangeMs r = delayRangeMs(delayMode);
    return (std::fmin(std::fmax(ms, r.lowest), r.lowest + r.span) - r.lowest) / r.span;
}

} // namespace zephyl
