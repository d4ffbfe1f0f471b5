/*
 * Checks the texts, geometry and colours of the editor's knobs, selectors, buttons and status
 * pills without opening a window. Drawing calls go to a RecordingTarget, which logs each one as a
 * line of text, and the tests search or count those lines. The knob tests pass plain values
 * straight to the drawing functions, while the ControlsTest fixture sets parameters on a plugin
 * instance and paints from its state. Expected coordinates are worked out by hand from a centre
 * and radius, so a change to a proportion, pen width or colour shows up as a missing line. A log
 * keeps growing until clearLines is called, so a target used again must be cleared first.
 */
#include "editor/knobs.h"
#include "graphics/recording_target.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

namespace {

// One row of expected text. The last three members have defaults, so a row names them only when
// its text depends on a sync switch or the delay mode. They are filled by position: to give a
// delayMode, a row must also spell out both sync flags.
struct ValueCase {
    int parameter;
    float value;
    const char* text;
    bool phaserSynced = false;
    bool delaySynced = false;
    int delayMode = 0;
};

// Every row of the value-text table, with the edges where a row changes its form.
const ValueCase kValueCases[] = {
    {param::P_Freq, 0.0f, "50 Hz"},
    {param::P_Freq, 0.5f, "742 Hz"}, // 50 x 220^0.5 = 741.6
    {param::P_Freq, 0.55f, "971 Hz"},
    {param::P_Freq, 0.575f, "1.11 kHz"}, // 50 x 220^0.575 = 1111 Hz
    {param::P_Freq, 1.0f, "11.00 kHz"},
    {param::P_Dpth, 0.456f, "45.6%"},
    {param::P_Feed, 0.0f, "0.0%"},
    {param::F_Dpth, 1.0f, "100.0%"},
    {param::F_Feed, 0.333f, "33.3%"},
    {param::P_Rate, 0.0f, "0.01 Hz"},
    {param::P_Rate, 0.5f, "5.01 Hz"}, // 0.01 + 19.99 / 4
    {param::F_Rate, 1.0f, "20.00 Hz"},
    {param::P_Div, 0.25f, "FREE", false}, // a free LFO follows its rate knob
    {param::P_Div, 0.0f, "SYNC 1/64", true},
    {param::P_Div, 0.25f, "SYNC 1/16", true}, // trunc(15.99 x 0.25) = 3
    {param::P_Div, 1.0f, "SYNC 8 BAR", true},
    {param::F_Div, 0.6f, "SYNC 1/4", false, true}, // trunc(9.59) = 9
    {param::F_Div, 0.6f, "FREE", true, false},
    {param::P_Div, 0.9f, "SYNC 4 BAR", true}, // trunc(14.39) = 14
    {param::P_Sprd, 0.5f, "90\u00B0"},
    {param::F_Sprd, 1.0f, "180\u00B0"},
    {param::F_Dly, 1.0f, "12.50 ms", false, false, 0},
    {param::F_Dly, 0.0f, "0.20 ms", false, false, 1},
    {param::F_Dly, 1.0f, "3.00 ms", false, false, 2},
    {param::F_Dly, 1.0f, "24.0 ms", false, false, 4},
    {param::F_Dly, 0.5f, "19.0 ms", false, false, 5},
    {param::Color, 0.5f, "FLAT"},
    {param::Color, 0.52f, "FLAT"},
    {param::Color, 0.53f, "CRISP +6"},
    {param::Color, 0.3f, "WARM -40"},
    {param::Color, 0.0f, "WARM -100"},
    {param::Width, 0.5f, "100%"},
    {param::Width, 0.505f, "101%"},
    {param::Width, 0.51f, "102% HAAS"},
    {param::Gt_Tgt, 0.0f, "AMP"},
    {param::Gt_Tgt, 0.5f, "PHASER"},
    {param::Gt_Tgt, 1.0f, "FLANGER"},
    {param::Gt_Div, 0.0f, "1/64"},
    {param::Gt_Div, 0.375f, "1/16"}, // trunc(3.37) = 3
    {param::Gt_Div, 1.0f, "1/2"},
    {param::Gt_Smth, 0.5f, "20.5 ms"},
    {param::DryWet, 0.996f, "100% WET"},
    {param::DryWet, 0.004f, "100% DRY"},
    {param::DryWet, 0.5f, "50% BLEND"},
    {param::DryWet, 0.995f, "100% BLEND"}, // the WET text needs more than 0.995
    {param::Fatness, 0.05f, "OFF"},
    {param::Fatness, 0.7f, "70% SUB"},
    {param::Gt_Rate, 0.0f, "0.1 Hz"},
    {param::Gt_Rate, 1.0f, "50.0 Hz"},
    {param::Formant, 0.01f, "OFF"},
    {param::Formant, 0.25f, "25% VOC"},
    {param::Prism3D, 0.0f, "OFF"},
    {param::Prism3D, 0.9f, "90% 3D"},
    {param::P_Mode, 0.4f, "40%"},
    {param::Drive, 0.18f, "18%"},
    {param::Gt_Dpth, 1.0f, "100%"},
    {param::Gt_Wet, 0.25f, "25%"},
    {param::OutGain, 0.6666667f, "67%"},
    {param::AutoGn, 1.0f, "100%"},
    // Out-of-range values are clamped.
    {param::P_Dpth, 1.7f, "100.0%"},
    {param::DryWet, -3.0f, "100% DRY"},
    {param::Color, NAN, "WARM -100"},
};

} // namespace

