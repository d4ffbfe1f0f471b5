#pragma once
// Spectral measurements for listening tests: a long four-term Blackman-Harris window (sidelobes
// 92 dB down) over a power-of-two FFT in double precision; tone powers summed over the window's
// main lobe, so a tone between bins reads its full power.

#include <cstddef>
#include <vector>

namespace zephyl::testing {

struct ToneFigures {
    double fundamentalDb; // power of the fundamental, dB relative to a full-scale sine
    double thdPercent;    // harmonics 2.. up to Nyquist (those that land in the band) over the fundamental, in amplitude
    double worstSpurDbc;  // the strongest component 20 Hz .. 20 kHz that is neither the fundamental nor
                          // one of its in-band harmonics (aliases, intermodulation), dB below the fundamental
    double spurHz;        // where that component lies
};

// The figures of a steady tone at freqHz in x[from .. from + 2^log2Length).
ToneFigures measureTone(const std::vector<float>& x, size_t from, int log2Length, double freqHz,
                        double sampleRate);

// The mean of x[from ..] in dBFS (20 log10 |mean|; -300 for an exact zero). Taken over whole
// periods of the material's rhythm (bars, beats), every periodic part of it averages out.
double dcDbfs(const std::vector<float>& x, size_t from = 0);

} // namespace zephyl::testing
