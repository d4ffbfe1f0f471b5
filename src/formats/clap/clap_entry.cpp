// The CLAP face of the plug-in: the exported entry, the factory of our one plug-in, the plug-in's
// function table and the extensions it offers (audio ports, params, state, latency, tail, preset
// load; gui on Windows). Every function the host can call runs its body inside the host shield's
// guard, in the plug-in's floating-point state, and gives the neutral answer when the body faults;
// a fault in process also switches the instance to permanent pass-through and fills the block
// with its input.

#include "formats/clap/clap_guard.h"
#include "formats/clap/clap_instance.h"

#include "core/product.h"
#include "protection/crash_vault.h"
#include "protection/pass_through.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace zephyl::clap {

namespace {
// A state text is a few kilobytes; a stream that goes on far beyond is not one of ours.
constexpr size_t kMaxStateBytes = size_t{1} << 20;
constexpr size_t kReadStep = 4096;
// Host strings (typed parameter texts, preset keys) are read up to this many characters.
constexpr size_t kMaxHostString = CLAP_NAME_SIZE;

void copyCut(char* out, uint32_t capacity, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string_view hostString(const char* text) { return {text, strnlen(text, kMaxHostString)}; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

// ---- Audio ports: one stereo main input and output, processed in place ----

// [main-thread]
uint32_t portsCount(const clap_plugin_t*, bool) { return 1; }

// [main-thread]
bool portsGet(const clap_plugin_t*, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    return guarded("clap.audio_ports.get", false, [&] {
        if (index != 0 || !info) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = 0;
        copyCut(info->name, CLAP_NAME_SIZE, isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = 0;
        return true;
    });
}

const clap_plugin_audio_ports_t kAudioPorts{portsCount, portsGet};

// ---- Params: the table's 48 in its order, then the bypass ----

// [main-thread]
uint32_t paramsCount(const clap_plugin_t*) { return kClapParamCount; }

// [main-thread]
bool paramsGetInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
    return guarded("clap.params.get_info", false, [&] {
        if (!info || index >= kClapParamCount) return false;
        std::memset(info, 0, sizeof(*info));
        info->id = index;
        info->min_value = 0.0;
        info->max_value = 1.0;
        if (index == kBypassParamId) {
            info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
            copyCut(info->name, CLAP_NAME_SIZE, "Bypass");
            info->default_value = 0.0;
            return true;
        }
        const ParamInfo& row = parameterTable()[index];
        // A stepped CLAP parameter takes whole values between its bounds; with values kept in
        // 0..1 only a switch is one. A choice stays continuous and reads as its names.
        info->flags = CLAP_PARAM_IS_AUTOMATABLE | (row.kind == ParamKind::Switch ? CLAP_PARAM_IS_STEPPED : 0);
        copyCut(info->name, CLAP_NAME_SIZE, row.name);
        info->default_value = row.defaultValue;
        return true;
    });
}

// [main-thread]
bool paramsGetValue(const clap_plugin_t* plugin, clap_id id, double* value) {
    return guarded("clap.params.get_value", false, [&] {
        const ClapInstance* instance = instanceOf(plugin);
        if (!instance || !value || id >= kClapParamCount) return false;
        *value = id == kBypassParamId ? (instance->core.userBypass.load(std::memory_order_relaxed) ? 1.0 : 0.0)
                                      : static_cast<double>(instance->core.parameter(static_cast<int>(id)));
        return true;
    });
}

// The text of a value the host asks about (not necessarily the stored one), with its unit.
std::string valueText(const ClapInstance& instance, clap_id id, double value) {
    if (id == kBypassParamId) return std::isgreaterequal(value, 0.5) ? "On" : "Off";
    const int index = static_cast<int>(id);
    std::string text =
        parameterText(index, cleanNormalised(static_cast<float>(value)), instance.core.delayMode());
    const char* unit = parameterUnit(index);
    if (!text.empty() && unit && *unit) text += std::string(" ") + unit;
    return text;
}

// [main-thread]
bool paramsValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* display, uint32_t size) {
    return guarded("clap.params.value_to_text", false, [&] {
        const ClapInstance* instance = instanceOf(plugin);
        if (!instance || !display || size == 0 || id >= kClapParamCount) return false;
        copyCut(display, size, valueText(*instance, id, value));
        return true;
    });
}

// [main-thread]
bool paramsTextToValue(const clap_plugin_t* plugin, clap_id id, const char* display, double* value) {
    return guarded("clap.params.text_to_value", false, [&] {
        const ClapInstance* instance = instanceOf(plugin);
        if (!instance || !display || !value || id >= kClapParamCount) return false;
        const std::string_view text = hostString(display);
        if (id == kBypassParamId) {
            if (equalNoCase(text, "on") || text == "1") *value = 1.0;
            else if (equalNoCase(text, "off") || text == "0") *value = 0.0;
            else return false;
            return true;
        }
        const auto parsed = parameterFromText(static_cast<int>(id), text, instance->core.delayMode());
        if (!parsed) return false;
        *value = *parsed;
        return true;
    });
}

// [active ? audio-thread : main-thread]; never concurrent with process.
void paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out) {
    guardedVoid("clap.params.flush", [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance) return;
        const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
        for (uint32_t i = 0; i < count; ++i)
            if (const clap_event_header_t* event = in->get(in, i)) instance->applyEvent(*event);
        instance->sendEdits(out);
    });
}

