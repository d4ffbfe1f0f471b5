// Throughput of the tone stage and the trance gate on 512-frame stereo blocks at 48 kHz, alone
// and inside the whole engine with every tone and gate feature switched on. The "x_realtime"
// counter is seconds of audio rendered per second of CPU.
#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"
#include "dsp/tone_stage.h"
#include "dsp/trance_gate.h"
#include "core/plugin_core.h"

#include "bench_support.h"
#include "support/tone_reference.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {
using namespace zephyl::bench;

// Shared by the stage-alone case and the whole-engine case, so both measure the same tone
// settings. The values go straight into engine fields without passing through
// PluginCore::setParameter.
zephyl::EngineParams toneAllOn() {
    zephyl::EngineParams p;
    p.Drive = 0.6f;
    p.Fatness = 0.8f;
    p.Color = 0.3f;
    p.Width = 1.6f;
    p.Prism3D = 0.7f;
    p.SubSafe = 1.0f;
    return p;
}

void BM_ToneStageAllOn(benchmark::State& state) {
    const auto inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    const zephyl::EngineParams p = toneAllOn();
    zephyl::ToneStage tone;
    tone.reset();
    float sink = 0.0f;
    for (auto _ : state) {
        // Inside the timed loop on purpose: the block-rate work is paid once per 512 samples, and
        // the figure includes it.
        tone.prepareBlock(p, kRate);
        for (int j = 0; j < kFrames; ++j) {
            zephyl::StereoPair low, high;
            splitAndDriveSample(tone, {inL[static_cast<size_t>(j)], inR[static_cast<size_t>(j)]}, p, low,
                                high);
            // A copy, because the low-band return changes wet while color still takes the
            // untouched high band beside it.
            zephyl::StereoPair wet = high;
            lowBandReturnSample(wet, low, p);
            tone.color(wet, high, p);
            const zephyl::MidSide ms = tone.widen(wet, p, kRate);
            // Turns mid and side back into left and right: mid 0.5 with side 0.1 gives 0.6 and
            // 0.4.
            zephyl::StereoPair o{ms.mid + ms.side, ms.mid - ms.side};
            subBassAnchorSample(tone, o, p);
            // Summing both channels into a value that is later marked as used keeps the compiler
            // from dropping the chain as dead code.
            sink += o.l + o.r;
        }
        benchmark::DoNotOptimize(sink);
    }
    reportRealtime(state);
}
BENCHMARK(BM_ToneStageAllOn);

// ppq is handed to tick unchanged for each sample, so the song position stands still throughout a
// run, even when playing is true.
void runGate(benchmark::State& state, bool playing, double ppq) {
    zephyl::EngineParams p;
    p.Gt_En = true;
    p.Gt_Chop = true;
    p.Gt_Wet = 0.7f;
    p.Gt_Smth = 0.3f;
    // The pattern repeats 0, 0.8, 0.8, so the gate meets both closed and open steps.
    std::array<float, zephyl::kGateSteps> steps{};
    for (int i = 0; i < zephyl::kGateSteps; ++i)
        steps[static_cast<size_t>(i)] = i % 3 == 0 ? 0.0f : 0.8f;
    zephyl::TranceGate gate;
    gate.reset();
    float sink = 0.0f;
    for (auto _ : state) {
        gate.prepareBlock(p, kRate, 128.0f);
        for (int j = 0; j < kFrames; ++j) {
            gate.tick(p, steps, playing, ppq, kRate);
            // Starts afresh at 0.5 each sample; carrying wet over would multiply the gains
            // together and let the signal fade towards zero.
            zephyl::StereoPair wet{0.5f, 0.5f};
            // Uses the gains tick has just left in the gate, so tick has to run first.
            zephyl::TranceGate::applyVolume(wet, p, {gate.gainL, gate.gainR});
            sink += wet.l + wet.r;
        }
        benchmark::DoNotOptimize(sink);
    }
    reportRealtime(state);
}
void BM_TranceGateFreeClock(benchmark::State& state) {
    runGate(state, false, -1.0);
}
void BM_TranceGateSynced(benchmark::State& state) {
    runGate(state, true, 13.37);
}
BENCHMARK(BM_TranceGateFreeClock);
BENCHMARK(BM_TranceGateSynced);

// The per-sample cost the gate smoothing would have if its coefficient were evaluated every sample.
void BM_GateCoefficientPerSample(benchmark::State& state) {
    float smoothing = 0.3f, sink = 0.0f;
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            // Makes the compiler treat smoothing as opaque on each pass; otherwise it could
            // compute the exponential once and move it out of the loop.
            benchmark::DoNotOptimize(smoothing);
            // With smoothing 0.3 the time constant is 0.04 x 0.3 + 0.0005 = 0.0125 s, or 600
            // samples, giving about 0.9983. The added 0.0005 keeps the divisor above zero at
            // smoothing 0, where it is 24 samples.
            sink += std::exp(-1.0f / ((0.04f * smoothing + 0.0005f) * kRate));
        }
        benchmark::DoNotOptimize(sink);
    }
    reportRealtime(state);
}
BENCHMARK(BM_GateCoefficientPerSample);

// The caller sets any parameters beforehand; setting the rate and building the buffers happen
// here, outside the timed loop.
void renderEngine(benchmark::State& state, zephyl::PluginCore& instance, bool playing, double ppq) {
    instance.engine.setSampleRate(kRate);
    const auto inL = sineBlock(0.05f), inR = sineBlock(0.031f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        instance.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, playing,
                                           120.0f, ppq);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    reportRealtime(state);
}

void BM_EngineDefaultProgram(benchmark::State& state) {
    auto instance = std::make_unique<zephyl::PluginCore>();
    renderEngine(state, *instance, true, -1.0);
}
BENCHMARK(BM_EngineDefaultProgram);

void BM_EngineToneAndGateOn(benchmark::State& state) {
    auto instance = std::make_unique<zephyl::PluginCore>();
    // These are atomics, unlike the plain fields of EngineParams, so the tone values are stored
    // one by one.
    auto& sp = instance->engine.params;
    const zephyl::EngineParams t = toneAllOn();
    zephyl::storeRelaxed(sp.Drive, t.Drive);
    zephyl::storeRelaxed(sp.Fatness, t.Fatness);
    zephyl::storeRelaxed(sp.Color, t.Color);
    zephyl::storeRelaxed(sp.Width, t.Width);
    zephyl::storeRelaxed(sp.Prism3D, t.Prism3D);
    zephyl::storeRelaxed(sp.SubSafe, t.SubSafe);
    zephyl::storeRelaxed(sp.Gt_En, true);
    zephyl::storeRelaxed(sp.Gt_Chop, true);
    zephyl::storeRelaxed(sp.Gt_Wet, 0.7f);
    renderEngine(state, *instance, true, 13.37);
}
BENCHMARK(BM_EngineToneAndGateOn);
} // namespace
