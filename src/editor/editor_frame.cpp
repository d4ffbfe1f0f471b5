#include "editor/editor_frame.h"

#include "editor/interaction.h"
#include "editor/layout.h"
#include "editor/vault_link.h"
#include "plugin/plugin_instance.h"

#include <algorithm>

namespace zephyl {

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kMovingLevel = 0.0004f;
constexpr float kMovingPeak = 0.001f;

// Steps whose behaviour belongs to other units keep their place in the tick and the frame;
// until those units land they do nothing.
void advanceMeterBallistics(PluginInstance&) {}
void paintPresetBrowser(GraphicsTarget&, PluginInstance&) {}

void setFrameModes(GraphicsTarget& g) {
    g.setSmoothing(SmoothingMode::HighQuality);
    g.setTextRendering(TextRenderingMode::ClearTypeGridFit);
}

bool levelsMoving(const PluginInstance& instance) {
    const EngineTelemetry& t = instance.engine.telemetry;
    const EditorWindow& ed = instance.editor;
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

} // namespace

RectI presentArea(RectI paintRect, int w, int h, bool fullRedraw) {
    const int x = std::max(paintRect.x, 0);
    const int y = std::max(paintRect.y, 0);
    const int aw = std::min(paintRect.x + paintRect.w, w) - x;
    const int ah = std::min(paintRect.y + paintRect.h, h) - y;
    if (fullRedraw || aw < 1 || ah < 1) return {0, 0, w, h};
    return {x, y, aw, ah};
}

void paintEditor(WindowHost& host, PluginInstance& instance, const ClipRegion* updateRegion,
                 RectI paintRect) {
    const int w = host.clientWidth();
    const int h = host.clientHeight();
    if (w <= 0 || h <= 0) return;

    bool freshBack = false;
    if (!host.prepareLayer(EditorLayer::BackBuffer, w, h, freshBack)) return;
    bool freshStatic = false;
    const bool haveStatic = host.prepareLayer(EditorLayer::Static, w, h, freshStatic);
    if (haveStatic && freshStatic) {
        if (std::unique_ptr<GraphicsTarget> s = host.layerTarget(EditorLayer::Static))
            paintStaticLayer(*s, w, h);
    }

    const bool fullRedraw = instance.editor.presetBrowserOpen;
    const RectI area = presentArea(paintRect, w, h, fullRedraw);
    if (haveStatic) host.copyStaticToBack(area);

    if (std::unique_ptr<GraphicsTarget> g = host.layerTarget(EditorLayer::BackBuffer)) {
        if (updateRegion && !fullRedraw) g->setClip(*updateRegion);
        setFrameModes(*g);
        paintDynamicContent(*g, instance, w, h);
    }
    if (instance.editor.presetBrowserOpen) {
        if (std::unique_ptr<GraphicsTarget> g = host.layerTarget(EditorLayer::BackBuffer)) {
            setFrameModes(*g);
            paintPresetBrowser(*g, instance);
        }
    }
    host.present(area);
}

void editorTick(PluginInstance& instance, WindowHost& host) {
    EditorWindow& ed = instance.editor;

    TypedEntry& entry = ed.typedEntry;
    if (!entry.text.empty() && host.tickCountMs() - entry.lastKeyTimeMs > kTypedEntryTimeoutMs) {
        entry.text.clear();
        entry.lastKeyTimeMs = 0;
    }

    const bool thrown = instance.throwEnabled && advanceThrowMotion(instance);

    if (instance.vaultSavePending && host.steadyNowNs() - instance.lastEditTime > kVaultDebounceNs) {
        if (vaultLink().saveNow) vaultLink().saveNow(instance);
        instance.vaultSavePending = false;
    }

    if (ed.restoredTicks > 0) --ed.restoredTicks;

    advanceMeterBallistics(instance);

    auto& row = ed.spectrumHistory[static_cast<size_t>(ed.spectrumRow % kSpectrumHistoryRows)];
    for (int i = 0; i < kSpectrumHistoryBins; ++i)
        row[static_cast<size_t>(i)] =
            instance.engine.telemetry.notchSpectrum[static_cast<size_t>(i)].load(std::memory_order_relaxed);
    ed.spectrumRow = (ed.spectrumRow + 1) % kSpectrumHistoryRows;

    // A background check ended (or began): its badge, and the banner row that appears or goes
    // with an available update, show the new state without waiting for another repaint.
    if (instance.updateClient.takeStateChange()) {
        host.invalidateRect({1052, 11, 116, 26});
        host.invalidateRect({0, 48, host.clientWidth(), 27});
    }

    const bool moving = levelsMoving(instance);
    if (moving) {
        ed.orbitPhase += 0.06f;
        if (ed.orbitPhase >= kTwoPi) ed.orbitPhase -= kTwoPi;
    }

    if (moving || thrown || editorBusy(ed) || ed.restoredTicks > 0) {
        ed.animating = true;
        host.invalidate();
    } else if (ed.animating) {
        ed.animating = false;
        host.invalidate(); // one more frame so the resting state is drawn
    }
}

void clearKnobFaces(PluginInstance& instance) {
    instance.editor.knobFaceCache.clear();
}

} // namespace zephyl
