// The EQ node editor. The response curve is the product of the bands' biquads evaluated on the
// unit circle, |H(e^jw)| per band summed in dB, from coefficients made by the engine's own band
// design (so the picture is the filter the engine runs, LFO swing included). It costs 100 points
// times the bands in use in trigonometry and logarithms, so it is cached under a hash of the
// band settings and only replayed between changes.

#include "panels/eq_editor.h"

#include "graphics/toolkit.h"
#include "core/parameters.h"
#include "editor/editor_session.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace zephyl {

namespace {

// The settings are shared with the engine as separate atomics. Relaxed order makes each value
// whole but promises nothing between them, so a reader may briefly see a new frequency beside an
// old gain.
constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr float kPlotLeft = 446.0f;
constexpr float kPlotRight = 834.0f;
constexpr float kPlotTop = 94.0f;
constexpr float kPlotBottom = 254.0f;
constexpr float kPlotWidth = kPlotRight - kPlotLeft;
// The 0 dB line lies 4 px below the plot's middle. With 60 px for 18 dB, +18 is at 118 and -18 at
// 238, both inside the plot.
constexpr float kZeroDbY = 178.0f;
constexpr float kPxPer18Db = 60.0f;
constexpr float kMinFreqHz = 20.0f;
constexpr float kMaxFreqHz = 20000.0f;
// Twice the radius of the selected disc, so a node can be caught without hitting it exactly.
constexpr float kNodeHitRadius = 15.0f;
constexpr float kStripTop = 317.0f;
// The plot without its one-pixel border. It serves as the clip, so curves and nodes cannot paint
// over the frame.
constexpr RectF kPlotInterior{447.0f, 95.0f, 386.0f, 158.0f};
constexpr float kStripBottom = 344.0f;

// Indexed by the band type, so the order must follow the type values from kBell to kNotch.
constexpr const char* kTypeNames[] = {"BELL", "L-SH", "H-SH", "HP", "LP", "NOTCH"};

struct Region {
    float lowHz;
    float highHz;
    const char* longLabel;
    const char* shortLabel;
    Argb fill;
};

// Each region starts where the one before ends, from 20 Hz to 20 kHz, so the tints cover the axis
// without gap or overlap.
constexpr Region kRegions[] = {
    {20, 60, "SUB", "SUB", 0x12785694},         {60, 200, "BASS", "BASS", 0x12488ECE},
    {200, 500, "LOW MID", "LO-M", 0x1040A8B2},  {500, 2000, "MID", "MID", 0x10AC985C},
    {2000, 4500, "HI MID", "HI-M", 0x10CE8656}, {4500, 9000, "PRESENCE", "PRES", 0x109C6CC4},
    {9000, 20000, "AIR", "AIR", 0x126EC4E8},
};

constexpr Argb kPlotFill = 0xFF06090F;
constexpr Argb kPlotBorder = 0xA51C2738;
constexpr Argb kGridLine = 0x22485E7A;
constexpr Argb kNotchLight = 0xFFF6DAA2;
constexpr Argb kNotchBase = 0xFFE2BC7A;

// A type outside 0..5 is designed as a bell by the engine, so it is shown and cycled as one.
int shownType(int type) {
    return type >= kBell && type <= kNotch ? type : kBell;
}

int bandsInUse(const Equaliser& eq) {
    // Clamped because the result bounds loops over the fixed band array.
    return std::clamp(eq.bandCount.load(kRelaxed), 0, kMaxEqBands);
}

EqBand& bandAt(EditorSession& session, int index) {
    // There is no bounds check here: the index must lie within the band array, though not
    // necessarily within the bands in use.
    return session.core.engine.eq.bands[static_cast<size_t>(index)];
}

bool inPlot(float x, float y) {
    return x >= kPlotLeft && x <= kPlotRight && y >= kPlotTop && y <= kPlotBottom;
}

// The band the read-out and the LFO strip show: the selection kept within the bands in use.
int displayedBand(const EditorSession& session) {
    const int count = bandsInUse(session.core.engine.eq);
    // With no band in use the strip still shows slot 0, which exists in the array.
    if (count == 0) return 0;
    return std::clamp(session.core.selectedEqBand.load(kRelaxed), 0, count - 1);
}

// An edit the crash vault must pick up: at the next button release, else by the timer's debounce.
void markEdit(EditorSession& session) {
    // Makes refreshEqCurve rebuild even if the new settings happened to hash to the cached key.
    session.eqCurveDirty = true;
    session.vaultSavePending = true;
    session.lastEditTime = steadyNowNs();
}

float sampleRateForCurve(const EditorSession& session) {
    const float rate = session.core.engine.currentSampleRate();
    // Without a usable engine rate the curve is drawn as for 44.1 kHz, which also keeps the
    // division by the rate in refreshEqCurve away from zero.
    return rate > 1000.0f ? rate : 44100.0f;
}

// The band as the engine designs it for its next block: at the swung frequency the engine last
// published while the LFO runs, else at the band's own frequency (so a drag shows at once, even
// while the host sends no audio).
EqCoefficients designedBand(const EqBand& band, double rateHz) {
    // Must agree with eqBandKey, which hashes both frequencies and the switch that chooses between
    // them.
    const float freqHz = band.lfoOn.load(kRelaxed) ? band.modFreq.load(kRelaxed) : band.freq.load(kRelaxed);
    return designEqBand(band.type.load(kRelaxed), freqHz, band.gain.load(kRelaxed), band.q.load(kRelaxed),
                        rateHz);
}

// 20 log10 |H(e^jw)| of one normalised biquad.
double magnitudeDb(const EqCoefficients& c, double w) {
    // On the unit circle z^-1 is cos w - j sin w, and z^-2 is the same at 2w, hence the minus
    // before both imaginary sums. The leading 1 in the denominator is a0, so the coefficients must
    // already be divided by it.
    const double cw = std::cos(w), sw = std::sin(w);
    const double c2w = std::cos(2.0 * w), s2w = std::sin(2.0 * w);
    const double numRe = c.b0 + c.b1 * cw + c.b2 * c2w;
    const double numIm = -(c.b1 * sw + c.b2 * s2w);
    const double denRe = 1.0 + c.a1 * cw + c.a2 * c2w;
    const double denIm = -(c.a1 * sw + c.a2 * s2w);
    // The floor avoids a division by zero where a pole lies on the unit circle.
    const double mag2 = (numRe * numRe + numIm * numIm) / std::max(denRe * denRe + denIm * denIm, 1e-24);
    // The floor of 1e-6 ends the scale at -120 dB, so the exact centre of a notch gives a finite
    // number instead of minus infinity.
    return 20.0 * std::log10(std::max(std::sqrt(mag2), 1e-6));
}

Path polygon(const PointF* points, size_t n, bool closed) {
    Path path;
    // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for an empty list. Fewer
    // than two points add no line.
    for (size_t i = 0; i + 1 < n; ++i)
        path.addLine(points[i], points[i + 1]);
    if (closed) path.close();
    return path;
}

FontSpec font(float sizePx, FontStyle style) {
    return makeFont(kEditorFont, sizePx, style);
}

TextFormat oneLine(TextAlign align, TextAlign lineAlign, bool ellipsis) {
    return TextFormat{align, lineAlign, ellipsis, true};
}

void paintPlotBox(GraphicsTarget& g) {
    drawRoundedBox(g, kPlotLeft, kPlotTop, kPlotWidth, kPlotBottom - kPlotTop, 5.0f, Fill::solid(kPlotFill),
                   Pen::solid(kPlotBorder, 1.0f));
}

void paintRegions(GraphicsTarget& g) {
    bool first = true;
    for (const Region& r : kRegions) {
        const float left = eqFreqToX(r.lowHz);
        const float width = eqFreqToX(r.highHz) - left;
        g.fillRectangle({left, kPlotTop, width, kPlotBottom - kPlotTop}, Fill::solid(r.fill));
        // The first region needs no divider, since its left side is the plot's own border.
        if (!first) g.drawLine({left, kPlotTop}, {left, kPlotBottom}, Pen::solid(0x22607A98, 1.0f));
        first = false;
        // The label follows the width on the log axis. SUB (20 to 60 Hz) is about 62 px wide and
        // keeps its long name, PRESENCE (4.5 to 9 kHz) is about 39 px and shows PRES; under 26 px
        // there would be none.
        if (width >= 26.0f)
            g.drawText(width >= 56.0f ? r.longLabel : r.shortLabel, font(8.0f, FontStyle::Bold),
                       {left + 1.0f, 97.0f, width - 2.0f, 12.0f},
                       oneLine(TextAlign::Centre, TextAlign::Centre, false), 0x9698ACC6);
    }
}

void paintGrids(GraphicsTarget& g) {
    for (const float gainDb : {12.0f, 6.0f, 0.0f, -6.0f, -12.0f}) {
        const float y = eqGainToY(gainDb);
        const bool zero = gainDb == 0.0f;
        g.drawLine({kPlotLeft, y}, {kPlotRight, y},
                   zero ? Pen::solid(0x5F6686A8, 1.15f) : Pen::solid(kGridLine, 1.0f));
        char label[16];
        std::snprintf(label, sizeof label, "%+.0f", static_cast<double>(gainDb));
        // The sign in the format would write zero as "+0", so that line has its own text.
        g.drawText(zero ? "0" : label, font(8.0f, FontStyle::Regular), {450.0f, y - 6.0f, 0, 0}, TextFormat{},
                   palette::kMutedText);
    }
    for (const float freqHz : {50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f}) {
        const float x = eqFreqToX(freqHz);
        // Starts at 110 to stay clear of the region names, whose boxes end at 109.
        g.drawLine({x, 110.0f}, {x, kPlotBottom}, Pen::solid(kGridLine, 1.0f));
        // All the frequencies get a line but only the decades get a label, which leaves room for
        // the text.
        if (freqHz != 100.0f && freqHz != 1000.0f && freqHz != 10000.0f) continue;
        char label[16];
        if (freqHz < 1000.0f)
            std::snprintf(label, sizeof label, "%.0f", static_cast<double>(freqHz));
        else
            std::snprintf(label, sizeof label, "%.0fk", static_cast<double>(freqHz / 1000.0f));
        g.drawText(label, font(8.0f, FontStyle::Regular), {x - 9.0f, 241.0f, 0, 0}, TextFormat{},
                   palette::kMutedText);
    }
}

constexpr int kSpectrumPoints = kSpectrumHistoryBins + 2;

// The spectrum's outline: the plot's bottom corners around one point per bin.
std::array<PointF, kSpectrumPoints> spectrumOutline(const EqSpectrum& bins) {
    constexpr int n = kSpectrumHistoryBins;
    std::array<PointF, kSpectrumPoints> points;
    points[0] = {kPlotLeft, kPlotBottom};
    // The first bin falls on the left edge and the last on the right. A bin of 1 rises 115.2 px,
    // to 138.8; from 1.25 on the point is held at 110, under the region names.
    for (int i = 0; i < n; ++i)
        points[static_cast<size_t>(i + 1)] = {
            kPlotLeft + kPlotWidth * static_cast<float>(i) / static_cast<float>(n - 1),
            std::max(110.0f, kPlotBottom - 115.2f * bins[static_cast<size_t>(i)])};
    points[n + 1] = {kPlotRight, kPlotBottom};
    return points;
}

void paintSpectrum(GraphicsTarget& g, const EditorSession& session) {
    const auto points = spectrumOutline(session.editor.eqSpectrumShown);
    g.fillPath(polygon(points.data(), points.size(), true), Fill::solid(0x1C6EC4E8));
}

// Half the widest stroke of the curve, the selection ring and a pixel of smoothing.
constexpr float kCurveReach = 3.5f;

RectF boundsOf(const PointF* points, size_t n, float pad) {
    // Reads the first point before the loop, so n must be at least 1.
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (size_t i = 1; i < n; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    return {left - pad, top - pad, right - left + 2.0f * pad, bottom - top + 2.0f * pad};
}

void paintCurve(GraphicsTarget& g, EditorSession& session) {
    // Comes before the visibility test, because the bounds tested are those of the cached points.
    refreshEqCurve(session);
    const EqCurveCache& cache = session.editor.eqCurve;
    // Left out where a tick repaints only the spectrum's moving outline below it.
    if (!g.isVisible(boundsOf(cache.fill.data(), cache.fill.size(), kCurveReach))) return;
    g.fillPath(polygon(cache.fill.data(), cache.fill.size(), true), Fill::solid(0x1E6EC4E8));
    const Path line = polygon(cache.curve.data(), cache.curve.size(), false);
    // The wide faint stroke goes under the narrow bright one and shows as a glow around it.
    g.drawPath(line, Pen::solid(0x446EC4E8, 4.2f));
    g.drawPath(line, Pen::solid(palette::kCyanLight, 1.85f));
}

void paintNodes(GraphicsTarget& g, EditorSession& session) {
    const Equaliser& eq = session.core.engine.eq;
    const int count = bandsInUse(eq);
    // Taken as stored, not clamped as in displayedBand: a selection outside the bands in use rings
    // no node.
    const int selected = session.core.selectedEqBand.load(kRelaxed);
    for (int i = 0; i < count; ++i) {
        const EqBand& band = eq.bands[static_cast<size_t>(i)];
        if (!band.enabled.load(kRelaxed)) continue;
        const PointF p = eqNodePosition(band);
        const bool notch = shownType(band.type.load(kRelaxed)) == kNotch;
        const Argb light = notch ? kNotchLight : palette::kCyanLight;
        const Argb base = notch ? kNotchBase : palette::kCyanAccent;
        const float q = band.q.load(kRelaxed);
        const float freqHz = band.freq.load(kRelaxed);
        // Full depth spans 2.5 octaves to either side, a factor of 5.66: a band at 1 kHz gets a
        // bar from about 177 Hz to 5.66 kHz. On the log axis it is centred on the node unless an
        // end is held at 20 Hz or 20 kHz.
        const float swing = std::exp2(2.5f * band.lfoDepth.load(kRelaxed));
        const float x0 = eqFreqToX(freqHz / swing);
        const float x1 = eqFreqToX(freqHz * swing);
        const bool lfoOn = band.lfoOn.load(kRelaxed);
        const bool isSelected = i == selected;
        // The ring narrows as Q rises, like the band itself: Q 1.2 gives 20.5 px, Q 0.5 would give
        // 34.5 and is held at 28. The floor on q keeps the division finite.
        const float ring = std::clamp(12.0f / std::max(q, 0.2f) + 10.5f, 11.0f, 28.0f);
        const float r = isSelected ? 7.5f : 6.0f;
        // What the node covers, each part with its pen and a pixel of smoothing: the selection
        // ring, or the disc with its number (a few pixels wider for two digits); the swing bar
        // with its moving dot.
        const float reach = (isSelected ? ring + 0.6f : r + 4.0f) + 1.5f;
        float left = p.x - reach;
        float right = p.x + reach;
        float half = reach;
        if (lfoOn) {
            left = std::min(left, x0 - 4.5f);
            right = std::max(right, x1 + 4.5f);
            half = std::max(half, 5.5f);
        }
        // Skips just this node; one further on may still touch the clip.
        if (!g.isVisible({left, p.y - half, right - left, 2.0f * half})) continue;

        if (lfoOn) {
            const Pen bar = Pen::solid(withAlpha(base, 0x73), 1.2f);
            g.drawLine({x0, p.y}, {x1, p.y}, bar);
            g.drawLine({x0, p.y - 4.0f}, {x0, p.y + 4.0f}, bar);
            g.drawLine({x1, p.y - 4.0f}, {x1, p.y + 4.0f}, bar);
            // The dot follows the frequency the engine last published, while the node stays at the
            // band's own setting, which is what a drag changes.
            const float mx = eqFreqToX(band.modFreq.load(kRelaxed));
            g.fillEllipse({mx - 3.5f, p.y - 3.5f, 7.0f, 7.0f}, Fill::solid(withAlpha(light, 0xAA)));
        }
        if (isSelected)
            g.drawEllipse({p.x - ring, p.y - ring, 2 * ring, 2 * ring},
                          Pen::solid(withAlpha(light, 0x73), 1.15f));
        const RectF disc{p.x - r, p.y - r, 2 * r, 2 * r};
        // Drawn after the bar and the ring, so the disc and its number stay readable on top of
        // them.
        g.fillEllipse(disc, Fill::solid(isSelected ? light : base));
        g.drawEllipse(disc, Pen::solid(0xFFF0F8FF, isSelected ? 1.6f : 0.9f));
        const std::string number = std::to_string(i + 1);
        g.drawText(number, font(8.5f, FontStyle::Bold), disc, TextFormat::centred(), 0xFF080C12);
    }
}

// "2.40k" or "950Hz" as the read-out writes a frequency, with the separator around it.
std::string frequencyText(float freqHz, const char* gap) {
    char buf[32];
    if (freqHz >= 1000.0f)
        std::snprintf(buf, sizeof buf, "%s%.2fk%s", gap, static_cast<double>(freqHz / 1000.0f), gap);
    else
        std::snprintf(buf, sizeof buf, "%s%.0fHz%s", gap, static_cast<double>(freqHz), gap);
    return buf;
}

void paintTypeButtonsAndReadout(GraphicsTarget& g, const EditorSession& session, int d) {
    const EqBand& band = session.core.engine.eq.bands[static_cast<size_t>(d)];
    const int type = shownType(band.type.load(kRelaxed));
    // Columns are 41 px apart and the buttons 38 wide, the same numbers that eqEditorPress tests.
    // The notch is the one type tinted gold.
    for (int k = 0; k < 6; ++k)
        drawPillButton(g, kPlotLeft + 41.0f * static_cast<float>(k), 262.0f, 38.0f, 20.0f, kTypeNames[k],
                       k == type, k == kNotch, false, 8.2f, 3.5f);

    const float freqHz = band.freq.load(kRelaxed);
    const double q = band.q.load(kRelaxed);
    char text[96];
    // Bell and shelves come first in the type order and show their gain, as in "B1 2.40k +3.0dB
    // Q1.2". The other types show their name instead, as in "B2 HP  80Hz  Q0.7".
    if (type <= kHighShelf)
        std::snprintf(text, sizeof text, "B%d%s%+.1fdB Q%.1f", d + 1, frequencyText(freqHz, " ").c_str(),
                      static_cast<double>(band.gain.load(kRelaxed)), q);
    else
        std::snprintf(text, sizeof text, "B%d %s%sQ%.1f", d + 1, kTypeNames[type],
                      frequencyText(freqHz, "  ").c_str(), q);
    g.drawText(text, font(8.5f, FontStyle::Bold), {692.0f, 262.0f, 142.0f, 20.0f},
               oneLine(TextAlign::Far, TextAlign::Centre, true),
               type == kNotch ? kNotchLight : palette::kBrightText);
}

void paintLfoStrip(GraphicsTarget& g, const EditorSession& session, int d) {
    const int index = d > kMaxEqBands - 1 ? 0 : d;
    const EqBand& band = session.core.engine.eq.bands[static_cast<size_t>(index)];
    const bool on = band.lfoOn.load(kRelaxed);
    const bool synced = band.lfoSync.load(kRelaxed);
    const FontSpec bold = font(8.5f, FontStyle::Bold);
    const Fill boxFill = Fill::solid(palette::kPillFill);
    const Pen boxPen = Pen::solid(palette::kPillBorder, 1.0f);

    drawRoundedBox(g, kPlotLeft, 290.0f, kPlotWidth, 66.0f, 6.0f, Fill::solid(kPlotFill),
                   Pen::solid(kPlotBorder, 1.0f));
    g.fillEllipse({456.0f - 2.5f, 299.5f - 2.5f, 5.0f, 5.0f}, Fill::solid(on ? kNotchLight : kNotchBase));
    g.drawText("LFO FREQ SWING MODULATOR", bold, {465.0f, 296.5f, 0, 0}, TextFormat{},
               palette::kSecondaryText);
    char text[64];
    std::snprintf(text, sizeof text, "TARGET: BAND %d %s", index + 1,
                  shownType(band.type.load(kRelaxed)) == kNotch ? "NOTCH" : "FREQ");
    g.drawText(text, bold, {606.0f, 296.5f, 218.0f, 14.0f}, TextFormat{TextAlign::Far}, kNotchBase);

    // Passing the switch as both active and gold makes the button gold when on and plain when off.
    drawPillButton(g, 454.0f, kStripTop, 62.0f, 27.0f, on ? "LFO: ON" : "LFO: OFF", on, on, false, 8.5f,
                   4.0f);
    // Drawn as active in both states, so the tint tells them apart: cyan for SYNC, gold for FREE.
    drawPillButton(g, 521.0f, kStripTop, 52.0f, 27.0f, synced ? "SYNC" : "FREE", true, !synced, false, 8.5f,
                   4.0f);

    // Rate box: two step boxes around the division (synced) or the free rate.
    drawRoundedBox(g, 578.0f, kStripTop, 98.0f, 27.0f, 4.0f, boxFill, boxPen);
    const TextFormat centred = TextFormat::centred();
    for (const float x : {580.0f, 657.0f})
        drawRoundedBox(g, x, 319.0f, 17.0f, 23.0f, 3.0f, Fill::solid(0xFF141B28),
                       Pen::solid(0x78304056, 0.8f));
    g.drawText(synced ? "<" : "-", bold, {580.0f, kStripTop, 17.0f, 27.0f}, centred, palette::kSecondaryText);
    g.drawText(synced ? ">" : "+", bold, {657.0f, kStripTop, 17.0f, 27.0f}, centred, palette::kSecondaryText);
    if (synced) {
        const auto divisions = choiceNames(ChoiceList::EqDivisions);
        // Clamped because it indexes the list of names; lfoStripPress works with the same 16
        // steps.
        const int div = std::clamp(band.lfoDiv.load(kRelaxed), 0, 15);
        std::snprintf(text, sizeof text, "DIV %s", divisions[static_cast<size_t>(div)]);
    } else {
        std::snprintf(text, sizeof text, "%.2f Hz", static_cast<double>(band.lfoRate.load(kRelaxed)));
    }
    g.drawText(text, bold, {597.0f, kStripTop, 60.0f, 27.0f}, centred, palette::kBrightText);

    // Swing box: a bar as wide as the depth under its percentage.
    const float depth = band.lfoDepth.load(kRelaxed);
    drawRoundedBox(g, 681.0f, kStripTop, 74.0f, 27.0f, 4.0f, boxFill, boxPen);
    // Only the bar is clamped to its box, 35 px of 70 at half depth; the text shows the stored
    // depth as it is.
    const float w = 70.0f * std::clamp(depth, 0.0f, 1.0f);
    // A bar of a pixel or less is left out, so zero depth draws nothing.
    if (w > 1.0f) drawRoundedBox(g, 683.0f, 319.0f, w, 23.0f, 2.5f, Fill::solid(0x3AE2BC7A), std::nullopt);
    std::snprintf(text, sizeof text, "SWING %.0f%%", static_cast<double>(depth) * 100.0);
    g.drawText(text, bold, {681.0f, kStripTop, 74.0f, 27.0f}, centred, palette::kBrightText);

    const auto waves = choiceNames(ChoiceList::Waves);
    const int wave = std::clamp(band.lfoWave.load(kRelaxed), 0, 5);
    std::snprintf(text, sizeof text, "W: %s", waves[static_cast<size_t>(wave)]);
    drawPillButton(g, 760.0f, kStripTop, 66.0f, 27.0f, text, false, false, false, 8.5f, 4.0f);
}

void combine(uint32_t& key, uint32_t value) {
    // The key so far goes into each step, so the order of the values counts as well as the values.
    // Unsigned overflow wraps by definition.
    key ^= value + 0x9E3779B9u + (key << 6) + (key >> 2);
}

// A band for a double click at (x, y): a bell at the pointer with the LFO ready but off.
void addBand(EditorSession& session, float x, float y) {
    Equaliser& eq = session.core.engine.eq;
    // The slot just past the bands in use. The caller must have checked that one is left;
    // eqEditorDoubleClick does.
    const int index = bandsInUse(eq);
    EqBand& band = eq.bands[static_cast<size_t>(index)];
    const float freqHz = eqXToFreq(x);
    storeBandSettings(band, {.type = kBell, .freqHz = freqHz, .gainDb = eqYToGain(y), .q = 1.2f});
    band.lfoPhase.store(0.0, kRelaxed);
    // Starts equal to the band's own frequency, because designedBand reads this value as soon as
    // the LFO is switched on.
    band.modFreq.store(freqHz, kRelaxed);
    eq.bandCount.store(index + 1, kRelaxed);
    session.core.selectedEqBand.store(index, kRelaxed);
}

// The type buttons and the LFO strip act on the band they show; when the selection lies outside
// the bands in use, that band becomes the selected one first, so the EQ_* parameters address it
// too.
int stripBand(EditorSession& session) {
    const int d = displayedBand(session);
    session.core.selectedEqBand.store(d, kRelaxed);
    return d;
}

// The selected band's free LFO rate, through its parameter so that the host hears of it.
void setEqFreeRate(EditorSession& session, float hz) {
    // The range is applied before the conversion, so neither a step nor a long drag can ask for a
    // rate outside 0.05 to 20 Hz.
    const ParamInfo& info = parameterTable()[param::EQ_Rate];
    setParameterFromEditor(session, param::EQ_Rate, normalisedFromRate(info, std::clamp(hz, 0.05f, 20.0f)));
}

void lfoStripPress(EditorSession& session, WindowHost& host, float x, float y) {
    using namespace param;
    // Done before any parameter is set, because the EQ_* parameters address the selected band.
    const int b = stripBand(session);
    EqBand& band = bandAt(session, b);
    Equaliser& eq = session.core.engine.eq;
    // The ranges repeat the boxes that paintLfoStrip draws, so both have to be moved together. The
    // 5 px gaps between the boxes do nothing.
    if (x >= 454.0f && x <= 516.0f) {
        const bool on = !band.lfoOn.load(kRelaxed);
        band.lfoOn.store(on, kRelaxed);
        // The band is already set; going through the parameter as well lets the host hear of the
        // change.
        setParameterFromEditor(session, EQ_Lfo, on ? 1.0f : 0.0f);
    } else if (x >= 521.0f && x <= 573.0f) {
        const bool synced = !band.lfoSync.load(kRelaxed);
        band.lfoSync.store(synced, kRelaxed);
        setParameterFromEditor(session, EQ_Sync, synced ? 1.0f : 0.0f);
    } else if (x >= 578.0f && x <= 676.0f) {
        // The press areas of the two steps reach a few pixels further toward the middle than the
        // boxes drawn.
        if (!band.lfoSync.load(kRelaxed)) {
            // The step boxes move the free rate by a tenth of a hertz; between them a drag.
            if (x <= 600.0f || x >= 654.0f)
                return setEqFreeRate(session, band.lfoRate.load(kRelaxed) + (x <= 600.0f ? -0.1f : 0.1f));
            // With the mouse captured, the drag goes on when the pointer leaves the window.
            host.captureMouse();
            session.editor.eqRateDrag = true;
            session.editor.dragStartY = static_cast<int>(y);
            return;
        }
        // The left step raises the division toward "8 Bar", the right one lowers it, the value
        // between them steps up and wraps.
        const int n = std::clamp(band.lfoDiv.load(kRelaxed), 0, 15);
        // From 14 the left step gives 15, the right one 13 and the middle 15. From 15 the left
        // step stays there, while the middle wraps to 0.
        const int next = x <= 600.0f ? std::min(n + 1, 15) : x >= 654.0f ? std::max(n - 1, 0) : (n + 1) % 16;
        eq.setBandLfoDiv(b, next);
        // Parameters are normalised to 0..1, so division 6 of 0..15 is sent as 0.4.
        setParameterFromEditor(session, EQ_Div, static_cast<float>(next) / 15.0f);
    } else if (x >= 681.0f && x <= 755.0f) {
        host.captureMouse();
        session.editor.eqDepthDrag = true;
        session.editor.dragStartY = static_cast<int>(y);
        // The depth drag is measured from the value at the press, unlike the rate drag, which
        // needs just the row.
        session.editor.dragStartValue = band.lfoDepth.load(kRelaxed);
    } else if (x >= 760.0f && x <= 826.0f) {
        // Steps through the six waves and wraps from 5 to 0; a stored value out of range is
        // clamped first.
        const int wave = (std::clamp(band.lfoWave.load(kRelaxed), 0, 5) + 1) % 6;
        eq.setBandLfoWave(b, wave);
        setParameterFromEditor(session, EQ_Wave, static_cast<float>(wave) / 5.0f);
    }
}

} // namespace

// The axis is logarithmic over the three decades from 20 Hz to 20 kHz, hence the division by 3.
// 200 Hz is one decade in, at about 575. A frequency outside the range lands on the nearer edge.
float eqFreqToX(float freqHz) {
    const float f = std::clamp(freqHz, kMinFreqHz, kMaxFreqHz);
    return kPlotLeft + kPlotWidth * std::log10(f / kMinFreqHz) / 3.0f;
}

// The inverse of eqFreqToX: the middle of the plot, 640, gives 20 * sqrt(1000), about 632 Hz. The
// second clamp catches the rounding of pow at the ends.
float eqXToFreq(float x) {
    const float n = std::clamp((x - kPlotLeft) / kPlotWidth, 0.0f, 1.0f);
    return std::clamp(kMinFreqHz * std::pow(1000.0f, n), kMinFreqHz, kMaxFreqHz);
}

// +6 dB is 20 px above the zero line, at 158. The result is not clamped, so callers limit it where
// the plot requires it.
float eqGainToY(float gainDb) {
    return kZeroDbY - gainDb / 18.0f * kPxPer18Db;
}

// The inverse of eqGainToY, limited to 18 dB either way. The plot is taller than that range: its
// top edge would mean 25.2 dB and gives 18.
float eqYToGain(float y) {
    return std::clamp((kZeroDbY - y) / kPxPer18Db * 18.0f, -18.0f, 18.0f);
}

PointF eqNodePosition(const EqBand& band) {
    const int type = shownType(band.type.load(kRelaxed));
    float y = kZeroDbY;
    // Without a gain to show, these types use the height for Q, read as 16 log10(Q / 0.707) dB: Q
    // 0.707 sits on the zero line and 7.07 about 53 px above it. eqEditorDragMove holds the
    // inverse formula, and the two must change together.
    if (type == kHighPass || type == kLowPass)
        y = kZeroDbY -
            16.0f * std::log10(std::max(band.q.load(kRelaxed), 0.1f) / 0.707f) / 18.0f * kPxPer18Db;
    else if (type != kNotch)
        y = eqGainToY(band.gain.load(kRelaxed));
    // Keeps the node within reach in the plot. Gains up to 18 dB stay between 118 and 238 anyway,
    // but a Q of 18 on a pass filter would land near 103.
    return {eqFreqToX(band.freq.load(kRelaxed)), std::clamp(y, 112.0f, 242.0f)};
}

int eqNodeAt(const Equaliser& eq, float x, float y) {
    const int count = bandsInUse(eq);
    for (int i = 0; i < count; ++i) {
        const EqBand& band = eq.bands[static_cast<size_t>(i)];
        // Disabled bands are not painted, so they must not catch the pointer either.
        if (!band.enabled.load(kRelaxed)) continue;
        const PointF p = eqNodePosition(band);
        const float dx = x - p.x, dy = y - p.y;
        // Compares squares, which saves the root. Where nodes overlap, the lowest band number
        // wins, not the nearest node.
        if (dx * dx + dy * dy <= kNodeHitRadius * kNodeHitRadius) return i;
    }
    return -1;
}

uint32_t eqBandKey(const Equaliser& eq, float sampleRateHz) {
    const int count = bandsInUse(eq);
    uint32_t key = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        const EqBand& b = eq.bands[static_cast<size_t>(i)];
        combine(key, b.enabled.load(kRelaxed) ? 1u : 0u);
        combine(key, static_cast<uint32_t>(b.type.load(kRelaxed)));
        // The bits are hashed rather than a rounded value, so the smallest change to a setting
        // reaches the key.
        combine(key, std::bit_cast<uint32_t>(b.freq.load(kRelaxed)));
        combine(key, std::bit_cast<uint32_t>(b.modFreq.load(kRelaxed)));
        combine(key, std::bit_cast<uint32_t>(b.gain.load(kRelaxed)));
        combine(key, std::bit_cast<uint32_t>(b.q.load(kRelaxed)));
        // Which frequency the band is drawn at depends on its LFO switch.
        combine(key, b.lfoOn.load(kRelaxed) ? 1u : 0u);
    }
    // The same settings give other coefficients at another sample rate, so the rate belongs to the
    // key.
    combine(key, std::bit_cast<uint32_t>(sampleRateHz));
    return key;
}

