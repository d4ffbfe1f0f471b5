#pragma once
// Small helpers for driving a DspEngine block by block in native tests.

#include "dsp/dsp_engine.h"

#include <memory>
#include <vector>

namespace zephyl::testing {

struct StereoBuffer {
    std::vector<float> l, r;
    explicit StereoBuffer(size_t frames = 0, float value = 0.0f) : l(frames, value), r(frames, value) {}
    size_t size() const { return l.size(); }
};

// A sine of the given amplitude and frequency, identical on both channels.
StereoBuffer sine(size_t frames, float amplitude, float freqHz, float fs, size_t startSample = 0);

// Runs `in` through the engine in blocks of `blockSize`; returns the output.
StereoBuffer render(DspEngine& engine, const StereoBuffer& in, int blockSize, bool playing = false,
                    float tempo = 120.0f, double ppq = -1.0);

// Root mean square of a channel from `start`.
double rms(const std::vector<float>& x, size_t start = 0);

// An engine with every optional stage neutral (no drive, no modulation depth or feedback,
// Fatness 0, Color 0.5, Width 1, no formant, Prism 3D, sub-bass anchor, gate, EQ or loudness
// match): what is left is the frame and the fixed band split.
std::unique_ptr<DspEngine> makeNeutralEngine(float fs = 48000.0f);

} // namespace zephyl::testing
