// processEngineBlock throughput on 512-frame stereo blocks at 48 kHz, one core. The "x_realtime"
// counter is seconds of audio rendered per second of CPU.
#include "dsp/dsp_engine.h"
#include "plugin/plugin_instance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {
using namespace zephyl;
using Settings = std::initializer_list<std::pair<int, float>>;

constexpr int kFrames = 512;
constexpr float kRate = 48000.0f;
// Each case renders for this long before it is timed, so that it is measured in the steady state
// a host sees after the first blocks, not with cold caches and branch predictors.
constexpr double kWarmUpSeconds = 0.3;

std::unique_ptr<PluginInstance> makeInstance(Settings settings) {
    auto instance = std::make_unique<PluginInstance>();
    instance->engine.setSampleRate(kRate);
    for (auto [index, value] : settings) storeParameter(*instance, index, value);
    return instance;
}

void renderBlocks(benchmark::State& state, PluginInstance& instance) {
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        inR[static_cast<size_t>(i)] = 0.3f * std::sin(0.031f * static_cast<float>(i));
    }
    for (auto _ : state) {
        instance.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                           -1.0);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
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
    Equaliser& eq = instance->engine.eq;
    eq.bandCount = kMaxEqBands;
    for (int b = 0; b < kMaxEqBands; ++b) {
        eq.bands[static_cast<size_t>(b)].enabled = true;
        eq.bands[static_cast<size_t>(b)].type = b % 6;
        eq.setBandFreq(b, 40.0f * std::pow(1.3f, static_cast<float>(b)));
        eq.setBandGain(b, (b % 2 ? 3.0f : -3.0f));
        eq.bands[static_cast<size_t>(b)].lfoOn = true;
        eq.bands[static_cast<size_t>(b)].lfoSync = b % 2 == 0;
        eq.setBandLfoDepth(b, 0.5f);
        eq.setBandLfoWave(b, b % 6);
    }
    renderBlocks(state, *instance);
}
BENCHMARK(BM_WholeChain24BandsWithLfos)->MinWarmUpTime(kWarmUpSeconds);
} // namespace