uint32_t eqPlotKey(const EditorSession& session) {
    const Equaliser& eq = session.core.engine.eq;
    uint32_t key = eqBandKey(eq, sampleRateForCurve(session));
    // Selection and swing depth alter the nodes but not the curve. They are added here and not in
    // eqBandKey, so that selecting a node does not rebuild the curve.
    combine(key, static_cast<uint32_t>(session.core.selectedEqBand.load(kRelaxed)));
    for (int i = 0; i < bandsInUse(eq); ++i)
        combine(key, std::bit_cast<uint32_t>(eq.bands[static_cast<size_t>(i)].lfoDepth.load(kRelaxed)));
    return key;
}

std::vector<RectI> eqSpectrumChangeAreas(const EqSpectrum& before, const EqSpectrum& after) {
    // Compares the outlines as drawn, so a change hidden by the limit at 110 causes no repaint.
    const auto a = spectrumOutline(before);
    const auto b = spectrumOutline(after);
    std::vector<RectI> areas;
    RectF run{};
    bool inRun = false;
    const auto close = [&] {
        // Two spare pixels on every side cover the smoothed edge of the fill.
        const int left = static_cast<int>(std::floor(run.x)) - 2;
        const int top = static_cast<int>(std::floor(run.y)) - 2;
        const int right = static_cast<int>(std::ceil(run.x + run.w)) + 2;
        const int bottom = static_cast<int>(std::ceil(run.y + run.h)) + 2;
        // The margin may reach past the plot, so the area is cut to it and dropped if nothing is
        // left.
        if (const RectI r = intersect({left, top, right - left, bottom - top}, kEqPlotArea);
            r.w > 0 && r.h > 0)
            areas.push_back(r);
        inRun = false;
    };
    // Segment k joins outline points k and k + 1.
    for (size_t k = 0; k + 1 < a.size(); ++k) {
        // Both outlines have the same x values, so the heights decide. A single moved bin touches
        // the two segments beside it, which merge into one area.
        const bool moved = a[k].y != b[k].y || a[k + 1].y != b[k + 1].y;
        if (!moved) {
            if (inRun) close();
            continue;
        }
        // Old and new position together, so the repaint both erases the former outline and draws
        // the new one.
        const PointF corners[] = {a[k], a[k + 1], b[k], b[k + 1]};
        const RectF segment = boundsOf(corners, 4, 0.0f);
        if (!inRun) {
            run = segment;
            inRun = true;
        } else {
            // Segments come from left to right, so the left edge of the run stays and only the
            // right one moves on.
            const float right = std::max(run.x + run.w, segment.x + segment.w);
            const float top = std::min(run.y, segment.y);
            const float bottom = std::max(run.y + run.h, segment.y + segment.h);
            run = {run.x, top, right - run.x, bottom - top};
        }
    }
    // A run that reaches the last segment has met no unmoved one to end it.
    if (inRun) close();
    return areas;
}

