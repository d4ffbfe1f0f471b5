#pragma once
// The built-in demo: four bars of chords (Am7, Fmaj7, C, G) with kick, snare and hats at the
// given tempo, peaking at -6 dBFS, so a render needs no audio file.

#include <vector>

namespace zephyl::render {

// Interleaved stereo, 8 beats per 2 bars; `bars` bars at tempoBpm and sampleRate.
std::vector<float> demoSignal(double sampleRate, double tempoBpm, int bars = 4);

} // namespace zephyl::render
