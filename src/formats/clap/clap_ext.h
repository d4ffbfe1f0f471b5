#pragma once
// Two CLAP extensions the installed CLAP 1.1.1 headers do not declare, written from the public
// CLAP documentation: the tail length and loading a preset the plug-in itself provides.
// Layouts and identifiers are the format's; they are stable across the 1.x releases.

#include <clap/plugin.h>

extern "C" {

// ---- Tail: how long the output keeps sounding after the input falls silent ----
inline constexpr char kClapExtTail[] = "clap.tail";

struct ZephylClapPluginTail {
    // Samples of tail; INT32_MAX or more means an unbounded tail. [main-thread, audio-thread]
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};

struct ZephylClapHostTail {
    // The tail length changed. [audio-thread]
    void(CLAP_ABI* changed)(const clap_host_t* host);
};

// ---- Preset load: the host asks for a preset by its location and key ----
inline constexpr char kClapExtPresetLoad[] = "clap.preset-load/2";
// The same interface under the identifier hosts used before it was final.
inline constexpr char kClapExtPresetLoadCompat[] = "clap.preset-load.draft/2";

// Where a preset lives: a file, or inside the plug-in (location null, the key names it).
inline constexpr uint32_t kClapPresetLocationFile = 0;
inline constexpr uint32_t kClapPresetLocationPlugin = 1;

struct ZephylClapPluginPresetLoad {
    // True when the preset was loaded. [main-thread]
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
};

struct ZephylClapHostPresetLoad {
    // [main-thread]
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* msg);
    // [main-thread]
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
};

} // extern "C"