bool refreshEqCurve(EditorSession& session) {
    const Equaliser& eq = session.core.engine.eq;
    EqCurveCache& cache = session.editor.eqCurve;
    const int count = bandsInUse(eq);
    const float rate = sampleRateForCurve(session);
    const uint32_t key = eqBandKey(eq, rate);
    if (!session.eqCurveDirty && count == cache.count && key == cache.key) return false;

    // Each band is designed once, before the loop over the points. Enabled bands are packed at the
    // front, so the inner loop needs no test.
    std::array<EqCoefficients, kMaxEqBands> designed;
    int designedCount = 0;
    for (int i = 0; i < count; ++i) {
        const EqBand& band = eq.bands[static_cast<size_t>(i)];
        if (band.enabled.load(kRelaxed))
            designed[static_cast<size_t>(designedCount++)] = designedBand(band, rate);
    }
    for (int k = 0; k < kEqCurvePoints; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(kEqCurvePoints - 1);
        // Even steps of t are even steps along the log axis, from 20 Hz at the first point to 20
        // kHz at the last.
        const float freqHz = kMinFreqHz * std::pow(1000.0f, t);
        const double w = 2.0 * std::numbers::pi * static_cast<double>(freqHz) / static_cast<double>(rate);
        // Filters in series multiply, so their decibels add. With no enabled band the sum stays 0
        // and the curve is a flat line.
        float sumDb = 0.0f;
        for (int i = 0; i < designedCount; ++i)
            sumDb += static_cast<float>(magnitudeDb(designed[static_cast<size_t>(i)], w));
        // The limits are +20.4 and -21.9 dB: the curve stays below the region names and above the
        // plot's lower border.
        cache.curve[static_cast<size_t>(k)] = {
            kPlotLeft + kPlotWidth * t, std::clamp(kZeroDbY - sumDb / 18.0f * kPxPer18Db, 110.0f, 251.0f)};
    }
    // Both ends of the fill are tied to the 0 dB line, so the closed shape covers what lies
    // between that line and the curve, for boosts and cuts alike. The fill therefore has two
    // points more than the curve.
    cache.fill.front() = {kPlotLeft, kZeroDbY};
    std::copy(cache.curve.begin(), cache.curve.end(), cache.fill.begin() + 1);
    cache.fill.back() = {kPlotRight, kZeroDbY};
    cache.count = count;
    // This is the key taken before the bands were read. If the engine changed a value in between,
    // the next call finds another key and rebuilds.
    cache.key = key;
    session.eqCurveDirty = false;
    return true;
}

