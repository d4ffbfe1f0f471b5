#pragma once
// The editor's scale factor: the factors a user can pick, the default that fits the screen, the
// user's choice kept in settings.ini (never in the plug-in's state), the window size at a factor
// and the small control that picks one. Painters keep the 1280 x 760 layout; the frame draws it
// through a scaled target, and every rectangle handed to the window is multiplied by the factor
// and every pointer position divided by it. User-interface thread.

#include "editor/editor_frame.h"

#include <array>

namespace zephyl {

struct EditorSession;

// The factors the editor's control steps through.
constexpr std::array<float, 6> kEditorScales{0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
// A host's or the system's factor is taken within these bounds.
constexpr float kMinEditorScale = 0.5f;
constexpr float kMaxEditorScale = 4.0f;

// A factor within the bounds; anything else (NaN, 0, negative) is 1.
float boundedScale(float scale);

// The editor's size in window pixels at a factor: the layout's size, rounded to the nearest pixel.
int scaledEditorWidth(float scale);
int scaledEditorHeight(float scale);

// The default for a work area (pixels; 0 or less: unknown) and the system's factor (1 when it
// offers none): that factor when the editor fits at it, else the largest factor of the list
// below it that fits, else the smallest of the list.
float fittingScale(int workWidth, int workHeight, float systemScale);

// The factor the user picked last (settings.ini, section "Editor", key "ScalePercent"), 0 when
// none was picked or the value is outside the bounds.
float savedEditorScale();
// Writes the user's pick; false when the settings file could not be written.
bool saveEditorScale(float scale);

// Decides the factor of a session that has none yet: the user's saved pick, else the host's
// factor (session.hostScale), else what fits the screen the platform reports. Returns the factor.
float decideEditorScale(EditorSession& session);

// The host's own factor (CLAP set_scale, VST3 content scale, the monitor's DPI): taken unless
// the user picked one. True when the session's factor changed (the caller resizes the window).
bool setHostEditorScale(EditorSession& session, float scale);

// The user picked a factor with the control: saved, applied, and the window and the host are
// asked to take the new size.
void pickEditorScale(EditorSession& session, float scale);

// The next (step +1) or previous (step -1) factor of the list from `scale`, wrapping around.
float steppedScale(float scale, int step);

// The control: a small pill in the footer, between the status line and the version, showing the
// factor; a left press steps up, a right press down. In layout units.
constexpr RectI kScaleControlArea{736, 738, 56, 16};
void paintScaleControl(GraphicsTarget& g, const EditorSession& session);
// A press at layout position (x, y); true when it hit the control (and picked a factor).
bool scaleControlPress(EditorSession& session, float x, float y, int step);

// The frame loop's window seen in layout units: client size divided by the factor, invalidated
// rectangles multiplied (rounded outward). Everything else is passed on.
class LayoutHost : public WindowHost {
  public:
    LayoutHost(WindowHost& device, float scale) : d_(device), s_(scale) {}
    int clientWidth() override;
    int clientHeight() override;
    bool prepareLayer(EditorLayer layer, int w, int h, bool& fresh) override {
        return d_.prepareLayer(layer, w, h, fresh);
    }
    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) override { return d_.layerTarget(layer); }
    void copyStaticToBack(RectI area) override { d_.copyStaticToBack(area); }
    void copyLayer(EditorLayer from, EditorLayer to, RectI area) override { d_.copyLayer(from, to, area); }
    void present(RectI area) override { d_.present(area); }
    void invalidate() override { d_.invalidate(); }
    void invalidateRect(RectI r) override;
    void setFocus() override { d_.setFocus(); }
    void captureMouse() override { d_.captureMouse(); }
    void releaseMouse() override { d_.releaseMouse(); }
    bool shiftDown() override { return d_.shiftDown(); }
    void hideHostWindow() override { d_.hideHostWindow(); }
    uint64_t tickCountMs() override { return d_.tickCountMs(); }
    int64_t steadyNowNs() override { return d_.steadyNowNs(); }

  private:
    WindowHost& d_;
    float s_;
};

} // namespace zephyl
