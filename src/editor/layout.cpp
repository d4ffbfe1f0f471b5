/*
 * Paints the editor window in two layers. The static layer takes only the window size and draws
 * the background, title block, panel frames, footers and version line. The dynamic layer reads the
 * session and draws what changes with it, testing areas against the clip so that a small repaint
 * does not redraw the whole window. Both layers use the same fixed pixel coordinates, so a panel
 * moved in the tables also needs its clip areas and the positions in the painters moved. Within a
 * layer, call order is stacking order.
 */
#include "editor/layout.h"

#include "editor/knobs.h"
#include "graphics/toolkit.h"
#include "editor/vault_link.h"
#include "editor/visualizers.h"
#include "editor/editor_component.h"
#include "core/parameters.h"
#include "editor/editor_session.h"
#include "update/update_badge.h"

#include <algorithm>
#include <cstdio>

namespace zephyl {

namespace {

// One panel frame, passed field by field to drawPanel; a null title or subtitle marks a panel that
// has none in the static layer.
struct PanelRow {
    RectF rect;
    const char* title;
    bool gold;
    const char* subtitle;
    float corner;
};

// Three columns with 10-pixel gaps (70 to 424, 434 to 846, 856 to 1210) and two rows (58 to 384,
// 394 to 732), between side strips that span both rows. The upper centre panel has no title here
// because its title follows the selected tab and is drawn by paintSection02.
constexpr PanelRow kPanels[] = {
    {{12, 58, 48, 674}, nullptr, false, nullptr, 7},
    {{1220, 58, 48, 674}, nullptr, true, nullptr, 7},
    {{70, 58, 354, 326}, "01 // ANALOG PHASER LADDER", false, "74-JFET OPTICAL", 8},
    {{434, 58, 412, 326}, nullptr, false, nullptr, 8},
    {{856, 58, 354, 326}, "03 // FLANGER & CHORUS", true, "BBD / TZF / CHORUS", 8},
    {{70, 394, 354, 338}, "04 // ROUTING & ANALOG TONE", true, "2X ADAA BUS", 8},
    {{434, 394, 412, 338}, "05 // 16-STEP TRANCE GATE", false, nullptr, 8},
    {{856, 394, 354, 338}, "06 // MASTER SOUNDSTAGE", true, nullptr, 8},
};

struct FooterRow {
    RectF rect;
    const char* text;
};

// Each rectangle is its panel inset by 10 pixels at the sides and ending 6 above the bottom edge:
// for the panel at x 70, 70 + 10 = 80, 354 - 20 = 334 and 364 + 14 = 378 against 384. The upper
// centre panel has no footer.
constexpr FooterRow kFooters[] = {
    {{80, 364, 334, 14}, "ANALOG OPTICAL MATRIX  //  6-MODE PHASE SHIFTER"},
    {{866, 364, 334, 14}, "ANALOG BBD FLANGE  //  2-VOICE CHORUS  //  3-VOICE ENSEMBLE"},
    {{80, 712, 334, 14}, "MIL-STD TRANSFORMER  //  SUB-BASS MONO ANCHOR (<160 Hz)"},
    {{444, 712, 392, 14}, "DISCRETE OP-AMP VCA  //  DRAG STEPS TO SCULPT PATTERN"},
    {{866, 712, 334, 14}, "BALANCED OUT STAGE  //  ZERO-LATENCY ANALOG BLEND"},
};

// The side meters and the orbit display, drawn from the levels the timer smooths.
void paintLevelMeter(GraphicsTarget& g, const EditorSession& session, bool output) {
    const EditorWindow& ed = session.editor;
    // The level arrays hold the input pair at 0 and 1 and the output pair at 2 and 3.
    const size_t c = output ? 2 : 0;
    const int p = output ? param::OutGain : param::InGain;
    const float v = parameterValue(session, p);
    // The two gains have different ranges over the same 0 to 1 value: the input runs from -24 to
    // +24 and the output from -24 to +12, so 0.5 gives 0 on the input but -6 on the output.
    drawLevelMeter(g, output ? 1220.0f : 12.0f, output, ed.smoothedLevels[c], ed.smoothedLevels[c + 1],
                   ed.peakLevels[c], ed.peakLevels[c + 1], v, (output ? 36.0f : 48.0f) * v - 24.0f,
                   output ? ed.outputMeterDrag : ed.inputMeterDrag, ed.typedEntry.target == p,
                   ed.meterHover == (output ? 1 : 0));
}
void paintOrbit(GraphicsTarget& g, const EditorSession& session) {
    using namespace param;
    const auto v = [&session](int p) { return parameterValue(session, p); };
    const EditorWindow& ed = session.editor;
    drawOrbit(g, v(P_Dpth), v(P_Sprd), ed.orbitPhaserShown, v(F_Dpth), v(F_Sprd), ed.orbitFlangerShown,
              v(Width), v(DryWet), ed.smoothedLevels[2], ed.smoothedLevels[3], ed.orbitPhase);
}

void paintHeader(GraphicsTarget& g, EditorSession& session, int w) {
    // The callback can be unset, so it is tested before the call; without one the buttons are
    // drawn as if no backup exists.
    drawHeaderButtons(g, session, vaultLink().hasBackup && vaultLink().hasBackup());
    update::paintBadge(g, update::kBadgeRect, session.updateClient, session.editor.updateBadgeHover);
    drawHeaderDots(g, session);
    // The same condition sets the height of the header's clip test in paintDynamicContent, so the
    // two must stay in step or a repaint of the banner's lower part would be skipped.
    if (updateBannerShown(session))
        update::paintBanner(g, static_cast<float>(w), session.updateClient.record().remoteVersion,
                            session.editor.updateBadgeHover);
}

// The components shown at a place, each where its bounds meet the clip.
void paintComponents(GraphicsTarget& g, EditorSession& session, ComponentPlace place) {
    // Components paint in list order, so a later one covers an earlier one where they overlap.
    for (const auto& c : session.components)
        if (c->place() == place && c->shown(session) && g.isVisible(c->bounds())) c->paint(g, session);
}

void paintSection02(GraphicsTarget& g, EditorSession& session) {
    // Tab 1 is the EQ; every other value gets the waterfall title.
    const bool eq = session.editor.centreTab == 1;
    // The title row ends above the display, which a timer tick repaints on its own.
    if (g.isVisible({434, 58, 412, 34})) {
        g.fillRectangle({445, 68.5f, 3, 11.5f}, Fill::solid(eq ? palette::kCyanAccent : palette::kCyanLight));
        g.drawText(eq ? "02 // 24-BAND EQ" : "02 // 3D WATERFALL",
                   makeFont(kEditorFont, 10.0f, FontStyle::Bold), {453, 67.5f, 0, 0}, TextFormat{},
                   palette::kPanelTitle);
        drawCentreTabs(g, session);
    }
    // Kept outside the title-row test, so a clip that touches only the display still paints it.
    paintComponents(g, session, ComponentPlace::CentreDisplay);
}

void paintGateHeader(GraphicsTarget& g, EditorSession& session) {
    drawGateSwitch(g, session);
    g.drawText("MODULATED STEREO VCA", makeFont(kEditorFont, 8.5f, FontStyle::Bold), {446, 431, 0, 0},
               TextFormat{}, palette::kMutedText);
    drawGateClockAndChop(g, session);
}

void paintMasterSection(GraphicsTarget& g, EditorSession& session) {
    drawMasterSwitches(g, session);
    paintOrbit(g, session);
    // Drawn after the switches and the orbit but before the pills, which therefore stay on top of
    // the glow.
    drawGlow(g, 1060, 438, 120, 120, 0x1EE2BC7A);
    drawMasterStatusPills(g, session);
}

void paintStatusLine(GraphicsTarget& g, const EditorSession& session) {
    TextFormat format;
    format.lineAlign = TextAlign::Centre;
    drawMarkedText(g, statusLineText(session), makeFont(kEditorFont, 9.0f, FontStyle::Regular),
                   {16, 736, 620, 18}, format, Fill::solid(palette::kSecondaryText));
}

} // namespace

void paintStaticLayer(GraphicsTarget& g, int w, int h) {
    // Both modes are set first because they govern the drawing that follows.
    g.setSmoothing(SmoothingMode::HighQuality);
    g.setTextRendering(TextRenderingMode::ClearTypeGridFit);
    drawBackground(g, static_cast<float>(w), static_cast<float>(h));
    drawTitleBlock(g, 16, 10, 17.5f);
    for (const PanelRow& p : kPanels)
        drawPanel(g, p.rect.x, p.rect.y, p.rect.w, p.rect.h, p.title, p.gold, p.subtitle, p.corner);
    for (const FooterRow& f : kFooters)
        g.drawText(f.text, makeFont(kEditorFont, 8.0f, FontStyle::Regular), f.rect, TextFormat::centred(),
                   palette::kMutedText);
    // Far alignment pins the line's end to x 1266 (620 + 646), so a longer text grows to the left.
    TextFormat far;
    far.align = TextAlign::Far;
    far.lineAlign = TextAlign::Centre;
    g.drawText(kVersionLine, makeFont(kEditorFont, 9.0f, FontStyle::Bold), {620, 736, 646, 18}, far,
               0xBE6EC4E8);
}

// Must pass the same values as paintOrbit, or the areas would no longer match the dots drawn. It
// reads the current levels and phase, so the result goes stale once either changes.
std::array<RectI, 3> orbitDotAreasOf(const EditorSession& session) {
    using namespace param;
    const auto v = [&session](int p) { return parameterValue(session, p); };
    const EditorWindow& ed = session.editor;
    return orbitDotAreas(orbitDots(v(P_Dpth), v(P_Sprd), ed.orbitPhaserShown, v(F_Dpth), v(F_Sprd),
                                   ed.orbitFlangerShown, ed.smoothedLevels[2], ed.smoothedLevels[3],
                                   ed.orbitPhase));
}

std::string statusLineText(const EditorSession& session) {
    using namespace param;
    const auto topologies = choiceNames(ChoiceList::Topologies);
    const auto phaserModes = choiceNames(ChoiceList::PhaserModes);
    const auto delayModes = choiceNames(ChoiceList::DelayModes);
    const char* route =
        topologies[static_cast<size_t>(parameterChoice(Topolgy, parameterValue(session, Topolgy)))];
    const char* phaser =
        phaserModes[static_cast<size_t>(parameterChoice(P_Mode, parameterValue(session, P_Mode)))];
    const char* mod =
        delayModes[static_cast<size_t>(parameterChoice(F_Mode, parameterValue(session, F_Mode)))];
    // Relaxed order is enough because the count is only displayed and no other data is read on the
    // strength of it.
    const int bands = session.core.engine.eq.bandCount.load(std::memory_order_relaxed);
    // The gate's enable switch is tested first, so a gate that is off reads "Bypass" even with
    // chop on.
    const char* gate = !parameterOn(session, Gt_En)     ? "Bypass"
                       : !parameterOn(session, Gt_Chop) ? "Active"
                                                         : "L\u21C4R Chop";
    char buf[512];
    std::snprintf(buf, sizeof buf, "Route: %s  |  Phaser: %s  |  Mod: %s  |  EQ: %d-Band  |  Gate: %s", route,
                  phaser, mod, bands, gate);
    // The limit counts characters, not bytes: the arrow in the chop text takes three bytes in
    // UTF-8 but counts as one.
    return cutToCharacters(buf, 127); // a 128-character buffer with its terminator
}

// Clip areas may be larger than what they guard but not smaller, or part of a control would be
// left unpainted. The input meter's area, for example, starts at (10, 56) and measures 52 by 678,
// which is its 48 by 674 panel with 2 pixels added on every side.
void paintDynamicContent(GraphicsTarget& g, EditorSession& session, int w, int h) {
    (void)h;
    const float fw = static_cast<float>(w);
    // The header's controls end at y 48; the update banner below them reaches y 76.
    if (g.isVisible({0, 0, fw, updateBannerShown(session) ? 76.0f : 48.0f})) paintHeader(g, session, w);
    if (g.isVisible({10, 56, 52, 678})) paintLevelMeter(g, session, false);
    if (g.isVisible({1218, 56, 52, 678})) paintLevelMeter(g, session, true);
    if (g.isVisible({70, 86, 354, 30})) drawPhaserModeSelector(g, session);
    if (g.isVisible({856, 86, 354, 30})) drawDelayModeSelector(g, session);
    if (g.isVisible({70, 422, 354, 30})) drawTopologySelector(g, session);
    if (g.isVisible({434, 58, 412, 326})) paintSection02(g, session);
    if (g.isVisible({434, 394, 412, 60})) paintGateHeader(g, session);
    // Called without a clip test here because each component is tested against its own bounds.
    paintComponents(g, session, ComponentPlace::GateSection);
    if (g.isVisible({856, 394, 354, 338})) paintMasterSection(g, session);
    paintKnobs(g, session); // each knob tests its own area
    drawSideButtons(g, session);
    // Comes after the knobs and side buttons so that the entry box lies over them.
    paintTypedEntry(g, session);
    if (g.isVisible({0, 734, 640, 24})) paintStatusLine(g, session);
    if (g.isVisible({498, 736, 228, 20})) drawUndoCompareButtons(g, session);
}

} // namespace zephyl