void paintEqBackdrop(GraphicsTarget& g) {
    // The frame has to come before the clip, because its border lies outside the interior. The
    // same steps in the same order are in paintEqEditor, and both must give the same picture.
    paintPlotBox(g);
    g.pushClip(kPlotInterior);
    paintRegions(g);
    paintGrids(g);
    g.popClip();
}

void paintEqEditor(GraphicsTarget& g, EditorSession& session) {
    if (g.isVisible(toRectF(kEqPlotArea))) {
        // When a layer already holds the backdrop, just the moving parts are painted here.
        const bool backdrop = !session.editor.backdropInLayer;
        if (backdrop) paintPlotBox(g);
        g.pushClip(kPlotInterior);
        if (backdrop) {
            paintRegions(g);
            paintGrids(g);
        }
        // From back to front: the spectrum lies under the curve, and the nodes stay on top where
        // they can be seen and caught.
        paintSpectrum(g, session);
        paintCurve(g, session);
        paintNodes(g, session);
        g.popClip();
    }
    // Below the plot: what a timer tick leaves alone while the spectrum moves.
    if (!g.isVisible({444.0f, 257.0f, 392.0f, 123.0f})) return;
    const int d = displayedBand(session);
    // Without a band in use there is no type to choose, but the strip below is still drawn, for
    // slot 0.
    if (bandsInUse(session.core.engine.eq) >= 1) paintTypeButtonsAndReadout(g, session, d);
    paintLfoStrip(g, session, d);
    g.drawText("24-BAND DOUBLE-PRECISION EQ  //  DRAG NODES \u2022 WHEEL Q \u2022 DBL-CLICK ADD",
               font(8.0f, FontStyle::Regular), {444.0f, 364.0f, 392.0f, 14.0f}, TextFormat::centred(),
               palette::kMutedText);
}

