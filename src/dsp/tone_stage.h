#pragma once
// Analog tone stage: the 160 Hz band split (sub-bass stays out of the modulation), drive on the
// high band, the Fatness low-band return, the Color tilt against the phaser's all-pass output,
// mid/side width with the Prism 3D decorrelator and a Haas delay, and the sub-bass mono anchor.
// Each optional piece switches on above its threshold and keeps its state frozen while off.

#include "dsp/engine_params_fwd.h"
#include "dsp/primitives.h"
#include "dsp/stereo.h"

namespace zephyl {

// What the tone stage reads of the parameters, in engine units (Width 0..2, the rest 0..1).
struct ToneSettings {
    float Drive = 0.0f;
    float Fatness = 0.0f;
    float Color = 0.0f;
    float Width = 0.0f;
    float Prism3D = 0.0f;
    float SubSafe = 0.0f;

    ToneSettings() = default;
    ToneSettings(const EngineParams& p); // NOLINT(google-explicit-constructor): tests pass snapshots
};

constexpr int kHaasLength = 512;

// Audio thread only; every function is real-time safe (no allocation, no lock, no I/O).
// Rates fs are in Hz; amounts are the engine's parameter members (Drive, Fatness, Color,
// Width, Prism3D, SubSafe).
struct ToneStage {
    Biquad splitL, splitR;         // 160 Hz low-pass, Q 0.7071
    Biquad anchorHp1, anchorHp2;   // two cascaded 140 Hz high-passes on the side signal
    AllPass1 prismA[3], prismB[3]; // 120/680/3200 Hz and 340/1650/7400 Hz chains
    float haasRing[kHaasLength] = {};
    int haasIndex = 0;

    // Clears the split, anchor and Prism 3D states and the Haas ring and index.
    void reset();
    // Block rate: redesign the split and anchor biquads; Prism 3D coefficients when it is on.
    void prepareBlock(const ToneSettings& p, float fs);
    // Per chunk: band split, then drive on the high band, for samples 0..n-1 of inL/inR into the
    // four band arrays, and the Fatness low-band return of each into addL/addR, which the engine
    // adds to the wet pair after routing (the low band does not depend on the chain's audio). All
    // arrays hold roundUpToVec8(n) values; the padding is computed too.
    void splitAndDriveBlock(const float* inL, const float* inR, int n, const ToneSettings& p, float* lowL,
                            float* lowR, float* highL, float* highR, float* addL, float* addR);
    // Per sample, after the gate volume: Color tilt against the phaser's output.
    void color(StereoPair& wet, StereoPair phaserOut, const ToneSettings& p) const;
    // Per sample: mid/side with width, Prism 3D and the Haas delay.
    MidSide widen(StereoPair wet, const ToneSettings& p, float fs);
    // Whether widen runs Prism 3D or the Haas delay (the pieces with state) for this snapshot.
    static bool widenKeepsState(const ToneSettings& p);
    // Per chunk: widen for samples 0..n-1, the wet pair l/r replaced in place by mid and side.
    void widenBlock(float* l, float* r, int n, const ToneSettings& p, float fs);
    // Per chunk, after the dry/wet mix and OutGain: the sub-bass mono anchor for samples 0..n-1
    // of l/r in place.
    void subBassAnchorBlock(float* l, float* r, int n, const ToneSettings& p);
};

} // namespace zephyl