TEST(KnobValue, EveryRowOfTheTable) {
    for (const ValueCase& c : kValueCases) {
        // The sync flags and the mode are passed for all parameters, including those whose rows
        // leave them at their defaults.
        EXPECT_EQ(formatKnobValue(c.parameter, c.value, c.phaserSynced, c.delaySynced, c.delayMode), c.text)
            << "parameter " << c.parameter << " value " << c.value;
    }
}

TEST(KnobValue, CentreFrequencySwitchesToKilohertzExactlyAtOneThousandHertz) {
    // Solves 50 x 220^v = 1000 for v, which gives ln 20 / ln 220, about 0.555. The two checks then
    // use the floats on either side of it.
    const float at1k = static_cast<float>(std::log(1000.0 / 50.0) / std::log(220.0));
    // Just under the limit the frequency is about 999.999 Hz, which rounds to "1000 Hz". The unit
    // is therefore chosen from the unrounded frequency; choosing it from the rounded number would
    // give "1.00 kHz" here.
    EXPECT_EQ(formatKnobValue(param::P_Freq, std::nextafter(at1k, 0.0f), false, false, 0), "1000 Hz");
    EXPECT_EQ(formatKnobValue(param::P_Freq, std::nextafter(at1k, 1.0f), false, false, 0), "1.00 kHz");
}

// The knob, the host and the engine agree on a rate at every rounding edge of its text, where a
// rate restated in double beside the engine's float law once showed 0.11 Hz on the knob and
// 0.10 Hz in the host.
TEST(KnobValue, RateTextsAreTheEngineRateAtEveryRoundingEdge) {
    for (int parameter : {param::P_Rate, param::F_Rate, param::Gt_Rate}) {
        const ParamInfo& info = parameterTable()[static_cast<size_t>(parameter)];
        // The size of the last printed digit. The later test against 0.1 is exact because step
        // holds that very literal.
        const double step = info.decimals == 1 ? 0.1 : 0.01;
        // Edges lie half a digit above each printable value, where the text changes. For a law
        // starting at 0.01 Hz with two decimals, the first edge is 0.015, between "0.01" and
        // "0.02".
        for (double edge = info.lawMin + 0.5 * step; edge < info.lawMin + info.lawSpan; edge += step) {
            float v = normalisedFromRate(info, edge);
            // Steps three floats below the edge so that the next loop of seven visits three floats
            // before it, the edge itself and three after it. A difference of a single float in how
            // the rate is computed would show up here.
            for (int k = 0; k < 3; ++k)
                v = std::nextafter(v, 0.0f);
            for (int k = 0; k < 7; ++k, v = std::nextafter(v, 1.0f)) {
                char engine[32];
                std::snprintf(engine, sizeof engine, step == 0.1 ? "%.1f" : "%.2f",
                              rateFromNormalised(info, v));
                // ASSERT rather than EXPECT stops at the first mismatch, as a wrong law would
                // otherwise fail at a great many edges.
                ASSERT_EQ(parameterText(parameter, v, 0), engine) << info.name << " at " << v;
                ASSERT_EQ(formatKnobValue(parameter, v, false, false, 0), std::string(engine) + " Hz")
                    << info.name << " at " << v;
            }
        }
    }
}

TEST(KnobList, TwentyFourRowsAndRowEighteenFollowsGateSync) {
    // Both variants are built so they can be compared row by row. Only row 18 may change its
    // parameter with the gate's sync switch; code that finds a knob by its row relies on the
    // others staying put.
    const auto synced = buildKnobList(true);
    const auto free = buildKnobList(false);
    // The size is asserted first because the checks below index up to row 23.
    ASSERT_EQ(synced.size(), 24u);
    EXPECT_EQ(synced[0].parameter, param::P_Freq);
    EXPECT_EQ(synced[21].parameter, param::DryWet);
    EXPECT_FLOAT_EQ(synced[21].radius, 36);
    EXPECT_EQ(synced[18].parameter, param::Gt_Div);
    EXPECT_STREQ(synced[18].caption, "RHYTHM");
    EXPECT_FALSE(synced[18].gold);
    EXPECT_EQ(free[18].parameter, param::Gt_Rate);
    EXPECT_STREQ(free[18].caption, "RATE");
    EXPECT_TRUE(free[18].gold);
    for (int i = 0; i < 24; ++i) {
        if (i != 18) {
            EXPECT_EQ(synced[i].parameter, free[i].parameter) << i;
        }
    }
    EXPECT_TRUE(synced[13].bipolar); // COLOR TILT
    EXPECT_TRUE(synced[14].bipolar); // STEREO WIDTH
}

