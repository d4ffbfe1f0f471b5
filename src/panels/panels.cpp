/*
 * Appends one component per panel to session.components; the push order is the order in which the
 * list holds them, so reordering lines reorders panels.
 */
#include "panels/panels.h"

#include "editor/editor_session.h"
#include "panels/eq_editor.h"
#include "panels/gate_step_editor.h"
#include "panels/preset_browser.h"
#include "panels/waterfall.h"

namespace zephyl {

void registerPanels(EditorSession& session) {
    session.components.push_back(makePresetBrowser());
    session.components.push_back(makeEqEditor());
    session.components.push_back(makeWaterfall());
    session.components.push_back(makeGateStepEditor());
}

} // namespace zephyl
