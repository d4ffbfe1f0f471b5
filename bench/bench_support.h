#pragma once
// Shared by the benchmark suites: the block size and rate they render at, the "x_realtime"
// counter (seconds of audio rendered per second of CPU) and the 24-band equaliser setup.

#include "dsp/equaliser.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace zephyl::bench {

constexpr int kFrames = 512;
constexpr float kRate = 48000.0f;

// One block of a sine, amp x sin(step x i), the input every suite renders (steps 0.05 left and
// 0.031 right, amplitude 0.3, unless a case says otherwise).
inline std::vector<float> sineBlock(float step, float amp = 0.3f) {
    std::vector<float> v(kFrames);
    for (int i = 0; i < kFrames; ++i)
        v[static_cast<size_t>(i)] = amp * std::sin(step * static_cast<float>(i));
    return v;
}

// After the timed loop: every iteration rendered `framesPerIteration` frames at kRate.
inline void reportRealtime(benchmark::State& state, int framesPerIteration = kFrames) {
    const double audioSeconds = static_cast<double>(state.iterations()) * framesPerIteration / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

// `count` bands in use, every one of the 24 set up with its own LFO: a mix of types, waves, free
// and synced rates, boosts and cuts.
inline void configureAllBands(Equaliser& eq, int count) {
    eq.bandCount = count;
    for (int b = 0; b < kMaxEqBands; ++b) {
        EqBand& band = eq.bands[static_cast<size_t>(b)];
        band.enabled = true;
        band.type = b % 6;
        eq.setBandFreq(b, 40.0f * std::pow(1.3f, static_cast<float>(b)));
        eq.setBandGain(b, b % 2 ? 3.0f : -3.0f);
        band.lfoOn = true;
        band.lfoSync = b % 2 == 0;
        eq.setBandLfoDepth(b, 0.5f);
        eq.setBandLfoWave(b, b % 6);
    }
}

} // namespace zephyl::bench
