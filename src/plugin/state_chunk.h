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

#include <cstddef>
#include <string>

namespace zephyl {

struct PluginInstance;

// User-interface thread. Reads the instance and its engine; changes nothing.
std::string writeStateChunk(const PluginInstance& instance);

// User-interface thread (the audio thread may be running; values reach the engine one at a time
// through the parameter path). Reads at most `size` bytes of `data`, text parsing stopping at the
// first NUL byte. Returns false for empty data, a version-2 text without a colon after its magic,
// and an unrecognised text shorter than 192 bytes. Parameters 44..47 are reset to 0 before the
// format is recognised, also when the load then fails. A version-2 text sets the EQ band count
// from its band list (at most 24) and switches the restored bands on. Repaints an open editor on
// success.
bool readStateChunk(PluginInstance& instance, const char* data, size_t size);

} // namespace zephyl
