// Delay-section throughput per F_Mode on 512-frame stereo blocks at 48 kHz, alone (the per-sample
// work the engine frame does for it: phase advance, LFO values, line writes, taps, advance) and
// inside the whole engine block. "x_realtime" is seconds of audio rendered per second of CPU.
#include "dsp/engine_params.h"
#include "dsp/delay_section.h"
#include "dsp/dsp_engine.h"

#include "bench_support.h"
#include "support/delay_reference.h"
#include "support/modulation_reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
using namespace zephyl::bench;

struct TestSignal {
    std::vector<float> l = sineBlock(0.05f), r = sineBlock(0.031f);
};

// Range -1 runs the frame's share only (phases, LFO values, writes, advance) as the baseline.
void BM_DelaySectionMode(benchmark::State& state) {
    auto delay = std::make_unique<zephyl::DelaySection>();
    zephyl::EngineParams p; // constructor values: sweeping, feedback on
    const bool frameOnly = state.range(0) < 0;
    p.F_Mode = static_cast<int>(state.range(0));
    p.F_Rate = 0.7f;
    zephyl::ModulationState mod;
    const zephyl::LfoIncrements inc = zephyl::computeLfoIncrements(p, kRate, 120.0f);
    const TestSignal in;
    float sink = 0.0f;
    delay->prepareBlock(kRate);
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            const zephyl::StereoPair x{in.l[static_cast<size_t>(j)], in.r[static_cast<size_t>(j)]};
            advancePhases(mod, inc);
            const zephyl::LfoValues lfo = lfoValues(mod, p);
            delay->write(x, x);
            if (!frameOnly) processDelaySample(*delay, p, lfo, mod, {}, 0.3f, kRate);
            sink += delay->out.l + delay->out.r + lfo.fL;
            delay->advance();
        }
        benchmark::DoNotOptimize(sink);
    }
    reportRealtime(state);
}
BENCHMARK(BM_DelaySectionMode)->DenseRange(-1, 5)->ArgName("F_Mode");

void BM_EngineWithDelayMode(benchmark::State& state) {
    auto engine = std::make_unique<zephyl::DspEngine>();
    engine->setSampleRate(kRate);
    zephyl::storeRelaxed(engine->params.F_Mode, static_cast<int>(state.range(0)));
    const TestSignal in;
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        engine->processEngineBlock(in.l.data(), in.r.data(), outL.data(), outR.data(), kFrames, true, 120.0f,
                                   -1.0);
        benchmark::DoNotOptimize(outL.data());
    }
    reportRealtime(state);
}
BENCHMARK(BM_EngineWithDelayMode)->DenseRange(0, 5)->ArgName("F_Mode");
} // namespace
