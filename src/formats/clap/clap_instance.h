#pragma once
// ClapInstance: one CLAP plug-in instance. It owns a plug-in core and is the core's HostLink:
// edits from the editor travel to the host as parameter events through a lock-free queue that
// the next process (or flush) call empties, the host's transport reaches the core per block.
//
// Threads, as CLAP defines them: the host's main thread creates, activates, deactivates and
// destroys the instance and calls params (except flush while active), state, latency, tail,
// preset load and gui; the audio thread calls start/stop processing, reset and process, and
// flush while active. The two sides share only the core (built for it) and atomics here.

#include "core/plugin_core.h"
#include "formats/clap/clap_ext.h"

#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace zephyl::clap {

// The id after the table's 48: the host's bypass, mapped to the core's user bypass.
constexpr clap_id kBypassParamId = kNumParams;
constexpr uint32_t kClapParamCount = kNumParams + 1;
// An editor session with its window (Windows only; see clap_gui.cpp).
struct ClapEditor;

// Editor gestures on their way to the host: single producer (the main thread, where the editor
// runs), single consumer (process or flush). A full queue drops the event and asks the main
// thread for a value rescan, so the host still reads every value the editor set.
class EditQueue {
  public:
    enum class Kind : uint8_t { Begin, Value, End };
    struct Edit {
        Kind kind;
        clap_id id;
        double value;
    };
    static constexpr uint32_t kCapacity = 1024; // a power of two

    // Main thread. False when full.
    bool push(const Edit& edit);
    // Consumer side: the oldest edit, kept until pop() so a host queue that refuses it loses
    // nothing.
    bool peek(Edit& edit) const;
    void pop();

  private:
    std::array<Edit, kCapacity> ring{};
    std::atomic<uint32_t> head{0}; // next write (producer)
    std::atomic<uint32_t> tail{0}; // next read (consumer)
};

struct ClapInstance final : HostLink {
    // functions: the plug-in's function table; its descriptor and data pointer are set here.
    ClapInstance(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor, const clap_plugin_t& functions);
    ~ClapInstance() override;
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    // Main thread: looks up the host's extensions.
    void queryHostExtensions();

    // HostLink, in CLAP terms.
    void beginEdit(int index) override;
    void performEdit(int index, float value) override;
    void endEdit(int index) override;
    void latencyChanged() override;
    HostTime hostTime() override;
    void stateChanged(StateChange what) override;

    // Audio thread (or main thread in flush while inactive): host events in, edits out.
    void applyEvent(const clap_event_header_t& event);
    void sendEdits(const clap_output_events_t* out);
    // Audio thread.
    clap_process_status process(const clap_process_t& process);

    // Main thread: asks the host to read every value and text again (after a program or state).
    void rescanValues();

    clap_plugin_t plugin{};
    const clap_host_t* host;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const ZephylClapHostPresetLoad* hostPresetLoad = nullptr;

    PluginCore core;
    ClapEditor* editor = nullptr; // main thread; null until the host creates a GUI
    EditQueue edits;
    std::atomic<bool> editsOverflowed{false};
    std::atomic<bool> active{false};
    std::atomic<bool> processing{false};
    // The latency the host was told at activation; a change while active asks for a restart.
    std::atomic<int> activeLatency{0};
    std::atomic<bool> restartRequested{false};
    // Main thread: the latency the host last heard of while inactive.
    int reportedLatency = 0;
    // Main thread: a change the crash vault should see came before any editor session existed.
    bool vaultSaveBeforeSession = true;

  private:
    void queueEdit(const EditQueue::Edit& edit);
    void render(const clap_process_t& process, uint32_t offset, uint32_t frames);
    void setTransport(const clap_event_transport_t* transport);
    void reportBypass(const clap_output_events_t* out);

    // Audio thread: the transport of the block being rendered, and where in it we are.
    double sampleRate = 44100.0;
    bool tempoValid = false, beatsValid = false, playing = false;
    double tempoBpm = 120.0, beats = 0.0;
    uint32_t renderOffset = 0;
    // Audio thread: the bypass state the host last heard, to tell it about the editor's power dot.
    bool bypassSent = false;

  public:
    // Main thread, activate: the rate the audio thread advances the transport by.
    void setActiveRate(double rate) { sampleRate = rate; }
};

// The instance behind a plug-in pointer, or null.
ClapInstance* instanceOf(const clap_plugin_t* plugin);

// The descriptor of our one plug-in, and the extension tables get_extension answers with.
const clap_plugin_descriptor_t& pluginDescriptor();
const void* pluginExtension(const char* id);

// The preset discovery factory, listing the factory programs (clap_presets.cpp), and the
// program a preset load key names: "0".."159" exactly, else -1.
const void* presetDiscoveryFactory();
int programFromKey(const char* key);

// Editor (Windows): the gui extension and the teardown of an instance's editor. Elsewhere the
// extension is absent and the teardown does nothing.
const void* guiExtension();
void destroyEditor(ClapInstance& instance);
// Main thread: passes a state change on to the instance's editor session, if any.
void editorStateChanged(ClapInstance& instance, StateChange what);

} // namespace zephyl::clap
