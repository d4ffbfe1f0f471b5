/*
 * Turns the topology number into three decisions: how the LFO arrays are bent before a chunk runs,
 * which signal feeds each section, and how the two outputs blend into the wet pair.
 */
#include "dsp/routing.h"

namespace zephyl {

void crossModulateBlock(int topology, LfoBlock& lfo, const float* envelope, int n) {
    if (topology != kCrossMod) return;
    for (int j = 0; j < n; ++j) {
        // Both f lines must precede the g updates, or the envelope would leak into f; with f = 1,
        // g = 0 and envelope 0.5, f becomes 0.65 and g 0.2.
        lfo.fL[j] = 0.65f * lfo.fL[j] + 0.35f * lfo.gL[j];
        lfo.fR[j] = 0.65f * lfo.fR[j] + 0.35f * lfo.gR[j];
        lfo.gL[j] += 0.4f * envelope[j];
        lfo.gR[j] += 0.4f * envelope[j];
    }
}

StereoPair phaserInput(int topology, StereoPair high, StereoPair previousFlangerOut) {
    return topology == kFlangerIntoPhaser ? previousFlangerOut : high;
}

bool flangerLineTakesPhaser(const RoutingSettings& p) {
    const bool phaserActive = p.P_Dpth >= 0.005f || p.P_Feed >= 0.005f;
    return p.Topolgy == kPhaserIntoFlanger && phaserActive;
}

StereoPair wetPair(int topology, StereoPair ph, StereoPair fl) {
    switch (topology) {
    case kPhaserIntoFlanger:
        return fl;
    case kFlangerIntoPhaser:
        return ph;
    case kParallel:
        // Each channel's weights sum to 1, so equal phaser and flanger outputs pass at unchanged
        // level.
        return {0.65f * ph.l + 0.35f * fl.l, 0.35f * ph.r + 0.65f * fl.r};
    case kCrossMod:
        return {0.5f * (ph.l + fl.l), 0.5f * (ph.r + fl.r)};
    default:
        return fl;
    }
}

void wetPairBlock(int topology, const float* phaserL, const float* phaserR, float* l, float* r, int n) {
    if (topology == kPhaserIntoFlanger) return; // the flanger output as it is
    for (int j = 0; j < n; ++j) {
        // Both channels are read before either is overwritten, which makes the in-place update
        // work.
        const StereoPair wet = wetPair(topology, {phaserL[j], phaserR[j]}, {l[j], r[j]});
        l[j] = wet.l;
        r[j] = wet.r;
    }
}

} // namespace zephyl
