/*
 * Connects one plug-in core to a VST 2 host through the host's callback. The core calls in through
 * HostLink: parameter edits, latency changes and chosen programs go out as host opcodes, while
 * tempo and position are fetched from the host on request. The editor session is made on first
 * use, so an edit or program load that comes before it is kept in a flag that the new session
 * takes over.
 */
#include "formats/vst2/plugin_instance.h"

#include "editor/editor_platform.h"
#include "editor/editor_scale.h"
#include "panels/panels.h"

namespace zephyl {

PluginInstance::PluginInstance() : core(nullptr) {
    // Program 0 is loaded; the core tells its host from now on.
    core.setHost(this);
    // Set from the start, so the first session has a save pending even if nothing was edited.
    vaultSaveBeforeSession = true;
}

PluginInstance::~PluginInstance() {
    // Runs while the session and the core both still exist; the members are destroyed only after
    // this body.
    if (session && platformHooks().closeEditor) platformHooks().closeEditor(*session);
}

EditorSession& PluginInstance::editorSession() {
    if (!session) {
        session = std::make_unique<EditorSession>(core);
        registerPanels(*session);
        session->vaultSavePending = vaultSaveBeforeSession;
        session->lastEditTime = steadyNowNs();
        // A factor the user picks in the editor resizes the host's frame (audioMasterSizeWindow).
        session->requestHostResize = [this](int w, int h) {
            // ERect runs top, left, bottom, right, so height goes before width: 1280 by 760 is
            // stored as {0, 0, 760, 1280}.
            editorRect = {0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
            return hostCallback && effect && hostCallback(effect, vst2::kHostSizeWindow, w, h, nullptr, 0.0f) != 0;
        };
    }
    return *session;
}

const vst2::ERect& PluginInstance::scaledEditorRect() {
    const float scale = decideEditorScale(editorSession());
    editorRect = {0, 0, static_cast<int16_t>(scaledEditorHeight(scale)), static_cast<int16_t>(scaledEditorWidth(scale))};
    return editorRect;
}

void PluginInstance::performEdit(int index, float value) {
    if (hostCallback && effect) hostCallback(effect, vst2::kHostAutomate, index, 0, nullptr, value);
}

// The descriptor's initial delay follows the core, and the host is asked to read it again.
void PluginInstance::latencyChanged() {
    if (!effect) return;
    effect->initialDelay = core.latencySamples();
    if (hostCallback) hostCallback(effect, vst2::kHostIoChanged, 0, 0, nullptr, 0.0f);
}

HostTime PluginInstance::hostTime() {
    if (!hostCallback) return {};
    const intptr_t answer = hostCallback(effect, vst2::kHostGetTime, 0,
                                         vst2::kTimeTempoValid | vst2::kTimePpqPosValid | vst2::kTimeTransportPlaying,
                                         nullptr, 0.0f);
    const auto* info = reinterpret_cast<const vst2::VstTimeInfo*>(answer);
    // The host's integer answer is a pointer, and 0 means it has no time to give.
    if (!info) return {};
    return validatedHostTime((info->flags & vst2::kTimeTempoValid) != 0, info->tempo,
                             (info->flags & vst2::kTimePpqPosValid) != 0, info->ppqPos,
                             (info->flags & vst2::kTimeTransportPlaying) != 0);
}

void PluginInstance::stateChanged(StateChange what) {
    if (what == StateChange::ProgramChosen && hostCallback && effect)
        hostCallback(effect, vst2::kHostUpdateDisplay, 0, 0, nullptr, 0.0f);
    if (session)
        session->noteStateChange(what);
    else if (what == StateChange::ParameterEdit || what == StateChange::ProgramLoaded)
        vaultSaveBeforeSession = true;
}

} // namespace zephyl