void eqEditorPress(EditorSession& session, WindowHost& host, float x, float y) {
    if (inPlot(x, y)) {
        const int node = eqNodeAt(session.core.engine.eq, x, y);
        // A press on an empty part of the plot keeps the selection; adding a band takes a double
        // click.
        if (node >= 0) {
            host.captureMouse();
            session.core.selectedEqBand.store(node, kRelaxed);
            session.editor.draggedEqBand = node;
        }
        host.invalidate();
        return;
    }
    if (y >= 262.0f && y <= 282.0f && bandsInUse(session.core.engine.eq) >= 1) {
        for (int k = 0; k < 6; ++k) {
            const float left = kPlotLeft + 41.0f * static_cast<float>(k);
            // The 3 px gaps between the buttons belong to none of them.
            if (x < left || x > left + 38.0f) continue;
            // The column number is stored as the type, so the buttons must stand in the order of
            // the type values.
            bandAt(session, stripBand(session)).type.store(k, kRelaxed);
            markEdit(session);
            break;
        }
    } else if (y >= kStripTop && y <= kStripBottom) {
        lfoStripPress(session, host, x, y);
    }
    host.invalidate();
}

bool eqEditorDragMove(EditorSession& session, WindowHost& host, float x, float y) {
    EditorWindow& editor = session.editor;
    Equaliser& eq = session.core.engine.eq;
    const int selected = session.core.selectedEqBand.load(kRelaxed);
    // At most one drag is served per move, the node first. The upper bound guards the band array.
    if (editor.draggedEqBand >= 0 && editor.draggedEqBand < kMaxEqBands) {
        const int b = editor.draggedEqBand;
        eq.setBandFreq(b, eqXToFreq(x));
        const int type = shownType(bandAt(session, b).type.load(kRelaxed));
        const float gainDb = eqYToGain(y);
        // The inverse of the height in eqNodePosition: at y = 158 the gain reads +6 dB, which
        // gives a Q of about 1.68. A notch matches neither case, so dragging it changes just its
        // frequency.
        if (type == kHighPass || type == kLowPass)
            eq.setBandQ(b, std::clamp(0.707f * std::pow(10.0f, gainDb / 16.0f), 0.15f, 12.0f));
        else if (type != kNotch)
            eq.setBandGain(b, gainDb);
        // Needed for the node drag, which writes to the bands directly; the two LFO drags below go
        // through parameters.
        markEdit(session);
    } else if (editor.eqDepthDrag) {
        // A pixel is worth 0.01, counted from the press: pressed at row 330 with depth 0.40, the
        // pointer at row 310 gives 0.60.
        const float depth = std::clamp(static_cast<float>(editor.dragStartY - static_cast<int>(y)) * 0.01f +
                                           editor.dragStartValue,
                                       0.0f, 1.0f);
        eq.setBandLfoDepth(selected, depth);
        setParameterFromEditor(session, param::EQ_Dpth, depth);
    } else if (editor.eqRateDrag) {
        // Still reports the move as handled, since a drag is in progress.
        if (selected < 0 || selected >= kMaxEqBands) return true;
        const int yi = static_cast<int>(y);
        const float current = bandAt(session, selected).lfoRate.load(kRelaxed);
        // Each move adds 0.05 Hz per pixel to the present rate, so 4 px up add 0.2 Hz.
        setEqFreeRate(session, static_cast<float>(editor.dragStartY - yi) * 0.05f + current);
        // The start moves along with the pointer; otherwise the distance already covered would be
        // added again at the next move.
        editor.dragStartY = yi;
    } else {
        return false;
    }
    host.invalidate();
    return true;
}

