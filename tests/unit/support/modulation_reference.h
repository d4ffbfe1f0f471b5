// The modulation sources one sample at a time: the phase advance and the LFO values written out
// plainly, for tests that compare the chunk loops with them, and the envelope follower driven
// through the engine's chunk loop one sample at a time.
#pragma once

#include "dsp/engine_params.h"
#include "dsp/modulation.h"

namespace zephyl {

// Each phase += its increment, minus 1 once when it reaches 1.
inline void advancePhases(ModulationState& mod, const LfoIncrements& inc) {
    const auto wrap = [](float phase, float step) {
        phase += step;
        return phase >= 1.0f ? phase - 1.0f : phase;
    };
    mod.phaserPhase = wrap(mod.phaserPhase, inc.phaser);
    mod.flangerPhase = wrap(mod.flangerPhase, inc.flanger);
    mod.driftPhase = wrap(mod.driftPhase, inc.drift);
}

// The wave of one phase.
inline float lfoWave(int wave, float q) {
    return lfoWave4(wave, FloatVec4{} + q)[0];
}

// Both LFOs' values at the phases of mod: left at the phase, right at the phase offset by half a
// cycle times the spread, wrapped once.
inline LfoValues lfoValues(const ModulationState& mod, const EngineParams& p) {
    const auto shifted = [](float phase, float spread01) {
        const float q = phase + 0.5f * spread01;
        return q >= 1.0f ? q - 1.0f : q;
    };
    LfoValues v;
    v.gL = lfoWave(p.P_Wave, mod.phaserPhase);
    v.gR = lfoWave(p.P_Wave, shifted(mod.phaserPhase, p.P_Sprd));
    v.fL = lfoWave(p.F_Wave, mod.flangerPhase);
    v.fR = lfoWave(p.F_Wave, shifted(mod.flangerPhase, p.F_Sprd));
    return v;
}

// One sample of the driven high band through the follower, by the engine's chunk loop.
inline void followEnvelope(EnvelopeFollower& follower, float highL, float highR) {
    ModulationState clocks;
    static LfoBlock block; // only the first sample is written; kept out of the stack frame
    float envelope[1];
    advanceWithEnvelope(clocks, LfoIncrements{}, follower, &highL, &highR, 1, block, envelope);
}

} // namespace zephyl
