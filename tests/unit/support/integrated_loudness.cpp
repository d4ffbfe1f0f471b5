#include "integrated_loudness.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zephyl::loudness {

namespace {
struct Biquad {
    double b0, b1, b2, a1, a2;
    double s1 = 0.0, s2 = 0.0;
    double operator()(double x) {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages designed for any rate by the bilinear transform of their analogue
// prototypes (K = tan(pi f0 / fs)); at 48 kHz they reproduce the coefficients of the standard.
Biquad highShelf(double fs) {
    const double f0 = 1681.974450955533, q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double k = std::tan(std::numbers::pi * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass(double fs) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double lkfs(double meanSquareSum) {
    return -0.691 + 10.0 * std::log10(meanSquareSum);
}
} // namespace

double integratedLoudness(const float* left, const float* right, size_t frames, double sampleRate) {
    if (!left || frames == 0 || !(sampleRate > 0.0)) return kSilentLkfs;
    if (!right) right = left;

    // K-weighted squares, summed per 100 ms step; a block is four consecutive steps.
    const size_t step = static_cast<size_t>(std::lround(0.1 * sampleRate));
    if (step == 0) return kSilentLkfs;
    Biquad shelfL = highShelf(sampleRate), shelfR = shelfL, passL = highPass(sampleRate), passR = passL;
    std::vector<double> stepEnergy; // left + right squares in each step
    double acc = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double l = passL(shelfL(left[i])), r = passR(shelfR(right[i]));
        acc += l * l + r * r;
        if ((i + 1) % step == 0) {
            stepEnergy.push_back(acc);
            acc = 0.0;
        }
    }
    if (stepEnergy.size() < 4) return kSilentLkfs;

    std::vector<double> blocks; // channel-summed mean square of each 400 ms block
    for (size_t j = 0; j + 4 <= stepEnergy.size(); ++j)
        blocks.push_back((stepEnergy[j] + stepEnergy[j + 1] + stepEnergy[j + 2] + stepEnergy[j + 3]) /
                         static_cast<double>(4 * step));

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
    if (count == 0) return kSilentLkfs;
    const double relative = gatedMean(lkfs(absolute) - 10.0, count);
    return count ? lkfs(relative) : kSilentLkfs;
}

} // namespace zephyl::loudness
