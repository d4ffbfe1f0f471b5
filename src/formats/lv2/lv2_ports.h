#pragma once
// The LV2 plug-in's fixed facts, shared by the binary and the generator of its Turtle files: the
// plug-in URI, the port layout and the state key. Changing an index or a URI breaks every saved
// project, so they stay as they are.

#include "core/parameters.h"

#include <cstdint>

namespace zephyl::lv2 {

// The maker has no web domain of its own for the plug-in, so its identity is a URN.
constexpr const char* kPluginUri = "urn:orvane:zephyl";
// Factory program k is the preset kPresetUriPrefix + k.
constexpr const char* kPresetUriPrefix = "urn:orvane:zephyl:preset:";
// The state property: the plug-in's chunk text as an atom:String.
constexpr const char* kStateChunkUri = "urn:orvane:zephyl:state#chunk";

// Ports 0..47 are the parameters in table order, their symbols the table's names, carrying the
// normalised values 0..1. Then the stereo audio pair in and out, the latency report and the
// host's musical time.
constexpr uint32_t kFirstControlPort = 0;
constexpr uint32_t kAudioInL = kNumParams;
constexpr uint32_t kAudioInR = kNumParams + 1;
constexpr uint32_t kAudioOutL = kNumParams + 2;
constexpr uint32_t kAudioOutR = kNumParams + 3;
constexpr uint32_t kLatencyPort = kNumParams + 4;
constexpr uint32_t kTimePort = kNumParams + 5; // atom:Sequence of time:Position, optional
constexpr uint32_t kPortCount = kNumParams + 6;

struct FixedPort {
    uint32_t index;
    const char* symbol;
    const char* name;
};
constexpr FixedPort kAudioPorts[] = {
    {kAudioInL, "in_l", "Input L"},
    {kAudioInR, "in_r", "Input R"},
    {kAudioOutL, "out_l", "Output L"},
    {kAudioOutR, "out_r", "Output R"},
};
constexpr FixedPort kLatencyPortInfo{kLatencyPort, "latency", "Latency"};
constexpr FixedPort kTimePortInfo{kTimePort, "time", "Host time"};

// The value a control port shows for a parameter's normalised value: for a choice or a switch,
// the value of the text it reads as (a choice at its scale point k / (n - 1), a switch at 0 or
// 1), so the same choice or state. A host that snaps an enumeration to its nearest point would
// otherwise move a value such as 0.25 of a 16-way choice (choice 3) onto 4/15 (choice 4).
// Continuous values stay as they are. Not real-time safe (texts).
inline float portValue(int index, float value) {
    const ParamInfo* info = parameterInfo(index);
    if (!info || info->kind == ParamKind::Continuous) return value;
    return parameterFromText(index, parameterText(index, value, 0), 0).value_or(value);
}

} // namespace zephyl::lv2
