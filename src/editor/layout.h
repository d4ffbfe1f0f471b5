#pragma once
// The fixed 1280 x 760 layout: the static background rendered once per window size into the
// static layer, and the dynamic blocks drawn over its copy on every frame, each skipped when its
// rectangle lies outside the clip. User-interface thread.

#include "graphics/graphics_target.h"
#include "zephyl_version.h"

#include <array>
#include <string>

namespace zephyl {

struct EditorSession;

constexpr const char* kVersionLine =
    "OrvaneZephyl v" ZEPHYL_VERSION_STRING "  \u2022  Click any knob to type  \u2022  Double-click to reset";

// Background, title block, the eight panels, the panel footers and the version line.
void paintStaticLayer(GraphicsTarget& g, int w, int h);

// Everything drawn per frame, in painting order: header, side meters, mode selectors, section
// 02 (title and tabs, then its centre display components), gate header, the gate section's
// components, master section, knobs, typed-entry box, status line.
void paintDynamicContent(GraphicsTarget& g, EditorSession& session, int w, int h);

// The areas of the orbit's dots as the next paint draws them.
std::array<RectI, 3> orbitDotAreasOf(const EditorSession& session);

// "Route: ...  |  Phaser: ...  |  Mod: ...  |  EQ: n-Band  |  Gate: ..." for the current values.
std::string statusLineText(const EditorSession& session);

} // namespace zephyl