const clap_plugin_params_t kParams{paramsCount, paramsGetInfo, paramsGetValue, paramsValueToText, paramsTextToValue,
                                   paramsFlush};

// ---- State: the chunk text, the same in every format ----

// [main-thread]. A stream may take fewer bytes than offered; it is asked again for the rest.
bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    return guarded("clap.state.save", false, [&] {
        const ClapInstance* instance = instanceOf(plugin);
        if (!instance || !stream || !stream->write) return false;
        const std::string text = instance->core.saveState();
        size_t done = 0;
        while (done < text.size()) {
            const uint64_t left = text.size() - done;
            const int64_t wrote = stream->write(stream, text.data() + done, left);
            if (wrote <= 0 || static_cast<uint64_t>(wrote) > left) return false;
            done += static_cast<size_t>(wrote);
        }
        saveToVault(kProductName, text);
        return true;
    });
}

// [main-thread]. Reads to the end of the stream (short reads are normal), then loads the text;
// an unreadable or refused text changes nothing.
bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    return guarded("clap.state.load", false, [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance || !stream || !stream->read) return false;
        std::string text;
        for (;;) {
            const size_t at = text.size();
            if (at >= kMaxStateBytes) return false;
            text.resize(at + kReadStep);
            const int64_t got = stream->read(stream, text.data() + at, kReadStep);
            if (got < 0 || got > static_cast<int64_t>(kReadStep)) return false;
            text.resize(at + static_cast<size_t>(got));
            if (got == 0) break;
        }
        if (text.empty() || !instance->core.loadState(text.data(), text.size())) return false;
        saveToVault(kProductName, instance->core.saveState());
        return true;
    });
}

const clap_plugin_state_t kState{stateSave, stateLoad};

// ---- Latency and tail ----

// [main-thread]
uint32_t latencyGet(const clap_plugin_t* plugin) {
    return guarded("clap.latency.get", uint32_t{0}, [&] {
        const ClapInstance* instance = instanceOf(plugin);
        const int samples = instance ? instance->core.latencySamples() : 0;
        return samples > 0 ? static_cast<uint32_t>(samples) : uint32_t{0};
    });
}

const clap_plugin_latency_t kLatency{latencyGet};

// [main-thread, audio-thread]. The delays feed back at up to 0.97 per pass and the plug-in does
// not bound how long they ring: an unbounded tail, so a host never cuts a ringing delay short.
uint32_t tailGet(const clap_plugin_t*) { return static_cast<uint32_t>(INT32_MAX); }

const ZephylClapPluginTail kTail{tailGet};

// ---- Preset load: the 160 factory programs, inside the plug-in, keyed by their number ----

} // namespace

