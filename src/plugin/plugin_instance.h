#pragma once
// PluginInstance: one object per plug-in slot, owning the engine, the parameter values, the
// program names, the chunk text handed to the host, the editor's state, the feedback state and
// the crash-vault marks.

#include "dsp/dsp_engine.h"
#include "editor/editor_state.h"
#include "feedback/feedback_report.h"
#include "plugin/factory_presets.h"
#include "plugin/parameters.h"
#include "plugin/vst2_abi.h"
#include "update/update_client.h"
#include "zephyl_version.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace zephyl {

constexpr const char* kProductName = "OrvaneZephyl";
constexpr const char* kProductVersion = ZEPHYL_VERSION_STRING;

struct PluginInstance {
    DspEngine engine; // first member

    // Normalised values 0..1 exactly as last stored by any writer; what the host reads back.
    std::array<std::atomic<float>, kNumParams> paramValues{};
    int currentProgram = 0;
    std::array<std::string, kNumPresets> programNames;
    std::string chunkText;

    EditorWindow editor;
    bool throwEnabled = false;
    void* editorWindow = nullptr; // platform window handle, null when closed
    vst2::ERect editorRect{0, 0, 760, 1280};
    std::atomic<bool> userBypass{false};
    std::atomic<bool> shieldBypass{false}; // sticky, set only by the host shield
    std::atomic<int> selectedEqBand{1};
    bool eqCurveDirty = true;
    FeedbackState feedback{kProductName, kProductVersion}; // what reports and relay notices name
    // Destroyed with the instance without waiting for a running check.
    OrvaneUpdateShield::OrvaneUpdateClient updateClient;

    vst2::HostCallback hostCallback = nullptr;
    vst2::AEffect* effect = nullptr;
    bool vaultSavePending = false;
    int64_t lastEditTime = 0; // steady clock, ns

    PluginInstance();
};

// Steady-clock time in nanoseconds.
int64_t steadyNowNs();

// User-interface thread. Indices outside 0..159 are ignored.
void setProgram(PluginInstance& instance, int index);

// Any thread: the host's set/get parameter bodies (clamp, store, apply; no notification).
void hostSetParameter(PluginInstance& instance, int index, float value);
float hostGetParameter(const PluginInstance& instance, int index);

// User-interface thread: an edit from the editor. Clamps, stores, applies, marks a crash-vault
// save and tells the host through its automate callback.
void setParameterFromEditor(PluginInstance& instance, int index, float value);

// Store then apply one value, as every writer does after its own clamp.
void storeParameter(PluginInstance& instance, int index, float value);

} // namespace zephyl
