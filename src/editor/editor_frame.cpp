#include "editor/editor_frame.h"

#include "editor/editor_platform.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "editor/layout.h"
#include "editor/vault_link.h"
#include "editor/visualizers.h"
#include "panels/eq_editor.h"
#include "panels/gate_step_editor.h"
#include "panels/preset_browser.h"
#include "panels/waterfall.h"
#include "core/parameters.h"
#include "editor/editor_session.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zephyl {

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kMovingLevel = 0.0004f;
constexpr float kMovingPeak = 0.001f;

void setFrameModes(GraphicsTarget& g) {
    g.setSmoothing(SmoothingMode::HighQuality);
    g.setTextRendering(TextRenderingMode::ClearTypeGridFit);
}

bool levelsMoving(const EditorSession& session) {
    const EngineTelemetry& t = session.core.engine.telemetry;
    const EditorWindow& ed = session.editor;
    const float raw[] = {
        t.meterInL.load(std::memory_order_relaxed), t.meterInR.load(std::memory_order_relaxed),
        t.meterOutL.load(std::memory_order_relaxed), t.meterOutR.load(std::memory_order_relaxed)};
    for (float v : raw)
        if (v > kMovingLevel) return true;
    return ed.smoothedLevels[0] > kMovingLevel || ed.smoothedLevels[2] > kMovingLevel ||
           ed.peakLevels[2] > kMovingPeak;
}

bool editorBusy(const EditorWindow& ed) {
    return ed.dragParameter >= 0 || ed.gateStepDrag >= 0 || ed.draggedEqBand >= 0 || ed.eqDepthDrag ||
           ed.eqRateDrag || ed.inputMeterDrag || ed.outputMeterDrag ||
           (ed.typedEntry.target >= 0 && !ed.typedEntry.text.empty());
}

// Areas a timer tick repaints. Everything else changes only through input, which repaints the
// whole window, or through parameter changes, found by comparing with the previous tick.
constexpr RectI kInputMeterArea{10, 56, 52, 678};
constexpr RectI kOutputMeterArea{1218, 56, 52, 678};
constexpr RectI kOrbitArea{866, 432, 168, 142};
// The low-end and output status pills (the output one follows the loudness match).
constexpr RectI kStatusPillsArea{866, 666, 334, 27};

// A knob with its caption, value text, glow and typed-entry box.
RectI knobArea(const KnobSpec& k) {
    const int left = static_cast<int>(std::floor(k.cx - k.radius - 36.0f));
    const int top = static_cast<int>(std::floor(k.cy - k.radius - 38.0f));
    const int size = static_cast<int>(std::ceil(2.0f * (k.radius + 38.0f))) + 1;
    return {left, top, size, size};
}

bool isOrbitParameter(int p) {
    using namespace param;
    return p == P_Dpth || p == P_Sprd || p == F_Dpth || p == F_Sprd || p == Width || p == DryWet;
}

// The output meter's red look, which recolours its label, read-out, handle and TRIM box.
bool outputClipping(const EditorWindow& ed) {
    return meterDb(std::max(ed.smoothedLevels[2], ed.smoothedLevels[3])) > 0.0f;
}

MeterLook meterLookOf(const EditorWindow& ed, bool output) {
    const size_t c = output ? 2 : 0;
    return meterLook(output, ed.smoothedLevels[c], ed.smoothedLevels[c + 1], ed.peakLevels[c],
                     ed.peakLevels[c + 1]);
}

// The parts of a meter whose look changed since the previous tick: the read-out, and the rows
// from the lowest to the highest segment that changed colour.
void invalidateMeterChanges(WindowHost& host, const MeterLook& before, const MeterLook& now, bool output) {
    if (now.readout != before.readout || now.clipping != before.clipping)
        host.invalidateRect(meterReadoutArea(output));
    int lowest = -1;
    int highest = -1;
    for (int i = 0; i < kMeterSegments; ++i)
        for (const int column : {0, kMeterSegments})
            if (now.segments[static_cast<size_t>(column + i)] !=
                before.segments[static_cast<size_t>(column + i)]) {
                if (lowest < 0) lowest = i;
                highest = i;
            }
    if (lowest >= 0) host.invalidateRect(meterSegmentRowsArea(output, lowest, highest));
}

std::string statusPillTexts(const EditorSession& session) {
    return lowEndStatusText(session, nullptr) + "|" + outputStatusText(session, nullptr);
}