namespace {
// Draws one knob centred on (100,100) with a fresh target and cache, so no lines or faces carry
// over between calls. With the default radius of 26, expected coordinates are 100 plus or minus a
// fraction of 26. The fixed false between hovered and dragged keeps the typing ring off.
std::vector<std::string> drawOne(float value, bool bipolar, bool hovered = false, bool dragged = false,
                                 float r = 26, bool ticks = true) {
    RecordingTarget g;
    KnobFaceCache cache;
    drawKnob(g, cache, 100, 100, r, value, "CAP", "VAL", bipolar, hovered, false, dragged, true, ticks);
    return g.lines();
}
} // namespace

TEST(Knob, BipolarAtCentreDrawsNoValueArcOrGlowButPointsStraightUp) {
    const auto lines = drawOne(0.5f, true);
    EXPECT_EQ(countLines(lines, "drawArc"), 1); // the track only
    // The track lies 1.5 inside the rim: 26 - 1.5 = 24.5, so the box starts at 100 - 24.5 = 75.5
    // and is 49 wide. It starts at 135 degrees and sweeps 270, leaving the gap at the bottom.
    EXPECT_EQ(findLine(lines, "drawArc"), "drawArc (75.5,75.5,49,49) 135+270 pen 2.5 solid #FF1E2838 round");
    // Pointer from 0.22 r to 0.65 r at 270 degrees.
    EXPECT_EQ(countLines(lines, "drawLine (100,94.28)(100,83.1) pen 2 solid #FFEAF2FC round"), 1);
    // The dot has a radius of 1.4 and sits on the pointer's outer end: (100 - 1.4, 83.1 - 1.4) =
    // (98.6, 81.7).
    EXPECT_EQ(countLines(lines, "fillEllipse (98.6,81.7,2.8,2.8) solid #FFF6DAA2"), 1);
}

TEST(Knob, ValueArcsGrowFromTheirStart) {
    struct Case {
        float value;
        bool bipolar;
        const char* arc;
    };
    // A normal knob sweeps 270 x v from 135 degrees, so 0.25 gives 67.5. A bipolar one starts at
    // the top, 270 degrees, and sweeps 270 x (v - 0.5), so 0.25 gives -67.5 and the arc runs
    // backwards.
    const Case cases[] = {
        {1.0f, false, "135+270"},
        {0.25f, false, "135+67.5"},
        {0.25f, true, "270+-67.5"},
        {1.0f, true, "270+135"},
        {0.5f + 1.5f / 270.0f, true, "270+1.5"}, // just past the one-degree limit
    };
    for (const Case& c : cases) {
        const auto lines = drawOne(c.value, c.bipolar);
        // Three arcs: the track, the wide faint glow and the value arc. The last two must share
        // the same start and sweep, so both are matched on the same angle text.
        ASSERT_EQ(countLines(lines, "drawArc"), 3) << c.value;
        EXPECT_EQ(countLines(lines, std::string(c.arc) + " pen 4.8 solid #26E2BC7A round"), 1) << c.value;
        EXPECT_EQ(countLines(lines, std::string(c.arc) + " pen 2.55 solid #FFE2BC7A round"), 1) << c.value;
    }
    EXPECT_EQ(countLines(drawOne(0.5f + 0.9f / 270.0f, true), "drawArc"), 1); // under one degree: none
    // A normal knob at zero has no sweep, so only the track remains. With round caps, a
    // zero-length arc could still leave a dot.
    EXPECT_EQ(countLines(drawOne(0.0f, false), "drawArc"), 1);
}

TEST(Knob, PointerAngleSpansTwoHundredSeventyDegrees) {
    // v = 0 points to 135 degrees (down-left), v = 1 to 405 = 45 degrees (down-right).
    const float c = std::cos(135.0f * 3.14159265f / 180.0f);
    // Builds the expected line from a unit direction, with 5.72 = 0.22 x 26 and 16.9 = 0.65 x 26
    // as its two ends. The text stops before the colour, so only the geometry and pen width are
    // compared.
    auto expectPointer = [](float v, float dx, float dy) {
        const auto lines = drawOne(v, false);
        char want[96];
        std::snprintf(want, sizeof want, "drawLine (%s,%s)(%s,%s) pen 2",
                      formatNumber(100 + 5.72f * dx).c_str(), formatNumber(100 + 5.72f * dy).c_str(),
                      formatNumber(100 + 16.9f * dx).c_str(), formatNumber(100 + 16.9f * dy).c_str());
        EXPECT_EQ(countLines(lines, want), 1) << v << " wants " << want;
    };
    // Here y grows downwards. The cosine of 135 degrees is about -0.707, so (c, -c) points left
    // and down, and its mirror image (-c, -c) points right and down.
    expectPointer(0.0f, c, -c);
    expectPointer(1.0f, -c, -c);
    expectPointer(5.0f / 6.0f, 1.0f, 0.0f); // 135 + 225 = 360: straight right
}

