#pragma once
// Loudness match after ITU-R BS.1770: the input (reference) and the output are each measured
// through the K-weighting pair (high shelf, then high-pass), smoothed over 350 ms, and the
// output is corrected towards the input's level with a 160 ms glide, never by more than 12 dB.

#include "dsp/simd/wide_lanes.h"

namespace zephyl {

// One K-weighting stage: transposed direct form II in double on both channels (s1[0], s2[0] left;
// s1[1], s2[1] right), input and output single precision. A non-finite input counts as 0 and a
// channel whose state turns non-finite is cleared, so one bad sample cannot freeze the measurement.
struct KWeightingBiquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1[2] = {0.0, 0.0};
    double s2[2] = {0.0, 0.0};

    void reset();
};

// Any thread. The two K-weighting stages (high shelf, then high-pass) designed for fs Hz, as
// used by both chains; the states are left alone.
void designKWeighting(double fs, KWeightingBiquad& shelf, KWeightingBiquad& highPass);

struct LoudnessMatcher {
    double fs = 44100.0;
    KWeightingBiquad refShelf, refHighPass, outShelf, outHighPass;
    float cM = 0.0f; // mean-square coefficient, 350 ms
    float cG = 0.0f; // gain coefficient, 160 ms
    float msRef = 0.0f, msOut = 0.0f;
    float gain = 1.0f; // autoGainLinear

    // Control thread (or audio thread when handed over). Limits the rate (Hz) to [8000, 384000],
    // designs the four filters, clears states and mean squares, gain 1.
    void prepareLoudness(double rate);
    // Audio thread. Clears filter states and mean squares and sets the gain to 1, no redesign.
    void reset();
    // Audio thread, per chunk, real-time safe, while AutoGn is on: measures the reference pair
    // (the input after InGain) and the output pair of samples 0..n-1, and scales l/r in place.
    // The output is measured before its correction. With `wide` (the engine's choice, only where
    // wideVectorsAvailable() holds) the four K-weighting filters run in 256-bit registers; the
    // same bits either way. Returns whether that AVX form ran.
    // Kept out of line like Equaliser::processBlock, for the same reason.
    [[gnu::noinline]] bool matchBlock(const float* refL, const float* refR, float* l, float* r, int n,
                                      bool wide);

  private:
    // matchBlock's path with every check, for a chunk of at most 256 frames: each sample's gain
    // into gains[0..m), l and r left as they are.
    void matchChecked(const float* refL, const float* refR, const float* l, const float* r, float* gains,
                      int m);
};

} // namespace zephyl
