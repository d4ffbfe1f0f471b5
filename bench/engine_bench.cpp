// processEngineBlock throughput on 512-frame stereo blocks at 48 kHz. The "x_realtime" counter is
// seconds of audio rendered per second of CPU.
#include "dsp/dsp_engine.h"
#include "plugin/plugin_instance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kFrames = 512;
constexpr float kRate = 48000.0f;

void renderBlocks(benchmark::State& state, zephyl::PluginInstance& instance) {
    instance.engine.setSampleRate(kRate);
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        inR[static_cast<size_t>(i)] = 0.3f * std::sin(0.031f * static_cast<float>(i));
    }
    for (auto _ : state) {
        instance.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                           -1.0);
        benchmark::DoNotOptimize(outL.data());
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

void BM_DefaultProgram(benchmark::State& state) {
    auto instance = std::make_unique<zephyl::PluginInstance>();
    renderBlocks(state, *instance);
}
BENCHMARK(BM_DefaultProgram);
} // namespace
