#include "editor/editor_frame.h"

#include "editor/editor_component.h"
#include "editor/editor_platform.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "editor/layout.h"
#include "editor/vault_link.h"
#include "editor/visualizers.h"
#include "core/parameters.h"
#include "editor/editor_scale.h"
#include "editor/editor_session.h"
#include "graphics/scaled_target.h"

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

bool editorBusy(const EditorSession& session) {
    const EditorWindow& ed = session.editor;
    if (ed.dragParameter >= 0 || ed.inputMeterDrag || ed.outputMeterDrag ||
        (ed.typedEntry.target >= 0 && !ed.typedEntry.text.empty()))
        return true;
    return std::any_of(session.components.begin(), session.components.end(),
                       [&session](const auto& c) { return c->busy(session); });
}

// The components' share of a tick; `invalidate` only for those shown.
void tickComponents(EditorSession& session, WindowHost& host, ComponentTick t) {
    const bool invalidate = t.invalidate;
    for (const auto& c : session.components) {
        t.invalidate = invalidate && c->shown(session);
        c->tick(session, host, t);
    }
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

// The orbit's dots take the sweep positions the engine published last.
void showLiveTelemetry(EditorSession& session) {
    const EngineTelemetry& t = session.core.engine.telemetry;
    EditorWindow& ed = session.editor;
    ed.orbitPhaserShown = t.orbitPhaser.load(std::memory_order_relaxed);
    ed.orbitFlangerShown = t.orbitFlanger.load(std::memory_order_relaxed);
}

void rememberTickState(EditorSession& session) {
    EditorWindow& ed = session.editor;
    for (size_t p = 0; p < ed.tickParameters.size(); ++p)
        ed.tickParameters[p] = session.core.paramValues[p].load(std::memory_order_relaxed);
    ed.tickOutputClipping = outputClipping(ed);
    ed.tickMeterLooks = {meterLookOf(ed, false), meterLookOf(ed, true)};
    ed.tickStatusPills = statusPillTexts(session);
    ed.tickOrbitDots = orbitDotAreasOf(session);
}

// Invalidates what changed since the previous tick: the parts of the meters whose look changed,
// the orbit's dots while levels move, what changed of the components shown (their tick), the
// status pills when their texts changed (the loudness match moves with the audio), a knob whose
// value changed, and the whole window for a change whose effects reach further (a mode, a
// switch, the typed box or "RESTORED" going away).
void invalidateChanges(EditorSession& session, WindowHost& host, bool levelsMove, bool wholeWindow) {
    EditorWindow& ed = session.editor;
    bool meters = outputClipping(ed) != ed.tickOutputClipping;
    bool orbit = false;
    const bool pills = statusPillTexts(session) != ed.tickStatusPills;
    const std::array<MeterLook, 2> metersBefore = ed.tickMeterLooks;
    const std::array<RectI, 3> dotsBefore = ed.tickOrbitDots;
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
    const bool takeLive = levelsMove || orbit || wholeWindow;
    if (takeLive) showLiveTelemetry(session);
    rememberTickState(session);
    const ComponentTick step{
        .repaint = true, .takeLive = takeLive, .levelsMove = levelsMove, .invalidate = !wholeWindow};
    if (wholeWindow) {
        tickComponents(session, host, step);
        return host.invalidate();
    }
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
    tickComponents(session, host, step);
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
    // Layers, copies, the update region and presenting are in window pixels; painters draw the
    // layout through a target scaled by the session's factor.
    const int w = host.clientWidth();
    const int h = host.clientHeight();
    if (w <= 0 || h <= 0) return;
    const float scale = session.scale;
    const auto layout = [scale](GraphicsTarget& g) {
        return scale == 1.0f ? std::unique_ptr<GraphicsTarget>() : scaledTarget(g, scale);
    };
    const auto painter = [](GraphicsTarget& g, const std::unique_ptr<GraphicsTarget>& scaled) -> GraphicsTarget& {
        return scaled ? *scaled : g;
    };
    const int lw = static_cast<int>(std::lround(w / static_cast<double>(scale)));
    const int lh = static_cast<int>(std::lround(h / static_cast<double>(scale)));
    // Knob faces and the layers made at another factor are made again.
    const bool rescaled = session.knobFacesScale != scale;
    if (rescaled) {
        clearKnobFaces(session);
        session.knobFacesScale = scale;
    }

    bool freshBack = false;
    if (!host.prepareLayer(EditorLayer::BackBuffer, w, h, freshBack)) return;
    // The first paint after an open shows the whole window: the dots and what the components show
    // (the EQ plot's spectrum, the gate's playing step) start from the telemetry as it is.
    if (freshBack) {
        showLiveTelemetry(session);
        session.editor.tickOrbitDots = orbitDotAreasOf(session);
        for (const auto& c : session.components)
            c->startShowing(session);
    }
    bool freshStatic = false;
    const bool haveStatic = host.prepareLayer(EditorLayer::Static, w, h, freshStatic);
    freshStatic = freshStatic || rescaled;
    if (haveStatic && freshStatic) {
        if (std::unique_ptr<GraphicsTarget> s = host.layerTarget(EditorLayer::Static))
            paintStaticLayer(painter(*s, layout(*s)), lw, lh);
    }

    // A shown overlay covers the window: every frame under it is presented whole.
    const bool fullRedraw =
        std::any_of(session.components.begin(), session.components.end(), [&session](const auto& c) {
            return c->place() == ComponentPlace::Overlay && c->shown(session);
        });
    const RectI area = presentArea(paintRect, w, h, fullRedraw);
    // Only the update region's own rectangles are refreshed and shown: the rest of the back
    // buffer keeps the previous frame, so it stays a whole picture when the region is scattered
    // (the two meters, the orbit and the centre display at opposite ends of the window).
    std::vector<RectI> pieces;
    if (updateRegion && !fullRedraw)
        for (const RectI& r : updateRegion->rects)
            if (const RectI c = intersect(r, area); c.w > 0 && c.h > 0) pieces.push_back(c);
    if (pieces.empty()) pieces.push_back(area);
    // What does not move of a shown component with a backdrop (the EQ plot's box, regions, grids
    // and their labels: a score of GDI+ text calls, each rasterised glyph by glyph under wine;
    // the waterfall's rounded box and grid) is drawn once over a copy of the static layer and
    // copied in like the static layer, so a tick draws only what moves. Showing another
    // component redraws it.
    EditorWindow& ed = session.editor;
    ed.backdropInLayer = false;
    int owner = -1;
    for (size_t i = 0; i < session.components.size() && owner < 0; ++i) {
        const EditorComponent& c = *session.components[i];
        if (c.shown(session) && c.backdropArea().w > 0 && c.backdropArea().h > 0) owner = static_cast<int>(i);
    }
    const RectI backdropArea =
        owner >= 0 ? scaleOutward(session.components[static_cast<size_t>(owner)]->backdropArea(), scale) : RectI{};
    if (haveStatic && owner >= 0) {
        const int bw = backdropArea.x + backdropArea.w;
        const int bh = backdropArea.y + backdropArea.h;
        bool freshBackdrop = false;
        if (bw <= w && bh <= h && host.prepareLayer(EditorLayer::Backdrop, bw, bh, freshBackdrop)) {
            if (freshBackdrop || freshStatic || ed.backdropOwner != owner) {
                ed.backdropOwner = -1;
                host.copyLayer(EditorLayer::Static, EditorLayer::Backdrop, backdropArea);
                if (std::unique_ptr<GraphicsTarget> target = host.layerTarget(EditorLayer::Backdrop)) {
                    const std::unique_ptr<GraphicsTarget> scaled = layout(*target);
                    GraphicsTarget& b = painter(*target, scaled);
                    setFrameModes(b);
                    session.components[static_cast<size_t>(owner)]->paintBackdrop(b);
                    ed.backdropOwner = owner;
                }
            }
            ed.backdropInLayer = ed.backdropOwner == owner;
        }
    }
    if (haveStatic)
        for (const RectI& piece : pieces) {
            host.copyStaticToBack(piece);
            if (!ed.backdropInLayer) continue;
            if (const RectI c = intersect(piece, backdropArea); c.w > 0 && c.h > 0)
                host.copyLayer(EditorLayer::Backdrop, EditorLayer::BackBuffer, c);
        }

    if (std::unique_ptr<GraphicsTarget> target = host.layerTarget(EditorLayer::BackBuffer)) {
        if (updateRegion && !fullRedraw) target->setClip(*updateRegion);
        const std::unique_ptr<GraphicsTarget> scaled = layout(*target);
        GraphicsTarget& g = painter(*target, scaled);
        setFrameModes(g);
        paintDynamicContent(g, session, lw, lh);
        paintScaleControl(g, session);
    }
    for (const auto& c : session.components) {
        if (c->place() != ComponentPlace::Overlay || !c->shown(session)) continue;
        if (std::unique_ptr<GraphicsTarget> target = host.layerTarget(EditorLayer::BackBuffer)) {
            const std::unique_ptr<GraphicsTarget> scaled = layout(*target);
            GraphicsTarget& g = painter(*target, scaled);
            setFrameModes(g);
            if (g.isVisible(c->bounds())) c->paint(g, session);
        }
    }
    for (const RectI& piece : pieces)
        host.present(piece);
}

void editorTick(EditorSession& session, WindowHost& window) {
    LayoutHost host(window, session.scale); // the tick's rectangles are in layout units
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
    if (moving || thrown || editorBusy(session) || ed.restoredTicks > 0) {
        ed.animating = true;
        invalidateChanges(session, host, moving, restoredEnding || entryExpired);
    } else if (ed.animating) {
        ed.animating = false;
        host.invalidate(); // one more frame so the resting state is drawn
        showLiveTelemetry(session);
        rememberTickState(session);
        tickComponents(session, host, {.repaint = true, .takeLive = true});
    } else {
        tickComponents(session, host, {});
    }

    // Last, as it may show the update panel, whose own message loop runs further ticks.
    if (platformHooks().pollUpdateFlow) platformHooks().pollUpdateFlow(session);
}

void clearKnobFaces(EditorSession& session) {
    session.editor.knobFaceCache.clear();
}

} // namespace zephyl