// "0" .. "159" exactly; -1 for anything else.
int programFromKey(const char* key) {
    if (!key) return -1;
    const std::string_view text = hostString(key);
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < kNumPresets ? n : -1;
}

namespace {

// [main-thread]
bool presetFromLocation(const clap_plugin_t* plugin, uint32_t kind, const char* location, const char* key) {
    return guarded("clap.preset_load.from_location", false, [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance) return false;
        const int program = kind == kClapPresetLocationPlugin ? programFromKey(key) : -1;
        const ZephylClapHostPresetLoad* hostLoad = instance->hostPresetLoad;
        if (program < 0) {
            if (hostLoad && hostLoad->on_error)
                hostLoad->on_error(instance->host, kind, location, key, 0, "no such factory program");
            return false;
        }
        instance->core.setProgram(program);
        if (hostLoad && hostLoad->loaded) hostLoad->loaded(instance->host, kind, location, key);
        return true;
    });
}

const ZephylClapPluginPresetLoad kPresetLoad{presetFromLocation};

// ---- The plug-in ----

// [main-thread]
bool pluginInit(const clap_plugin_t* plugin) {
    return guarded("clap.plugin.init", false, [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance) return false;
        instance->queryHostExtensions();
        return true;
    });
}

// [main-thread]
void pluginDestroy(const clap_plugin_t* plugin) {
    guardedVoid("clap.plugin.destroy", [&] { delete instanceOf(plugin); });
}

// [main-thread]. Refuses a rate outside 8..768 kHz and a second activation.
bool pluginActivate(const clap_plugin_t* plugin, double rate, uint32_t, uint32_t) {
    return guarded("clap.plugin.activate", false, [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance || instance->active.load() || !instance->core.setSampleRate(rate)) return false;
        instance->core.reset();
        instance->setActiveRate(rate);
        instance->activeLatency.store(instance->core.latencySamples());
        instance->reportedLatency = instance->activeLatency.load();
        instance->restartRequested.store(false);
        instance->active.store(true);
        return true;
    });
}

// [main-thread]
void pluginDeactivate(const clap_plugin_t* plugin) {
    guardedVoid("clap.plugin.deactivate", [&] {
        if (ClapInstance* instance = instanceOf(plugin)) {
            instance->processing.store(false);
            instance->active.store(false);
        }
    });
}

// [audio-thread]
bool pluginStartProcessing(const clap_plugin_t* plugin) {
    return guarded("clap.plugin.start_processing", false, [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance || !instance->active.load()) return false;
        instance->processing.store(true);
        return true;
    });
}

// [audio-thread]
void pluginStopProcessing(const clap_plugin_t* plugin) {
    guardedVoid("clap.plugin.stop_processing", [&] {
        if (ClapInstance* instance = instanceOf(plugin)) instance->processing.store(false);
    });
}

// [audio-thread]: clears delays, filters and envelopes; values stay.
void pluginReset(const clap_plugin_t* plugin) {
    guardedVoid("clap.plugin.reset", [&] {
        if (ClapInstance* instance = instanceOf(plugin)) instance->core.reset();
    });
}

// [audio-thread]. After a fault: sticky pass-through, and this block's outputs are its input.
clap_process_status pluginProcess(const clap_plugin_t* plugin, const clap_process_t* process) {
    ClapInstance* instance = instanceOf(plugin);
    clap_process_status status = CLAP_PROCESS_ERROR;
    auto body = [&] {
        if (instance && process) status = instance->process(*process);
    };
    if (runGuardedCall("clap.plugin.process", body) == GuardOutcome::completed) return status;
    if (instance) instance->core.shieldBypass.store(true, std::memory_order_relaxed);
    if (!process || !process->audio_outputs || process->audio_outputs_count < 1) return CLAP_PROCESS_ERROR;
    const clap_audio_buffer_t* in =
        process->audio_inputs && process->audio_inputs_count > 0 ? &process->audio_inputs[0] : nullptr;
    const int inputCount = in && in->data32 ? static_cast<int>(in->channel_count) : 0;
    // No input channels: silence (the pass-through takes a count of at least one).
    passThroughOrSilence(inputCount > 0 ? in->data32 : nullptr, process->audio_outputs[0].data32,
                         inputCount > 0 ? inputCount : 1, static_cast<int>(process->audio_outputs[0].channel_count),
                         static_cast<int>(process->frames_count));
    return CLAP_PROCESS_CONTINUE;
}

