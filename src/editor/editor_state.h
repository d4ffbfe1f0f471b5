#pragma once
// EditorWindow: the editor's state inside the plug-in session. It lives as long as the
// session, not the window, so closing and reopening the editor keeps it. User-interface thread.

#include "graphics/graphics_target.h"
#include "editor/user_presets.h"
#include "editor/visualizers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zephyl {

constexpr int kEditorWidth = 1280;
constexpr int kEditorHeight = 760;
constexpr int kSpectrumHistoryRows = 8;
constexpr int kSpectrumHistoryBins = 32;

struct TypedEntry {
    int target = -1; // parameter being typed into, -1 for none
    std::string text;
    uint64_t lastKeyTimeMs = 0; // system tick count of the last key, 0 when none
};

// The flick motion of a rate knob (only P_Rate and F_Rate use theirs).
struct ThrowState {
    bool held = false;
    int pressY = 0;
    int lastY = 0;
    int64_t lastSampleTimeNs = 0;
    float velocityEstimate = 0.0f; // pixels per millisecond, positive upwards
    float throwVelocity = 0.0f;    // normalised value per timer tick
    float damping = 0.022f;
    float bounce = 0.75f;
};

struct PresetBrowserState {
    int category = 0;
    int scroll = 0;
    int hoverCategory = -1;
    int hoverRow = -1;
    bool closeHover = false;
    // The user's presets and favourite marks as last read from their folder (on opening and
    // after each write), the typed name / search text, the user preset last chosen (-1: none),
    // whether DELETE waits for its confirming press, and the last write's outcome.
    std::vector<UserPreset> userPresets;
    std::set<std::string> favourites;
    std::string search;
    int selectedUser = -1;
    bool deleteArmed = false;
    std::string notice;
};

// An off-screen GDI layer: memory device context, 32-bit top-down DIB section, the bitmap that
// was selected before it, the pixels and the size it was made for. The handles are opaque here;
// only the Windows layer creates and releases them.
struct OffscreenLayer {
    void* dc = nullptr;
    void* bitmap = nullptr;
    void* previousBitmap = nullptr;
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Knob faces by radius; each bitmap is owned by the cache.
using KnobFaceCache = std::unordered_map<int, std::unique_ptr<Bitmap>>;

// The EQ editor's response curve in plot coordinates and the band count and band key it was
// computed for: 100 points of log frequency, and the same closed along the 0 dB line.
constexpr int kEqCurvePoints = 100;
struct EqCurveCache {
    int count = 0;
    uint32_t key = 0;
    std::array<PointF, kEqCurvePoints> curve{};
    std::array<PointF, kEqCurvePoints + 2> fill{};
};

struct EditorWindow {
    uintptr_t gdiplusToken = 0; // copy of the process-wide start-up token
    OffscreenLayer backBuffer;
    OffscreenLayer staticLayer;
    OffscreenLayer backdrop;
    // The component (its index in the session's list) whose backdrop the Backdrop layer holds
    // (-1: none); for the paint under way, it was copied into the back buffer, so the
    // component's painter leaves it out.
    int backdropOwner = -1;
    bool backdropInLayer = false;
    KnobFaceCache knobFaceCache;
    bool animating = false;

    TypedEntry typedEntry;
    int hoveredKnob = -1;
    int headerHover = 0; // 0 none, 1 previous preset, 2 preset display, 3 next preset
    int meterHover = -1; // 0 input, 1 output, -1 neither
    int dotHover = -1;   // 0 power, 1 and 2 the hide dots
    bool throwHover = false;
    bool recoverHover = false;
    bool feedbackHover = false;
    bool updateBadgeHover = false;

    bool presetBrowserOpen = false;
    PresetBrowserState presetBrowser;

    float orbitPhase = 0.0f; // radians
    // The sweep positions the orbit's dots show, taken from the telemetry when the timer
    // repaints the dots (or the first paint after an open), so that a paint draws the dots where
    // the tick invalidated them.
    float orbitPhaserShown = 0.5f;
    float orbitFlangerShown = 0.5f;
    std::array<ThrowState, 48> throwStates{};

    bool inputMeterDrag = false;
    bool outputMeterDrag = false;
    bool inputMeterRelative = false;
    bool outputMeterRelative = false;
    // Input L, input R, output L, output R.
    std::array<float, 4> smoothedLevels{};
    std::array<float, 4> peakLevels{};
    std::array<int, 4> holdCounters{};

    int dragParameter = -1;
    int dragStartY = 0;
    float dragStartValue = 0.0f;
    int gateStepDrag = -1;

    std::array<std::array<float, kSpectrumHistoryBins>, kSpectrumHistoryRows> spectrumHistory{};
    int spectrumRow = 0;

    int centreTab = 1; // 0 waterfall, 1 EQ editor
    int draggedEqBand = -1;
    bool eqDepthDrag = false;
    bool eqRateDrag = false;

    int restoredTicks = 0; // timer ticks left to show "RESTORED"

    EqCurveCache eqCurve;
    // The spectrum bins the EQ plot shows, taken from the telemetry on the ticks that repaint it
    // (and the first paint after an open), so that a paint draws the outline the tick invalidated.
    std::array<float, kSpectrumHistoryBins> eqSpectrumShown{};

    // What the previous timer tick saw, so that a tick repaints only the areas whose content
    // changed: parameter values (from any writer, the host's automation included), the gate's
    // playing step, the output meter's clip look, what each meter showed (input, output) and the
    // master status pills' texts.
    std::array<float, 48> tickParameters{};
    std::array<MeterLook, 2> tickMeterLooks;
    std::array<RectI, 3> tickOrbitDots{};
    uint32_t tickEqPlotKey = 0;
    int tickGateStep = -1;
    bool tickOutputClipping = false;
    std::string tickStatusPills;
};

} // namespace zephyl