void eqEditorDoubleClick(EditorSession& session, float x, float y) {
    if (!inPlot(x, y)) return;
    Equaliser& eq = session.core.engine.eq;
    const int node = eqNodeAt(eq, x, y);
    if (node >= 0) {
        // A double click on a node resets its gain to 0 dB and keeps the frequency and Q.
        eq.setBandGain(node, 0.0f);
        session.core.selectedEqBand.store(node, kRelaxed);
    } else if (bandsInUse(eq) < kMaxEqBands) {
        addBand(session, x, y);
    } else {
        // With all bands taken nothing has changed, so no edit is marked.
        return;
    }
    markEdit(session);
}

void eqEditorRightPress(EditorSession& session, float x, float y) {
    if (!inPlot(x, y)) return;
    const int node = eqNodeAt(session.core.engine.eq, x, y);
    if (node < 0) return;
    EqBand& band = bandAt(session, node);
    // Wraps from notch to bell. A stored type out of range counts as a bell first, so it moves on
    // to the low shelf.
    band.type.store((shownType(band.type.load(kRelaxed)) + 1) % 6, kRelaxed);
    session.core.selectedEqBand.store(node, kRelaxed);
    markEdit(session);
}

bool eqEditorWheel(EditorSession& session, float x, float y, float notches, bool /*shift*/) {
    const int selected = session.core.selectedEqBand.load(kRelaxed);
    // The pointer has to be over the plot, but the wheel turns the selected band, not the one
    // below the pointer. False tells the caller that the wheel was not used.
    if (!inPlot(x, y) || selected < 0 || selected >= bandsInUse(session.core.engine.eq)) return false;
    const float q = bandAt(session, selected).q.load(kRelaxed);
    // A factor per notch keeps the steps even to the eye at any Q: two notches up turn 1.0 into
    // 1.32, and negative notches divide. The range is wider than the 0.15 to 12 of a node drag.
    session.core.engine.eq.setBandQ(selected, std::clamp(q * std::pow(1.15f, notches), 0.1f, 18.0f));
    markEdit(session);
    return true;
}