// [thread-safe]
const void* pluginGetExtension(const clap_plugin_t*, const char* id) {
    return guarded("clap.plugin.get_extension", static_cast<const void*>(nullptr),
                   [&] { return id ? pluginExtension(id) : nullptr; });
}

// [main-thread]: what process or an edit asked the main thread to do.
void pluginOnMainThread(const clap_plugin_t* plugin) {
    guardedVoid("clap.plugin.on_main_thread", [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (instance && instance->editsOverflowed.exchange(false)) instance->rescanValues();
    });
}

// ---- The factory and the entry ----

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

const clap_plugin_descriptor_t kDescriptor{
    .clap_version = CLAP_VERSION_INIT,
    .id = "com.orvaneaudio.zephyl",
    .name = kProductName,
    .vendor = kVendorName,
    .url = "",
    .manual_url = "",
    .support_url = "",
    .version = kProductVersion,
    .description = kProductString,
    .features = const_cast<const char**>(kFeatures),
};

// [main-thread]
uint32_t factoryCount(const clap_plugin_factory_t*) { return 1; }

// [main-thread]
const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

const clap_plugin_t kPluginFunctions{.desc = &kDescriptor,
                                     .plugin_data = nullptr,
                                     .init = pluginInit,
                                     .destroy = pluginDestroy,
                                     .activate = pluginActivate,
                                     .deactivate = pluginDeactivate,
                                     .start_processing = pluginStartProcessing,
                                     .stop_processing = pluginStopProcessing,
                                     .reset = pluginReset,
                                     .process = pluginProcess,
                                     .get_extension = pluginGetExtension,
                                     .on_main_thread = pluginOnMainThread};

// [main-thread]. Null for a host of an incompatible CLAP version or an id not ours.
const clap_plugin_t* factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    return guarded("clap.factory.create_plugin", static_cast<const clap_plugin_t*>(nullptr),
                   [&]() -> const clap_plugin_t* {
                       if (!host || !id || !clap_version_is_compatible(host->clap_version) ||
                           std::strcmp(id, kDescriptor.id) != 0)
                           return nullptr;
                       return &(new ClapInstance(host, &kDescriptor, kPluginFunctions))->plugin;
                   });
}

const clap_plugin_factory_t kFactory{factoryCount, factoryDescriptor, factoryCreate};

// [main-thread]. Nothing to set up: every instance is complete in itself.
bool entryInit(const char*) { return true; }
void entryDeinit() {}

// [thread-safe]
const void* entryGetFactory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0) return &kFactory;
    if (std::strcmp(id, kClapPresetDiscoveryFactoryId) == 0 || std::strcmp(id, kClapPresetDiscoveryFactoryIdCompat) == 0)
        return presetDiscoveryFactory();
    return nullptr;
}
} // namespace

const clap_plugin_descriptor_t& pluginDescriptor() { return kDescriptor; }

const void* pluginExtension(const char* id) {
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp(id, kClapExtTail) == 0) return &kTail;
    if (std::strcmp(id, kClapExtPresetLoad) == 0 || std::strcmp(id, kClapExtPresetLoadCompat) == 0)
        return &kPresetLoad;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return guiExtension();
    return nullptr;
}

#ifndef _WIN32
// No editor outside Windows yet: the host shows its own controls.
const void* guiExtension() { return nullptr; }
void destroyEditor(ClapInstance&) {}
void editorStateChanged(ClapInstance&, StateChange) {}
#endif

} // namespace zephyl::clap

extern "C" const clap_plugin_entry_t clap_entry{
    .clap_version = CLAP_VERSION_INIT,
    .init = zephyl::clap::entryInit,
    .deinit = zephyl::clap::entryDeinit,
    .get_factory = zephyl::clap::entryGetFactory,
};
