#include "editor/visualizers.h"

#include "dsp/primitives.h"
#include "editor/editor_state.h"
#include "graphics/toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zephyl {

namespace {

constexpr Argb kClipRed = 0xFFEF6262;
constexpr Argb kTrackFill = 0xFF06090F;
constexpr Argb kTrackBorder = 0xA51C2738;
constexpr Argb kUnlitSegment = 0xFF101621;
constexpr Argb kPeakSegment = 0xFFF0F8FF;
constexpr int kSegments = kMeterSegments;
// 42 pitches fill the 532 pixels of kScaleSpan, and the 41 in segmentColour is the top index of
// such a column. Change the pitch, the span and that divisor together.
constexpr float kSegmentPitch = 12.666667f;
constexpr float kSegmentHeight = 10.466667f;
constexpr float kScaleBottom = 642.0f; // trim handle and segment scale
constexpr float kScaleSpan = 532.0f;

std::string formatDb(const char* format, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    return buf;
}

Argb segmentColour(int i, float level, float peak, bool output) {
    // The peak test comes first, so the marker shows over lit and unlit segments alike. A peak of
    // 0.5 is about -6 dB, position 0.75, and 41 * 0.75 truncates to segment 30.
    if (peak > 0.008f && i == static_cast<int>(41.0f * meterPosition(peak))) return kPeakSegment;
    // Segment 0 starts at position 0, which silence also has, so without the level floor it would
    // stay lit.
    if (level <= 0.0004f || meterPosition(level) < static_cast<float>(i) / 41.0f) return kUnlitSegment;
    // The segment's own place on the -60 to +12 dB scale picks its colour, not the level. Segment
    // 28 lies at -10.8 dB and takes the base colour, 29 to 34 the gold shade, and 35, at +1.5 dB,
    // is the first red one.
    const float db = 72.0f * static_cast<float>(i) / 41.0f - 60.0f;
    if (db > 0.0f) return kClipRed;
    if (db >= -10.0f) return output ? palette::kGoldLight : palette::kGoldAccent;
    return output ? palette::kGoldAccent : palette::kCyanAccent;
}

float meterLeft(bool output) {
    return output ? 1220.0f : 12.0f;
}

float segmentTop(int i) {
    // Rows count upwards while y grows downwards: row 0 starts at 630.3, and higher rows have
    // smaller y.
    return kScaleBottom - kSegmentPitch * static_cast<float>(i + 1) + 1.0f;
}

void fillTriangle(GraphicsTarget& g, PointF a, PointF b, PointF c, Argb colour) {
    Path p;
    p.addLine(a, b);
    p.addLine(b, c);
    p.close();
    g.fillPath(p, Fill::solid(colour));
}

void centredText(GraphicsTarget& g, const std::string& text, float sizePx, FontStyle style, RectF box,
                 Argb colour) {
    drawMarkedText(g, text, makeFont(kEditorFont, sizePx, style), box, TextFormat::centred(), Fill::solid(colour));
}

constexpr PointF kOrbitCentre{950.0f, 505.0f};
constexpr float kScopeRadius = 40.0f;

PointF orbitPoint(float l, float r, float z) {
    // Rotates the left/right pair by 45 degrees: equal values move straight up or down, opposite
    // ones sideways. With l = r = 1 the point is z pixels above the centre. For l and r within -1
    // to 1 it stays within z of the centre.
    return {kOrbitCentre.x + 0.5f * (r - l) * z, kOrbitCentre.y - 0.5f * (r + l) * z};
}

void disc(GraphicsTarget& g, PointF c, float diameter, Argb colour) {
    g.fillEllipse({c.x - 0.5f * diameter, c.y - 0.5f * diameter, diameter, diameter}, Fill::solid(colour));
}

constexpr float kPhaserDotDiameter = 13.0f;

// The two figures' points at u radians: the phaser's from its depth and spread, the delay line's
// from its own.
PointF phaserFigurePoint(float depth, float spread, float u) {
    // Depth 0 to 1 gives a reach of 11.2 to 33.6 pixels, inside the 40-pixel scope.
    const float z = (0.56f * std::clamp(depth, 0.0f, 1.0f) + 0.28f) * kScopeRadius;
    // Spread 0 makes both channels equal and the figure a vertical line; spread 1 puts them half a
    // turn apart, a horizontal line.
    const float s = std::clamp(spread, 0.0f, 1.0f) * kPi;
    return orbitPoint(std::sin(u), std::sin(u + s), z);
}
PointF delayFigurePoint(float depth, float spread, float u) {
    const float z = (0.58f * std::clamp(depth, 0.0f, 1.0f) + 0.24f) * kScopeRadius;
    const float s = std::clamp(spread, 0.0f, 1.0f) * kPi;
    // The extra 0.35 radians keep this figure an open ellipse at zero spread, where the phaser's
    // collapses to a line.
    return orbitPoint(std::cos(u), std::cos(u + s + 0.35f), z);
}

RectI dotArea(PointF c, float diameter) {
    if (diameter <= 0.0f) return {};
    const float r = 0.5f * diameter;
    // Rounding outwards plus one pixel covers the soft edge. A 13-pixel dot at x = 950 spans 943.5
    // to 956.5, so the area runs from 942 to 958.
    const int left = static_cast<int>(std::floor(c.x - r)) - 1;
    const int top = static_cast<int>(std::floor(c.y - r)) - 1;
    return {left, top, static_cast<int>(std::ceil(c.x + r)) + 1 - left,
            static_cast<int>(std::ceil(c.y + r)) + 1 - top};
}

// A Lissajous figure of 49 points, drawn as a wide soft stroke under a thin bright one.
template <typename Point>
void drawFigure(GraphicsTarget& g, Point point, Argb glow, float glowWidth, Argb line, float lineWidth) {
    Path p;
    PointF previous = point(0.0f);
    for (int j = 1; j <= 48; ++j) {
        const PointF next = point(2.0f * kPi * static_cast<float>(j) / 48.0f);
        p.addLine(previous, next);
        previous = next;
    }
    g.drawPath(p, Pen::solid(glow, glowWidth));
    g.drawPath(p, Pen::solid(line, lineWidth));
}

} // namespace

