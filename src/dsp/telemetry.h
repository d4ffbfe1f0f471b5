#pragma once
// Values the engine publishes for the editor. Written by the audio thread once per block,
// read by the editor's timer on the user-interface thread; relaxed atomics, no lock, and a
// reader may see values from two neighbouring blocks.

#include <array>
#include <atomic>

namespace zephyl {

constexpr int kSpectrumBins = 32;

struct EngineTelemetry {
    std::atomic<float> meterInL{0.0f}, meterInR{0.0f}, meterOutL{0.0f}, meterOutR{0.0f};
    std::atomic<float> orbitPhaser{0.5f}, orbitFlanger{0.5f};
    std::array<std::atomic<float>, kSpectrumBins> notchSpectrum{};
    std::atomic<int> gateStep{0};
    std::atomic<float> gateLevel{1.0f};
    std::atomic<float> autoGainLinear{1.0f};
};

// The synthetic display spectrum: a level-scaled curve with a notch on the phaser position and
// a comb ripple whose density follows the flanger position, with a 0.92 peak-hold decay.
// Audio thread, real-time safe. With `wide` (the engine's choice, only where
// wideVectorsAvailable() holds) the bins run in 256-bit registers; the same bits either way.
void updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, float level, float orbitPhaser,
                         float orbitFlanger, bool wide);
// A chunk's updates at once: update u with levels[u], orbitPhaser[u] and orbitFlanger[u], in
// order, for u < count (at most kMaxSpectrumUpdates; the rest are ignored). The same bins as
// that many single updates. Returns whether the AVX form ran.
constexpr int kMaxSpectrumUpdates = 8;
bool updateNotchSpectrum(std::array<float, kSpectrumBins>& bins, const float* levels, const float* orbitPhaser,
                         const float* orbitFlanger, int count, bool wide);

} // namespace zephyl
