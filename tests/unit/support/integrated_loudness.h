#pragma once
// Integrated loudness after ITU-R BS.1770-4: K-weighting (a high shelf of about +4 dB above
// 1.5 kHz, then a 38 Hz high-pass), mean square over 400 ms blocks with 75 % overlap, an
// absolute gate at -70 LKFS and a relative gate 10 LU below the absolutely gated level.
// Used by the preset listening test and by zephyl-render's summary line.

#include <cstddef>

namespace zephyl::loudness {

// Loudness below any block's level: silence, or a signal shorter than one 400 ms block.
constexpr double kSilentLkfs = -200.0;

// Integrated loudness in LKFS (LUFS) of a stereo signal at sampleRate Hz. right may equal left.
double integratedLoudness(const float* left, const float* right, size_t frames, double sampleRate);

} // namespace zephyl::loudness
