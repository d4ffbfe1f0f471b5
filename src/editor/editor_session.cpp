/*
 * Holds the process-wide platform hooks and turns the core's change reports into session marks.
 * Edits and program loads only set flags and a time for later work, while a loaded state requests
 * a repaint at once if a window is open.
 */
#include "editor/editor_session.h"

#include "editor/editor_platform.h"

#include <chrono>

namespace zephyl {

PlatformHooks& platformHooks() {
    static PlatformHooks hooks;
    return hooks;
}

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

EditorSession::EditorSession(PluginCore& c) : core(c) {}

void EditorSession::noteStateChange(StateChange what) {
    switch (what) {
    case StateChange::ParameterEdit:
    case StateChange::ProgramLoaded:
        vaultSavePending = true;
        lastEditTime = steadyNowNs();
        // Keeps a redraw that is already due: a plain edit following a program load must not clear
        // the flag.
        eqCurveDirty = eqCurveDirty || what == StateChange::ProgramLoaded;
        break;
    case StateChange::StateLoaded:
        eqCurveDirty = true;
        if (editorWindow && platformHooks().repaintEditor) platformHooks().repaintEditor(*this);
        break;
    case StateChange::ProgramChosen: break;
    }
}

bool updateBannerShown(const EditorSession& session) {
    return session.updateClient.currentState() == OrvaneUpdateShield::UpdateState::UpdateAvailable;
}

void setParameterFromEditor(EditorSession& session, int index, float value) { session.core.editParameter(index, value); }

} // namespace zephyl
