/*
 * Lays out, formats and draws the editor's knobs, pill buttons, status pills and typed-entry box,
 * and tells which side button lies under the pointer. Values come from the session as normalised
 * numbers, and painting changes nothing there but the cache of knob faces. paintKnobs builds the
 * knob list, skips knobs outside the area being repainted, formats each value and hands it to
 * drawKnob, which reuses one rendered face per radius. The input code shares the knob and
 * side-button tables but repeats the positions of the other pills, so moving one of those means
 * changing both places.
 */
#include "editor/knobs.h"

#include "graphics/toolkit.h"

#include "dsp/parameter_laws.h"
#include "core/factory_presets.h"
#include "core/parameters.h"
#include "editor/editor_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zephyl {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

float clamp01(float v) {
    // The comparison is negated because NaN fails every comparison and would slip past a plain v <
    // 0.
    if (!(v >= 0.0f)) return 0.0f; // NaN too
    return v > 1.0f ? 1.0f : v;
}

int clampInt(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

// The result is cut at 63 bytes, so this suits short labels only. Arguments pass through C
// varargs, so a std::string cannot be given directly.
template <typename... Args> std::string format(const char* fmt, Args... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Screen y grows downwards, so angles run clockwise from 3 o'clock: 135 degrees is the lower left,
// 270 the top and 405 the lower right. The dial's 270-degree range is built on these three.
PointF onCircle(float cx, float cy, float radius, float angleDeg) {
    const float a = angleDeg * kDegToRad;
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

RectF circleBounds(float cx, float cy, float radius) {
    return {cx - radius, cy - radius, 2.0f * radius, 2.0f * radius};
}

// An index past either end gives the nearest name. The test for an empty list has to come first,
// as the clamp would have no valid position to offer.
std::string divisionName(ChoiceList list, int index) {
    const auto names = choiceNames(list);
    if (names.empty()) return {};
    return names[static_cast<size_t>(clampInt(index, 0, static_cast<int>(names.size()) - 1))];
}

} // namespace

// An index outside the table reads as 0, which makes parameterOn false for it. The relaxed load
// gives one whole value but no order between parameters, so two reads may fall on either side of a
// change.
float parameterValue(const EditorSession& session, int index) {
    if (index < 0 || index >= kNumParams) return 0.0f;
    return session.core.paramValues[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

// Strictly above one half: exactly 0.5 counts as off.
bool parameterOn(const EditorSession& session, int index) {
    return parameterValue(session, index) > 0.5f;
}

// Counts UTF-8 characters rather than bytes and cuts only where a new one begins, so none is
// split. Cutting A, a three-byte arrow and B to two characters stops at byte 4 and keeps the arrow
// whole.
std::string cutToCharacters(std::string text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) {
            text.resize(i);
            break;
        }
        ++chars;
    }
    return text;
}

// The third gate place holds Gt_Div or Gt_Rate at the same spot, so the array keeps its length,
// but a press there edits another parameter once the switch has flipped. Callers must pass the
// current Gt_Sync, or drawing and hit tests would disagree.
std::array<KnobSpec, kKnobCount> buildKnobList(bool gateSynced) {
    using namespace param;
    return {{
        {P_Freq, 136, 178, 24, "CENTER FREQ", false, false, true},
        {P_Dpth, 247, 178, 24, "DEPTH", false, false, true},
        {P_Feed, 358, 178, 24, "RESONANCE", false, false, true},
        {P_Rate, 136, 296, 24, "RATE [THROW]", false, false, true},
        {P_Sprd, 247, 296, 24, "STEREO SPREAD", false, false, true},
        {P_Div, 358, 296, 24, "TEMPO SYNC", false, false, true},
        {F_Dly, 922, 178, 24, "BASE DELAY", true, false, true},
        {F_Dpth, 1033, 178, 24, "SWEEP DEPTH", true, false, true},
        {F_Feed, 1144, 178, 24, "FEEDBACK", true, false, true},
        {F_Rate, 922, 296, 24, "RATE [THROW]", true, false, true},
        {F_Sprd, 1033, 296, 24, "STEREO SPREAD", true, false, true},
        {F_Div, 1144, 296, 24, "TEMPO SYNC", true, false, true},
        {Drive, 160, 516, 26, "ANALOG DRIVE", true, false, true},
        {Color, 334, 516, 26, "COLOR TILT", true, true, true},
        {Width, 160, 640, 26, "STEREO WIDTH", false, true, true},
        {Fatness, 334, 640, 26, "THICCC BASS", true, false, true},
        {Gt_Dpth, 485, 492, 19, "DEPTH", false, false, false},
        {Gt_Smth, 562, 492, 19, "SMOOTH", false, false, false},
        gateSynced ? KnobSpec{Gt_Div, 640, 492, 19, "RHYTHM", false, false, false}
                   : KnobSpec{Gt_Rate, 640, 492, 19, "RATE", true, false, false},
        {Gt_Wet, 718, 492, 19, "L \u21C4 R", false, false, false},
        {Gt_Tgt, 795, 492, 19, "DEST", false, false, false},
        {DryWet, 1120, 498, 36, "DRY / WET MIX", true, false, true},
        {Formant, 950, 616, 19, "FORMANT", false, false, false},
        {Prism3D, 1120, 616, 19, "PRISM 3D", true, false, false},
    }};
}

// The sync flags matter only to P_Div and F_Div, and the mode only to F_Dly. A parameter without a
// case of its own shows a plain percentage.
std::string formatKnobValue(int parameter, float value, bool phaserSynced, bool delaySynced, int delayMode) {
    using namespace param;
    const float v = clamp01(value);
    const double d = v;
    switch (parameter) {
    case P_Freq: {
        const double f = sweepCentreHz(d);
        return f >= 1000.0 ? format("%.2f kHz", f / 1000.0) : format("%.0f Hz", f);
    }
    case P_Dpth:
    case P_Feed:
    case F_Dpth:
    case F_Feed:
        return format("%.1f%%", 100.0 * d);
    case P_Rate:
    case F_Rate:
    case Gt_Rate:
        return rateText(parameterTable()[static_cast<size_t>(parameter)], v) + " Hz";
    case P_Div:
    case F_Div: {
        const bool synced = parameter == P_Div ? phaserSynced : delaySynced;
        // A free-running LFO follows its rate knob; the division waits for the sync switch.
        if (!synced) return "FREE";
        return "SYNC " + divisionName(ChoiceList::LfoDivisions, parameterChoice(parameter, v));
    }
    case P_Sprd:
    case F_Sprd:
        return format("%.0f\u00B0", 180.0 * d);
    case F_Dly:
        return delayTimeText(delayMode, v) + " ms";
    case Color: {
        // The middle becomes 0 and the ends -100 and 100. Values within 4 of the middle, 0.48 to
        // 0.52, read FLAT. A value of 0.4 gives WARM -20 and 0.7 gives CRISP +40; the minus comes
        // from the number, the plus from the text.
        const double b = 200.0 * (d - 0.5);
        if (b < -4.0) return format("WARM %.0f", b);
        if (b > 4.0) return format("CRISP +%.0f", b);
        return "FLAT";
    }
    case Width:
        // The middle reads 100% and 0.75 reads 150% HAAS. outputStatusText uses the same 0.505
        // limit, so the two have to change together.
        return v > 0.505f ? format("%.0f%% HAAS", 200.0 * d) : format("%.0f%%", 200.0 * d);
    case Gt_Tgt: {
        const int k = parameterChoice(Gt_Tgt, v);
        return k == 1 ? "PHASER" : k == 2 ? "FLANGER" : "AMP";
    }
    case Gt_Div:
        return divisionName(ChoiceList::GateDivisions, parameterChoice(Gt_Div, v));
    case Gt_Smth:
        // Runs from 0.5 to 40.5 ms, so the knob never reads zero.
        return format("%.1f ms", 0.5 + 40.0 * d);
    case DryWet:
        // The limits sit where the rounded percentage would reach 100 or 0, so the plain ends get
        // words instead.
        if (v > 0.995f) return "100% WET";
        if (v < 0.005f) return "100% DRY";
        return format("%.0f%% BLEND", 100.0 * d);
    case Fatness:
        // lowEndStatusText has the same 0.05 limit, so with SubSafe off the knob and the status
        // pill agree on when the bass is on.
        return v > 0.05f ? format("%.0f%% SUB", 100.0 * d) : "OFF";
    case Formant:
        return v > 0.01f ? format("%.0f%% VOC", 100.0 * d) : "OFF";
    case Prism3D:
        return v > 0.01f ? format("%.0f%% 3D", 100.0 * d) : "OFF";
    default:
        return format("%.0f%%", 100.0 * d);
    }
}

// Rounding to whole pixels lets nearly equal radii share one bitmap, and the range 10 to 72 limits
// the cache to 63 faces.
int knobFaceRadius(float r) {
    return clampInt(static_cast<int>(std::lround(r)), 10, 72);
}

// Draws the face at four times its size and scales it down for smooth edges. The bitmap leaves 6
// pixels round the body for outline and shadow: R = 24 gives a 60-pixel face from a 240-pixel work
// bitmap. The caller owns the result, which is null when a bitmap or a drawing target cannot be
// made.
std::unique_ptr<Bitmap> renderKnobFace(GraphicsTarget& g, int R) {
    const int size = 2 * R + 12;
    const int S = 4 * size;
    std::unique_ptr<Bitmap> work = g.createBitmap(S, S);
    if (!work) return nullptr;
    {
        // The enclosing block ends this target's life before the work bitmap is read as a source.
        std::unique_ptr<GraphicsTarget> w = g.targetFor(*work);
        if (!w) return nullptr;
        const float c = static_cast<float>(S) / 2.0f;
        const float K = 4.0f * static_cast<float>(R);
        // Starting fully transparent lets the panel show through outside the disc.
        w->clear(0x00000000);
        w->setSmoothing(SmoothingMode::HighQuality);
        w->setPixelOffset(PixelOffsetMode::HighQuality);

        // Five faint discs, the largest and lowest first, add up to a soft shadow below the knob.
        // Disc n has its centre 4.66 * n pixels under the body's: about 23 for n = 5, or 6 after
        // scaling down.
        for (int n = 5; n >= 1; --n) {
            const float fn = static_cast<float>(n);
            w->fillEllipse(
                {c - K - 1.15f * fn, c - K + 3.51f * fn, 2.0f * K + 2.3f * fn, 2.0f * K + 2.3f * fn},
                Fill::solid(0x1A000000));
        }
        const RectF body = circleBounds(c, c, K);
        // The body is opaque and hides the shadow beneath it, so it must be drawn after the discs.
        w->fillEllipse(body, Fill::solid(0xFF070A10));
        w->drawEllipse(body, Pen::solid(0xD2243042, 5.4f));

        const float ri = 0.8f * K;
        const RectF inner = circleBounds(c, c, ri);
        w->fillEllipse(inner, Fill::linear({c - ri, c - ri}, 0xFF242C3A, {c + ri, c + ri}, 0xFF0B0E15));
        w->drawEllipse(inner,
                       Pen{Fill::linear({c, c - ri}, 0xB48EB2D6, {c, c + ri}, 0x41243040), 5.2f, false});

        const float rc = 0.61f * K;
        const RectF cap = circleBounds(c, c, rc);
        w->fillEllipse(cap, Fill::linear({c, c - rc}, 0xFF161C26, {c, c + rc}, 0xFF0A0D13));
        w->drawEllipse(cap, Pen::solid(0x73485C74, 3.6f));
    }

    std::unique_ptr<Bitmap> face = g.createBitmap(size, size);
    if (!face) return nullptr;
    std::unique_ptr<GraphicsTarget> f = g.targetFor(*face);
    if (!f) return nullptr;
    f->setInterpolation(InterpolationMode::HighQualityBicubic);
    f->setSmoothing(SmoothingMode::HighQuality);
    f->setPixelOffset(PixelOffsetMode::HighQuality);
    f->drawBitmap(*work, {0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)});
    return face;
}

namespace {

// Ticks, the cached face, the track and value arcs, the typed-entry ring and the pointer.
void drawKnobDial(GraphicsTarget& g, KnobFaceCache& faceCache, float cx, float cy, float r, float v, int R,
                  bool bipolar, bool hovered, bool typingTarget, bool dragged, Argb accent, Argb light,
                  bool ticks) {
    // Must match the limit in drawKnob, which sizes the texts by it. In the knob list only DRY /
    // WET MIX, with radius 36, is large.
    const bool large = r >= 28.0f;
    if (ticks) {
        const Pen tickPen = Pen::solid(0x5F768AA6, 1.0f);
        for (int i = 0; i <= 10; ++i) {
            // Eleven ticks 27 degrees apart cover the range. The longer ones mark the start, the
            // top (135 + 5 * 27 = 270) and the end.
            const float a = 135.0f + 27.0f * static_cast<float>(i);
            const float outer = (i == 0 || i == 5 || i == 10) ? r + 5.2f : r + 3.8f;
            g.drawLine(onCircle(cx, cy, r + 2.2f, a), onCircle(cx, cy, outer, a), tickPen);
        }
    }

    // The first knob of a radius pays for the rendering and the others reuse it. Without a face
    // the arcs and the pointer are still drawn.
    auto it = faceCache.find(R);
    if (it == faceCache.end()) {
        std::unique_ptr<Bitmap> face = renderKnobFace(g, R);
        // A face that cannot be made is not cached, so the next paint tries again.
        if (face) it = faceCache.emplace(R, std::move(face)).first;
    }
    if (it != faceCache.end()) {
        const float w = static_cast<float>(it->second->width());
        const float h = static_cast<float>(it->second->height());
        // Centred by the bitmap's own size, which is wider than the knob because of the shadow
        // margin.
        g.drawBitmap(*it->second, {cx - w / 2.0f, cy - h / 2.0f, w, h});
    }

    const RectF arcBounds = circleBounds(cx, cy, r - 1.5f);
    g.drawArc(arcBounds, 135.0f, 270.0f, Pen::solid(palette::kKnobTrack, large ? 3.2f : 2.5f, true));

    // A bipolar knob fills from the top: 0.75 sweeps 67.5 degrees clockwise and 0.25 as far the
    // other way. The others fill from the lower left, with 0.5 reaching the top.
    const float sweep = bipolar ? (v - 0.5f) * 270.0f : v * 270.0f;
    const float start = bipolar ? 270.0f : 135.0f;
    // A sweep of one degree or less is left out, so a bipolar knob at its middle shows the bare
    // track.
    if (std::fabs(sweep) > 1.0f) {
        // The wide translucent arc goes first and forms a glow under the narrow one; dragging
        // doubles its alpha from 0x26 to 0x4C.
        g.drawArc(arcBounds, start, sweep,
                  Pen::solid(withAlpha(accent, dragged ? 0x4C : 0x26), large ? 6.0f : 4.8f, true));
        g.drawArc(arcBounds, start, sweep,
                  Pen::solid((hovered || dragged) ? light : accent, large ? 3.2f : 2.55f, true));
    }

    // With ticks the ring needs the larger radius to clear them, as they end at r + 5.2.
    if (typingTarget) {
        g.drawEllipse(circleBounds(cx, cy, ticks ? r + 6.5f : r + 3.5f), Pen::solid(0xA588D6F6, 1.3f));
    }

    // The pointer meets the end of the value arc for both kinds of knob, since 270 + (v - 0.5) *
    // 270 equals 135 + 270 * v.
    const float a = 135.0f + 270.0f * v;
    const PointF outerEnd = onCircle(cx, cy, 0.65f * r, a);
    g.drawLine(onCircle(cx, cy, 0.22f * r, a), outerEnd, Pen::solid(0xFFEAF2FC, large ? 2.4f : 2.0f, true));
    g.fillEllipse({outerEnd.x - 1.4f, outerEnd.y - 1.4f, 2.8f, 2.8f}, Fill::solid(light));
}

} // namespace

// An empty caption or value text leaves that text out. The value is clamped first, so NaN draws as
// 0.
void drawKnob(GraphicsTarget& g, KnobFaceCache& faceCache, float cx, float cy, float r, float value,
              const std::string& caption, const std::string& valueText, bool bipolar, bool hovered,
              bool typingTarget, bool dragged, bool gold, bool ticks) {
    const float v = clamp01(value);
    const bool large = r >= 28.0f;
    const Argb accent = gold ? palette::kGoldAccent : palette::kCyanAccent;
    const Argb light = gold ? palette::kGoldLight : palette::kCyanLight;
    const int R = knobFaceRadius(r);

    // The dial (ticks, face, arcs, typed-entry ring, pointer) and the two texts are tested one by
    // one: a neighbouring display's repaint often touches only the edge of a knob's area.
    const float reach = std::max(r + 8.0f, static_cast<float>(R) + 6.0f);
    // The reach covers the typed-entry ring at r + 6.5 and half the face bitmap, R + 6. The second
    // is larger only when a small radius was raised to the minimum: r = 5 gives 16 instead of 13.
    if (g.isVisible({cx - reach, cy - reach, 2.0f * reach, 2.0f * reach}))
        drawKnobDial(g, faceCache, cx, cy, r, v, R, bipolar, hovered, typingTarget, dragged, accent, light,
                     ticks);

    // The text rectangles below have no size, so centring places the text round the point itself.
    const TextFormat centred = TextFormat::centred();
    // A text centred on (cx, y), within the knob's area across and its em size up and down.
    const auto textVisible = [&](float y, float sizePx) {
        return g.isVisible({cx - r - 36.0f, y - sizePx, 2.0f * (r + 36.0f), 2.0f * sizePx});
    };
    if (!caption.empty()) {
        const float y = cy - (ticks ? r + 15.0f : r + 11.5f);
        const float size = large ? 10.0f : 9.0f;
        if (textVisible(y, size))
            drawMarkedText(g, caption, makeFont(kEditorFont, size, FontStyle::Bold), {cx, y, 0.0f, 0.0f},
                           centred, Fill::solid(hovered ? light : palette::kKnobCaption));
    }
    if (!valueText.empty()) {
        const float y = cy + (ticks ? r + 15.5f : r + 12.5f);
        const float size = large ? 10.5f : 9.5f;
        if (textVisible(y, size))
            g.drawText(valueText, makeFont(kEditorFont, size, FontStyle::Regular), {cx, y, 0.0f, 0.0f},
                       centred, (hovered || dragged) ? light : palette::kKnobValue);
    }
}

// The session is not const because the face cache may grow while painting.
void paintKnobs(GraphicsTarget& g, EditorSession& session) {
    using namespace param;
    const EditorWindow& ed = session.editor;
    // Read once before the loop, so all the knobs of one paint are formatted with the same sync
    // and mode settings.
    const bool phaserSynced = parameterOn(session, P_Sync);
    const bool delaySynced = parameterOn(session, F_Sync);
    const int delayMode = parameterChoice(F_Mode, parameterValue(session, F_Mode));
    for (const KnobSpec& k : buildKnobList(parameterOn(session, Gt_Sync))) {
        const float r = k.radius;
        // The tested area has to include both texts, which reach up to about r + 26 above and
        // below the centre.
        if (!g.isVisible({k.cx - r - 36.0f, k.cy - r - 38.0f, 2.0f * (r + 36.0f), 2.0f * (r + 38.0f)}))
            continue;
        const float v = parameterValue(session, k.parameter);
        // Hover, typing and dragging are matched by parameter number, not by place in the list, so
        // they stay right when the gate's third knob is swapped.
        drawKnob(g, session.editor.knobFaceCache, k.cx, k.cy, r, v, k.caption,
                 formatKnobValue(k.parameter, v, phaserSynced, delaySynced, delayMode), k.bipolar,
                 ed.hoveredKnob == k.parameter, ed.typedEntry.target == k.parameter,
                 ed.dragParameter == k.parameter, k.gold, k.ticks);
    }
}

// The table is built on first use and then kept, so the pointers sideButtonAt gives out stay
// valid.
const std::array<SideButtonSpec, kSideButtonCount>& sideButtons() {
    using namespace param;
    // The left column's buttons sit between the panel's edge and the rate knob's ticks, the right
    // column's between the knob's ticks and the panel's edge; the delay section mirrors the
    // phaser's 786 px to the right.
    static const std::array<SideButtonSpec, kSideButtonCount> kButtons{{
        {P_Wave, 75, 288, 28, 16, false, false},
        {P_FbIv, 390, 170, 30, 16, false, false},
        {P_Sync, 390, 288, 30, 16, false, false},
        {F_Wave, 861, 288, 28, 16, true, false},
        {F_FbIv, 1176, 170, 30, 16, true, false},
        {F_Sync, 1176, 288, 30, 16, true, false},
        {EQ_En, 580, 66, 54, 21, false, true},
    }};
    return kButtons;
}

std::string sideButtonText(int parameter, float value) {
    using namespace param;
    const bool on = value > 0.5f;
    switch (parameter) {
    case P_Wave:
    case F_Wave: return divisionName(ChoiceList::Waves, parameterChoice(parameter, value));
    case P_FbIv:
    case F_FbIv: return on ? "FB-" : "FB+";
    case P_Sync:
    case F_Sync: return on ? "SYNC" : "FREE";
    case EQ_En: return on ? "EQ: ON" : "EQ: OFF";
    // A parameter without a side button gets an empty text.
    default: return {};
    }
}

// A choice has no off state, so its button is lit at any value. A parameter missing from the table
// is never lit.
bool sideButtonLit(int parameter, float value) {
    const ParamInfo* info = parameterInfo(parameter);
    return info && (info->kind == ParamKind::Choice || value > 0.5f);
}

// A button that belongs to the EQ tab must not take presses while that tab is hidden;
// drawSideButtons leaves it out by the same test. The edges count as inside, and null means that
// no button was hit.
const SideButtonSpec* sideButtonAt(int centreTab, float x, float y) {
    for (const SideButtonSpec& b : sideButtons()) {
        if (b.eqTabOnly && centreTab != 1) continue;
        if (x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h) return &b;
    }
    return nullptr;
}

// On/off parameters flip and ignore the step; choices move by it and wrap round. An unknown
// parameter keeps its value.
float sideButtonNextValue(int parameter, float value, int step) {
    const ParamInfo* info = parameterInfo(parameter);
    if (!info) return value;
    if (info->kind != ParamKind::Choice) return value > 0.5f ? 0.0f : 1.0f;
    const int n = info->choices;
    // In C++ the remainder of a negative number is not positive, hence the second one: choice 0 of
    // 4 with step -1 gives -1, and then 3.
    const int next = ((parameterChoice(parameter, value) + step) % n + n) % n;
    return choiceValue(next, n);
}

void drawSideButtons(GraphicsTarget& g, const EditorSession& session) {
    for (const SideButtonSpec& b : sideButtons()) {
        if (b.eqTabOnly && session.editor.centreTab != 1) continue;
        if (!g.isVisible({b.x - 2.0f, b.y - 2.0f, b.w + 4.0f, b.h + 4.0f})) continue;
        const float v = parameterValue(session, b.parameter);
        // Only the EQ button, 21 high, passes the limit of 18 and gets the larger type.
        drawPillButton(g, b.x, b.y, b.w, b.h, sideButtonText(b.parameter, v), sideButtonLit(b.parameter, v),
                       b.gold, false, b.h > 18.0f ? 8.2f : 7.4f, 3.5f);
    }
}

// Programs count from 0 but show from 1, so program 0 reads 001. The clamp keeps a number out of
// range from reaching the preset table.
std::string presetDisplayText(const EditorSession& session) {
    const int program = clampInt(session.core.currentProgram(), 0, kNumPresets - 1);
    const FactoryPreset& preset = factoryPreset(program);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%03d  %s  (%s)  \u25BE", program + 1, preset.name, preset.category);
    return cutToCharacters(buf, 95); // a 96-character buffer with its terminator
}

// The places repeat the header's hit rectangles, for example 358 + 26 = 384 for the
// previous-preset arrow. The preset button stays lit while the browser is open, and RECOVER is lit
// when there is a backup to go back to.
void drawHeaderButtons(GraphicsTarget& g, const EditorSession& session, bool vaultBackupExists) {
    const EditorWindow& ed = session.editor;
    drawPillButton(g, 358, 11, 26, 26, "<", false, false, ed.headerHover == 1, 10.5f, 4.5f);
    drawPillButton(g, 388, 11, 324, 26, presetDisplayText(session), ed.presetBrowserOpen, false,
                   ed.headerHover == 2, 9.6f, 4.5f);
    drawPillButton(g, 716, 11, 26, 26, ">", false, false, ed.headerHover == 3, 10.5f, 4.5f);
    // While restoredTicks lasts, the button confirms the restore and shows no hover look.
    if (ed.restoredTicks > 0)
        drawPillButton(g, 766, 11, 82, 26, "RESTORED", true, false, false, 9.0f, 4.5f);
    else
        drawPillButton(g, 766, 11, 82, 26, "RECOVER", vaultBackupExists, true, ed.recoverHover, 9.0f, 4.5f);
    drawPillButton(g, 856, 11, 82, 26, "FEEDBACK", false, false, ed.feedbackHover, 9.0f, 4.5f);
    drawPillButton(g, 946, 11, 96, 26, session.core.throwEnabled ? "THROW: ON" : "THROW: OFF",
                   session.core.throwEnabled, false, ed.throwHover, 9.0f, 4.5f);
}

// The hover numbers are those dotAt answers, so the order of the dots must stay the same in both.
// Only the power dot shows a state of its own, the bypass.
void drawHeaderDots(GraphicsTarget& g, const EditorSession& session) {
    const int hover = session.editor.dotHover;
    drawHeaderDot(g, 1204, 24, 5.5f, palette::kPowerDot, session.core.userBypass.load(std::memory_order_relaxed),
                  hover == 0);
    drawHeaderDot(g, 1224, 24, 5.5f, palette::kAmberDot, false, hover == 1);
    drawHeaderDot(g, 1244, 24, 5.5f, palette::kRedDot, false, hover == 2);
}

// A label's index is the parameter's choice, because pressControls writes j / 5 for pill j.
// Reordering the labels alone would misname the modes.
void drawPhaserModeSelector(GraphicsTarget& g, const EditorSession& session) {
    static const char* const kLabels[] = {"2-STG", "4-STG", "8-STG", "12-STG", "BARB+", "BARB-"};
    const int active = parameterChoice(param::P_Mode, parameterValue(session, param::P_Mode));
    for (int i = 0; i < 6; ++i)
        drawPillButton(g, 82.0f + 55.6f * static_cast<float>(i), 90, 52, 22, kLabels[i], i == active, false,
                       false, 8.5f, 4.0f);
}

// The labels follow the same rule as the phaser's modes, 786 units further right.
void drawDelayModeSelector(GraphicsTarget& g, const EditorSession& session) {
    static const char* const kLabels[] = {"BBD", "TZF", "COMB", "ENV", "CHORUS", "ENSMB"};
    const int active = parameterChoice(param::F_Mode, parameterValue(session, param::F_Mode));
    for (int i = 0; i < 6; ++i)
        drawPillButton(g, 868.0f + 55.6f * static_cast<float>(i), 90, 52, 22, kLabels[i], i == active, true,
                       false, 8.2f, 4.0f);
}

// Here pressControls writes j / 3, so the four labels must keep the order of the choices.
void drawTopologySelector(GraphicsTarget& g, const EditorSession& session) {
    static const char* const kLabels[] = {"P \u2192 F", "F \u2192 P", "PARALLEL", "CROSS-FD"};
    const int active = parameterChoice(param::Topolgy, parameterValue(session, param::Topolgy));
    for (int i = 0; i < 4; ++i)
        drawPillButton(g, 82.0f + 84.0f * static_cast<float>(i), 426, 78, 22, kLabels[i], i == active, true,
                       false, 8.5f, 4.0f);
}

// Tab 1 also brings up the EQ switch to the left of the tabs, which drawSideButtons paints.
void drawCentreTabs(GraphicsTarget& g, const EditorSession& session) {
    const int tab = session.editor.centreTab;
    drawPillButton(g, 640, 66, 96, 21, "3D WATERFALL", tab == 0, false, false, 8.5f, 4.0f);
    drawPillButton(g, 742, 66, 94, 21, "PARAMETRIC EQ", tab == 1, true, false, 8.5f, 4.0f);
}

void drawGateSwitch(GraphicsTarget& g, const EditorSession& session) {
    const bool on = parameterOn(session, param::Gt_En);
    drawPillButton(g, 744, 402, 90, 21, on ? "GATE: ACTIVE" : "GATE: BYPASS", on, false, false, 8.5f, 4.0f);
}

// The clock pill is lit in both states, as either clock is a valid choice; its text and colour
// tell them apart. The two chop pills show and flip the same parameter.
void drawGateClockAndChop(GraphicsTarget& g, const EditorSession& session) {
    const bool synced = parameterOn(session, param::Gt_Sync);
    const bool chop = parameterOn(session, param::Gt_Chop);
    drawPillButton(g, 598, 428, 64, 20, synced ? "SYNC" : "FREE HZ", true, !synced, false, 8.5f, 4.0f);
    drawPillButton(g, 668, 428, 104, 20, chop ? "L \u21C4 R : ON" : "L \u21C4 R : OFF", chop, false, false,
                   8.5f, 4.0f);
    drawPillButton(g, 778, 428, 56, 20, "CHOP", chop, true, false, 8.5f, 4.0f);
}

void drawMasterSwitches(GraphicsTarget& g, const EditorSession& session) {
    drawPillButton(g, 1048, 402, 76, 20, "SUB SAFE", parameterOn(session, param::SubSafe), false, false,
                   8.2f, 4.0f);
    drawPillButton(g, 1130, 402, 68, 20, "MATCH", parameterOn(session, param::AutoGn), true, false, 8.2f,
                   4.0f);
}

// SubSafe wins over the bass amount: with both on, only the mono text shows. Otherwise a Fatness
// of 0.4 reads 40%, and 0.05 or less reads BYPASSED and is the only inactive state. The active
// pointer may be null.
std::string lowEndStatusText(const EditorSession& session, bool* active) {
    std::string text;
    bool on = true;
    const float fatness = parameterValue(session, param::Fatness);
    if (parameterOn(session, param::SubSafe)) {
        text = "SUB SAFE: <140Hz MONO";
    } else if (fatness > 0.05f) {
        text = format("SUB ANCHOR: %.0f%% THICCC", 100.0 * fatness);
    } else {
        text = "SUB ANCHOR: BYPASSED";
        on = false;
    }
    if (active) *active = on;
    return cutToCharacters(text, 63);
}

std::string outputStatusText(const EditorSession& session, bool* active) {
    std::string text;
    bool on = true;
    if (parameterOn(session, param::AutoGn)) {
        const float gain = session.core.engine.telemetry.autoGainLinear.load(std::memory_order_relaxed);
        // The logarithm of 0 is minus infinity, so a gain of 0.0001 or less reads +0.0 dB. A gain
        // of 0.5 reads -6.0 dB and 2 reads +6.0 dB.
        const double db = gain > 0.0001f ? 20.0 * std::log10(static_cast<double>(gain)) : 0.0;
        text = format("BS.1770: %+.1f dB", db);
    } else {
        const double w = 200.0 * parameterValue(session, param::Width);
        // With matching off the pill stays lit only above the HAAS limit; a width of 0.5 reads
        // MATCH: OFF (100% W) and is unlit.
        if (parameterValue(session, param::Width) > 0.505f) {
            text = format("HAAS 3D: %.0f%%", w);
        } else {
            text = format("MATCH: OFF (%.0f%% W)", w);
            on = false;
        }
    }
    if (active) *active = on;
    return cutToCharacters(text, 63);
}

// These pills are switches as well: a press on the left one flips SubSafe and on the right one
// AutoGn, so their areas must match the entries in pressControls.
void drawMasterStatusPills(GraphicsTarget& g, const EditorSession& session) {
    bool lowActive = false;
    bool outActive = false;
    const std::string low = lowEndStatusText(session, &lowActive);
    const std::string out = outputStatusText(session, &outActive);
    drawPillButton(g, 868, 668, 161, 23, low, lowActive, false, false, 8.4f, 4.5f);
    drawPillButton(g, 1037, 668, 161, 23, out, outActive, true, false, 8.4f, 4.5f);
}

// UNDO and REDO light while their history has an entry, and A or B for the slot in use. The copy
// button is a plain action without a state, so it is never lit.
void drawUndoCompareButtons(GraphicsTarget& g, const EditorSession& session) {
    const int active = session.compare.active;
    drawPillButton(g, 500, 738, 46, 16, "UNDO", session.undoHistory.undoCount() > 0, false, false, 7.6f, 3.5f);
    drawPillButton(g, 550, 738, 46, 16, "REDO", session.undoHistory.redoCount() > 0, false, false, 7.6f, 3.5f);
    drawPillButton(g, 616, 738, 24, 16, "A", active == 0, true, false, 7.6f, 3.5f);
    drawPillButton(g, 644, 738, 24, 16, "B", active == 1, true, false, 7.6f, 3.5f);
    drawPillButton(g, 672, 738, 52, 16, "A \u2192 B", false, true, false, 7.6f, 3.5f);
}

void drawTypedEntryBox(GraphicsTarget& g, float cx, float cy, float r, const TypedEntry& entry) {
    if (entry.target < 0 || entry.text.empty()) return;
    const float x = cx - 44.0f;
    float y = cy - r - 30.0f;
    // A box that would start above y 4 goes below the control instead: a centre at 50 with radius
    // 24 gives -4, so the box moves to 96.
    if (y < 4.0f) y = cy + r + 22.0f;
    drawRoundedBox(g, x, y, 88.0f, 21.0f, 4.5f, Fill::solid(0xF2080D16),
                   Pen::solid(palette::kGoldLight, 1.35f));
    // The underscore is a fixed caret after the typed text.
    g.drawText("KEY: " + entry.text + "_", makeFont(kEditorFont, 10.0f, FontStyle::Bold),
               {x, y, 88.0f, 21.0f}, TextFormat::centred(), palette::kGoldLight);
}

void paintTypedEntry(GraphicsTarget& g, const EditorSession& session) {
    const TypedEntry& entry = session.editor.typedEntry;
    // Tested here as well as in drawTypedEntryBox, so that a paint with nothing typed does not
    // build the knob list.
    if (entry.target < 0 || entry.text.empty()) return;
    // The list holds only the knobs on show, so an entry for the gate knob that the sync switch
    // has swapped out draws no box.
    for (const KnobSpec& k : buildKnobList(parameterOn(session, param::Gt_Sync))) {
        if (k.parameter == entry.target) {
            drawTypedEntryBox(g, k.cx, k.cy, k.radius, entry);
            return;
        }
    }
    // The meters are not in the knob list, so fixed points with a radius of 10 stand in for them.
    // The box spans x 64 to 152 to the right of the input meter, or 1128 to 1216 to the left of
    // the output meter, starting at y 650.
    if (entry.target == param::InGain) drawTypedEntryBox(g, 108, 690, 10, entry);
    if (entry.target == param::OutGain) drawTypedEntryBox(g, 1172, 690, 10, entry);
}

} // namespace zephyl