TEST(Knob, HoverDragAndSizeChangeColoursAndWidths) {
    const auto dragged = drawOne(0.8f, false, false, true);
    // Dragging doubles the alpha of the glow from 26 to 4C in hexadecimal and leaves the widths as
    // they are.
    EXPECT_EQ(countLines(dragged, "pen 4.8 solid #4CE2BC7A round"), 1);  // stronger glow
    EXPECT_EQ(countLines(dragged, "pen 2.55 solid #FFF6DAA2 round"), 1); // light arc
    EXPECT_NE(findLine(dragged, "\"VAL\"").find("#FFF6DAA2"), std::string::npos);
    EXPECT_NE(findLine(dragged, "\"CAP\"").find("#FF8898B0"),
              std::string::npos); // caption lights on hover only
    const auto hovered = drawOne(0.8f, false, true, false);
    EXPECT_NE(findLine(hovered, "\"CAP\"").find("#FFF6DAA2"), std::string::npos);
    // A radius of 36 brings wider pens and moves the texts: the caption goes to 100 - 36 - 15 = 49
    // and the value to 100 + 36 + 15.5 = 151.5. The small knob in TicksAndTypingRing has smaller
    // gaps, so the text offsets are not the same at all sizes.
    const auto large = drawOne(0.8f, false, false, false, 36);
    EXPECT_EQ(countLines(large, "pen 6 solid #26E2BC7A round"), 1);
    EXPECT_EQ(countLines(large, "pen 3.2 solid #FFE2BC7A round"), 1);
    EXPECT_NE(findLine(large, "\"CAP\"").find("Segoe UI 10 bold (100,49,0,0) centre/centre"),
              std::string::npos);
    EXPECT_NE(findLine(large, "\"VAL\"").find("Segoe UI 10.5 regular (100,151.5,0,0)"), std::string::npos);
}

TEST(Knob, TicksAndTypingRing) {
    const auto lines = drawOne(0.3f, false, false, false, 24, true);
    // Eleven ticks divide the 270 degree sweep into ten steps of 27, which puts tick 5 at 135 + 5
    // x 27 = 270, straight up.
    EXPECT_EQ(countLines(lines, "pen 1 solid #5F768AA6"), 11);
    // Tick 5 points straight up and is a long one: from r + 2.2 to r + 5.2.
    EXPECT_EQ(countLines(lines, "drawLine (100,73.8)(100,70.8) pen 1 solid #5F768AA6"), 1);
    EXPECT_EQ(countLines(drawOne(0.3f, false, false, false, 19, false), "#5F768AA6"), 0);

    RecordingTarget g;
    KnobFaceCache cache;
    drawKnob(g, cache, 100, 100, 19, 0.3f, "C", "V", false, false, true, false, false, false);
    // The typing ring lies 3.5 outside the rim: 19 + 3.5 = 22.5, so the box starts at 77.5 and is
    // 45 wide.
    EXPECT_EQ(countLines(g.lines(), "drawEllipse (77.5,77.5,45,45) pen 1.3 solid #A588D6F6"), 1);
    // At radius 19 the caption sits 11.5 above the rim, 100 - 19 - 11.5 = 69.5, and the value 12.5
    // below it, 100 + 19 + 12.5 = 131.5.
    EXPECT_NE(findLine(g.lines(), "\"C\"").find("(100,69.5,0,0)"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"V\"").find("(100,131.5,0,0)"), std::string::npos);
}

TEST(KnobFace, RenderedOncePerRadiusAtFourTimesTheSize) {
    RecordingTarget g;
    KnobFaceCache cache;
    drawKnob(g, cache, 100, 100, 24, 0.5f, "", "", false, false, false, false, false, true);
    EXPECT_EQ(g.bitmapsCreated, 2); // the 4x working bitmap and the face
    // The face for radius 24 is 60 pixels square, leaving 6 around the dial, and the working
    // bitmap is four times that. The finished face is drawn at 100 - 30 = 70 to centre it on the
    // knob.
    EXPECT_EQ(countLines(g.lines(), "createBitmap 240x240"), 1);
    EXPECT_EQ(countLines(g.lines(), "createBitmap 60x60"), 1);
    EXPECT_EQ(countLines(g.lines(), "drawBitmap 60x60 (70,70,60,60)"), 1);
    drawKnob(g, cache, 300, 100, 24.3f, 0.2f, "", "", false, false, false, false, false, true);
    drawKnob(g, cache, 300, 300, 19, 0.2f, "", "", false, false, false, false, false, false);
    // Two bitmaps are made for each new radius and none for a cached one, so one miss and one hit
    // bring the count from 2 to 4.
    EXPECT_EQ(g.bitmapsCreated, 4); // 24.3 rounds to the cached 24; 19 is new
    EXPECT_EQ(cache.size(), 2u);

    // The key is the rounded radius. The cache keeps ownership of the bitmap, so this pointer is
    // valid only while the entry stays in it.
    auto* face = dynamic_cast<RecordingBitmap*>(cache.at(24).get());
    ASSERT_NE(face, nullptr);
    // These lines are in the face's own log, not in g's: the reduction from 240 to 60 is drawn
    // into the face. The interpolation mode is part of the result, because it smooths the edges of
    // the reduced picture.
    EXPECT_EQ(countLines(face->log, "interpolation highQualityBicubic"), 1);
    EXPECT_EQ(countLines(face->log, "drawBitmap 240x240 (0,0,60,60)"), 1);
}

