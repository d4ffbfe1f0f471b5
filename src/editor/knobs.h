#pragma once
// The editor's controls as they are drawn: the 24 rotary knobs (table, value texts, painter and
// the cached 4x-supersampled faces), the pill-button selectors, switches, tabs and header
// buttons, the two master status pills, the header dots and the typed-entry box.
// User-interface thread.

#include "editor/editor_state.h"
#include "graphics/graphics_target.h"

#include <array>
#include <memory>
#include <string>

namespace zephyl {

struct EditorSession;

struct KnobSpec {
    int parameter;
    float cx;
    float cy;
    float radius;
    const char* caption;
    bool gold;
    bool bipolar;
    bool ticks;
};

constexpr int kKnobCount = 24;

// The knob table in drawing and hit-testing order; row 18 follows whether the gate is synced.
std::array<KnobSpec, kKnobCount> buildKnobList(bool gateSynced);

// Value text shown under a knob (any index 0..47; value clamped to 0..1).
// delayMode is trunc(F_Mode x 5.99) clamped to 0..5.
std::string formatKnobValue(int parameter, float value, bool phaserSynced, bool delaySynced, int delayMode);

// One knob centred on (cx, cy) with radius r: ticks, cached face, track, value arc and glow,
// typing ring, pointer, caption and value text.
void drawKnob(GraphicsTarget& g, KnobFaceCache& faceCache, float cx, float cy, float r, float value,
              const std::string& caption, const std::string& valueText, bool bipolar, bool hovered,
              bool typingTarget, bool dragged, bool gold, bool ticks);

// A new (2R + 12)-pixel square knob face rendered at four times that size and scaled down with
// high-quality bicubic interpolation; null when a bitmap cannot be made.
std::unique_ptr<Bitmap> renderKnobFace(GraphicsTarget& g, int R);

// Face radius used for a knob of radius r.
int knobFaceRadius(float r);

// The 24 knobs from the session's values and editor state, each skipped when its area lies
// outside the clip.
void paintKnobs(GraphicsTarget& g, EditorSession& session);

// The small switches and choice buttons beside the knobs they belong to: each LFO's wave beside
// its rate, the feedback polarity beside the resonance or feedback, the tempo-sync switch beside
// the division; and the EQ's on/off switch in the centre section's title row (EQ tab only). A
// press toggles a switch and steps a choice on, wrapping; the wheel steps a choice either way.
struct SideButtonSpec {
    int parameter;
    float x, y, w, h;
    bool gold;
    bool eqTabOnly;
};
constexpr int kSideButtonCount = 7;
const std::array<SideButtonSpec, kSideButtonCount>& sideButtons();
// The button's text for a value of its parameter ("SINE", "FB-", "SYNC", "EQ: ON").
std::string sideButtonText(int parameter, float value);
// Whether the button shows lit: a switch that is on, a choice always.
bool sideButtonLit(int parameter, float value);
// The button at (x, y) for the centre tab shown (inclusive edges), or null.
const SideButtonSpec* sideButtonAt(int centreTab, float x, float y);
// The value a press (step +1) or a wheel notch (step +1 or -1) gives the button's parameter.
float sideButtonNextValue(int parameter, float value, int step);
void drawSideButtons(GraphicsTarget& g, const EditorSession& session);

// The control rows, drawn from the session's values and editor state.
void drawHeaderButtons(GraphicsTarget& g, const EditorSession& session, bool vaultBackupExists);
void drawHeaderDots(GraphicsTarget& g, const EditorSession& session);
void drawPhaserModeSelector(GraphicsTarget& g, const EditorSession& session);
void drawDelayModeSelector(GraphicsTarget& g, const EditorSession& session);
void drawTopologySelector(GraphicsTarget& g, const EditorSession& session);
void drawCentreTabs(GraphicsTarget& g, const EditorSession& session);
void drawGateSwitch(GraphicsTarget& g, const EditorSession& session);
void drawGateClockAndChop(GraphicsTarget& g, const EditorSession& session);
void drawMasterSwitches(GraphicsTarget& g, const EditorSession& session);
void drawMasterStatusPills(GraphicsTarget& g, const EditorSession& session);
// UNDO and REDO (lit while there is a step to take) and the A/B compare buttons (the slot that
// plays lit) in the bottom row.
void drawUndoCompareButtons(GraphicsTarget& g, const EditorSession& session);

// Texts of the header preset display and the two master status pills.
std::string presetDisplayText(const EditorSession& session);
std::string lowEndStatusText(const EditorSession& session, bool* active);
std::string outputStatusText(const EditorSession& session, bool* active);

// "KEY: <text>_" above (or, near the top, below) the knob of centre (cx, cy) and radius r.
// Drawn only while the entry has a target and text.
void drawTypedEntryBox(GraphicsTarget& g, float cx, float cy, float r, const TypedEntry& entry);
// The box for the current typed entry, placed at its knob or side meter.
void paintTypedEntry(GraphicsTarget& g, const EditorSession& session);

// Shared helpers for the editor's painters.
float parameterValue(const EditorSession& session, int index);
bool parameterOn(const EditorSession& session, int index);
// UTF-8 text cut to at most maxChars characters (the fixed wide-character buffers of the editor).
std::string cutToCharacters(std::string text, size_t maxChars);

} // namespace zephyl
