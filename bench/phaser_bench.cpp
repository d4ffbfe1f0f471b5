// PhaserSection throughput, sample by sample as the engine calls it, at 48 kHz with a running
// LFO, feedback and a noise-like input. The "x_realtime" counter is seconds of audio rendered per
// second of CPU. BM_EngineHeavyPhaser renders whole engine blocks with the phaser at its most
// expensive settings (12 stages, formant, cross-modulation) for context.
#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"
#include "dsp/phaser.h"

#include "bench_support.h"
#include "support/modulation_reference.h"
#include "support/phaser_reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
using namespace zephyl::bench;

// state.range(0): P_Mode; state.range(1): formant on.
void BM_PhaserSection(benchmark::State& state) {
    zephyl::EngineParams p;
    p.P_Mode = static_cast<int>(state.range(0));
    p.P_Feed = 0.7f;
    p.P_Rate = 3.0f;
    p.Formant = state.range(1) != 0 ? 0.6f : 0.0f;
    zephyl::PhaserSection phaser;
    phaser.prepareBlock(p);
    zephyl::ModulationState mod;
    zephyl::LfoIncrements inc;
    inc.phaser = p.P_Rate / kRate;
    const auto inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            advancePhases(mod, inc);
            const zephyl::LfoValues lfo = lfoValues(mod, p);
            processPhaserSample(phaser, p, lfo, {},
                                {inL[static_cast<size_t>(j)], inR[static_cast<size_t>(j)]}, mod.phaserPhase,
                                kRate);
        }
        benchmark::DoNotOptimize(phaser.out);
    }
    reportRealtime(state);
}
BENCHMARK(BM_PhaserSection)
    ->ArgNames({"mode", "formant"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({3, 1});

// The LFO work alone (phase advance and both LFOs' values), the part of the loop above that is
// not the phaser.
void BM_LfoValuesOnly(benchmark::State& state) {
    zephyl::EngineParams p;
    zephyl::ModulationState mod;
    zephyl::LfoIncrements inc;
    inc.phaser = 3.0f / kRate;
    inc.flanger = 0.25f / kRate;
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            advancePhases(mod, inc);
            benchmark::DoNotOptimize(lfoValues(mod, p));
        }
    }
    reportRealtime(state);
}
BENCHMARK(BM_LfoValuesOnly);

void BM_EngineHeavyPhaser(benchmark::State& state) {
    auto engine = std::make_unique<zephyl::DspEngine>();
    engine->setSampleRate(kRate);
    zephyl::storeRelaxed(engine->params.P_Mode, 3);
    zephyl::storeRelaxed(engine->params.Formant, 0.6f);
    zephyl::storeRelaxed(engine->params.Topolgy, 3);
    const auto inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        engine->processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                   -1.0);
        benchmark::DoNotOptimize(outL.data());
    }
    reportRealtime(state);
}
BENCHMARK(BM_EngineHeavyPhaser);
} // namespace
