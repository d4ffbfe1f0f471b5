#pragma once
// HostLink: what the plug-in core asks of the format adapter that owns it. Each format (VST 2,
// CLAP, VST3, LV2) implements it in its own terms; the core knows no format. Every call has a
// neutral default so an adapter (or the offline renderer) overrides only what its host offers.

namespace zephyl {

// The host's musical time for one block. tempoBpm is validated (20..400, else 120); ppq is the
// position in quarter notes, negative when the host reports none.
struct HostTime {
    float tempoBpm = 120.0f;
    double ppq = -1.0;
    bool playing = false;
};

// Why the plug-in's state changed, for the crash vault and the editor.
enum class StateChange {
    ParameterEdit, // a value changed from the editor
    ProgramLoaded, // a factory program was loaded (by the host or the editor)
    StateLoaded,   // a state text was loaded (host chunk, crash vault, user preset)
    ProgramChosen, // the editor chose a program: the host's program display is stale
};

class HostLink {
  public:
    virtual ~HostLink() = default;
    // User-interface thread: a gesture on parameter `index` in the editor. perform carries each
    // new normalised value; begin and end bracket a drag (a single click may send perform alone).
    virtual void beginEdit(int /*index*/) {}
    virtual void performEdit(int /*index*/, float /*value*/) {}
    virtual void endEdit(int /*index*/) {}
    // User-interface thread: the latency the core reports changed.
    virtual void latencyChanged() {}
    // Audio thread, real-time safe: the host's tempo and transport for the block about to run.
    virtual HostTime hostTime() { return {}; }
    // User-interface thread: the state changed (see StateChange).
    virtual void stateChanged(StateChange /*what*/) {}
};

} // namespace zephyl
