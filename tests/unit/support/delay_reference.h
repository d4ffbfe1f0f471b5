// The delay section one sample at a time through its chunk steps, and a plain read of its rings,
// for tests that drive the section with hand-held modulation and look into the lines.
#pragma once

#include "dsp/engine_params.h"
#include "dsp/delay_section.h"

namespace zephyl {

// The taps of F_Mode, tone filter and feedback for one sample, after write(): lfo carries fL/fR
// (already cross-modulated; only the single-tap modes read them), mod the phases that "CHORUS"
// and "ENSEMBLE" read their voices from, gateMod nL/nR, envelope 0..1.
inline void processDelaySample(DelaySection& delay, const EngineParams& p, const LfoValues& lfo,
                               const ModulationState& mod, StereoPair gateMod, float envelope, float fs) {
    LfoBlock block;
    block.fL[0] = lfo.fL;
    block.fR[0] = lfo.fR;
    block.flangerPhase[0] = mod.flangerPhase;
    block.driftPhase[0] = mod.driftPhase;
    // The chunk loops read whole four-sample vectors.
    const float gateL[4] = {gateMod.l}, gateR[4] = {gateMod.r}, env[4] = {envelope};
    delay.prepareTaps(p, block, gateL, gateR, env, 1, fs);
    delay.processSample(0);
}

// The sample at ring index `index`, for index in [-1, kDelayLineLength + 1] (the ends read the
// guard copies).
inline float ringSample(const DelayRing& ring, int index) {
    return ring.stored[static_cast<size_t>(index + 1)];
}

} // namespace zephyl
