#pragma once
// PluginCore: the plug-in as every format sees it. It owns the engine, the 48 parameter values,
// the 160 programs and the current one, the state as chunk text, and the bypass flags, and tells
// its host what changed through HostLink. It knows no plug-in format, no platform and no editor:
// each format adapter owns one core per instance and translates its host's calls into these.
//
// Threads: parameters may be set from any thread; programs, state and sample rate from the
// host's user-interface (main) thread; process from the audio thread. No call waits for another.

#include "core/factory_presets.h"
#include "core/host_link.h"
#include "core/parameters.h"
#include "core/state_chunk.h"
#include "dsp/dsp_engine.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace zephyl {

// Sample rates a core accepts; outside them the previous rate stays.
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 768000.0;

class PluginCore {
  public:
    // Loads program 0. host may be null (nothing is told) and set later, before processing.
    explicit PluginCore(HostLink* host = nullptr);
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;

    // User-interface thread, before the first block.
    void setHost(HostLink* host);

    // ---- Parameters ----
    // Any thread: the host's write. Cleans the value into 0..1, stores and applies it; tells
    // nobody. Indices outside 0..47 are ignored.
    void setParameter(int index, float value);
    // Any thread: the value as last stored (0 outside 0..47).
    float parameter(int index) const;
    // User-interface thread: an edit from the editor. Cleans, stores, applies, then tells the host
    // (performEdit) and marks the state changed. begin and end bracket a drag.
    void editParameter(int index, float value);
    void beginEdit(int index);
    void endEdit(int index);
    // The host's text for the stored value of a parameter (see parameterText).
    std::string parameterText(int index) const;
    // The delay mode the stored F_Mode selects (F_Dly's milliseconds follow it).
    int delayMode() const;

    // ---- Programs ----
    int currentProgram() const { return program.load(std::memory_order_relaxed); }
    // User-interface thread: loads factory program 0..159 (others ignored) for the host.
    void setProgram(int index);
    // User-interface thread: the editor chose a program; as setProgram, and the host is told that
    // its program display is stale.
    void chooseProgram(int index);
    // "" outside 0..159.
    std::string programName(int index) const;
    // Renames the current program (the host's rename request).
    void renameCurrentProgram(std::string name);

    // ---- State ----
    // User-interface thread: the whole state, and its chunk text.
    PluginState state() const;
    std::string saveState() const;
    // User-interface thread: reads a state text (see readStateChunk) and applies what it holds.
    // True when a known form was read; a refused text changes nothing.
    bool loadState(const char* data, size_t size);

    // ---- Audio ----
    // User-interface thread: false (rate unchanged) outside 8 kHz .. 768 kHz or not finite.
    bool setSampleRate(double rateHz);
    // User-interface thread: clears the signal state (mains off / on).
    void reset();
    // Audio thread, real-time safe. inR may equal inL (mono input); outputs may alias inputs.
    // Asks the host for its time, then renders the engine or, bypassed, passes the input through.
    // A change of the user's bypass crossfades over 10 ms; once it is done a bypassed core's
    // output is its input, sample for sample, and an unbypassed one starts from a cleared engine.
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames);
    // Any thread: the delay the core adds to its dry path, in samples at the current rate (the
    // thru-zero delay mode has one).
    int latencySamples() const;
    // User-interface thread: whether the latency differs from the figure last reported; the
    // core's own user-interface paths tell the host, an adapter whose host changes F_Mode from
    // the audio thread asks here on its main thread.
    bool takeLatencyChange();

    // The engine and the values the editor and the adapters read directly.
    DspEngine engine;
    // Normalised values 0..1 exactly as last stored by any writer; what the host reads back.
    std::array<std::atomic<float>, kNumParams> paramValues{};
    // The user's bypass (the editor's power dot, the host's bypass) and the host shield's, which
    // is sticky once set.
    std::atomic<bool> userBypass{false};
    std::atomic<bool> shieldBypass{false};
    // The band the EQ LFO parameters write (EQ editor selection).
    std::atomic<int> selectedEqBand{1};
    // THROW: the editor's rate knobs spin on after a flick; kept in the state.
    bool throwEnabled = false;

  private:
    void storeParameter(int index, float value);
    void applyState(const PluginState& s);
    void reportLatency();
    HostLink& host() { return *hostLink; }

    HostLink* hostLink;
    // Atomic: a format whose programs arrive with the audio (VST3) loads them on the audio thread.
    std::atomic<int> program{0};
    std::array<std::string, kNumPresets> programNames;
    std::atomic<int> reportedLatency{0};

    // The bypass crossfade (audio thread): 0 processed, 1 bypassed, and the dry input of the
    // part of a block that fades, kept before the engine writes outputs that may alias it.
    void renderCrossfade(const float* inL, const float* inR, float* outL, float* outR, int frames,
                         const HostTime& time, bool toBypass);
    float bypassMix = 0.0f;
    bool rendered = false;                  // audio thread
    std::atomic<bool> restartPending{false}; // reset() asks the next block to start afresh
    static constexpr int kFadeFrames = 1024;
    std::array<float, kFadeFrames> dryL{}, dryR{};
};

// A host's reported tempo and position made safe: a tempo outside 20..400 BPM, or not valid,
// counts as 120; a position that is not finite, or not valid, as none. The comparisons are the
// quiet ones, which never raise invalid-operation whatever the host's exception masks.
HostTime validatedHostTime(bool tempoValid, double tempoBpm, bool ppqValid, double ppq, bool playing);

} // namespace zephyl
