/*
 * Draws sixteen level bars and turns presses and drags across them into gate step levels in the
 * engine. A press inside the bar area captures the mouse and stores the step under the pointer in
 * gateStepDrag; while that field is 0 or more, pointer moves go on writing levels, and release
 * puts it back to -1. The playhead takes a separate path: tick copies the engine's step into
 * tickGateStep and invalidates the columns it left and entered, and the painter reads that copy.
 */
#include "panels/gate_step_editor.h"

#include "graphics/toolkit.h"
#include "core/parameters.h"
#include "editor/editor_session.h"
#include "editor/knobs.h"

#include <algorithm>
#include <string>

namespace zephyl {

namespace {

constexpr int kSteps = 16;

struct BarColours {
    Argb top;
    Argb bottom;
    Argb cap;
};

// [gate off, playing step, other step][cyan, gold]
constexpr BarColours kBarColours[3][2] = {
    {{0xAF5CA0C2, 0x78204258, 0xD286D0F0}, {0xAFB29262, 0x784A3A24, 0xD2E2BC7A}},
    {{0xFFA2E0F8, 0xEB2A7094, 0xFFF8FCFF}, {0xFFF6DAA2, 0xEB866030, 0xFFF8FCFF}},
    {{0xFF6EC4E8, 0xD71C4C68, 0xFFA2E0F8}, {0xFFE2BC7A, 0xD7604624, 0xFFF6DAA2}},
};

// Without chop, steps 1, 5, 9 and 13 get the bright label, the same steps under which paintStep
// draws a beat tick. With chop, the colour tells the channel, and a playing step turns bright in
// either one.
Argb labelColour(int j, bool playing, bool chop) {
    if (chop)
        return playing ? palette::kBrightText : j % 2 == 0 ? palette::kCyanAccent : palette::kGoldAccent;
    return playing ? palette::kCyanAccent : j % 4 == 0 ? palette::kBrightText : palette::kMutedText;
}

void paintStep(GraphicsTarget& g, int j, float level, bool playing, bool gateOn, bool chop) {
    const float x = gateStepColumnX(j);
    const bool gold = chop && j % 2 == 1; // with chop the odd steps are the right channel's
    g.drawText(chop ? (j % 2 == 0 ? "L" : "R") : std::to_string(j + 1),
               makeFont(kEditorFont, 8.0f, FontStyle::Bold), {x - 1, 544, 21, 14}, TextFormat::centred(),
               labelColour(j, playing, chop));
    drawRoundedBox(g, x, 562, 19, 128, 3, Fill::solid(0xFF0B0F18), Pen::solid(0x82202C3E, 1.0f));

    // A full bar is 126 pixels high, one pixel inside the 128-pixel trough at top and bottom:
    // level 0.5 gives 63, from y 626 to 689. Under 1.5 pixels, a level below about 0.012, no bar
    // is drawn.
    const float h = 126.0f * std::clamp(level, 0.0f, 1.0f);
    if (h >= 1.5f) {
        // Gate off is tested first, so the playing step takes the gate-off colours too.
        const BarColours& c = kBarColours[!gateOn ? 0 : playing ? 1 : 2][gold ? 1 : 0];
        // The corner radius is at most half the bar's height, so bars under 5 pixels still get a
        // valid rounded shape.
        drawRoundedBox(g, x + 1, 689 - h, 17, h, std::min(h, 5.0f) / 2,
                       Fill::linear({x, 689 - h}, c.top, {x, 690}, c.bottom), std::nullopt);
        g.fillRectangle({x + 2, 689 - h, 15, std::min(h, 2.2f)}, Fill::solid(c.cap));
    }

    if (playing)
        drawRoundedBox(g, x + 1, 694.5f, 17, 4, 2,
                       Fill::solid(gold ? palette::kGoldLight : palette::kCyanLight), std::nullopt);
    else if (j % 4 == 0)
        g.fillRectangle({x + 7.5f, 695.5f, 4, 2}, Fill::solid(0x5A607692));
}

// Sets the step under the pointer and marks the crash-vault save that the button's release
// performs. Steps are no host parameters, so nothing is sent to the host's automation.
void setStepAt(EditorSession& session, float x, float y) {
    const int j = gateStepAt(x);
    session.core.engine.setGateStep(j, gateLevelAt(y));
    // A value from 0 up means a drag is under way; gateStepDragMove, dragMove and busy test only
    // the sign.
    session.editor.gateStepDrag = j;
    session.vaultSavePending = true;
    session.lastEditTime = steadyNowNs();
}

} // namespace

int gateStepAt(float x) {
    // The cast drops the fraction, so a step owns its whole 23.25-pixel pitch, gap included: x 500
    // gives 44 / 23.25 = 1.89, step 1. At x 834 the quotient is 16.3, and the clamp brings it to
    // 15.
    return std::clamp(static_cast<int>((x - 456.0f) / 23.25f), 0, kSteps - 1);
}

float gateLevelAt(float y) {
    // Client y grows downward, hence the subtraction from 1: y 562 gives 1, y 594 gives 0.75 and y
    // 690 gives 0.
    return std::clamp(1.0f - (y - 562.0f) / 128.0f, 0.0f, 1.0f);
}

void paintGateStepEditor(GraphicsTarget& g, const EditorSession& session, bool gateOn, bool chop) {
    drawRoundedBox(g, 446, 540, 388, 166, 6, Fill::solid(0xFF06090F), Pen::solid(0xA51C2738, 1.0f));
    const Pen guide = Pen::solid(0x186EC4E8, 1.0f);
    for (int i = 1; i <= 3; ++i) {
        const float y = 562.0f + 32.0f * static_cast<float>(i);
        g.drawLine({452, y}, {828, y}, guide);
    }
    // The step the last tick saw, not the engine's newer one: the tick invalidated its columns.
    const int playing = session.editor.tickGateStep;
    for (int j = 0; j < kSteps; ++j) {
        // A playhead move repaints two columns; the other fourteen's text and gradients would
        // be drawn only to be clipped away.
        if (!g.isVisible(gateStepExtent(j))) continue;
        paintStep(g, j, session.core.engine.gateStepLevel(j), j == playing, gateOn, chop);
    }
}

void gateStepPress(EditorSession& session, WindowHost& host, float x, float y) {
    // These limits repeat the component's hitTest and must change with it. Labels above y 562 and
    // playhead marks below y 690 start no drag.
    if (x < 446 || x > 834 || y < 562 || y > 690) return;
    host.captureMouse();
    setStepAt(session, x, y);
    host.invalidate();
}

void gateStepDragMove(EditorSession& session, float x, float y) {
    if (session.editor.gateStepDrag < 0) return;
    setStepAt(session, x, y);
}

namespace {

class GateStepEditorComponent final : public EditorComponent {
  public:
    ComponentPlace place() const override { return ComponentPlace::GateSection; }
    bool shown(const EditorSession&) const override { return true; }
    RectF bounds() const override { return {444, 538, 392, 170}; }
    void paint(GraphicsTarget& g, EditorSession& session) override {
        paintGateStepEditor(g, session, parameterOn(session, param::Gt_En),
                            parameterOn(session, param::Gt_Chop));
    }
    bool hitTest(const EditorSession&, float x, float y) const override {
        return x >= 446 && x <= 834 && y >= 562 && y <= 690;
    }
    void press(EditorSession& session, WindowHost& host, float x, float y) override {
        gateStepPress(session, host, x, y);
    }
    bool dragMove(EditorSession& session, WindowHost&, float x, float y) override {
        if (session.editor.gateStepDrag < 0) return false;
        gateStepDragMove(session, x, y);
        return true;
    }
    void release(EditorSession& session) override { session.editor.gateStepDrag = -1; }
    bool busy(const EditorSession& session) const override { return session.editor.gateStepDrag >= 0; }
    // A playhead move changes only the columns it leaves and enters.
    void tick(EditorSession& session, WindowHost& host, const ComponentTick& t) override {
        // Leaving before startShowing keeps the old step in tickGateStep, so the next tick that
        // may repaint still finds the move.
        if (!t.repaint) return;
        const int before = session.editor.tickGateStep;
        startShowing(session);
        const int now = session.editor.tickGateStep;
        if (!t.invalidate || now == before) return;
        // A wrap from step 15 to 0 invalidates those two columns. A value outside 0 to 15 has no
        // column and is passed over.
        for (const int j : {before, now})
            if (j >= 0 && j < kSteps) host.invalidateRect(gateStepColumnArea(j));
    }
    // The painter shows the step the last tick saw.
    void startShowing(EditorSession& session) override {
        // Relaxed order is enough, since this one value is read for display and no other data is
        // taken to be in step with it.
        session.editor.tickGateStep = session.core.engine.telemetry.gateStep.load(std::memory_order_relaxed);
    }
};

} // namespace

std::unique_ptr<EditorComponent> makeGateStepEditor() {
    return std::make_unique<GateStepEditorComponent>();
}

} // namespace zephyl
