/*
 * Synthesizes a short stereo test piece purely by calculation, one frame at a time. Chord tones,
 * kick, snare and hat are computed from the frame's time, and a running peak is kept over both
 * channels. A second pass then scales the whole buffer by that peak, so no sample is final until
 * the loop has ended. The noise generator has a fixed seed, so equal arguments repeat the same
 * noise sequence.
 */
#include "demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace zephyl::render {

std::vector<float> demoSignal(double sampleRate, double tempoBpm, int bars) {
    const double beat = 60.0 / tempoBpm;
    // At 120 BPM a beat lasts 0.5 s, so four bars at 44100 Hz make 352800 frames, or 705600
    // interleaved floats.
    const size_t frames = static_cast<size_t>(bars * 4 * beat * sampleRate);
    // One chord per bar, four partials per note; the right channel slightly detuned.
    const double chords[4][4] = {{220.0, 261.63, 329.63, 392.0},
                                 {174.61, 220.0, 261.63, 329.63},
                                 {261.63, 329.63, 392.0, 523.25},
                                 {196.0, 246.94, 293.66, 392.0}};
    std::vector<float> out(2 * frames);
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double previousNoise = 0.0, peak = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const int bar = static_cast<int>(t / (4.0 * beat)) % 4;
        const double tBar = std::fmod(t, 4.0 * beat);
        // Each bar fades in over 20 ms, which avoids a click at the chord change, then sinks from
        // about full level towards 0.6.
        const double envelope = std::min(1.0, tBar / 0.02) * (0.6 + 0.4 * std::exp(-tBar / 0.5));
        double l = 0.0, r = 0.0;
        for (double f : chords[bar])
            for (int h = 1; h <= 4; ++h) {
                l += std::sin(2.0 * std::numbers::pi * f * h * t) / h;
                r += std::sin(2.0 * std::numbers::pi * f * 1.003 * h * t + 0.4 * h) / h;
            }
        const double tb = std::fmod(t, beat);
        const int beatIndex = static_cast<int>(t / beat);
        // The exponential term inside the sine bends the pitch: the frequency starts at 50 + 12 /
        // 0.03 = 450 Hz and falls quickly to 50 Hz.
        const double kick =
            std::sin(2.0 * std::numbers::pi * (50.0 * tb + 12.0 * (1.0 - std::exp(-tb / 0.03)))) *
            std::exp(-tb / 0.15);
        // One noise value per frame serves both drums. The snare sounds on odd beat indexes, the
        // second and fourth beat of a bar; the hat takes the difference of neighbouring values,
        // which favours high frequencies, and restarts every half beat.
        const double n = noise(rng);
        const double snare = beatIndex % 2 == 1 ? n * std::exp(-tb / 0.08) : 0.0;
        const double hat = (n - previousNoise) * 0.5 * std::exp(-std::fmod(t, beat / 2.0) / 0.02);
        previousNoise = n;
        const double drums = 0.5 * kick + 0.25 * snare + 0.15 * hat;
        out[2 * i] = static_cast<float>(0.06 * envelope * l + drums);
        out[2 * i + 1] = static_cast<float>(0.06 * envelope * r + drums);
        peak =
            std::max({peak, std::fabs(l * 0.06 * envelope + drums), std::fabs(r * 0.06 * envelope + drums)});
    }
    // The peak stays 0 when there are no frames, and the factor 1 then avoids a division by zero.
    const float scale = peak > 0.0 ? static_cast<float>(0.5 / peak) : 1.0f;
    for (float& x : out)
        x *= scale;
    return out;
}

} // namespace zephyl::render