namespace {

// The spectrum the plot shows takes the bins the engine published last.
void takeLiveSpectrum(EditorSession& session) {
    const EngineTelemetry& t = session.core.engine.telemetry;
    EqSpectrum& shown = session.editor.eqSpectrumShown;
    // Each bin is loaded on its own, so the copy may mix two engine updates.
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i] = t.notchSpectrum[i].load(kRelaxed);
}

// Connects the editor's component interface to the functions above. It has no fields of its own:
// drags, caches and the shown spectrum live in the session.
class EqEditorComponent final : public EditorComponent {
  public:
    ComponentPlace place() const override { return ComponentPlace::CentreDisplay; }
    bool shown(const EditorSession& session) const override { return session.editor.centreTab == 1; }
    RectF bounds() const override { return {444, 93, 392, 287}; } // the plot down to the caption
    void paint(GraphicsTarget& g, EditorSession& session) override { paintEqEditor(g, session); }
    RectI backdropArea() const override { return kEqPlotArea; }
    void paintBackdrop(GraphicsTarget& g) override { paintEqBackdrop(g); }

    bool hitTest(const EditorSession& session, float x, float y) const override {
        const RectF b = bounds();
        // Includes the tab test, so a hidden editor takes no double clicks meant for another tab.
        return shown(session) && x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h;
    }
    void press(EditorSession& session, WindowHost& host, float x, float y) override {
        eqEditorPress(session, host, x, y);
    }
    bool dragMove(EditorSession& session, WindowHost& host, float x, float y) override {
        return eqEditorDragMove(session, host, x, y);
    }
    void release(EditorSession& session) override {
        // Clears all three drags without asking which one ran, so none can outlive the button.
        session.editor.draggedEqBand = -1;
        session.editor.eqDepthDrag = false;
        session.editor.eqRateDrag = false;
    }
    bool doubleClick(EditorSession& session, WindowHost& host, float x, float y) override {
        if (!hitTest(session, x, y)) return false;
        eqEditorDoubleClick(session, x, y);
        host.invalidate();
        // Handled anywhere within the bounds, even below the plot, where a double click has no
        // effect.
        return true;
    }
    bool rightPress(EditorSession& session, WindowHost& host, float x, float y) override {
        // Narrower than the double click: a right press outside the plot is left to the caller,
        // one inside is taken even where no node is hit.
        if (!inPlot(x, y)) return false;
        eqEditorRightPress(session, x, y);
        host.invalidate();
        return true;
    }
    bool wheel(EditorSession& session, WindowHost& host, float x, float y, float notches,
               bool shift) override {
        if (!eqEditorWheel(session, x, y, notches, shift)) return false;
        host.invalidate();
        return true;
    }