// The orbit's dots and the EQ plot's spectrum take the values the engine published last.
void showLiveTelemetry(EditorSession& session) {
    const EngineTelemetry& t = session.core.engine.telemetry;
    EditorWindow& ed = session.editor;
    ed.orbitPhaserShown = t.orbitPhaser.load(std::memory_order_relaxed);
    ed.orbitFlangerShown = t.orbitFlanger.load(std::memory_order_relaxed);
    for (size_t i = 0; i < ed.eqSpectrumShown.size(); ++i)
        ed.eqSpectrumShown[i] = t.notchSpectrum[i].load(std::memory_order_relaxed);
}

void rememberTickState(EditorSession& session) {
    EditorWindow& ed = session.editor;
    for (size_t p = 0; p < ed.tickParameters.size(); ++p)
        ed.tickParameters[p] = session.core.paramValues[p].load(std::memory_order_relaxed);
    ed.tickGateStep = session.core.engine.telemetry.gateStep.load(std::memory_order_relaxed);
    ed.tickOutputClipping = outputClipping(ed);
    ed.tickMeterLooks = {meterLookOf(ed, false), meterLookOf(ed, true)};
    ed.tickStatusPills = statusPillTexts(session);
    ed.tickOrbitDots = orbitDotAreasOf(session);
    ed.tickEqPlotKey = eqPlotKey(session);
}

// Invalidates what changed since the previous tick: the parts of the meters whose look changed,
// the orbit's dots while levels move, where the EQ plot's spectrum moved (or the waterfall while
// levels move), the gate editor's columns when its step moved, the status pills when their texts
// changed (the loudness match moves with the audio), a knob whose value changed, and the whole
// window for a change whose effects reach further (a mode, a switch, the typed box or "RESTORED"
// going away).
void invalidateChanges(EditorSession& session, WindowHost& host, bool levelsMove, bool wholeWindow) {
    EditorWindow& ed = session.editor;
    const EngineTelemetry& t = session.core.engine.telemetry;
    bool meters = outputClipping(ed) != ed.tickOutputClipping;
    bool orbit = false;
    const int gateStep = t.gateStep.load(std::memory_order_relaxed);
    const int gateStepBefore = ed.tickGateStep;
    const bool pills = statusPillTexts(session) != ed.tickStatusPills;
    const std::array<MeterLook, 2> metersBefore = ed.tickMeterLooks;
    const std::array<RectI, 3> dotsBefore = ed.tickOrbitDots;
    const EqSpectrum spectrumBefore = ed.eqSpectrumShown;
    const uint32_t eqPlotBefore = ed.tickEqPlotKey;
    std::array<bool, kNumParams> knobMoved{};
    const auto knobs = buildKnobList(parameterOn(session, param::Gt_Sync));
    for (int p = 0; p < kNumParams && !wholeWindow; ++p) {
        if (session.core.paramValues[static_cast<size_t>(p)].load(std::memory_order_relaxed) ==
            ed.tickParameters[static_cast<size_t>(p)])
            continue;
        if (p == param::InGain || p == param::OutGain) {
            meters = true;
            continue;
        }
        const bool onKnob =
            std::any_of(knobs.begin(), knobs.end(), [p](const KnobSpec& k) { return k.parameter == p; });
        if (!onKnob) wholeWindow = true;
        knobMoved[static_cast<size_t>(p)] = true;
        orbit = orbit || isOrbitParameter(p); // the wedge, the figures or the read-out
    }
    // The dots move to the sweeps' new positions only on a tick that repaints them.
    if (levelsMove || orbit || wholeWindow) showLiveTelemetry(session);
    rememberTickState(session);
    if (wholeWindow) return host.invalidate();
    if (meters) {
        host.invalidateRect(kInputMeterArea);
        host.invalidateRect(kOutputMeterArea);
    } else {
        for (const bool output : {false, true})
            invalidateMeterChanges(host, metersBefore[output ? 1 : 0], ed.tickMeterLooks[output ? 1 : 0],
                                   output);
    }
    // Of the scope only the dots move while its settings stay: where they were and where they go.
    if (orbit) {
        host.invalidateRect(kOrbitArea);
    } else if (levelsMove) {
        for (const std::array<RectI, 3>* areas : {&dotsBefore, &std::as_const(ed.tickOrbitDots)})
            for (const RectI& r : *areas)
                if (r.w > 0) host.invalidateRect(r);
    }
    // Of the EQ editor only the plot moves: all of it when the curve or a node moved (a swinging
    // LFO), else only where the spectrum's outline moved. Its type buttons, read-out and LFO strip
    // change through input or a preset.
    if (ed.centreTab == 1) {
        if (ed.tickEqPlotKey != eqPlotBefore)
            host.invalidateRect(kEqPlotArea);
        else
            for (const RectI& r : eqSpectrumChangeAreas(spectrumBefore, ed.eqSpectrumShown))
                host.invalidateRect(r);
    } else if (levelsMove) {
        host.invalidateRect(kWaterfallArea);
    }
    // A playhead move changes only the columns it leaves and enters.
    if (gateStep != gateStepBefore)
        for (const int j : {gateStepBefore, gateStep})
            if (j >= 0 && j < kGateSteps) host.invalidateRect(gateStepColumnArea(j));
    if (pills) host.invalidateRect(kStatusPillsArea);
    for (const KnobSpec& k : knobs)
        if (knobMoved[static_cast<size_t>(k.parameter)]) host.invalidateRect(knobArea(k));
}

} // namespace

