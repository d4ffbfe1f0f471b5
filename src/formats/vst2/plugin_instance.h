#pragma once
// PluginInstance: the VST 2 slot. It owns one plug-in core, the editor session once an editor
// has opened, the chunk text handed to the host and the host's callback, and it is the core's
// HostLink: edits reach the host as automation, state changes reach the crash-vault marks.

#include "core/plugin_core.h"
#include "editor/editor_session.h"
#include "formats/vst2/vst2_abi.h"
#include "protection/crash_vault.h"

#include <memory>
#include <string>

namespace zephyl {

struct PluginInstance final : HostLink {
    PluginInstance();
    ~PluginInstance() override;

    // The session, created on first use (editor open, update check). User-interface thread.
    EditorSession& editorSession();

    // The editor's rectangle at the session's factor, deciding the factor first (the host asks
    // for the rectangle before it opens the editor). User-interface thread.
    const vst2::ERect& scaledEditorRect();

    // HostLink, in VST 2 terms.
    void performEdit(int index, float value) override;
    void latencyChanged() override;
    HostTime hostTime() override;
    void stateChanged(StateChange what) override;

    PluginCore core;
    // Destroyed before the core it refers to.
    std::unique_ptr<EditorSession> session;
    std::string chunkText;
    // The chunk exchanges' crash-vault saves: one a reader held off is retried on the host's
    // editor idle calls and replaced by the next exchange's.
    PendingVaultSave vaultSave;
    vst2::ERect editorRect{0, 0, 760, 1280};
    vst2::HostCallback hostCallback = nullptr;
    vst2::AEffect* effect = nullptr;
    // A change the crash vault should see came before any session existed; the first session
    // starts with its save pending.
    bool vaultSaveBeforeSession = false;
};

} // namespace zephyl
