/*
 * Builds test signals, runs them through an engine in host-sized blocks and measures what comes
 * out. The engine is passed by reference and keeps its state, so consecutive render calls continue
 * one stream.
 */
#include "support/engine_harness.h"

#include <algorithm>
#include <cmath>

namespace zephyl::testing {

StereoBuffer sine(size_t frames, float amplitude, float freqHz, float fs, size_t startSample) {
    StereoBuffer b(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Phase comes from the absolute sample index in double precision, so a buffer made with
        // startSample 64 continues a 64-frame one without a jump.
        const double phase = 2.0 * 3.14159265358979323846 * freqHz * double(i + startSample) / fs;
        b.l[i] = b.r[i] = amplitude * static_cast<float>(std::sin(phase));
    }
    return b;
}

StereoBuffer render(DspEngine& engine, const StereoBuffer& in, int blockSize, bool playing, float tempo, double ppq) {
    StereoBuffer out(in.size());
    // blockSize must be above 0 or start never advances. With 100 frames and blocks of 64, the
    // last block is 36.
    for (size_t start = 0; start < in.size(); start += static_cast<size_t>(blockSize)) {
        const int n = static_cast<int>(std::min(in.size() - start, static_cast<size_t>(blockSize)));
        // Every block gets the same ppq; the position does not advance within one render.
        engine.processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start,
                                  out.r.data() + start, n, playing, tempo, ppq);
    }
    return out;
}

double rms(const std::vector<float>& x, size_t start) {
    double sum = 0.0;
    for (size_t i = start; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return x.size() > start ? std::sqrt(sum / double(x.size() - start)) : 0.0;
}

std::unique_ptr<DspEngine> makeNeutralEngine(float fs) {
    auto engine = std::make_unique<DspEngine>();
    engine->setSampleRate(fs);
    auto& p = engine->params;
    p.P_Dpth = 0.0f;
    p.P_Feed = 0.0f;
    p.F_Dpth = 0.0f;
    p.F_Feed = 0.0f;
    p.F_Mode = 0;
    p.Drive = 0.0f;
    p.Fatness = 0.0f;
    p.Color = 0.5f;
    p.Width = 1.0f;
    p.SubSafe = 0.0f;
    p.Formant = 0.0f;
    p.Prism3D = 0.0f;
    p.EQ_En = false;
    p.AutoGn = false;
    p.Gt_En = false;
    return engine;
}

} // namespace zephyl::testing
