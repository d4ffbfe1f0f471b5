#pragma once
// Delay section: four 16384-sample rings (two flanger lines, two dry lines), Hermite taps and
// the six modes of F_Mode: "BBD", "TZF", "COMB", "ENV", "CHORUS" (2 voices) and "ENSEMBLE" (3 voices),
// with their tone filters, saturated feedback and the thru-zero flanger's delayed dry path.

#include "dsp/engine_params.h"
#include "dsp/modulation.h"
#include "dsp/stereo.h"

#include <vector>

namespace zephyl {

// One-pole low-pass y = (1 - p) x + p y1, pass-through when constructed.
struct ToneFilter {
    float y1 = 0.0f;
    float inWeight = 1.0f; // 1 - p
    float fbWeight = 0.0f; // -p
};

struct DelaySection {
    std::vector<float> flangerLineL, flangerLineR, dryLineL, dryLineR; // allocated once, 16384 each
    int writeIndex = 0;
    ToneFilter tone[2];
    StereoPair out;             // flangerOutL / flangerOutR
    int tzfDryDelay = 0;        // D = trunc(0.0021 fs), at most 16364
    float publishedPosition = 0.0f; // left position for the display (orbitFlanger)

    DelaySection();
    // Clears all four lines, writeIndex, the tone-filter outputs and the output pair.
    void reset();
    // Block rate: the thru-zero dry delay.
    void prepareBlock(float fs);
    // Per sample, before the taps: write the flanger lines and the dry lines at writeIndex.
    void write(StereoPair flangerInput, StereoPair dryInput);
    // Per sample: the taps of the current mode, tone filter, feedback into the flanger lines.
    // lfo carries fL/fR (already cross-modulated); mod gives the phases for chorus and ensemble.
    void process(const EngineParams& p, const LfoValues& lfo, const ModulationState& mod, StereoPair gateMod,
                 float envelope, float fs);
    // The "TZF" dry pair: the dry lines read tzfDryDelay samples back.
    StereoPair thruZeroDry() const;
    // Per sample, last: writeIndex = (writeIndex + 1) mod 16384.
    void advance() { writeIndex = (writeIndex + 1) & 16383; }
};

} // namespace zephyl
