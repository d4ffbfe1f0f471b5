/*
 * Holds the built-in presets as one constant table and hands out single records by position. Each
 * record is filled by order alone: a name, a category, 48 parameter values, then 16 gate steps, so
 * a value inserted or dropped in the middle of a row moves every later setting onto the wrong
 * parameter. The table sits in an unnamed namespace, so code elsewhere reaches it only through the
 * accessor at the end. Nothing here changes at run time, and there is no setup call to make before
 * the first lookup.
 */
#include "core/factory_presets.h"

namespace zephyl {

namespace {
// The factory table. Each record is preceded by its sound-design intent; the values (parameter
// order P_Mode .. AutoGn, then the 16 gate steps) are two-decimal normalised settings, choices
// stored as k / (n - 1). Every preset keeps the shared EQ LFO settings and Gt_Sync on.
// clang-format off
constexpr FactoryPreset kPresets[kNumPresets] = {
    // 0: the reference 4-stage sweep; defaults of a new instance
    {"Vintage 4-Stage Classic", "Vintage Phaser",
     {0.2f, 0.45f, 0.7f, 0.2f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 1: slow 4-stage sweep over the full range, more feedback
    {"Deep 4-Stage Sweep", "Vintage Phaser",
     {0.2f, 0.4f, 0.95f, 0.45f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.3f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 2: two 4-stage sweeps half a cycle apart, wide and swirling
    {"Dual-Core Stereo Swirl", "Vintage Phaser",
     {0.2f, 0.45f, 0.7f, 0.35f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.68f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 3: shallow 8-stage ladder, warm drive, tilted dark: a six-stage-like matrix
    {"6-Stage Analog Matrix", "Vintage Phaser",
     {0.4f, 0.5f, 0.5f, 0.3f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.3f, 0.45f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 4: slow optical-style sweep through the vowel filter, dual stereo phase
    {"Optical Vowel Dual-Phase", "Vintage Phaser",
     {0.2f, 0.45f, 0.8f, 0.4f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.62f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.45f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 5: 12-stage ladder at near-maximum feedback: screaming jet
    {"Jet Stage 12 Screamer", "Vintage Phaser",
     {0.6f, 0.55f, 0.85f, 0.88f, 0.0f, 0.18f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.3f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.55f, 0.49f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 6: endless rising barber-pole sweep
    {"Barberpole Endless Up", "Shepard / Barberpole",
     {0.8f, 0.5f, 0.9f, 0.6f, 0.0f, 0.2f, 0.0f, 0.25f, 0.4f, 0.8f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.12f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 7: endless falling barber-pole sweep, mirror of Endless Up
    {"Barberpole Endless Down", "Shepard / Barberpole",
     {1.0f, 0.5f, 0.9f, 0.6f, 0.0f, 0.2f, 0.0f, 0.25f, 0.6f, 0.8f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.12f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.61f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 8: gentle slow 4-stage movement at a low mix for vocals
    {"Subtle Vocal Polish", "Vocal / Studio",
     {0.2f, 0.45f, 0.35f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.05f, 0.52f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.12f, 0.67f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.15f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 9: 8-stage sweep high in the spectrum, quick and liquid
    {"Liquid 8-Pole Shimmer", "Vintage Phaser",
     {0.4f, 0.6f, 0.6f, 0.3f, 0.0f, 0.3f, 0.0f, 0.25f, 0.0f, 0.5f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.55f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.57f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 10: classic BBD flange: dark repeats, slow triangle
    {"BBD Analog Flanger", "Classic Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.25f, 0.7f, 0.55f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.56f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 11: thru-zero sweep across the 2.1 ms dry point, cancelling at the crossing
    {"Thru-Zero Zero Crossing", "Thru-Zero Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.2f, 0.15f, 0.6f, 0.3f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.54f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 12: slow deep jet sweep with heavy feedback
    {"Jet Airliner Takeoff", "Jet Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.35f, 0.9f, 0.88f, 0.0f, 0.05f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.3f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.55f, 0.5f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 13: short comb at high feedback: metallic ringing
    {"Metallic Comb Resonator", "Acoustic Comb",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.4f, 0.15f, 0.8f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 14: chorus voices with flanger-style feedback, spread wide
    {"Stereo Chorus-Flange", "Stereo Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.1f, 0.5f, 0.45f, 0.0f, 0.18f, 0.0f, 0.25f, 0.2f, 0.8f, 0.0f, 0.18f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.63f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 15: tape-speed wobble: irregular slow delay modulation, warm
    {"Tape Reel Warble", "Tape Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.45f, 0.35f, 0.2f, 0.0f, 0.2f, 0.0f, 0.25f, 1.0f, 0.2f, 0.0f, 0.3f, 0.42f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 16: inverted high feedback: hollow jet
    {"Negative Hollow Jet", "Classic Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.3f, 0.8f, 0.85f, 1.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 17: flange sweep that follows the playing dynamics
    {"Envelope Dynamic Flange", "Dynamic Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.6f, 0.2f, 0.8f, 0.55f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 18: very slow full-depth studio sweep, wide
    {"Deep Oceanic Sweep", "Studio Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.5f, 1.0f, 0.6f, 0.0f, 0.04f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.18f, 0.5f, 0.65f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 19: resonant comb stepping between two delays on a square LFO
    {"Comb Matrix Slap", "Resonant Flanger",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.8f, 0.25f, 0.7f, 0.0f, 0.3f, 0.0f, 0.25f, 0.8f, 0.5f, 0.0f, 0.18f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.57f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 20: phaser and flanger modulating each other, orbiting
    {"Cross-Mod Orbital", "Hybrid Sci-Fi",
     {0.4f, 0.45f, 0.7f, 0.45f, 0.0f, 0.2f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.3f, 0.6f, 0.45f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.5f, 1.0f, 0.18f, 0.52f, 0.65f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.6f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 21: phaser and flanger side by side, phaser left, flanger right
    {"Parallel Universe", "Parallel Hybrid",
     {0.2f, 0.45f, 0.7f, 0.4f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.35f, 0.6f, 0.4f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.0f, 0.67f, 0.18f, 0.52f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.6f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 22: 8-stage phaser feeding a sweeping flanger, both deep
    {"Double Vortex Serial", "Serial Hybrid",
     {0.4f, 0.45f, 0.8f, 0.5f, 0.0f, 0.25f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.3f, 0.7f, 0.55f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.57f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 23: thru-zero flanger into the phaser, stepped random modulation
    {"Cybernetic Wormhole", "Hybrid Sci-Fi",
     {0.4f, 0.45f, 0.7f, 0.6f, 0.0f, 0.25f, 0.0f, 0.25f, 1.0f, 0.4f, 0.2f, 0.2f, 0.6f, 0.5f, 0.0f, 0.2f, 0.0f, 0.25f, 1.0f, 0.0f, 0.33f, 0.18f, 0.52f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.52f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 24: fast falling saw sweep, heavy feedback into a comb: laser zaps
    {"Resonant Laser Sweep", "Hybrid FX",
     {0.4f, 0.6f, 0.9f, 0.8f, 0.0f, 0.45f, 0.0f, 0.25f, 0.6f, 0.4f, 0.4f, 0.2f, 0.2f, 0.55f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.12f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.57f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 25: vowel filter morphing with a deep sweep
    {"Vocal Formant Morph", "Vocal Mod",
     {0.2f, 0.45f, 0.8f, 0.4f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.75f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 26: resonant 8-stage drone into thru-zero, wide sci-fi beam
    {"Alien Mothership Beam", "Sci-Fi Drone",
     {0.4f, 0.55f, 0.7f, 0.8f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.4f, 0.2f, 0.25f, 0.5f, 0.6f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.48f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.4f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 27: driven low-register phase growl with a fat, mono low band
    {"Sub-Harmonic Growl", "Hybrid Bass",
     {0.2f, 0.3f, 0.6f, 0.6f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.6f, 0.52f, 0.4f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.53f, 0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.6f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 28: slow shimmering 8-stage into chorus with a wide prism image
    {"Starfield Hologram", "Ambient Hybrid",
     {0.4f, 0.6f, 0.7f, 0.35f, 0.0f, 0.08f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.35f, 0.4f, 0.15f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.55f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.61f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 29: phaser into flanger at 100 % wet: full smear
    {"Phase-Flange Smear 100", "Hybrid FX",
     {0.2f, 0.45f, 1.0f, 0.5f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.3f, 1.0f, 0.5f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 1.0f, 0.45f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 30: sixteenth-note stereo chop over a synced 8-stage phaser and BBD flanger
    {"Trance Gate 16th Chopper", "Rhythmic Mod",
     {0.4f, 0.45f, 0.75f, 0.45f, 0.0f, 0.15f, 1.0f, 0.25f, 0.2f, 0.6f, 0.0f, 0.25f, 0.7f, 0.5f, 0.0f, 0.2f, 1.0f, 0.25f, 0.0f, 0.6f, 0.0f, 0.15f, 0.5f, 0.55f, 1.0f, 0.0f, 0.35f, 0.12f, 1.0f, 0.6f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 1.0f, 0.85f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    // 31: gate steps push the 8-stage phaser to a new position every sixteenth
    {"Stepped Phaser Rhythm", "Rhythmic Mod",
     {0.4f, 0.45f, 0.3f, 0.6f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.5f, 0.38f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.3f, 0.6f, 0.1f, 1.0f, 0.4f, 0.8f, 0.2f, 1.0f, 0.3f, 0.6f, 0.1f, 0.9f, 0.5f, 0.7f, 0.2f}},
    // 32: gate steps walk the flanger delay like an arpeggio
    {"Flanger Arp Delay Step", "Rhythmic Mod",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.3f, 0.2f, 0.6f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 1.0f, 1.0f, 0.38f, 0.15f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {0.2f, 0.5f, 0.8f, 1.0f, 0.8f, 0.5f, 0.2f, 0.5f, 0.3f, 0.6f, 0.9f, 1.0f, 0.9f, 0.6f, 0.3f, 0.6f}},
    // 33: dotted-eighth accents on the gate, phaser synced to 1/8D
    {"Dotted Eighth Pulse", "Rhythmic Mod",
     {0.2f, 0.45f, 0.7f, 0.35f, 0.0f, 0.14f, 1.0f, 0.47f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.0f, 0.38f, 0.15f, 0.8f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
    // 34: hard thirty-second stutter over a fast synced 8-stage phaser
    {"Glitch Phaser Stutter", "Glitch / FX",
     {0.4f, 0.45f, 0.7f, 0.6f, 0.0f, 0.14f, 1.0f, 0.2f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.0f, 0.12f, 0.05f, 1.0f, 0.5f, 0.63f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
    // 35: rolling triplet gate over a bright, quick phaser for hats
    {"Trap Hi-Hat Swirl", "Rhythmic Perc",
     {0.2f, 0.7f, 0.5f, 0.4f, 0.0f, 0.14f, 1.0f, 0.53f, 0.2f, 0.7f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.65f, 1.0f, 0.0f, 0.25f, 0.05f, 1.0f, 0.5f, 0.58f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.5f, 0.8f, 1.0f, 0.4f, 0.7f, 1.0f, 0.5f, 0.8f, 1.0f, 0.4f, 0.7f, 1.0f, 0.6f, 0.9f, 0.3f}},
    // 36: acid sixteenth gate over a resonant 8-stage sweeping once a bar
    {"Acid Gate Sweeper", "Acid / Synth",
     {0.4f, 0.45f, 0.9f, 0.75f, 0.0f, 0.14f, 1.0f, 0.8f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.4f, 0.52f, 0.5f, 1.0f, 0.0f, 0.38f, 0.08f, 1.0f, 0.5f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}},
    // 37: quarter-note pump built from rising sixteenth steps
    {"Sidechain Pump Illusion", "Rhythmic Mod",
     {0.2f, 0.45f, 0.4f, 0.15f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.0f, 0.38f, 0.6f, 1.0f, 0.8f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {0.05f, 0.4f, 0.75f, 1.0f, 0.05f, 0.4f, 0.75f, 1.0f, 0.05f, 0.4f, 0.75f, 1.0f, 0.05f, 0.4f, 0.75f, 1.0f}},
    // 38: five-step gate figure against triplet and quarter LFOs
    {"Polyrhythmic Matrix", "Rhythmic Mod",
     {0.4f, 0.45f, 0.7f, 0.45f, 0.0f, 0.14f, 1.0f, 0.33f, 0.2f, 0.4f, 0.0f, 0.3f, 0.5f, 0.35f, 0.0f, 0.1f, 1.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.0f, 0.38f, 0.15f, 1.0f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
    // 39: left and right alternate every thirty-second note
    {"Alternating 1/32 Chop", "Glitch / IDM",
     {0.2f, 0.45f, 0.7f, 0.2f, 0.0f, 0.2f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.7f, 1.0f, 0.0f, 0.12f, 0.1f, 1.0f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 40: very slow deep 8-stage into a wide ensemble
    {"Solar Winds", "Ambient Space",
     {0.4f, 0.45f, 0.9f, 0.45f, 0.0f, 0.06f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.6f, 0.6f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.35f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 41: slow shimmering curtains: phaser into chorus with a wide prism
    {"Aurora Borealis", "Ambient Space",
     {0.2f, 0.45f, 0.7f, 0.2f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.8f, 0.8f, 0.4f, 0.5f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.55f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.62f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 42: dark, low, slow 8-stage into a long BBD flange
    {"Deep Ocean Trench", "Cinematic",
     {0.4f, 0.25f, 0.7f, 0.5f, 0.0f, 0.05f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.6f, 0.6f, 0.5f, 0.0f, 0.06f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.4f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.57f, 0.5f, 0.85f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 43: slow endless falling sweep into thru-zero, wide
    {"Event Horizon Descent", "Cinematic Sci-Fi",
     {1.0f, 0.45f, 0.7f, 0.6f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 0.2f, 0.2f, 0.4f, 0.4f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.54f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 44: wide ensemble pad widener with prism depth
    {"Nebula Pad Expander", "Ambient Synth",
     {0.2f, 0.45f, 0.4f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.4f, 0.6f, 0.15f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 45: barely-there high phase and width for the master bus
    {"Subtle Mastering Air", "Mastering Polish",
     {0.0f, 0.75f, 0.25f, 0.05f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.05f, 0.55f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.15f, 0.67f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 46: warbling lo-fi BBD flange, driven and dark
    {"Lofi Cassette Flange", "Lofi / Retro",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.5f, 0.4f, 0.35f, 0.0f, 0.18f, 0.0f, 0.25f, 1.0f, 0.25f, 0.0f, 0.45f, 0.38f, 0.45f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 47: driven 8-stage into a deep flanger, very wet and wide
    {"Shoegaze Wall of Sound", "Shoegaze / Guitar",
     {0.4f, 0.45f, 0.8f, 0.5f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.4f, 0.8f, 0.6f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.55f, 0.52f, 0.45f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.7f, 0.43f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.45f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 48: short bright comb ringing above a high 8-stage sweep, wide prism
    {"Crystalline Reflections", "Ambient Spatial",
     {0.4f, 0.7f, 0.7f, 0.2f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.1f, 0.1f, 0.6f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.56f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.49f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 49: endless rising sweep into a wide driven ensemble
    // P_Feed 0.62 (not 0.7): with the flanger on top, the resonance swelled the drive's upper
    // harmonics in bursts as it passed them.
    {"Supernova Rebirth", "Cinematic Climax",
     {0.8f, 0.45f, 0.7f, 0.62f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.2f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.3f, 0.52f, 0.9f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.65f, 0.56f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 50: two-stage phase, slow sine, warm drive and dark tilt
    {"2-Stage Vintage Warm", "Vintage Phaser",
     {0.0f, 0.4f, 0.6f, 0.15f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.3f, 0.42f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.56f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 51: classic electric-piano 4-stage swirl, about 1 Hz
    {"4-Stage EP Swirl", "Vintage Phaser",
     {0.2f, 0.5f, 0.65f, 0.3f, 0.0f, 0.22f, 0.0f, 0.25f, 0.2f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 52: 12-stage ladder, strong feedback, slow rising saw sweep
    {"12-Stage Jet Riser", "Studio Multi-Stage",
     {0.6f, 0.5f, 0.9f, 0.85f, 0.0f, 0.08f, 0.0f, 0.25f, 0.4f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.2f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 53: deep sweep of the vowel filter
    {"Vocal Formant Sweep", "Vocal Mod",
     {0.2f, 0.45f, 1.0f, 0.35f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.62f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.6f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 54: gate steps drive a 4-stage auto-filter synced to sixteenths
    {"Sync 1/16 Funk Auto", "Rhythmic Mod",
     {0.2f, 0.45f, 0.6f, 0.55f, 0.0f, 0.14f, 1.0f, 0.2f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 1.0f, 0.5f, 0.38f, 0.15f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 0.6f, 1.0f, 0.0f, 0.8f, 1.0f, 0.0f, 1.0f, 0.0f, 0.6f, 1.0f, 0.0f, 0.8f, 0.4f, 0.0f}},
    // 55: parallel phaser and chorus, lush and wide
    {"Parallel Lush Orbit", "Parallel Hybrid",
     {0.2f, 0.45f, 0.7f, 0.3f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.6f, 0.2f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.0f, 0.67f, 0.18f, 0.52f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.62f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 56: warm two-voice analog chorus
    {"Silk Analog 2-Voice", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.25f, 0.35f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.15f, 0.48f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 57: three-voice ensemble, soft and wide
    {"Velvet Tri-Chorus Cloud", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.35f, 0.5f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 58: lush 80s string-machine ensemble
    {"80s Synth Pad Ensembler", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.55f, 0.1f, 0.0f, 0.16f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.15f, 0.5f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 59: clean dimension-style chorus, voices in opposite phase
    {"Clean Guitar Dimension", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.2f, 0.25f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 60: chorus that widens only above the bass: sub kept mono
    {"Sub-Anchored Bass Spread", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.2f, 0.3f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.8f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 61: warm electric-piano chorus, slightly driven
    {"Warm Electric Piano Silk", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.35f, 0.45f, 0.1f, 0.0f, 0.18f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.2f, 0.45f, 0.65f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 62: vocal doubler: long chorus delay, little movement
    {"Vocal Studio Doubler", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.55f, 0.15f, 0.1f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.7f, 0.0f, 0.1f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.4f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 63: wide airy ensemble bloom for choirs
    {"Choir Wide Air Bloom", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.5f, 0.45f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.55f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.45f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 64: BBD line swept deep in opposite phase left and right: detune
    {"Dual BBD Deep Detune", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.9f, 0.6f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.18f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.6f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 65: vintage string-ensemble wash
    {"Vintage String Wash", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.25f, 0.65f, 0.1f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.47f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 66: bright, quick pop-guitar chorus
    {"Bright Pop Guitar Shimmer", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.15f, 0.3f, 0.1f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.58f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.25f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 67: gentle slow chorus at a low mix to glue a bus
    {"Subtle Mix Bus Glue", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.2f, 0.15f, 0.0f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.08f, 0.5f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.15f, 0.67f, 0.5f, 0.55f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 68: fast rotor: quick chorus with a fast phaser in front
    {"Rotary Cabinet Fast Spin", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.4f, 0.1f, 0.0f, 0.55f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.3f, 0.1f, 0.0f, 0.55f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.3f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.62f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 69: lo-fi cassette chorus with irregular warble, driven and dark
    {"Lo-Fi Cassette Warble", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.5f, 0.1f, 0.0f, 0.2f, 0.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.35f, 0.38f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 70: mono source spread wide: opposite-phase chorus and prism
    {"Liquid Mono-to-Stereo", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.35f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.1f, 0.5f, 0.9f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.7f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 71: short chorus with heavy feedback: resonant metal
    {"Resonant Metallic Chorus", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.05f, 0.3f, 0.9f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 72: bright glassy ensemble
    {"Arctic Glass Ensemble", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.4f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.0f, 0.6f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 73: thick driven ensemble for brass
    {"Heavy Synth Brass Thick", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.2f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.4f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.64f, 0.5f, 0.8f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 74: gentle chorus for acoustic plucks
    {"Gentle Acoustic Pluck", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.2f, 0.2f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.3f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 75: hazy three-voice ensemble, deep and wide
    {"Dream Pop Haze 3-Voice", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.45f, 0.7f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.46f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.35f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 76: short quick chorus for funk rhythm parts
    {"Tight Funk Rhythm Chorus", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.05f, 0.3f, 0.1f, 0.0f, 0.3f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 77: slow deep chorus detune for Reese bass, sub kept mono
    {"Deep Reese Motion", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.2f, 0.6f, 0.1f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.3f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.63f, 0.5f, 0.85f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 78: ensemble breathing once every half note
    {"Tempo 1/2 Breathing Pad", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.6f, 0.1f, 0.0f, 0.12f, 1.0f, 0.73f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 79: subtle wide chorus for a finished mix, loudness matched
    {"Widescreen Studio Master", "Chorus & Ensemble",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.2f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.12f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 80: 4-stage phaser into a velvet chorus
    {"Phaser Into Velvet Chorus", "Producer Showcase",
     {0.2f, 0.45f, 0.7f, 0.35f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.45f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 81: ensemble into an 8-stage phaser
    {"Ensemble Into 8-Stg Phase", "Producer Showcase",
     {0.4f, 0.45f, 0.7f, 0.4f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.35f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.33f, 0.1f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 82: phaser and ensemble in parallel
    {"Parallel Phase & Ensemble", "Producer Showcase",
     {0.2f, 0.45f, 0.7f, 0.3f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.67f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 83: 8-stage and BBD cross-modulating, wide prism
    {"Cross-Mod Liquid Galaxy", "Producer Showcase",
     {0.4f, 0.45f, 0.7f, 0.4f, 0.0f, 0.18f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.35f, 0.6f, 0.4f, 0.0f, 0.22f, 0.0f, 0.25f, 0.0f, 0.5f, 1.0f, 0.18f, 0.52f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.45f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 84: slow deep thru-zero sweep with feedback: airplane
    {"Thru-Zero Airplane Sweep", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.2f, 0.15f, 0.8f, 0.55f, 0.0f, 0.06f, 0.0f, 0.25f, 0.0f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.54f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 85: fast endless rising sweep, strong feedback, wide
    {"Hyper-Barber Rising Vortex", "Producer Showcase",
     {0.8f, 0.45f, 0.7f, 0.7f, 0.0f, 0.28f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.3f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 86: phased Reese bass with the sub held mono
    {"Sub-Safe Reese Phasing", "Producer Showcase",
     {0.2f, 0.35f, 0.7f, 0.5f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.35f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.56f, 0.5f, 0.85f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 87: envelope flanger that quacks with each note
    {"Funky Auto-Env Clavinet", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.6f, 0.1f, 0.9f, 0.6f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.2f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.56f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 88: trance gate over a wide ensemble
    {"Trance Gate Ensemble Lift", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.8f, 1.0f, 0.0f, 0.38f, 0.1f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
    // 89: thirty-second left-right chop of a ringing comb
    {"IDM L-R Chopped Comb", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.3f, 0.2f, 0.65f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 1.0f, 0.0f, 0.12f, 0.05f, 1.0f, 0.5f, 0.67f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f}},
    // 90: slow tape-warm phaser for dub chords
    {"Dub Chord Tape Phase", "Producer Showcase",
     {0.2f, 0.45f, 0.7f, 0.45f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.5f, 0.2f, 0.0f, 0.0f, 0.2f, 0.0f, 0.25f, 1.0f, 0.0f, 0.0f, 0.35f, 0.4f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.55f, 0.55f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 91: driven 8-stage into a wide ensemble: wall of wash
    {"Shoegaze Wall Of Wash", "Producer Showcase",
     {0.4f, 0.45f, 0.7f, 0.5f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.35f, 0.6f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.5f, 0.52f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.7f, 0.5f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 92: bright, moving chorus for synth leads
    {"Synthwave Neon Chorus Lead", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.25f, 0.5f, 0.1f, 0.0f, 0.2f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.2f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 93: parallel flange for drums, low mix
    {"Drum Bus Parallel Flange", "Producer Showcase",
     {0.0f, 0.45f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.6f, 0.5f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.0f, 0.67f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.35f, 0.63f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 94: gated bright comb arpeggio
    {"Glass Arpeggio Comb Gate", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.25f, 0.15f, 0.6f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.58f, 0.5f, 1.0f, 0.0f, 0.38f, 0.15f, 1.0f, 0.5f, 0.56f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.4f, 0.0f},
     {1.0f, 0.6f, 0.3f, 0.8f, 1.0f, 0.6f, 0.3f, 0.8f, 1.0f, 0.5f, 0.2f, 0.7f, 1.0f, 0.5f, 0.3f, 0.0f}},
    // 95: fast endless falling sweep, strong feedback, wide
    {"Descending Spiral Vortex", "Producer Showcase",
     {1.0f, 0.45f, 0.7f, 0.7f, 0.0f, 0.22f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.61f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 96: 12-stage shimmer into a doubling chorus
    {"12-String shimmer Double", "Producer Showcase",
     {0.6f, 0.45f, 0.4f, 0.25f, 0.0f, 0.2f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.45f, 0.2f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.58f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 97: short snappy BBD flange for plucks
    {"Analog Snappy BBD Pluck", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.1f, 0.3f, 0.5f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.3f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.54f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 98: swirling organ: quick phaser into a quick chorus
    {"House Organ Chorus Swirl", "Producer Showcase",
     {0.2f, 0.45f, 0.5f, 0.2f, 0.0f, 0.4f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.4f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.3f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 99: comb sliced by a tight sixteenth gate
    {"Cyber Comb Slicer", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.5f, 0.2f, 0.7f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.5f, 0.5f, 1.0f, 0.0f, 0.38f, 0.02f, 1.0f, 0.5f, 0.61f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
    // 100: stereo chorus for 808s, sub kept mono
    {"808 Glide Stereo Chorus", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.8f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 101: slow 8-stage halo over a wide ensemble pad
    {"Lush Cinematic Pad Halo", "Producer Showcase",
     {0.4f, 0.45f, 0.6f, 0.3f, 0.0f, 0.08f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.55f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 102: resonant 8-stage sweep locked to eighth notes
    {"Synced 1/8 Filter Phaser", "Producer Showcase",
     {0.4f, 0.45f, 0.8f, 0.65f, 0.0f, 0.14f, 1.0f, 0.4f, 0.0f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.59f, 0.5f, 0.7f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 103: warm slow chorus float with vinyl-like wow
    {"Warm Vinyl Stereo Float", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.3f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.25f, 0.42f, 0.65f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 104: deep jet flange with heavy feedback on bass, sub kept mono
    {"Stereo Jet Bass Sweeper", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.35f, 0.85f, 0.85f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.54f, 0.5f, 0.85f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 105: very wide lead doubler: opposite-phase chorus, full width
    {"Hyper-Wide Lead Doubler", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.5f, 0.2f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.1f, 0.5f, 1.0f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 106: triplet left-right chop over a hazy ensemble
    {"Stuttered Poly-Chop Haze", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.7f, 1.0f, 0.0f, 0.25f, 0.1f, 1.0f, 0.45f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    // 107: light width and chorus for a finished mix, loudness matched
    {"Final Mix Stereo Polish", "Producer Showcase",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.15f, 0.1f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.05f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.15f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.25f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 108: formant choir: 8-stage into chorus, vowel, prism, sub anchored
    {"Velvet Formant Choir", "Vocal & Formant",
     {0.4f, 0.48f, 0.72f, 0.42f, 0.0f, 0.14f, 0.0f, 0.4f, 0.2f, 0.65f, 0.8f, 0.42f, 0.58f, 0.14f, 0.0f, 0.16f, 0.0f, 0.6f, 0.0f, 0.88f, 0.0f, 0.12f, 0.54f, 0.68f, 0.0f, 0.0f, 0.38f, 0.22f, 0.85f, 0.64f, 0.67f, 0.5f, 0.2f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.2f, 0.68f, 0.62f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 109: vowel morph inside a wide ensemble halo
    {"Vowel Morph Halo", "Vocal & Formant",
     {0.2f, 0.45f, 0.8f, 0.3f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.7f, 0.45f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 110: soft long-delay doubler, bright tilt
    {"Silk Whisper Double", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.55f, 0.15f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.56f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.4f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 111: high 8-stage and chorus through a strong prism
    {"Cyber Soprano Prism", "Vocal & Formant",
     {0.4f, 0.7f, 0.5f, 0.3f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.6f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.35f, 0.85f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 112: talkbox glide rising through the vowels on a saw
    {"A-E-I Talkbox Glide", "Vocal & Formant",
     {0.2f, 0.45f, 1.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.25f, 0.4f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 113: resonant 8-stage throat with a vowel colour
    {"Neon Throat Resonance", "Vocal & Formant",
     {0.4f, 0.45f, 0.7f, 0.7f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.25f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 114: stacked wide ensemble with prism and a breathy vowel
    {"Cathedral Breath Stack", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.5f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.9f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.55f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.3f, 0.6f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 115: high quick 8-stage into chorus, shimmering
    {"Midnight Adlib Shimmer", "Vocal & Formant",
     {0.4f, 0.65f, 0.5f, 0.25f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.4f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 116: wide chorus and prism for vocal hooks
    {"Satin Hook Widener", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.35f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.4f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.45f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 117: robotic vowel gated in sixteenths
    {"Robotic Vowel Gate", "Vocal & Formant",
     {0.2f, 0.45f, 0.7f, 0.4f, 0.0f, 0.14f, 1.0f, 0.6f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.52f, 0.5f, 1.0f, 0.0f, 0.38f, 0.05f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.8f, 0.0f, 1.0f},
     {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f}},
    // 118: bright comb overtones over a high phaser, veiled vowel
    {"Glass Overtone Veil", "Vocal & Formant",
     {0.4f, 0.75f, 0.7f, 0.2f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.15f, 0.1f, 0.45f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.6f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.2f, 0.5f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 119: chorus with a resonant vowel throat
    {"Harmonic Throat Chorus", "Vocal & Formant",
     {0.2f, 0.45f, 0.6f, 0.5f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.45f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 120: vowel and flange both follow the dynamics
    {"Envelope Auto-Vowel", "Vocal & Formant",
     {0.2f, 0.45f, 0.6f, 0.4f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.6f, 0.2f, 0.7f, 0.4f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0.1f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.75f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 121: airy pop-lead chorus, bright, slight vowel
    {"Airy Pop Lead Aura", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.57f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.15f, 0.35f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 122: dark chant pad on the O and U vowels
    {"O-U Deep Chant Pad", "Vocal & Formant",
     {0.2f, 0.45f, 0.6f, 0.3f, 0.0f, 0.08f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.45f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.6f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 123: misty ensemble with a wide prism
    {"Holo Harmony Mist", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.2f, 0.65f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 124: squelchy resonant 8-stage vowel, driven
    {"Acid Vowel Squelch", "Vocal & Formant",
     {0.4f, 0.45f, 0.7f, 0.8f, 0.0f, 0.35f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.45f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.64f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.6f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 125: bright choir ensemble with a vowel colour
    {"Crystal Choir Ensemble", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.58f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.35f, 0.5f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 126: stuttered thirty-second gate on a vowel hook
    {"Stutter Formant Hook", "Vocal & Formant",
     {0.2f, 0.45f, 0.7f, 0.35f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.52f, 0.5f, 1.0f, 0.0f, 0.12f, 0.03f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.6f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    // 127: dark O-U vowels in a wide ensemble ambience
    {"Dark Formant Ambience", "Vocal & Formant",
     {0.2f, 0.3f, 0.6f, 0.3f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.4f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.9f, 0.4f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 128: narrow, driven, warbling radio vowel
    {"Lo-Fi Radio Vowel", "Vocal & Formant",
     {0.2f, 0.45f, 0.7f, 0.2f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.4f, 0.2f, 0.0f, 0.0f, 0.2f, 0.0f, 0.25f, 1.0f, 0.0f, 0.0f, 0.5f, 0.38f, 0.3f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.64f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.55f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 129: 4-stage breath locked to half notes, airy
    {"Phase-Locked Breath", "Vocal & Formant",
     {0.2f, 0.45f, 0.6f, 0.25f, 0.0f, 0.14f, 1.0f, 0.73f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.56f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 130: deep slow ensemble blur, very wide
    {"Sublime Angelic Blur", "Vocal & Formant",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.7f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.9f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.25f, 0.6f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 131: gate steps play the phaser and vowel like an arpeggio
    {"Bionic Formant Arp", "Vocal & Formant",
     {0.4f, 0.45f, 0.3f, 0.45f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.52f, 0.5f, 1.0f, 0.5f, 0.38f, 0.15f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.65f, 0.0f, 1.0f},
     {0.2f, 0.6f, 1.0f, 0.6f, 0.3f, 0.8f, 1.0f, 0.4f, 0.2f, 0.6f, 1.0f, 0.6f, 0.3f, 0.8f, 1.0f, 0.4f}},
    // 132: 4-stage phase dispersed wide through a strong prism
    {"Quad Dispersion Sheen", "Vocal & Formant",
     {0.2f, 0.45f, 0.5f, 0.2f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.1f, 0.57f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.9f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 133: bell-like chorus with moving vowel and feedback
    {"Morphing Chorus Bell", "Vocal & Formant",
     {0.2f, 0.45f, 0.6f, 0.3f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.35f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.58f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.4f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.3f, 0.0f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 134: 808 spread wide above the bass, sub kept mono
    {"808 Mono Anchor Spread", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.8f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 135: gentle chorus to glue a Reese, sub kept mono
    {"Reese Bass Stereo Glue", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.25f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.12f, 0.67f, 0.5f, 0.6f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 136: kick-bass pump with a wide chorus side wash
    {"House Kick-Bass Sidewash", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.8f, 1.0f, 0.0f, 0.38f, 0.5f, 1.0f, 0.6f, 0.75f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {0.05f, 0.5f, 0.85f, 1.0f, 0.05f, 0.5f, 0.85f, 1.0f, 0.05f, 0.5f, 0.85f, 1.0f, 0.05f, 0.5f, 0.85f, 1.0f}},
    // 137: high 2-stage shine for a drum bus
    {"Drum Bus Transient Shine", "Mix & Bass Glue",
     {0.0f, 0.75f, 0.4f, 0.2f, 0.0f, 0.2f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.25f, 0.56f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.3f, 0.6f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 138: driven 8-stage neuro bass with a solid mono sub
    {"Neuro Sub Solidifier", "Mix & Bass Glue",
     {0.4f, 0.4f, 0.7f, 0.55f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.5f, 0.52f, 0.45f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.53f, 0.5f, 0.9f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 139: gentle 4-stage roll to glue a techno sub
    {"Techno Rolling Sub Glue", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.3f, 0.2f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.12f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.12f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.9f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 140: subtle chorus dimension and air for the master bus
    {"Master Bus Air Dimension", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.15f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.55f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.12f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 141: analog-style guitar doubler
    {"Analog Guitar Doubler", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.6f, 0.15f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.7f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 142: driven wide synth bass, sub kept mono
    {"Synth Bass Wide Crunch", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.55f, 0.5f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.62f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.9f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 143: clean 2-stage notch for clavinet funk
    {"Clean Clav Funk Notch", "Mix & Bass Glue",
     {0.0f, 0.55f, 0.7f, 0.3f, 0.0f, 0.35f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.6f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 144: envelope flange that lifts each pluck
    {"Pluck Percussive Lift", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.6f, 0.3f, 0.6f, 0.5f, 0.0f, 0.12f, 0.0f, 0.25f, 0.2f, 0.25f, 0.0f, 0.18f, 0.55f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.4f, 0.61f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 145: 4-stage lift for snares
    {"Punchy Snare Phase Lift", "Mix & Bass Glue",
     {0.2f, 0.6f, 0.5f, 0.2f, 0.0f, 0.25f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.2f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.4f, 0.61f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 146: warm wide tape chorus for pads
    {"Warm Tape Pad Spread", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.25f, 0.44f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.62f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 147: lo-fi keys with a warbling chorus, sub locked mono
    {"Sub-Locked Lo-Fi Keys", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.16f, 0.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.4f, 0.4f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.64f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 148: 8-stage mid-bass sweep, one bar per cycle, sub mono
    {"DnB Mid-Bass Phaser", "Mix & Bass Glue",
     {0.4f, 0.35f, 0.7f, 0.6f, 0.0f, 0.14f, 1.0f, 0.8f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.35f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.58f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 149: wide chorus lift for brass
    {"Stereo Brass Lift", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.3f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.2f, 0.55f, 0.75f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.63f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 150: slow chorus glide for fretless bass, sub mono
    {"Fretless Sub Glide", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.3f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.35f, 0.1f, 0.0f, 0.08f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 151: resonant 8-stage wobble in eighths, driven, sub mono
    {"Dubstep Growl Focus", "Mix & Bass Glue",
     {0.4f, 0.4f, 0.7f, 0.75f, 0.0f, 0.14f, 1.0f, 0.4f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.55f, 0.52f, 0.5f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.5f, 0.5f, 0.5f, 0.9f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 152: bright clean shimmer for percussion
    {"Clean Percussion Shimmer", "Mix & Bass Glue",
     {0.2f, 0.8f, 0.4f, 0.1f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.4f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.65f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.35f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 153: triplet hi-hat gate orbiting through a bright phaser
    {"Trap Hi-Hat Orbit", "Mix & Bass Glue",
     {0.2f, 0.75f, 0.7f, 0.2f, 0.0f, 0.3f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.52f, 0.7f, 1.0f, 0.0f, 0.25f, 0.15f, 1.0f, 0.5f, 0.6f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.4f, 0.7f, 1.0f, 0.4f, 0.7f, 1.0f, 0.4f, 1.0f, 1.0f, 0.4f, 0.7f, 1.0f, 0.4f, 0.7f, 0.2f}},
    // 154: gentle all-round mix cohesion
    {"Studio Mixdown Cohesion", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.3f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.08f, 0.52f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.2f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.15f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 155: warm 4-stage and chorus hug for Rhodes
    {"Rhodes Neo-Soul Hug", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.6f, 0.3f, 0.0f, 0.16f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.3f, 0.3f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.15f, 0.46f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 156: wide 8-stage and ensemble effect wash, sub kept mono
    {"Sub-Safe Club FX Wash", "Mix & Bass Glue",
     {0.4f, 0.45f, 0.8f, 0.5f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 1.0f, 0.3f, 0.5f, 0.1f, 0.0f, 0.12f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.1f, 0.5f, 0.85f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.6f, 0.61f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 157: short resonant chorus on acid bass, sub mono
    {"Tight Acid Bass Chorus", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.6f, 0.7f, 0.0f, 0.1f, 0.0f, 0.25f, 0.2f, 0.4f, 0.8f, 0.05f, 0.25f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f, 0.35f, 0.5f, 0.6f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.45f, 0.62f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 158: wide air on top, fat mono weight below
    {"Mid-Side Air & Weight", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.7f, 0.2f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.18f, 0.56f, 0.8f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.35f, 0.63f, 0.5f, 0.9f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.7f, 0.0f, 0.35f, 0.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    // 159: final gentle width and prism depth, loudness matched
    {"Final Master Polish 3D", "Mix & Bass Glue",
     {0.2f, 0.45f, 0.3f, 0.1f, 0.0f, 0.14f, 0.0f, 0.25f, 0.2f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.05f, 0.52f, 0.55f, 0.0f, 0.0f, 0.25f, 0.2f, 1.0f, 0.1f, 0.67f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.4f, 0.05f, 0.45f, 0.0f, 1.0f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f, 0.4f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
};
// clang-format on
} // namespace

// Looks a preset up by its zero-based row, so 0 gives "Vintage 4-Stage Classic" and 159 gives
// "Final Master Polish 3D". The row position is the preset's only identity here: inserting or
// reordering rows changes what an index held elsewhere refers to, while appending keeps the
// earlier ones stable. The result is a reference into the constant table, not a copy, so it stays
// valid for the whole run, must not be freed, and can be read from several threads at once because
// nothing writes to it.
const FactoryPreset& factoryPreset(int index) {
    // The subscript is not checked or clamped, so the caller must keep index within 0 to
    // kNumPresets - 1; a negative or larger value is undefined behaviour. The values come back
    // exactly as stored, still normalised and rounded to two decimals, so turning a choice back
    // into its number needs rounding to nearest. With four choices, k = 1 is stored as 0.33, and
    // 0.33 * 3 = 0.99, which truncation would turn into 0; k = 2 is stored as 0.67, and 0.67 * 3 =
    // 2.01.
    return kPresets[index];
}

} // namespace zephyl