void advanceMeterBallistics(EditorWindow& ed, const std::array<float, 4>& raw) {
    for (size_t c = 0; c < 4; ++c) {
        float& s = ed.smoothedLevels[c];
        // The step is a fraction of the gap per call, not per unit of time, so the call rate sets
        // the meter's speed.
        s += (raw[c] - s) * (raw[c] > s ? kMeterAttack : kMeterRelease);
        // The decay only approaches zero, so a small remainder is cut off to let the meter come to
        // rest.
        if (s < 0.0003f) s = 0.0f;
        float& peak = ed.peakLevels[c];
        int& hold = ed.holdCounters[c];
        // The peak follows a rising level at once and restarts the hold. Below it, the hold counts
        // down first and then the peak shrinks by a factor per call, until the level catches it or
        // it drops to zero.
        if (s >= peak) {
            peak = s;
            hold = kMeterHoldTicks;
        } else if (hold > 0) {
            --hold;
        } else {
            peak *= kMeterPeakFall;
            if (peak < 0.0005f) peak = 0.0f;
        }
    }
}

MeterLook meterLook(bool output, float levelL, float levelR, float peakL, float peakR) {
    MeterLook look;
    // The louder channel sets the read-out and the clip state. A level of 1.0 is 0 dB and reads
    // "+0.0" without clipping; the output clips just above that.
    const float m = meterDb(std::max(levelL, levelR));
    look.clipping = output && m > 0.0f;
    look.readout = m <= -71.5f ? "-INF" : formatDb(m >= 0.0f ? "+%.1f" : "%.1f", m);
    for (int i = 0; i < kSegments; ++i) {
        // The left column fills the first kSegments entries and the right column the rest;
        // drawLevelMeter indexes them the same way.
        look.segments[static_cast<size_t>(i)] = segmentColour(i, levelL, peakL, output);
        look.segments[static_cast<size_t>(kSegments + i)] = segmentColour(i, levelR, peakR, output);
    }
    return look;
}

// The read-out's text box, whole pixels.
RectI meterReadoutArea(bool output) {
    return {static_cast<int>(meterLeft(output)), 87, 48, 14};
}

// Both columns (x + 10 to x + 38) over the rows, a pixel wider all round than the segments'
// own pixels.
RectI meterSegmentRowsArea(bool output, int lowest, int highest) {
    // The higher row has the smaller y, so it gives the top edge. Row 0 alone covers y 629 to 642.
    const int top = static_cast<int>(std::floor(segmentTop(highest))) - 1;
    const int bottom = static_cast<int>(std::ceil(segmentTop(lowest) + kSegmentHeight)) + 1;
    return {static_cast<int>(meterLeft(output)) + 9, top, 30, bottom - top};
}