    bool busy(const EditorSession& session) const override {
        const EditorWindow& ed = session.editor;
        return ed.draggedEqBand >= 0 || ed.eqDepthDrag || ed.eqRateDrag;
    }
    // Of the EQ editor only the plot moves: all of it when the curve or a node moved (a swinging
    // LFO), else only where the spectrum's outline moved. Its type buttons, read-out and LFO strip
    // change through input or a preset.
    void tick(EditorSession& session, WindowHost& host, const ComponentTick& t) override {
        if (!t.repaint) return;
        EditorWindow& ed = session.editor;
        // A copy, because takeLiveSpectrum overwrites the shown bins and the old outline is needed
        // to find what moved.
        const EqSpectrum spectrumBefore = ed.eqSpectrumShown;
        const uint32_t keyBefore = ed.tickEqPlotKey;
        if (t.takeLive) takeLiveSpectrum(session);
        // Stored even when this tick invalidates nothing, so the next one compares with the latest
        // state.
        ed.tickEqPlotKey = eqPlotKey(session);
        if (!t.invalidate) return;
        // A changed key repaints the whole plot, which includes whatever the spectrum moved, so
        // the finer areas are needed only in the other case.
        if (ed.tickEqPlotKey != keyBefore)
            host.invalidateRect(kEqPlotArea);
        else
            for (const RectI& r : eqSpectrumChangeAreas(spectrumBefore, ed.eqSpectrumShown))
                host.invalidateRect(r);
    }
    void startShowing(EditorSession& session) override {
        // Spectrum and key are brought up to date together, so the first tick does not compare
        // with what was shown before the editor was hidden.
        takeLiveSpectrum(session);
        session.editor.tickEqPlotKey = eqPlotKey(session);
    }
};

} // namespace

std::unique_ptr<EditorComponent> makeEqEditor() {
    return std::make_unique<EqEditorComponent>();
}

} // namespace zephyl
