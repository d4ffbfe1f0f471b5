// Equaliser and loudness-match throughput on 512-frame stereo blocks at 48 kHz: the block-rate
// redesign plus the per-sample chain, alone and inside the engine's heaviest chain. The
// "x_realtime" counter is seconds of audio rendered per second of CPU.
#include "dsp/dsp_engine.h"
#include "dsp/equaliser.h"
#include "dsp/loudness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr int kFrames = 512;
constexpr float kRate = 48000.0f;

void reportRealtime(benchmark::State& state) {
    const double audioSeconds = static_cast<double>(state.iterations()) * kFrames / kRate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}

// Every band of the equaliser in use, each with its own LFO (a mix of types, waves, free and synced).
void configureAllBands(zephyl::Equaliser& eq, int count) {
    eq.bandCount.store(count);
    for (int k = 0; k < zephyl::kMaxEqBands; ++k) {
        zephyl::EqBand& b = eq.bands[static_cast<size_t>(k)];
        b.enabled.store(true);
        b.type.store(k % 6);
        b.freq.store(40.0f * std::pow(1.3f, static_cast<float>(k)));
        b.gain.store(k % 2 ? 4.0f : -3.0f);
        b.q.store(0.7f + 0.1f * static_cast<float>(k % 5));
        b.lfoOn.store(true);
        b.lfoSync.store(k % 3 == 0);
        b.lfoDiv.store(k % 16);
        b.lfoRate.store(0.2f + 0.3f * static_cast<float>(k));
        b.lfoDepth.store(0.6f);
        b.lfoWave.store(k % 6);
    }
}

std::vector<float> tone(float step, float amp) {
    std::vector<float> v(kFrames);
    for (int i = 0; i < kFrames; ++i)
        v[static_cast<size_t>(i)] = amp * std::sin(step * static_cast<float>(i));
    return v;
}

void BM_EqualiserBlock(benchmark::State& state) {
    auto eq = std::make_unique<zephyl::Equaliser>();
    configureAllBands(*eq, static_cast<int>(state.range(0)));
    const std::vector<float> inL = tone(0.05f, 0.3f), inR = tone(0.031f, 0.3f);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state) {
        eq->prepareBlock(kFrames, kRate, 120.0f);
        for (int j = 0; j < kFrames; ++j) {
            zephyl::StereoPair io{inL[static_cast<size_t>(j)], inR[static_cast<size_t>(j)]};
            eq->process(io);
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
    const std::vector<float> ref = tone(0.05f, 0.3f), out = tone(0.031f, 0.1f);
    float sink = 0.0f;
    for (auto _ : state) {
        for (int j = 0; j < kFrames; ++j) {
            float l = out[static_cast<size_t>(j)], r = -l;
            m.match(ref[static_cast<size_t>(j)], ref[static_cast<size_t>(j)], l, r);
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
    const std::vector<float> inL = tone(0.05f, 0.3f), inR = tone(0.031f, 0.3f);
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
