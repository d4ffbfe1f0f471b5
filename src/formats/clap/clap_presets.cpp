// Preset discovery: one provider that lists the 160 factory programs as presets inside the
// plug-in (location kind "plugin", load keys "0".."159"), each with its name, its category as a
// feature and the plug-in it belongs to. The host loads one through the preset-load extension.
//
// Threads: the factory may be called from any thread; a provider is used by one thread at a
// time, as the format requires. A provider touches only constant tables, so any number can run
// side by side.

#include "formats/clap/clap_guard.h"
#include "formats/clap/clap_instance.h"

#include "core/factory_presets.h"
#include "core/product.h"

#include <clap/plugin-features.h>

#include <cstring>

namespace zephyl::clap {

namespace {

const ZephylClapPresetProviderDescriptor kProviderDescriptor{
    .clap_version = CLAP_VERSION_INIT,
    .id = "com.orvaneaudio.zephyl.factory-programs",
    .name = "OrvaneZephyl factory programs",
    .vendor = kVendorName,
};

constexpr char kLocationName[] = "Factory programs";

// The keys as strings that live as long as the module: "0".."159".
struct LoadKeys {
    char text[kNumPresets][4]{};
    constexpr LoadKeys() {
        for (int i = 0; i < kNumPresets; ++i) {
            int at = 0;
            if (i >= 100) text[i][at++] = static_cast<char>('0' + i / 100);
            if (i >= 10) text[i][at++] = static_cast<char>('0' + i / 10 % 10);
            text[i][at] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr LoadKeys kLoadKeys;

struct Provider {
    ZephylClapPresetProvider provider{};
    const ZephylClapPresetIndexer* indexer;
};

Provider* providerOf(const ZephylClapPresetProvider* provider) {
    return provider ? static_cast<Provider*>(provider->provider_data) : nullptr;
}

// Declares the one location: the programs inside the plug-in (no file types, no sound packs).
bool providerInit(const ZephylClapPresetProvider* provider) {
    return guarded("clap.preset_provider.init", false, [&] {
        const Provider* self = providerOf(provider);
        if (!self || !self->indexer || !self->indexer->declare_location) return false;
        const ZephylClapPresetLocation location{.flags = kClapPresetIsFactoryContent,
                                                .name = kLocationName,
                                                .kind = kClapPresetLocationPlugin,
                                                .location = nullptr};
        return self->indexer->declare_location(self->indexer, &location);
    });
}

void providerDestroy(const ZephylClapPresetProvider* provider) {
    guardedVoid("clap.preset_provider.destroy", [&] { delete providerOf(provider); });
}

template <typename Fn, typename... Args>
void tell(const ZephylClapPresetMetadataReceiver* receiver, Fn fn, Args... args) {
    if (fn) fn(receiver, args...);
}

// Lists every program of the plug-in location. Any other location is not ours: an error.
bool providerGetMetadata(const ZephylClapPresetProvider* provider, uint32_t kind, const char* location,
                         const ZephylClapPresetMetadataReceiver* receiver) {
    return guarded("clap.preset_provider.get_metadata", false, [&] {
        if (!providerOf(provider) || !receiver || !receiver->begin_preset) return false;
        if (kind != kClapPresetLocationPlugin || location != nullptr) {
            tell(receiver, receiver->on_error, int32_t{0}, "not a location of this provider");
            return false;
        }
        const ZephylClapUniversalPluginId plugin{"clap", pluginDescriptor().id};
        for (int i = 0; i < kNumPresets; ++i) {
            const FactoryPreset& preset = factoryPreset(i);
            // The host may stop the listing at any preset.
            if (!receiver->begin_preset(receiver, preset.name, kLoadKeys.text[i])) break;
            tell(receiver, receiver->add_plugin_id, &plugin);
            tell(receiver, receiver->set_flags, kClapPresetIsFactoryContent);
            tell(receiver, receiver->add_creator, kVendorName);
            tell(receiver, receiver->add_feature, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
            tell(receiver, receiver->add_feature, preset.category);
        }
        return true;
    });
}

const void* providerGetExtension(const ZephylClapPresetProvider*, const char*) { return nullptr; }

uint32_t factoryCount(const ZephylClapPresetDiscoveryFactory*) { return 1; }

const ZephylClapPresetProviderDescriptor* factoryDescriptor(const ZephylClapPresetDiscoveryFactory*, uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

// Null for an indexer of an incompatible CLAP version or an id not ours.
const ZephylClapPresetProvider* factoryCreate(const ZephylClapPresetDiscoveryFactory*,
                                              const ZephylClapPresetIndexer* indexer, const char* id) {
    return guarded("clap.preset_discovery.create", static_cast<const ZephylClapPresetProvider*>(nullptr),
                   [&]() -> const ZephylClapPresetProvider* {
                       if (!indexer || !id || !clap_version_is_compatible(indexer->clap_version) ||
                           std::strcmp(id, kProviderDescriptor.id) != 0)
                           return nullptr;
                       auto* self = new Provider{{}, indexer};
                       self->provider = {.desc = &kProviderDescriptor,
                                         .provider_data = self,
                                         .init = providerInit,
                                         .destroy = providerDestroy,
                                         .get_metadata = providerGetMetadata,
                                         .get_extension = providerGetExtension};
                       return &self->provider;
                   });
}

const ZephylClapPresetDiscoveryFactory kDiscoveryFactory{factoryCount, factoryDescriptor, factoryCreate};

} // namespace

const void* presetDiscoveryFactory() { return &kDiscoveryFactory; }

} // namespace zephyl::clap
