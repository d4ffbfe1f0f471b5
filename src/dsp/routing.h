#pragma once
// Routing topologies of Topolgy: 0 "P→F" serial phaser into delay section, 1 "F→P" the other
// way round, 2 "PARALLEL" with a stereo bias (phaser left, flanger right), 3 "CROSS-MOD" where the
// phaser LFO bends the flanger LFO and the envelope bends the phaser. Stateless.

#include "dsp/engine_params_fwd.h"
#include "dsp/modulation.h"
#include "dsp/stereo.h"

namespace zephyl {

// What the routing reads of the parameters: the topology, and whether the phaser is idle.
struct RoutingSettings {
    int Topolgy = 0;
    float P_Dpth = 0.0f;
    float P_Feed = 0.0f;

    RoutingSettings() = default;
    RoutingSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

enum Topology : int { kPhaserIntoFlanger = 0, kFlangerIntoPhaser = 1, kParallel = 2, kCrossMod = 3 };

// Topolgy 3 only, for samples 0..n-1 of a chunk with the envelope of each sample:
// fL' = 0.65 fL + 0.35 gL (with the phaser values as they were), then g += 0.4 envelope.
void crossModulateBlock(int topology, LfoBlock& lfo, const float* envelope, int n);

// The ladder's input: the previous sample's flanger output for "F→P", else the driven high band.
StereoPair phaserInput(int topology, StereoPair high, StereoPair previousFlangerOut);

// Whether the flanger lines receive the phaser output, for a whole block: for "P→F" unless the
// phaser is idle (P_Dpth and P_Feed both below 0.005); otherwise they receive the driven high band.
bool flangerLineTakesPhaser(const RoutingSettings& p);

// The two sections' outputs of this sample combined into one wet pair.
StereoPair wetPair(int topology, StereoPair phaserOut, StereoPair flangerOut);
// wetPair for samples 0..n-1: l/r hold the flanger outputs and receive the wet pairs.
void wetPairBlock(int topology, const float* phaserL, const float* phaserR, float* l, float* r, int n);

} // namespace zephyl
