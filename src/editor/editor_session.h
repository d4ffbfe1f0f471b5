#pragma once
// EditorSession: everything an open (or once opened) editor needs beside the plug-in core: the
// editor's state, the platform window, the crash-vault marks, the update client and the feedback
// state. A format adapter creates one when its editor first opens (or when it starts the update
// check) and keeps it as long as its instance, so closing and reopening the editor keeps the
// state; a headless host and the renderer never create one. User-interface thread.

#include "core/host_link.h"
#include "core/plugin_core.h"
#include "core/product.h"
#include "editor/editor_component.h"
#include "editor/ab_compare.h"
#include "editor/editor_state.h"
#include "editor/undo_history.h"
#include "feedback/feedback_report.h"
#include "protection/crash_vault.h"
#include "update/update_client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zephyl {

struct EditorSession {
    explicit EditorSession(PluginCore& core);
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // The adapter passes on what its core reported: a crash-vault save is marked for edits and
    // program loads, the EQ curve is redrawn after a program or a loaded state, and a loaded
    // state repaints an open editor.
    void noteStateChange(StateChange what);

    PluginCore& core;
    EditorWindow editor;
    // The panels, in paint order within each place; whoever creates the session registers them.
    std::vector<std::unique_ptr<EditorComponent>> components;
    void* editorWindow = nullptr; // platform window handle, null when closed
    // The factor the editor draws at (1: the 1280 x 760 layout one to one), decided once before
    // the first size query or open (editor/editor_scale.h). The host's own factor, 0 while it
    // offered none; the factor the knob faces in the cache were made at.
    float scale = 1.0f;
    bool scaleDecided = false;
    float hostScale = 0.0f;
    float knobFacesScale = 1.0f;
    // The format's request that the host resize the editor's window to w x h pixels (VST 2
    // audioMasterSizeWindow, a CLAP or VST3 resize request); empty when the host cannot.
    std::function<bool(int w, int h)> requestHostResize;
    bool eqCurveDirty = true;
    // A crash-vault save is due; the timer performs it once no edit came for a while.
    bool vaultSavePending = false;
    int64_t lastEditTime = 0; // steady clock, ns
    // The editor's saves; one that a reader held off waits here and the timer retries it.
    PendingVaultSave vaultSave;
    FeedbackState feedback{kProductName, kProductVersion}; // what reports and relay notices name
    // Undo and redo of the editor's gestures, the state before the gesture under way, and the
    // A/B compare slots; none of them goes into the chunk.
    UndoHistory undoHistory;
    std::optional<std::string> undoGestureBefore;
    AbCompare compare;
    // Destroyed with the session without waiting for a running check.
    OrvaneUpdateShield::OrvaneUpdateClient updateClient;
};

// Whether the update client reports an update available, so that the banner shows and a press
// in its row (48 <= y <= 74) starts the update flow.
bool updateBannerShown(const EditorSession& session);

// Steady-clock time in nanoseconds.
int64_t steadyNowNs();

// An edit from the editor, the one path of every editor write: the core stores it and
// tells the host, and the session marks a crash-vault save.
void setParameterFromEditor(EditorSession& session, int index, float value);

} // namespace zephyl
