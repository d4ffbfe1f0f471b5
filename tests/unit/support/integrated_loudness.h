#pragma once
// Integrated loudness after ITU-R BS.1770-4: K-weighting (a high shelf of about +4 dB above
// 1.5 kHz, then a 38 Hz high-pass), mean square over 400 ms blocks with 75 % overlap, an
// absolute gate at -70 LKFS and a relative gate 10 LU below the absolutely gated level.
// Used by the preset listening test and by zephyl-render's summary line.

#include <cstddef>
#include <vector>

namespace zephyl::loudness {

// Loudness below any block's level: silence, or a signal shorter than one 400 ms block.
constexpr double kSilentLkfs = -200.0;

// The measurement fed block by block: it keeps the filter states, the last three 100 ms steps
// and one mean square per gating block (about 300 kB per hour of audio), never the signal.
class LoudnessMeter {
  public:
    explicit LoudnessMeter(double sampleRate);
    // Adds frames of a stereo signal; right may equal left.
    void add(const float* left, const float* right, size_t frames);
    // Integrated loudness in LKFS (LUFS) of everything added so far.
    double integratedLkfs() const;

  private:
    struct Biquad {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;
        double operator()(double x) {
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    Biquad shelfL, shelfR, passL, passR;
    size_t step = 0;       // frames per 100 ms step, 0 for an unusable rate
    size_t inStep = 0;     // frames of the current step so far
    double stepAcc = 0.0;  // left + right squares of the current step
    double recent[3] = {}; // energies of the last three complete steps
    size_t completeSteps = 0;
    std::vector<double> blocks; // channel-summed mean square of each 400 ms block
};

// Integrated loudness in LKFS (LUFS) of a stereo signal at sampleRate Hz. right may equal left.
double integratedLoudness(const float* left, const float* right, size_t frames, double sampleRate);

} // namespace zephyl::loudness
