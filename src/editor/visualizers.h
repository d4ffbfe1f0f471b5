#pragma once
// The editor's two live displays: the side meters (two columns of 42 segments with peak hold, a
// dB read-out and the TRIM control) and the PHASE & MOD ORBIT mid/side scope with its width
// wedge and the phaser and delay-line Lissajous figures. The ballistics run on the editor's
// timer so the meters fall smoothly between audio blocks. User-interface thread.

#include "graphics/graphics_target.h"

#include <array>
#include <string>

namespace zephyl {

struct EditorWindow;

constexpr float kMeterAttack = 0.55f;
constexpr float kMeterRelease = 0.22f;
constexpr int kMeterHoldTicks = 28;
constexpr float kMeterPeakFall = 0.9f;

// One timer tick of the four channels (input L, input R, output L, output R) towards the raw
// levels the engine published.
void advanceMeterBallistics(EditorWindow& editor, const std::array<float, 4>& raw);

// 20 log10(v), or -72 for 0.00001 and below.
float meterDb(float v);
// Height on the meter scale, -60 dB at 0 to +12 dB at 1.
float meterPosition(float v);

constexpr int kMeterSegments = 42;

// What a meter shows of the levels: its read-out (bold when the output clips) and the colour of
// every segment, left column then right, from the bottom.
struct MeterLook {
    std::string readout;
    bool clipping = false;
    std::array<Argb, 2 * kMeterSegments> segments{};
};
MeterLook meterLook(bool output, float levelL, float levelR, float peakL, float peakR);

// The client areas of a meter's read-out and of its segment rows lowest to highest (both
// columns), for repainting only what a tick changed.
RectI meterReadoutArea(bool output);
RectI meterSegmentRowsArea(bool output, int lowest, int highest);

// x is 12 for the input meter and 1220 for the output meter; trimValue is the normalised gain and
// trimDb the gain it stands for.
void drawLevelMeter(GraphicsTarget& g, float x, bool output, float levelL, float levelR, float peakL,
                    float peakR, float trimValue, float trimDb, bool dragging, bool typingTarget,
                    bool hovered);

// Where the orbit's dots sit on the scope: the phaser's, the delay line's (diameter 0 when its
// depth hides it) and the output's (diameter 0 while the output is dark), with their outer
// diameters.
struct OrbitDots {
    PointF phaser;
    PointF delay;
    PointF output;
    float delayDiameter = 0.0f;
    float outputDiameter = 0.0f;
};
OrbitDots orbitDots(float phaserDepth, float phaserSpread, float orbitPhaser, float delayDepth,
                    float delaySpread, float orbitFlanger, float outputL, float outputR, float orbitPhase);
// The dots' areas in whole pixels with a pixel to spare (width 0 for a dot not drawn): while no
// setting of the scope changes, only these change from one tick to the next.
std::array<RectI, 3> orbitDotAreas(const OrbitDots& dots);

// The scope around (950, 505) from the sweep settings, the sweep positions, the smoothed output
// levels and the orbit phase in radians.
void drawOrbit(GraphicsTarget& g, float phaserDepth, float phaserSpread, float orbitPhaser, float delayDepth,
               float delaySpread, float orbitFlanger, float width, float dryWet, float outputL, float outputR,
               float orbitPhase);

} // namespace zephyl