RectI intersect(RectI a, RectI b) {
    const int x = std::max(a.x, b.x);
    const int y = std::max(a.y, b.y);
    return {x, y, std::min(a.x + a.w, b.x + b.w) - x, std::min(a.y + a.h, b.y + b.h) - y};
}

RectI presentArea(RectI paintRect, int w, int h, bool fullRedraw) {
    const int x = std::max(paintRect.x, 0);
    const int y = std::max(paintRect.y, 0);
    const int aw = std::min(paintRect.x + paintRect.w, w) - x;
    const int ah = std::min(paintRect.y + paintRect.h, h) - y;
    if (fullRedraw || aw < 1 || ah < 1) return {0, 0, w, h};
    return {x, y, aw, ah};
}

void paintEditor(WindowHost& host, EditorSession& session, const ClipRegion* updateRegion,
                 RectI paintRect) {
    const int w = host.clientWidth();
    const int h = host.clientHeight();
    if (w <= 0 || h <= 0) return;

    bool freshBack = false;
    if (!host.prepareLayer(EditorLayer::BackBuffer, w, h, freshBack)) return;
    // The first paint after an open shows the whole window: the dots, the spectrum and the gate's
    // playing step start from the telemetry as it is.
    if (freshBack) {
        showLiveTelemetry(session);
        session.editor.tickGateStep = session.core.engine.telemetry.gateStep.load(std::memory_order_relaxed);
        session.editor.tickOrbitDots = orbitDotAreasOf(session);
        session.editor.tickEqPlotKey = eqPlotKey(session);
    }
    bool freshStatic = false;
    const bool haveStatic = host.prepareLayer(EditorLayer::Static, w, h, freshStatic);
    if (haveStatic && freshStatic) {
        if (std::unique_ptr<GraphicsTarget> s = host.layerTarget(EditorLayer::Static))
            paintStaticLayer(*s, w, h);
    }

    const bool fullRedraw = session.editor.presetBrowserOpen;
    const RectI area = presentArea(paintRect, w, h, fullRedraw);
    // Only the update region's own rectangles are refreshed and shown: the rest of the back
    // buffer keeps the previous frame, so it stays a whole picture when the region is scattered
    // (the two meters, the orbit and the centre display at opposite ends of the window).
    std::vector<RectI> pieces;
    if (updateRegion && !fullRedraw)
        for (const RectI& r : updateRegion->rects)
            if (const RectI c = intersect(r, area); c.w > 0 && c.h > 0) pieces.push_back(c);
    if (pieces.empty()) pieces.push_back(area);
    // What does not move of the centre display (the EQ plot's box, regions, grids and their
    // labels: a score of GDI+ text calls, each rasterised glyph by glyph under wine; the
    // waterfall's rounded box and grid) is drawn once over a copy of the static layer and copied
    // in like the static layer, so a tick draws only what moves. A tab change redraws it.
    EditorWindow& ed = session.editor;
    ed.backdropInLayer = false;
    const RectI backdropArea = ed.centreTab == 1 ? kEqPlotArea : kWaterfallArea;
    if (haveStatic) {
        const int bw = backdropArea.x + backdropArea.w;
        const int bh = backdropArea.y + backdropArea.h;
        bool freshBackdrop = false;
        if (bw <= w && bh <= h && host.prepareLayer(EditorLayer::Backdrop, bw, bh, freshBackdrop)) {
            if (freshBackdrop || freshStatic || ed.backdropTab != ed.centreTab) {
                ed.backdropTab = -1;
                host.copyLayer(EditorLayer::Static, EditorLayer::Backdrop, backdropArea);
                if (std::unique_ptr<GraphicsTarget> b = host.layerTarget(EditorLayer::Backdrop)) {
                    setFrameModes(*b);
                    if (ed.centreTab == 1)
                        paintEqBackdrop(*b);
                    else
                        paintWaterfallBackdrop(*b);
                    ed.backdropTab = ed.centreTab;
                }
            }
            ed.backdropInLayer = ed.backdropTab == ed.centreTab;
        }
    }
    if (haveStatic)
        for (const RectI& piece : pieces) {
            host.copyStaticToBack(piece);
            if (!ed.backdropInLayer) continue;
            if (const RectI c = intersect(piece, backdropArea); c.w > 0 && c.h > 0)
                host.copyLayer(EditorLayer::Backdrop, EditorLayer::BackBuffer, c);
        }

    if (std::unique_ptr<GraphicsTarget> g = host.layerTarget(EditorLayer::BackBuffer)) {
        if (updateRegion && !fullRedraw) g->setClip(*updateRegion);
        setFrameModes(*g);
        paintDynamicContent(*g, session, w, h);
    }
    if (session.editor.presetBrowserOpen) {
        if (std::unique_ptr<GraphicsTarget> g = host.layerTarget(EditorLayer::BackBuffer)) {
            setFrameModes(*g);
            paintPresetBrowser(*g, session);
        }
    }
    for (const RectI& piece : pieces)
        host.present(piece);
}

