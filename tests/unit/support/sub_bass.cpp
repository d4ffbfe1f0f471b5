/*
 * Runs each channel, from zero state, through two cascaded low-pass sections in double precision
 * and returns the larger peak.
 */
#include "sub_bass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zephyl::testing {

double peakBelow20Hz(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                     size_t from) {
    const double w = 2.0 * std::numbers::pi * 20.0 / sampleRate, c = std::cos(w);
    double peak = 0.0;
    for (const std::vector<float>* x : {&left, &right}) {
        double state[2][2] = {};
        for (size_t j = 0; j < x->size(); ++j) {
            double v = (*x)[j];
            for (int k = 0; k < 2; ++k) {
                const double alpha = std::sin(w) / (2.0 * (k == 0 ? 0.5412 : 1.3066)), a0 = 1.0 + alpha;
                const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0;
                const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
                const double y = b0 * v + state[k][0];
                state[k][0] = b1 * v - a1 * y + state[k][1];
                // The low-pass numerator is symmetric, so b0 also serves as b2.
                state[k][1] = b0 * v - a2 * y;
                v = y;
            }
            // Samples before from still pass through the filter, which lets its start-up transient
            // die away outside the measured range.
            if (j >= from) peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

} // namespace zephyl::testing