TEST(KnobFace, WorkingPictureFollowsTheRecipe) {
    RecordingTarget g;
    std::vector<std::string> work;
    // Render once and read the working bitmap's drawing through a target that keeps it.
    class KeepFirst : public RecordingTarget {
      public:
        using RecordingTarget::RecordingTarget;
        // Sends the drawing meant for the 240 pixel working bitmap into the kept vector and leaves
        // other bitmaps to the base class. The width test fits radius 24 only; with another radius
        // nothing would be kept and work[0] below would read past the end of an empty vector.
        std::unique_ptr<GraphicsTarget> targetFor(Bitmap& b) override {
            auto* r = dynamic_cast<RecordingBitmap*>(&b);
            if (r && r->width() == 240) return std::make_unique<RecordingTarget>(*keep);
            return RecordingTarget::targetFor(b);
        }
        std::vector<std::string>* keep = nullptr;
    } target;
    // Must be set before rendering, because targetFor dereferences keep as soon as the working
    // bitmap asks for its target.
    target.keep = &work;
    ASSERT_NE(renderKnobFace(target, 24), nullptr);
    // c = 120, K = 96.
    EXPECT_EQ(work[0], "clear #00000000");
    // The ellipse has a radius of 101.75 and its centre at (120, 143.3), so it is larger than the
    // dial and shifted 23.3 downwards, as a shadow.
    EXPECT_EQ(countLines(work, "fillEllipse (18.25,41.55,203.5,203.5) solid #1A000000"), 1); // n = 5
    // Five translucent layers in the same colour; where they overlap the shade builds up, which
    // gives the shadow its soft edge.
    EXPECT_EQ(countLines(work, "solid #1A000000"), 5);
    // The dial's body: 120 - 96 = 24 for the corner and 2 x 96 = 192 for the size.
    EXPECT_EQ(countLines(work, "fillEllipse (24,24,192,192) solid #FF070A10"), 1);
    EXPECT_EQ(countLines(work, "drawEllipse (24,24,192,192) pen 5.4 solid #D2243042"), 1);
    // The cap has a radius of 0.8 K = 76.8, so its corner is at 120 - 76.8 = 43.2. The gradient
    // runs from corner to corner of the same box, light at the top left.
    EXPECT_EQ(
        countLines(work,
                   "fillEllipse (43.2,43.2,153.6,153.6) linear (43.2,43.2)#FF242C3A->(196.8,196.8)#FF0B0E15"),
        1);
    EXPECT_EQ(countLines(work, "pen 5.2 linear (120,43.2)#B48EB2D6->(120,196.8)#41243040"), 1);
    // The inner ring has a radius of 0.61 K = 58.56, which puts its corner at 120 - 58.56 = 61.44.
    EXPECT_EQ(countLines(work, "drawEllipse (61.44,61.44,117.12,117.12) pen 3.6 solid #73485C74"), 1);
}

// A failed render must not leave an entry in the cache. If an empty one were stored, the later
// draw would find it and the knob would stay without a face even after bitmaps can be made again.
TEST(KnobFace, FaceThatCannotBeMadeIsSkippedAndRetried) {
    RecordingTarget g;
    g.bitmapsAvailable = false;
    KnobFaceCache cache;
    drawKnob(g, cache, 100, 100, 24, 0.5f, "C", "V", false, false, false, false, false, true);
    EXPECT_EQ(countLines(g.lines(), "drawBitmap"), 0);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(countLines(g.lines(), "drawText"), 2); // the rest of the knob is still drawn
    g.bitmapsAvailable = true;
    drawKnob(g, cache, 100, 100, 24, 0.5f, "C", "V", false, false, false, false, false, true);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(TypedEntryBox, AboveTheKnobOrBelowItNearTheTop) {
    // The box is 88 wide and centred on the knob, so x = 136 - 44 = 92. Its top is at 178 - 24 -
    // 30 = 124. The underscore after the typed characters is added by the drawing as a cursor.
    TypedEntry entry{param::P_Freq, "-12", 5};
    RecordingTarget above;
    drawTypedEntryBox(above, 136, 178, 24, entry);
    EXPECT_EQ(countLines(above.lines(), "fillPath {arc(92,124,9,9)"), 1);
    EXPECT_EQ(countLines(above.lines(),
                         "drawText \"KEY: -12_\" font Segoe UI 10 bold (92,124,88,21) centre/centre "
                         "#FFF6DAA2"),
              1);
    RecordingTarget below;
    drawTypedEntryBox(below, 200, 30, 24, entry); // 30 - 24 - 30 < 4
    // Below the knob the top is at 30 + 24 + 22 = 76, and x is still the centre minus 44.
    EXPECT_EQ(countLines(below.lines(), "(156,76,88,21)"), 1);
    // Either an empty text or a target of -1 is enough to draw nothing at all, not even the frame.
    RecordingTarget none;
    drawTypedEntryBox(none, 200, 300, 24, TypedEntry{param::P_Freq, "", 0});
    drawTypedEntryBox(none, 200, 300, 24, TypedEntry{-1, "5", 1});
    EXPECT_TRUE(none.lines().empty());
}

// Gives each test its own plugin instance. The instance member is a reference into slot, so slot
// must stay declared first: members are initialised in the order of their declaration.
class ControlsTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    // Takes normalised values and writes them through the core, which is where the drawing
    // functions read them back from.
    void set(int index, float v) { instance.core.setParameter(index, v); }
};

