// Equaliser and loudness-match throughput on 512-frame stereo blocks at 48 kHz: the block-rate
// redesign plus the per-sample chain, alone and inside the engine's heaviest chain. The
// "x_realtime" counter is seconds of audio rendered per second of CPU.
#include "dsp/dsp_engine.h"
#include "dsp/equaliser.h"
#include "dsp/loudness.h"

#include "bench_support.h"
#include "support/equaliser_reference.h"
#include "support/loudness_reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
using namespace zephyl::bench;

void BM_EqualiserBlock(benchmark::State& state) {
    auto eq = std::make_unique<zephyl::Equaliser>();
    configureAllBands(*eq, static_cast<int>(state.range(0)));
    const std::vector<float> inL = sineBlock(0.05f, 0.3f), inR = sineBlock(0.031f, 0.3f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        eq->prepareBlock(kFrames, kRate, 120.0f);
        for (int j = 0; j < kFrames; ++j) {
            zephyl::StereoPair io{inL[static_cast<size_t>(j)], inR[static_cast<size_t>(j)]};
            processEqualiserSample(*eq, io);
            outL[static_cast<size_t>(j)] = io.l;
            outR[static_cast<size_t>(j)] = io.r;
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    reportRealtime(state);
}
BENCHMARK(BM_EqualiserBlock)->Arg(4)->Arg(24);

// Block-rate part alone: 24 LFO advances and redesigns.
void BM_EqualiserRedesign24(benchmark::State& state) {
    auto eq = std::make_unique<zephyl::Equaliser>();
    configureAllBands(*eq, 24);
    for (auto _ : state) {
        eq->prepareBlock(kFrames, kRate, 120.0f);
        benchmark::ClobberMemory();
    }
    reportRealtime(state);
}
BENCHMARK(BM_EqualiserRedesign24);

void BM_LoudnessMatch(benchmark::State& state) {
    zephyl::LoudnessMatcher m;
    m.prepareLoudness(kRate);
    const std::vector<float> ref = sineBlock(0.05f, 0.3f), out = sineBlock(0.031f, 0.1f);
    float sink = 0.0f;
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            float l = out[static_cast<size_t>(j)], r = -l;
            matchLoudnessSample(m, ref[static_cast<size_t>(j)], ref[static_cast<size_t>(j)], l, r);
            sink += l + r;
        }
        benchmark::DoNotOptimize(sink);
    }
    reportRealtime(state);
}
BENCHMARK(BM_LoudnessMatch);

// The heaviest chain: 12-stage phaser, ensemble, cross-modulation, every optional stage on, the
// gate, loudness match, and 24 bands all with LFOs.
void BM_EngineHeaviestWith24LfoBands(benchmark::State& state) {
    auto engine = std::make_unique<zephyl::DspEngine>();
    engine->setSampleRate(kRate);
    auto& p = engine->params;
    p.P_Mode.store(3);
    p.F_Mode.store(5);
    p.Topolgy.store(3);
    p.Drive.store(0.8f);
    p.Fatness.store(1.0f);
    p.SubSafe.store(1.0f);
    p.Formant.store(1.0f);
    p.Prism3D.store(1.0f);
    p.Gt_En.store(true);
    p.AutoGn.store(true);
    p.EQ_En.store(true);
    configureAllBands(engine->eq, 24);
    const std::vector<float> inL = sineBlock(0.05f, 0.3f), inR = sineBlock(0.031f, 0.3f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        engine->processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                   -1.0);
        benchmark::DoNotOptimize(outL.data());
    }
    reportRealtime(state);
}
BENCHMARK(BM_EngineHeaviestWith24LfoBands);
} // namespace
