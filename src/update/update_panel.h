#pragma once
// The update control panel's portable half: its parameters (a copy of the client's members taken
// when it opens), the scale rule, the input table in layout units and the painter of the
// unscaled 500 x 326 layout. The Windows layer owns the window, its message loop and the
// platform queries that feed the scale. User-interface thread.

#include "graphics/graphics_target.h"
#include "graphics/scaled_target.h"
#include "update/update_client.h"

#include <memory>
#include <string>

namespace zephyl::update {

constexpr float kPanelWidth = 500;
constexpr float kPanelHeight = 326;

enum class PanelHover { None, MainButton, PortalButton, CloseButton, CloseBox };

struct UpdatePanelParams {
    OrvaneUpdateShield::UpdateRecord record;
    OrvaneUpdateShield::UpdateState state = OrvaneUpdateShield::UpdateState::Idle;
    float scale = 1.0f;
    PanelHover hover = PanelHover::None;
    int result; // an msgbox answer: yes launches the updater, no opens the portal, cancel closes
    bool done = false;

    UpdatePanelParams();
};

// The panel scale for a work area (sizes in pixels) and the chosen DPI (72..480).
float panelScaleFrom(int workWidth, int workHeight, int dpi);
// A layout length in window pixels at that scale, rounded to the nearest integer.
int panelPixels(float layoutLength, float scale);

// What the pointer is over, in layout units.
PanelHover panelHoverAt(float x, float y);

enum class PanelPress { None, MoveWindow, Yes, No, Cancel };
// What a left press does, in layout units.
PanelPress panelPressAt(float x, float y);

// The whole panel in layout units (the caller scales the target).
void paintUpdatePanel(GraphicsTarget& g, const UpdatePanelParams& params);

// The panel draws through the shared scaled target.
using zephyl::scaledTarget;

// Manifest texts widened byte by byte (they are expected to be ASCII), as UTF-8.
std::string widenBytes(const std::string& text);

} // namespace zephyl::update