TEST_F(ControlsTest, TypedEntryBoxFollowsTheKnobOrTheMeter) {
    instance.editor.typedEntry = {param::DryWet, "50", 1};
    RecordingTarget g;
    paintTypedEntry(g, instance);
    EXPECT_EQ(countLines(g.lines(), "(1076,432,88,21)"), 1); // 1120 - 44, 498 - 36 - 30
    instance.editor.typedEntry = {param::OutGain, "3", 1};
    g.clearLines();
    paintTypedEntry(g, instance);
    // The output gain entry is placed by the meter: the box is centred on x = 1128 + 44 = 1172.
    EXPECT_EQ(countLines(g.lines(), "(1128,650,88,21)"), 1);
    // This entry has a target and a text but no place on the screen to attach to, so nothing may
    // be drawn.
    instance.editor.typedEntry = {param::EQ_Rate, "3", 1};
    g.clearLines();
    paintTypedEntry(g, instance);
    EXPECT_TRUE(g.lines().empty());
}

TEST_F(ControlsTest, SelectorsLightTheDecodedChoice) {
    set(param::Topolgy, 1.0f);
    set(param::P_Mode, 0.4f);
    set(param::F_Mode, 1.0f);
    RecordingTarget g;
    drawTopologySelector(g, instance);
    drawPhaserModeSelector(g, instance);
    drawDelayModeSelector(g, instance);
    EXPECT_NE(findLine(g.lines(), "\"CROSS-FD\"").find("bold"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"P \u2192 F\"").find("regular"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"8-STG\"").find("bold (195.2,90,48,22)"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"ENSMB\"").find("#FFF6DAA2"), std::string::npos); // gold
    // One bold label for each of the three selectors. This also catches a selector that lights a
    // second choice beside the right one.
    EXPECT_EQ(countLines(g.lines(), " bold "), 3);
}

TEST_F(ControlsTest, HeaderButtonsShowPresetRecoverAndThrowStates) {
    instance.core.setProgram(0);
    RecordingTarget g;
    drawHeaderButtons(g, instance, false);
    // Program numbers are shown counting from one and padded to three digits, so program 0 reads
    // "001".
    const std::string display = findLine(g.lines(), "drawText \"001  ");
    ASSERT_FALSE(display.empty());
    EXPECT_NE(display.find(std::string("001  ") + factoryPreset(0).name + "  (" + factoryPreset(0).category +
                           ")\""),
              std::string::npos);
    // The menu triangle after the name is a filled path, not a glyph.
    EXPECT_EQ(countLines(g.lines(), "\u25BE"), 0);
    // Finds the display line again by its full text to look at the drawing call right after it.
    // The iterators come from separate calls to lines(), so it must return a reference to one
    // container and nothing may be drawn in between.
    const auto text = std::find(g.lines().begin(), g.lines().end(), display);
    ASSERT_NE(text + 1, g.lines().end());
    EXPECT_EQ(text[1].rfind("fillPath {line(", 0), 0u) << text[1];
    EXPECT_NE(findLine(g.lines(), "\"RECOVER\"").find("regular"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"THROW: OFF\"").find("regular"), std::string::npos);

    g.clearLines();
    instance.core.throwEnabled = true;
    drawHeaderButtons(g, instance, true);
    EXPECT_NE(findLine(g.lines(), "\"RECOVER\"").find("#FFF6DAA2"), std::string::npos); // active gold
    EXPECT_NE(findLine(g.lines(), "\"THROW: ON\"").find("#FFA2E0F8"), std::string::npos);

    g.clearLines();
    // Hover is set together with the running RESTORED message to show that the message keeps its
    // own text and cyan colour for as long as restoredTicks is above zero.
    instance.editor.restoredTicks = 3;
    instance.editor.recoverHover = true;
    drawHeaderButtons(g, instance, false);
    EXPECT_NE(findLine(g.lines(), "\"RESTORED\"").find("bold"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"RESTORED\"").find("#FFA2E0F8"), std::string::npos); // cyan, not gold
}