float meterDb(float v) {
    // The floor keeps log10 away from zero and negative input; its -72 falls under the -71.5
    // limit, so silence reads "-INF".
    return v > 0.00001f ? 20.0f * std::log10(v) : -72.0f;
}

float meterPosition(float v) {
    // -60 dB maps to 0, -24 dB to 0.5, 0 dB to 0.833 and +12 dB to 1.
    return std::clamp((meterDb(v) + 60.0f) / 72.0f, 0.0f, 1.0f);
}

void drawLevelMeter(GraphicsTarget& g, float x, bool output, float levelL, float levelR, float peakL,
                    float peakR, float trimValue, float trimDb, bool dragging, bool typingTarget,
                    bool hovered) {
    const MeterLook look = meterLook(output, levelL, levelR, peakL, peakR);
    const bool clipping = look.clipping;
    const Argb accent = clipping ? kClipRed : output ? palette::kGoldAccent : palette::kCyanAccent;
    const Argb light = clipping ? kClipRed : output ? palette::kGoldLight : palette::kCyanLight;

    // Parts outside the clip are skipped: while audio plays only the read-out and the segments
    // are repainted.
    if (g.isVisible({x + 2, 62, 44, 24}))
        drawPillButton(g, x + 4, 64, 40, 20, output ? "OUT" : "IN", true, output && !clipping, clipping, 9.0f,
                       4.0f);
    // This box must match meterReadoutArea, or a repaint of that area would leave old text behind.
    if (g.isVisible({x, 87, 48, 14}))
        centredText(g, look.readout, 8.5f, clipping ? FontStyle::Bold : FontStyle::Regular, {x, 87, 48, 14},
                    clipping ? kClipRed : palette::kSecondaryText);
    if (g.isVisible({x, 104, 48, 544})) {
        drawRoundedBox(g, x + 6, 106, 36, 540, 4.0f, Fill::solid(kTrackFill), Pen::solid(kTrackBorder, 1.0f));

        // Plain rectangles without anti-aliasing: crisp segment edges and the cheapest fills.
        g.setSmoothing(SmoothingMode::None);
        // One fill per colour: the segments never overlap, so the order does not show.
        struct Batch {
            Argb colour;
            std::vector<RectF> rects;
        };
        std::vector<Batch> batches;
        // Only the segments inside the clip: a tick repaints the rows that changed.
        for (int column = 0; column < 2; ++column)
            for (int i = 0; i < kSegments; ++i) {
                const RectF segment{x + (column == 0 ? 10.0f : 27.0f), segmentTop(i), 11.0f, kSegmentHeight};
                if (!g.isVisible(segment)) continue;
                const Argb colour = look.segments[static_cast<size_t>(column * kSegments + i)];
                // A linear search is enough, as segmentColour has five possible colours per meter.
                auto batch = std::find_if(batches.begin(), batches.end(),
                                          [colour](const Batch& b) { return b.colour == colour; });
                if (batch == batches.end()) batch = batches.insert(batches.end(), Batch{colour, {}});
                batch->rects.push_back(segment);
            }
        for (const Batch& b : batches)
            g.fillRectangles(b.rects, Fill::solid(b.colour));
        // The trim handles and lines below need anti-aliasing again, and later painters inherit
        // this mode.
        g.setSmoothing(SmoothingMode::HighQuality);

        // The unity marks and the trim handle lie beside the columns, the trim line between them.
        const float y0 = kScaleBottom - kScaleSpan * (output ? 0.6666667f : 0.5f);
        const Pen unity = Pen::solid(0x5F8CA0B9, 1.0f);
        if (g.isVisible({x + 1, y0 - 1, 5, 2})) g.drawLine({x + 2, y0}, {x + 5, y0}, unity);
        if (g.isVisible({x + 42, y0 - 1, 5, 2})) g.drawLine({x + 43, y0}, {x + 46, y0}, unity);

        const float yt = kScaleBottom - kScaleSpan * std::clamp(trimValue, 0.0f, 1.0f);
        const Argb handle = dragging || hovered ? light : accent;
        if (g.isVisible({x + 1, yt - 4.5f, 7, 9}))
            fillTriangle(g, {x + 7, yt}, {x + 2, yt - 3.5f}, {x + 2, yt + 3.5f}, handle);
        if (g.isVisible({x + 40, yt - 4.5f, 7, 9}))
            fillTriangle(g, {x + 41, yt}, {x + 46, yt - 3.5f}, {x + 46, yt + 3.5f}, handle);
        if (g.isVisible({x + 21, yt - 1.5f, 6, 3}))
            g.drawLine({x + 22, yt}, {x + 26, yt}, Pen::solid(withAlpha(accent, 0xA5), 1.4f));
    }

    if (!g.isVisible({x + 3, 655, 42, 68})) return;
    // Dragging and typing outrank hover for the border, while the fill and the number react to
    // dragging and hover alone.
    const Argb boxBorder = dragging || typingTarget ? withAlpha(light, 0xE1)
                           : hovered                ? withAlpha(accent, 0xAF)
                                                    : kTrackBorder;
    drawRoundedBox(g, x + 4, 656, 40, 66, 5.0f, Fill::solid(dragging || hovered ? 0xFF131A26 : kTrackFill),
                   Pen::solid(boxBorder, dragging || typingTarget ? 1.3f : 1.0f));
    centredText(g, "TRIM", 7.5f, FontStyle::Bold, {x + 4, 660, 40, 12}, palette::kMutedText);
    // Values that would round to zero are shown as plain zero: -0.04 would otherwise print as
    // "-0.0".
    const float shownDb = std::fabs(trimDb) < 0.06f ? 0.0f : trimDb;
    centredText(g, formatDb(shownDb > 0.0f ? "+%.1f" : "%.1f", shownDb), 10.5f, FontStyle::Bold,
                {x + 4, 675, 40, 16}, dragging || hovered ? light : palette::kBrightText);
    centredText(g, "dB", 8.0f, FontStyle::Bold, {x + 4, 692, 40, 13}, accent);
    centredText(g, "\u25B4 \u25BE", 7.0f, FontStyle::Regular, {x + 4, 707, 40, 11}, 0x7D7688A0);
}

