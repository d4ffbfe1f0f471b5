/*
 * Measures the gated loudness of a mono or stereo signal. Each sample passes a shelf and then a
 * high-pass filter, its square is summed into 0.1 s steps, and four steps form one overlapping 0.4
 * s block. Filter states and the unfinished step persist between add calls, so a signal may arrive
 * in pieces of any size.
 */
#include "integrated_loudness.h"

#include <cmath>
#include <numbers>

namespace zephyl::loudness {

namespace {
double lkfs(double meanSquareSum) {
    return -0.691 + 10.0 * std::log10(meanSquareSum);
}
} // namespace

// The two K-weighting stages designed for any rate by the bilinear transform of their analogue
// prototypes (K = tan(pi f0 / fs)); at 48 kHz they reproduce the coefficients of the standard.
LoudnessMeter::LoudnessMeter(double sampleRate) {
    // The negated comparison also rejects NaN. The early return leaves step unset by this body,
    // and add ignores input while step is 0.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return;
    step = static_cast<size_t>(std::lround(0.1 * sampleRate));
    {
        const double f0 = 1681.974450955533, q = 0.7071752369554196;
        const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
        const double k = std::tan(std::numbers::pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        shelfL = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                  2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        // The numerator sums to 0, so a constant offset is removed completely.
        passL = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    shelfR = shelfL;
    passR = passL;
}

void LoudnessMeter::add(const float* left, const float* right, size_t frames) {
    if (!left || step == 0) return;
    // A mono signal counts on both channels, which reads about 3.01 dB above one channel alone.
    if (!right) right = left;
    for (size_t i = 0; i < frames; ++i) {
        const double l = passL(shelfL(left[i])), r = passR(shelfR(right[i]));
        stepAcc += l * l + r * r;
        if (++inStep < step) continue;
        // A block is the four most recent steps; one ends with every step from the fourth on.
        if (completeSteps >= 3)
            blocks.push_back((recent[0] + recent[1] + recent[2] + stepAcc) / static_cast<double>(4 * step));
        recent[0] = recent[1];
        recent[1] = recent[2];
        recent[2] = stepAcc;
        ++completeSteps;
        stepAcc = 0.0;
        inStep = 0;
    }
}

double LoudnessMeter::integratedLkfs() const {
    // Averages block energies, not decibels. The z > 0 test keeps zero out of the logarithm, and
    // count tells an empty selection from a real mean.
    auto gatedMean = [&](double threshold, size_t& count) {
        double sum = 0.0;
        count = 0;
        for (double z : blocks)
            if (z > 0.0 && lkfs(z) > threshold) {
                sum += z;
                ++count;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    size_t count = 0;
    const double absolute = gatedMean(-70.0, count);
    // Also reached when the input was too short to complete one block.
    if (count == 0) return kSilentLkfs;
    const double relative = gatedMean(lkfs(absolute) - 10.0, count);
    return count ? lkfs(relative) : kSilentLkfs;
}

double integratedLoudness(const float* left, const float* right, size_t frames, double sampleRate) {
    LoudnessMeter meter(sampleRate);
    meter.add(left, right, frames);
    return meter.integratedLkfs();
}

} // namespace zephyl::loudness