TEST_F(ControlsTest, GateAndMasterSwitchTexts) {
    set(param::Gt_En, 1.0f);
    set(param::Gt_Sync, 0.0f);
    set(param::Gt_Chop, 1.0f);
    RecordingTarget g;
    drawGateSwitch(g, instance);
    drawGateClockAndChop(g, instance);
    EXPECT_NE(findLine(g.lines(), "\"GATE: ACTIVE\"").find("bold"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"FREE HZ\"").find("#FFF6DAA2"), std::string::npos); // gold when free
    // The arrows between L and R are two shafts and two heads, in the text's colour.
    EXPECT_NE(findLine(g.lines(), "drawText \"L\"").find("bold"), std::string::npos);
    EXPECT_NE(findLine(g.lines(), "drawText \"R : ON\"").find("bold"), std::string::npos);
    EXPECT_EQ(countLines(g.lines(), "\u21C4"), 0);
    // Only the shafts are logged as drawLine, so two arrows give two lines; the heads are drawn by
    // other calls.
    EXPECT_EQ(countLines(g.lines(), "drawLine"), 2);
    set(param::Gt_Sync, 1.0f);
    g.clearLines();
    drawGateClockAndChop(g, instance);
    EXPECT_NE(findLine(g.lines(), "\"SYNC\"").find("#FFA2E0F8"), std::string::npos); // always active, cyan
}

TEST_F(ControlsTest, MasterStatusPillTexts) {
    // Each text function also reports through this pointer whether its pill is lit. The expected
    // result changes between true and false along the test, so a call that left the old value in
    // place would be noticed.
    bool active = false;
    set(param::SubSafe, 1.0f);
    EXPECT_EQ(lowEndStatusText(instance, &active), "SUB SAFE: <140Hz MONO");
    EXPECT_TRUE(active);
    set(param::SubSafe, 0.0f);
    set(param::Fatness, 0.7f);
    EXPECT_EQ(lowEndStatusText(instance, &active), "SUB ANCHOR: 70% THICCC");
    EXPECT_TRUE(active);
    set(param::Fatness, 0.05f);
    // 0.05 still counts as off, in agreement with the "OFF" row for Fatness in the value table.
    EXPECT_EQ(lowEndStatusText(instance, &active), "SUB ANCHOR: BYPASSED");
    EXPECT_FALSE(active);

    set(param::AutoGn, 1.0f);
    // The gain is stored by hand, so the text can be checked without processing audio. It is
    // linear: 20 x log10(0.5) = -6.02, shown as -6.0 dB.
    instance.core.engine.telemetry.autoGainLinear.store(0.5f);
    EXPECT_EQ(outputStatusText(instance, &active), "BS.1770: -6.0 dB");
    EXPECT_TRUE(active);
    // A gain of 0.0001 would be -80 dB. Values this close to zero are shown as +0.0 dB instead of
    // a huge cut, which also keeps the logarithm away from zero.
    instance.core.engine.telemetry.autoGainLinear.store(0.0001f);
    EXPECT_EQ(outputStatusText(instance, &active), "BS.1770: +0.0 dB");
    set(param::AutoGn, 0.0f);
    set(param::Width, 0.75f);
    // Width is shown as 200 x v percent, so 0.75 reads 150% and the centre, 0.5, reads 100%.
    EXPECT_EQ(outputStatusText(instance, &active), "HAAS 3D: 150%");
    EXPECT_TRUE(active);
    set(param::Width, 0.5f);
    EXPECT_EQ(outputStatusText(instance, &active), "MATCH: OFF (100% W)");
    EXPECT_FALSE(active);
}

TEST_F(ControlsTest, KnobRowEighteenSwitchesParameterAndItsTypingRing) {
    set(param::Gt_Sync, 1.0f);
    // The target is a parameter, not a row number. Row 18 shows Gt_Div only while the gate is
    // synced, so the ring must vanish once the row changes to Gt_Rate, although the target is
    // still the same.
    instance.editor.typedEntry.target = param::Gt_Div;
    RecordingTarget g;
    paintKnobs(g, instance);
    EXPECT_EQ(countLines(g.lines(), "\"RHYTHM\""), 1);
    EXPECT_EQ(countLines(g.lines(), "#A588D6F6"), 1);
    set(param::Gt_Sync, 0.0f);
    g.clearLines();
    paintKnobs(g, instance);
    EXPECT_EQ(countLines(g.lines(), "\"RATE\""), 1);
    EXPECT_EQ(countLines(g.lines(), "#A588D6F6"), 0); // the ring followed the parameter away
}