OrbitDots orbitDots(float phaserDepth, float phaserSpread, float orbitPhaser, float delayDepth,
                    float delaySpread, float orbitFlanger, float outputL, float outputR, float orbitPhase) {
    OrbitDots dots;
    // orbitPhaser counts turns and orbitPhase radians. The dot uses the same point function as the
    // curve, so it lies on the drawn figure.
    dots.phaser = phaserFigurePoint(phaserDepth, phaserSpread, 2.0f * kPi * orbitPhaser + orbitPhase);
    if (delayDepth > 0.01f) {
        // The negative factor makes orbitPhase drive this dot the other way round, at 0.7 of the
        // pace.
        dots.delay = delayFigurePoint(delayDepth, delaySpread, 2.0f * kPi * orbitFlanger - 0.7f * orbitPhase);
        dots.delayDiameter = 11.0f;
    }
    // Height shows the mean level and sideways offset the balance. With 0.4 left and 0.6 right,
    // level and b are both 0.5: the dot sits at (961, 494), 13 pixels wide.
    const float level = std::min((outputL + outputR) * 0.5f, 1.0f);
    if (level > 0.002f) {
        const float b = std::clamp(2.5f * (outputR - outputL), -1.0f, 1.0f);
        dots.output = {kOrbitCentre.x + 22.0f * b, kOrbitCentre.y - 22.0f * level};
        dots.outputDiameter = 2.0f * (6.0f * level + 3.5f);
    }
    return dots;
}

std::array<RectI, 3> orbitDotAreas(const OrbitDots& dots) {
    // These are the outer disc sizes, which enclose the bright cores; a hidden dot yields an empty
    // area.
    return {dotArea(dots.phaser, kPhaserDotDiameter), dotArea(dots.delay, dots.delayDiameter),
            dotArea(dots.output, dots.outputDiameter)};
}

