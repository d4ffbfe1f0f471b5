#pragma once
// Loudness match after ITU-R BS.1770: the input (reference) and the output are each measured
// through the K-weighting pair (high shelf, then high-pass), smoothed over 350 ms, and the
// output is corrected towards the input's level with a 160 ms glide, never by more than 12 dB.

namespace zephyl {

struct KWeightingBiquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1[2] = {0.0, 0.0};
    double s2[2] = {0.0, 0.0};

    // Transposed direct form II in double; input and output single precision.
    float process(float x, int channel);
    void reset();
};

// The two K-weighting stages designed for a rate (Hz), as used by both chains.
void designKWeighting(double fs, KWeightingBiquad& shelf, KWeightingBiquad& highPass);

struct LoudnessMatcher {
    double fs = 44100.0;
    KWeightingBiquad refShelf, refHighPass, outShelf, outHighPass;
    float cM = 0.0f; // mean-square coefficient, 350 ms
    float cG = 0.0f; // gain coefficient, 160 ms
    float msRef = 0.0f, msOut = 0.0f;
    float gain = 1.0f; // autoGainLinear

    // Limits the rate to [8000, 384000], designs the filters, clears everything, gain 1.
    void prepareLoudness(double rate);
    // Clears filter states and mean squares and sets the gain to 1, without redesigning.
    void reset();
    // Per sample while AutoGn is on: scales l and r in place.
    void match(float refL, float refR, float& l, float& r);
};

} // namespace zephyl