TEST_F(ControlsTest, SideButtonsShowTheirParameterAndStayClearOfKnobsAndPanels) {
    struct Case {
        int parameter;
        float value;
        const char* text;
        bool lit;
    };
    const Case cases[] = {
        {param::P_Wave, 0.0f, "SINE", true},  {param::P_Wave, 1.0f, "S&H", true},
        {param::F_Wave, 0.4f, "SAW+", true},  {param::P_FbIv, 0.0f, "FB+", false},
        {param::F_FbIv, 1.0f, "FB-", true},   {param::P_Sync, 1.0f, "SYNC", true},
        {param::F_Sync, 0.0f, "FREE", false}, {param::EQ_En, 1.0f, "EQ: ON", true},
        {param::EQ_En, 0.0f, "EQ: OFF", false},
    };
    // Values stay set from one case to the next. P_Sync is still 1 when the F_Sync case runs, so
    // the "FREE" label found there does not come from the P_Sync button.
    for (const Case& c : cases) {
        EXPECT_EQ(sideButtonText(c.parameter, c.value), c.text) << c.parameter;
        EXPECT_EQ(sideButtonLit(c.parameter, c.value), c.lit) << c.parameter;
        set(c.parameter, c.value);
        RecordingTarget g;
        drawSideButtons(g, instance);
        const std::string line = findLine(g.lines(), std::string("\"") + c.text + "\"");
        ASSERT_FALSE(line.empty()) << c.text;
        EXPECT_NE(line.find(c.lit ? "bold" : "regular"), std::string::npos) << line;
    }

    // Each button lies inside its section's panel, off every knob's dial (radius + ticks) and off
    // every other button, so nothing that was reachable before is covered.
    struct Box {
        float x0, y0, x1, y1;
    };
    const Box panels[] = {{70, 58, 424, 384}, {434, 58, 846, 384}, {856, 58, 1210, 384}};
    const auto knobs = buildKnobList(false);
    for (const SideButtonSpec& b : sideButtons()) {
        // The comparisons are strict, so a button that touches the panel's edge fails.
        EXPECT_TRUE(std::any_of(std::begin(panels), std::end(panels), [&](const Box& p) {
            return b.x > p.x0 && b.y > p.y0 && b.x + b.w < p.x1 && b.y + b.h < p.y1;
        })) << b.parameter;
        for (const KnobSpec& k : knobs) {
            // Clamping the knob's centre to the button's box gives the nearest point of the
            // button; its distance must exceed the radius plus 5.2, the reach of the long ticks. A
            // centre inside the button gives distance 0 and fails.
            const float nx = std::clamp(k.cx, b.x, b.x + b.w);
            const float ny = std::clamp(k.cy, b.y, b.y + b.h);
            EXPECT_GT(std::hypot(nx - k.cx, ny - k.cy), k.radius + 5.2f) << b.parameter << " on " << k.caption;
        }
        for (const SideButtonSpec& o : sideButtons()) {
            // Skips the button itself by address, which works only if sideButtons() returns the
            // same container each time.
            if (&o == &b) continue;
            // Two boxes are apart if a gap separates them on at least one axis; sharing an edge
            // counts as overlapping.
            EXPECT_TRUE(o.x > b.x + b.w || b.x > o.x + o.w || o.y > b.y + b.h || b.y > o.y + o.h);
        }
        // Hit testing must return a pointer to the entry in the same table, not to a copy, since
        // addresses are compared.
        EXPECT_EQ(sideButtonAt(1, b.x + b.w / 2, b.y + b.h / 2), &b);
    }
    // The EQ switch belongs to the EQ tab; the waterfall tab shows its own title there.
    EXPECT_EQ(sideButtonAt(0, 600, 76), nullptr);
    instance.editor.centreTab = 0;
    RecordingTarget g;
    drawSideButtons(g, instance);
    // The search text stops after the O, so it would match both "EQ: ON" and "EQ: OFF".
    EXPECT_TRUE(findLine(g.lines(), "\"EQ: O").empty());
}

TEST(SideButton, PressStepsChoicesOnAndWrapsAndTogglesSwitches) {
    struct Case {
        int parameter;
        float value;
        int step;
        float want;
    };
    // Waves have six choices, 0.2 apart. From 0.6, choice 3, a step back gives 2 / 5 = 0.4;
    // stepping past either end comes round to the other. Switches flip whatever the direction of
    // the step, and 0.7 counts as on, so it goes to 0.
    const Case cases[] = {
        {param::P_Wave, 0.0f, 1, 0.2f},  {param::P_Wave, 1.0f, 1, 0.0f}, {param::F_Wave, 0.0f, -1, 1.0f},
        {param::F_Wave, 0.6f, -1, 0.4f}, {param::P_Sync, 0.0f, 1, 1.0f}, {param::F_FbIv, 1.0f, -1, 0.0f},
        {param::EQ_En, 0.7f, 1, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sideButtonNextValue(c.parameter, c.value, c.step), c.want, 1e-6f) << c.parameter;
}
