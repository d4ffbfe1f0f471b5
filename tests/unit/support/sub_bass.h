#pragma once
// Sub-bass measurement for listening tests: what a signal carries below 20 Hz.

#include <cstddef>
#include <vector>

namespace zephyl::testing {

// Largest magnitude of either channel, from sample `from` on, after a fourth-order Butterworth
// low-pass at 20 Hz (two cookbook sections, run from the first sample).
double peakBelow20Hz(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                     size_t from = 0);

} // namespace zephyl::testing
