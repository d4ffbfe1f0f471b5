#pragma once
// What the installed CLAP 1.1.1 headers do not declare, written from the public CLAP
// documentation: the tail length, loading a preset the plug-in itself provides, and the preset
// discovery factory through which a host lists those presets without creating the plug-in.
// Layouts and identifiers are the format's; they are stable across the 1.x releases.

#include <clap/plugin.h>

#include <cstddef>
#include <cstdint>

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

// ---- Preset discovery: a factory beside the plug-in factory ----
// The host asks the factory for a provider, the provider declares where its presets live and,
// for each location, passes every preset's metadata to a receiver of the host's.

inline constexpr char kClapPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
// The draft identifier earlier hosts ask for; the interface is the same.
inline constexpr char kClapPresetDiscoveryFactoryIdCompat[] = "clap.preset-discovery-factory/draft-2";

// Flags of a location or a preset.
inline constexpr uint32_t kClapPresetIsFactoryContent = 1u << 0;
inline constexpr uint32_t kClapPresetIsUserContent = 1u << 1;
inline constexpr uint32_t kClapPresetIsDemoContent = 1u << 2;
inline constexpr uint32_t kClapPresetIsFavorite = 1u << 3;

// Seconds since the Unix epoch; 0 when not known.
using ZephylClapTimestamp = uint64_t;

// A plug-in named across formats: abi "clap", "vst3", "vst2", ... and the id as that format writes it.
struct ZephylClapUniversalPluginId {
    const char* abi;
    const char* id;
};

// The host's side of one location's listing. Not thread-safe: one provider call at a time.
struct ZephylClapPresetMetadataReceiver {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const ZephylClapPresetMetadataReceiver* receiver, int32_t os_error, const char* message);
    // Starts a preset; the calls below describe it. False: stop listing.
    bool(CLAP_ABI* begin_preset)(const ZephylClapPresetMetadataReceiver* receiver, const char* name,
                                 const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const ZephylClapPresetMetadataReceiver* receiver,
                                  const ZephylClapUniversalPluginId* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const ZephylClapPresetMetadataReceiver* receiver, const char* soundpack_id);
    void(CLAP_ABI* set_flags)(const ZephylClapPresetMetadataReceiver* receiver, uint32_t flags);
    void(CLAP_ABI* add_creator)(const ZephylClapPresetMetadataReceiver* receiver, const char* creator);
    void(CLAP_ABI* set_description)(const ZephylClapPresetMetadataReceiver* receiver, const char* description);
    void(CLAP_ABI* set_timestamps)(const ZephylClapPresetMetadataReceiver* receiver, ZephylClapTimestamp created,
                                   ZephylClapTimestamp modified);
    // A free-form tag (a category, a character); the plug-in feature names are understood too.
    void(CLAP_ABI* add_feature)(const ZephylClapPresetMetadataReceiver* receiver, const char* feature);
    void(CLAP_ABI* add_extra_info)(const ZephylClapPresetMetadataReceiver* receiver, const char* key,
                                   const char* value);
};

struct ZephylClapPresetFiletype {
    const char* name;
    const char* description;    // may be null
    const char* file_extension; // without the dot; null or empty matches every file
};

struct ZephylClapPresetLocation {
    uint32_t flags;
    const char* name;
    uint32_t kind;        // kClapPresetLocationFile or kClapPresetLocationPlugin
    const char* location; // a path for a file location, null for one inside the plug-in
};

struct ZephylClapPresetSoundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    ZephylClapTimestamp release_timestamp;
};

struct ZephylClapPresetProviderDescriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor; // may be null
};

// One provider, created by the factory for one indexer. Not thread-safe.
struct ZephylClapPresetProvider {
    const ZephylClapPresetProviderDescriptor* desc;
    void* provider_data;
    // Declares the provider's locations (and file types, sound packs) to the indexer.
    bool(CLAP_ABI* init)(const ZephylClapPresetProvider* provider);
    void(CLAP_ABI* destroy)(const ZephylClapPresetProvider* provider);
    // Lists the presets of one declared location into the receiver.
    bool(CLAP_ABI* get_metadata)(const ZephylClapPresetProvider* provider, uint32_t location_kind,
                                 const char* location, const ZephylClapPresetMetadataReceiver* receiver);
    const void*(CLAP_ABI* get_extension)(const ZephylClapPresetProvider* provider, const char* id);
};

// The host's indexer. Its declare calls must not call back into the provider.
struct ZephylClapPresetIndexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const ZephylClapPresetIndexer* indexer, const ZephylClapPresetFiletype* filetype);
    bool(CLAP_ABI* declare_location)(const ZephylClapPresetIndexer* indexer, const ZephylClapPresetLocation* location);
    bool(CLAP_ABI* declare_soundpack)(const ZephylClapPresetIndexer* indexer,
                                      const ZephylClapPresetSoundpack* soundpack);
    const void*(CLAP_ABI* get_extension)(const ZephylClapPresetIndexer* indexer, const char* id);
};

// [thread-safe] throughout.
struct ZephylClapPresetDiscoveryFactory {
    uint32_t(CLAP_ABI* count)(const ZephylClapPresetDiscoveryFactory* factory);
    const ZephylClapPresetProviderDescriptor*(CLAP_ABI* get_descriptor)(const ZephylClapPresetDiscoveryFactory* factory,
                                                                         uint32_t index);
    // Null for an unknown id; the provider is freed by its own destroy.
    const ZephylClapPresetProvider*(CLAP_ABI* create)(const ZephylClapPresetDiscoveryFactory* factory,
                                                      const ZephylClapPresetIndexer* indexer, const char* provider_id);
};

} // extern "C"

// The ABI is the format's: these fields in this order with the natural alignment. The figures
// are those of the 64-bit targets we build (8-byte pointers on Linux and Windows alike).
#if UINTPTR_MAX == UINT64_MAX
static_assert(offsetof(ZephylClapPresetLocation, kind) == 16 && sizeof(ZephylClapPresetLocation) == 32);
static_assert(sizeof(ZephylClapPresetMetadataReceiver) == 88);
static_assert(offsetof(ZephylClapPresetProviderDescriptor, id) == 16 && sizeof(ZephylClapPresetProviderDescriptor) == 40);
static_assert(offsetof(ZephylClapPresetSoundpack, release_timestamp) == 56 && sizeof(ZephylClapPresetSoundpack) == 64);
static_assert(offsetof(ZephylClapPresetIndexer, indexer_data) == 48 && sizeof(ZephylClapPresetIndexer) == 88);
static_assert(sizeof(ZephylClapPresetProvider) == 48 && sizeof(ZephylClapPresetDiscoveryFactory) == 24);
#endif
