/*
 * Measures a tone by windowing a stretch of signal, transforming it and summing power over main
 * lobes. The bins near DC, the fundamental and its harmonics are marked as taken, and the
 * strongest bin left over gives the spur. The DC measurement is separate and works on the plain
 * samples.
 */
#include "support/tone_spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace zephyl::testing {

namespace {
using Complex = std::complex<double>;

// In-place iterative radix-2 FFT.
void fft(std::vector<Complex>& a) {
    const size_t n = a.size();
    // Bit-reversal reordering: j counts like i but carries from the top bit downwards. For n = 8,
    // i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j exchanges each pair once. The size
    // must be a power of two.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                const Complex w = std::polar(1.0, angle * static_cast<double>(k));
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

// The four-term window's main lobe reaches four bins either side of a tone.
constexpr int kLobe = 4;
} // namespace

ToneFigures measureTone(const std::vector<float>& x, size_t from, int log2Length, double freqHz,
                        double sampleRate) {
    const size_t n = size_t{1} << log2Length;
    if (from + n > x.size()) throw std::invalid_argument("measureTone: the signal is too short");
    std::vector<Complex> a(n);
    double windowEnergy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, makes the window periodic, so its cosine terms fall exactly on
        // bins 1, 2 and 3.
        const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowEnergy += w * w;
        a[i] = w * static_cast<double>(x[from + i]);
    }
    fft(a);
    const size_t half = n / 2;
    // Scaled so that a full-scale sine sums to 1 (0 dB) over its main lobe: by Parseval the
    // positive half holds n E / 4 of it, E the window's energy.
    std::vector<double> power(half + 1);
    for (size_t k = 0; k <= half; ++k)
        power[k] = 4.0 * std::norm(a[k]) / (static_cast<double>(n) * windowEnergy);
    const double binHz = sampleRate / static_cast<double>(n);
    const auto binOf = [&](double f) { return static_cast<long>(std::lround(f / binHz)); };
    const auto lobePower = [&](long centre) {
        double s = 0.0;
        for (long k = std::max(0L, centre - kLobe); k <= std::min<long>(static_cast<long>(half), centre + kLobe); ++k)
            s += power[static_cast<size_t>(k)];
        return s;
    };
    const long f0 = binOf(freqHz);
    const double fundamental = lobePower(f0);
    std::vector<bool> taken(half + 1, false);
    // Marks two bins more than lobePower sums, so that the skirt of a strong tone is not taken for
    // a spur.
    const auto take = [&](long centre, int reach) {
        for (long k = std::max(0L, centre - reach); k <= std::min<long>(static_cast<long>(half), centre + reach); ++k)
            taken[static_cast<size_t>(k)] = true;
    };
    take(0, kLobe + 2); // DC and what the window spreads of it
    take(f0, kLobe + 2);
    double harmonics = 0.0;
    // At 48 kHz a 5 kHz tone has harmonics at 10, 15 and 20 kHz; the fifth, at 25 kHz, ends the
    // loop.
    for (int h = 2; h * freqHz < 0.5 * sampleRate; ++h) {
        const long b = binOf(h * freqHz);
        harmonics += lobePower(b);
        take(b, kLobe + 2);
    }
    double worst = 0.0;
    long worstBin = 0;
    // The upper limit stays a lobe's width below Nyquist, so the sum around the worst bin is never
    // cut off at the top.
    const long lo = binOf(20.0), hi = std::min<long>(binOf(20000.0), static_cast<long>(half) - kLobe);
    for (long k = lo; k <= hi; ++k) {
        if (taken[static_cast<size_t>(k)]) continue;
        const double p = power[static_cast<size_t>(k)];
        if (p > worst) {
            worst = p;
            worstBin = k;
        }
    }
    // The search compares single bins, but the result is the power of the whole lobe, comparable
    // with the fundamental's.
    const double spur = worst > 0.0 ? lobePower(worstBin) : 0.0;
    return {10.0 * std::log10(fundamental + 1e-300), 100.0 * std::sqrt(harmonics / fundamental),
            10.0 * std::log10((spur + 1e-300) / fundamental), static_cast<double>(worstBin) * binHz};
}

double dcDbfs(const std::vector<float>& x, size_t from) {
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i];
    // The size test also protects the unsigned subtraction; a start at or past the end gives a
    // mean of 0 and so -300.
    const double mean = x.size() > from ? sum / static_cast<double>(x.size() - from) : 0.0;
    return mean == 0.0 ? -300.0 : 20.0 * std::log10(std::fabs(mean));
}

} // namespace zephyl::testing
