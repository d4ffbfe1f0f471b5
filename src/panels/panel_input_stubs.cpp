// Input handlers of the panels that have not landed yet: each does nothing, so the press falls
// through as the interaction orders. A panel that lands removes its lines here.
#include "panels/panel_input.h"

namespace zephyl {

void togglePresetBrowser(PluginInstance&) {}
void presetBrowserPress(PluginInstance&, WindowHost&, float, float) {}
bool presetBrowserHover(PluginInstance&, float, float) { return false; }
void presetBrowserWheel(PluginInstance&, float, float, float) {}

void gateStepPress(PluginInstance&, WindowHost&, float, float) {}
void gateStepDragMove(PluginInstance&, float, float) {}

void eqEditorPress(PluginInstance&, WindowHost&, float, float) {}
bool eqEditorDragMove(PluginInstance&, WindowHost&, float, float) { return false; }
void eqEditorDoubleClick(PluginInstance&, float, float) {}
void eqEditorRightPress(PluginInstance&, float, float) {}
bool eqEditorWheel(PluginInstance&, float, float, float, bool) { return false; }

} // namespace zephyl
