#pragma once
// The state chunk: the whole plug-in state as one line of ASCII text, stored by the host in its
// project (dispatcher opcodes 23 and 24), written to the crash vault after edits and embedded in
// diagnostic reports.
//
// Current form (version 2), no spaces and no terminator beyond the final colon:
//   "ORVANEZEPHYL_V2:" program ":" 48 x "%.6f," ":" 16 x "%.4f," ":" count ":"
//   count x "type,freq,gain,q,lfoOn,lfoSync,lfoDiv,lfoRate,lfoDepth,lfoWave;" ":"
//   throwEnabled "," userBypass ":"
// Numbers are always written and read with "." as the decimal separator, whatever C locale the
// host has switched the process to.
//
// The reader also takes version-1 texts ("ORVANEZEPHYL_V1:" program ":" values) and at least
// 192 bytes of raw little-endian floats (the 48 parameter values).

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "dsp/equaliser.h"
#include "dsp/trance_gate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zephyl {

// Everything the chunk holds, as plain values.
struct PluginState {
    int program = 0;
    std::array<float, kNumParams> values{};
    std::array<float, kGateSteps> steps{};
    int bandCount = 0;
    std::array<EqBandSettings, kMaxEqBands> bands{};
    bool throwEnabled = false;
    bool userBypass = false;
    // Set by the reader: the parameters (bit i) and bands (bit k) the text held; the instance
    // keeps what it has for the others.
    uint64_t valuesRead = 0;
    uint32_t bandsRestored = 0;
};

enum class ChunkRead {
    Loaded,    // a known form was read over the state
    ResetOnly, // unreadable, but parameters 44..47 were reset (texts that predate them)
    Refused,   // nothing changed: no data, or a later version of the text
};

// Any thread; pure. The text of a state.
std::string writeStateChunk(const PluginState& state);

// Any thread; pure. Reads at most `size` bytes of `data` over `state`: fields the text leaves
// out keep their values. Text parsing stops at the first NUL byte. Refuses empty data and a text
// that begins with the magic but names a version this build does not know, before anything is
// touched; otherwise resets parameters 44..47 to 0 first, then reads version 2, version 1 or at
// least 192 bytes of raw floats (values cleaned into 0..1), and answers ResetOnly for a version-2
// text without a colon after its magic and for an unrecognised text shorter than 192 bytes. A
// version-2 text sets the band count from its band list (at most 24).
ChunkRead readStateChunk(const char* data, size_t size, PluginState& state);

} // namespace zephyl