void drawOrbit(GraphicsTarget& g, float phaserDepth, float phaserSpread, float orbitPhaser, float delayDepth,
               float delaySpread, float orbitFlanger, float width, float dryWet, float outputL, float outputR,
               float orbitPhase) {
    const PointF c = kOrbitCentre;
    const float R = kScopeRadius;
    drawRoundedBox(g, 868, 434, 164, 138, 7.0f, Fill::solid(kTrackFill), Pen::solid(kTrackBorder, 1.0f));
    // Texts outside the clip are skipped: while only the dots move, the scope disc is repainted.
    const auto label = [&g](const char* text, float sizePx, FontStyle style, RectF box, Argb colour) {
        if (g.isVisible(box)) centredText(g, text, sizePx, style, box, colour);
    };
    label("PHASE & MOD ORBIT", 8.5f, FontStyle::Bold, {868, 439, 164, 14}, palette::kSecondaryText);
    g.fillEllipse({c.x - R, c.y - R, 2 * R, 2 * R}, Fill::solid(0xFF05080E));

    // Width wedge, centred on straight up: its angle follows the width, its reach the mix.
    const float h = std::clamp(72.0f * width + 12.0f, 10.0f, 84.0f);
    // The mix moves the reach from 21 to 38 pixels, so the wedge stays inside the disc.
    const float rw = (0.5f * std::clamp(dryWet, 0.15f, 1.0f) + 0.45f) * R;
    // The tint turns gold above 101 percent width, so small deviations around 100 percent stay
    // cyan.
    const bool wide = width > 0.505f;
    const RectF wedgeBounds{c.x - rw, c.y - rw, 2 * rw, 2 * rw};
    Path wedge;
    // 270 degrees points straight up. The line must end where the arc starts, so both use 270 - h.
    const float startRad = (270.0f - h) * kPi / 180.0f;
    wedge.addLine(c, {c.x + rw * std::cos(startRad), c.y + rw * std::sin(startRad)});
    wedge.addArc(wedgeBounds, 270.0f - h, 2.0f * h);
    wedge.close();
    g.fillPath(wedge, Fill::solid(wide ? 0x1AE2BC7A : 0x1A6EC4E8));
    g.drawArc(wedgeBounds, 270.0f - h, 2.0f * h, Pen::solid(wide ? 0x4BE2BC7A : 0x4B6EC4E8, 1.0f));

    for (float r : {13.6f, 26.8f})
        g.drawEllipse({c.x - r, c.y - r, 2 * r, 2 * r}, Pen::solid(0x373E5470, 1.0f));
    g.drawEllipse({c.x - R, c.y - R, 2 * R, 2 * R}, Pen::solid(0x7830425A, 1.1f));
    const Pen axis = Pen::solid(0x2A4A6280, 1.0f);
    // The axis and diagonal ends are kOrbitCentre and kScopeRadius written out, such as 950 - 40 =
    // 910 and 950 - 28.284 = 921.716; they do not follow a change of those constants.
    g.drawLine({910, 505}, {990, 505}, axis);
    g.drawLine({950, 465}, {950, 545}, axis);
    const Pen diagonal = Pen::solid(0x1C4A6280, 1.0f);
    g.drawLine({921.716f, 476.716f}, {978.284f, 533.284f}, diagonal);
    g.drawLine({921.716f, 533.284f}, {978.284f, 476.716f}, diagonal);
    label("M", 7.5f, FontStyle::Bold, {942, 453.5f, 16, 10.5f}, palette::kMutedText);
    label("L", 7.5f, FontStyle::Bold, {896, 499, 12, 12}, palette::kMutedText);
    label("R", 7.5f, FontStyle::Bold, {992, 499, 12, 12}, palette::kMutedText);

    const OrbitDots dots = orbitDots(phaserDepth, phaserSpread, orbitPhaser, delayDepth, delaySpread,
                                     orbitFlanger, outputL, outputR, orbitPhase);
    drawFigure(
        g, [&](float u) { return phaserFigurePoint(phaserDepth, phaserSpread, u); }, 0x306EC4E8, 3.6f,
        0xC36EC4E8, 1.45f);
    disc(g, dots.phaser, kPhaserDotDiameter, 0x466EC4E8);
    disc(g, dots.phaser, 5.6f, palette::kCyanLight);

    // A zero diameter marks the delay line as inactive, which hides its figure along with its dot.
    if (dots.delayDiameter > 0.0f) {
        drawFigure(
            g, [&](float u) { return delayFigurePoint(delayDepth, delaySpread, u); }, 0x2AE2BC7A, 3.2f,
            0xC3E2BC7A, 1.35f);
        disc(g, dots.delay, dots.delayDiameter, 0x46E2BC7A);
        disc(g, dots.delay, 5.0f, palette::kGoldLight);
    }

    if (dots.outputDiameter > 0.0f) {
        disc(g, dots.output, dots.outputDiameter, 0x50E2BC7A);
        disc(g, dots.output, 4.4f, palette::kGoldLight);
    }

    char readout[96];
    // Width 0.5 reads 100%. The angle takes the larger of the two spreads, so 0.25 and 0.1 show 45
    // degrees.
    std::snprintf(readout, sizeof readout, "W: %.0f%%  \u2022  \u0394\u03A6: %.0f\u00B0", 200.0 * width,
                  180.0 * std::max(phaserSpread, delaySpread));
    label(readout, 8.5f, FontStyle::Regular, {872, 554.5f, 156, 14}, palette::kSecondaryText);
}

} // namespace zephyl
