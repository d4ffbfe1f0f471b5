// processEngineBlock throughput on 512-frame stereo blocks at 48 kHz, one core. The "x_realtime"
// counter is seconds of audio rendered per second of CPU (of wall-clock time in the Windows
// build, which runs these cases under its own small runner).
#include "dsp/dsp_engine.h"
#include "core/plugin_core.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {
using namespace zephyl::bench;
using namespace zephyl;
using Settings = std::initializer_list<std::pair<int, float>>;

// Each case renders for this long before it is timed, so that it is measured in the steady state
// a host sees after the first blocks, not with cold caches and branch predictors.
constexpr double kWarmUpSeconds = 0.3;

std::unique_ptr<PluginCore> makeInstance(Settings settings) {
    auto instance = std::make_unique<PluginCore>();
    instance->engine.setSampleRate(kRate);
    for (auto [index, value] : settings) instance->setParameter(index, value);
    return instance;
}

void renderBlocks(benchmark::State& state, PluginCore& instance) {
    const std::vector<float> inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        instance.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                           -1.0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    reportRealtime(state);
}

void runWith(benchmark::State& state, Settings settings) {
    auto instance = makeInstance(settings);
    renderBlocks(state, *instance);
}

using namespace param;
constexpr float kModes6[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};

void BM_DefaultProgram(benchmark::State& state) { runWith(state, {}); }
BENCHMARK(BM_DefaultProgram)->MinWarmUpTime(kWarmUpSeconds);

void BM_DefaultProgramAutoGain(benchmark::State& state) { runWith(state, {{AutoGn, 1.0f}}); }
BENCHMARK(BM_DefaultProgramAutoGain)->MinWarmUpTime(kWarmUpSeconds);

// Phaser modes 2-STG .. BARB- with strong feedback.
void BM_PhaserMode(benchmark::State& state) {
    runWith(state, {{P_Mode, kModes6[state.range(0)]}, {P_Feed, 0.8f}});
}
BENCHMARK(BM_PhaserMode)->DenseRange(0, 5)->ArgName("mode")->MinWarmUpTime(kWarmUpSeconds);

// Delay modes BBD .. ENSEMBLE with depth and feedback.
void BM_DelayMode(benchmark::State& state) {
    runWith(state, {{F_Mode, kModes6[state.range(0)]}, {F_Dpth, 0.6f}, {F_Feed, 0.5f}});
}
BENCHMARK(BM_DelayMode)->DenseRange(0, 5)->ArgName("mode")->MinWarmUpTime(kWarmUpSeconds);

void BM_FormantAndPrism(benchmark::State& state) { runWith(state, {{Formant, 0.7f}, {Prism3D, 0.8f}}); }
BENCHMARK(BM_FormantAndPrism)->MinWarmUpTime(kWarmUpSeconds);

// 12-STG, ENSEMBLE, formant, Prism 3D, drive and the sub-bass anchor together.
void BM_HeaviestCombination(benchmark::State& state) {
    runWith(state, {{P_Mode, 0.6f}, {P_Feed, 0.8f}, {F_Mode, 1.0f}, {F_Dpth, 0.7f}, {F_Feed, 0.5f},
                    {Formant, 0.7f}, {Prism3D, 0.8f}, {Drive, 0.7f}, {SubSafe, 1.0f}, {Width, 0.9f}});
}
BENCHMARK(BM_HeaviestCombination)->MinWarmUpTime(kWarmUpSeconds);

// The heaviest chain plus the gate on the flanger, loudness match and 24 bands all swept by LFOs.
void BM_WholeChain24BandsWithLfos(benchmark::State& state) {
    auto instance = makeInstance({{P_Mode, 0.6f}, {P_Feed, 0.8f}, {F_Mode, 1.0f}, {F_Dpth, 0.7f},
                                  {F_Feed, 0.5f}, {Formant, 0.7f}, {Prism3D, 0.8f}, {Drive, 0.7f},
                                  {SubSafe, 1.0f}, {Width, 0.9f}, {Gt_En, 1.0f}, {Gt_Tgt, 1.0f},
                                  {AutoGn, 1.0f}, {EQ_En, 1.0f}});
    configureAllBands(instance->engine.eq, kMaxEqBands);
    renderBlocks(state, *instance);
}
BENCHMARK(BM_WholeChain24BandsWithLfos)->MinWarmUpTime(kWarmUpSeconds);

// Every factory program, one instance each, warmed up like the other cases; each iteration
// renders a run of blocks through every program in turn, timed program by program on the steady
// clock. A program's figure is its quickest run, the one least disturbed by the rest of the
// machine: "slowest_x_realtime" is the real-time factor of the slowest program by that figure and
// "slowest_program" its index; "x_realtime" is that of all programs together.
void BM_EveryFactoryProgram(benchmark::State& state) {
    constexpr int kBlocksPerRun = 8;
    const std::vector<float> inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    std::vector<float> outL(kFrames), outR(kFrames);
    std::vector<std::unique_ptr<PluginCore>> instances;
    const auto renderRun = [&](PluginCore& instance, int blocks) {
        for (int b = 0; b < blocks; ++b)
            instance.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true,
                                               120.0f, -1.0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    };
    const int warmUpBlocks = static_cast<int>(kWarmUpSeconds * kRate / kFrames);
    for (int program = 0; program < kNumPresets; ++program) {
        instances.push_back(makeInstance({}));
        instances.back()->setProgram(program);
        renderRun(*instances.back(), warmUpBlocks);
    }
    std::vector<double> quickest(kNumPresets, 1e30);
    for (auto _ : state)
        for (int program = 0; program < kNumPresets; ++program) {
            const auto start = std::chrono::steady_clock::now();
            renderRun(*instances[static_cast<size_t>(program)], kBlocksPerRun);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            double& best = quickest[static_cast<size_t>(program)];
            best = seconds < best ? seconds : best;
        }
    int slowest = 0;
    for (int program = 1; program < kNumPresets; ++program)
        if (quickest[static_cast<size_t>(program)] > quickest[static_cast<size_t>(slowest)]) slowest = program;
    state.counters["slowest_program"] = slowest;
    state.counters["slowest_x_realtime"] =
        kBlocksPerRun * kFrames / kRate / quickest[static_cast<size_t>(slowest)];
    reportRealtime(state, kBlocksPerRun * kFrames * kNumPresets);
}
BENCHMARK(BM_EveryFactoryProgram);
} // namespace