void editorTick(EditorSession& session, WindowHost& host) {
    EditorWindow& ed = session.editor;
    session.vaultSave.retry(); // a save another program's open handle held off lands now

    TypedEntry& entry = ed.typedEntry;
    const bool entryExpired =
        !entry.text.empty() && host.tickCountMs() - entry.lastKeyTimeMs > kTypedEntryTimeoutMs;
    if (entryExpired) {
        entry.text.clear();
        entry.lastKeyTimeMs = 0;
    }

    const bool thrown = session.core.throwEnabled && advanceThrowMotion(session);

    if (session.vaultSavePending && host.steadyNowNs() - session.lastEditTime > kVaultDebounceNs) {
        if (vaultLink().saveNow) vaultLink().saveNow(session);
        session.vaultSavePending = false;
    }

    const int restoredBefore = ed.restoredTicks;
    if (ed.restoredTicks > 0) --ed.restoredTicks;

    const EngineTelemetry& telemetry = session.core.engine.telemetry;
    advanceMeterBallistics(ed, {telemetry.meterInL.load(std::memory_order_relaxed),
                                telemetry.meterInR.load(std::memory_order_relaxed),
                                telemetry.meterOutL.load(std::memory_order_relaxed),
                                telemetry.meterOutR.load(std::memory_order_relaxed)});

    takeSpectrumSnapshot(session);

    // A check or the update flow moved on: its badge, and the banner row that appears or goes
    // with an available update, show the new state without waiting for another repaint.
    if (session.updateClient.takeStateChange()) {
        host.invalidateRect({1052, 11, 116, 26});
        host.invalidateRect({0, 48, host.clientWidth(), 27});
    }

    const bool moving = levelsMoving(session);
    if (moving) {
        ed.orbitPhase += 0.06f;
        if (ed.orbitPhase >= kTwoPi) ed.orbitPhase -= kTwoPi;
    }

    const bool restoredEnding = restoredBefore > 0 && ed.restoredTicks == 0;
    if (moving || thrown || editorBusy(ed) || ed.restoredTicks > 0) {
        ed.animating = true;
        invalidateChanges(session, host, moving, restoredEnding || entryExpired);
    } else if (ed.animating) {
        ed.animating = false;
        host.invalidate(); // one more frame so the resting state is drawn
        showLiveTelemetry(session);
        rememberTickState(session);
    }

    // Last, as it may show the update panel, whose own message loop runs further ticks.
    if (platformHooks().pollUpdateFlow) platformHooks().pollUpdateFlow(session);
}

void clearKnobFaces(EditorSession& session) {
    session.editor.knobFaceCache.clear();
}

} // namespace zephyl
