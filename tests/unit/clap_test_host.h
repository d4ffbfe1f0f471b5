/*
 * Loading, hosting and driving the plug-in are split over separate objects that a test puts
 * together in a fixed order. ClapLibrary initialises the entry and hands out factories, Plugin
 * creates an instance from one of them and passes it the address of a TestHost, and that address
 * leads every callback back to the counters. So the library and the host must outlive the Plugin,
 * which destroys its instance through code in the library. Event lists, streams and the preset
 * indexer follow one pattern: a C struct of captureless lambdas whose context pointer leads back
 * to the C++ object. Load and create failures show up as null pointers, which a test checks before
 * going on.
 */
#pragma once
// A small CLAP host for the tests, natively (dlopen) and under wine (LoadLibrary): loads a .clap,
// creates the plug-in through its factory and drives it the way a host does. It records what
// the plug-in asks of it (rescans, restarts, flush requests, dirty marks, preset results) and
// offers event lists and streams that a test can make awkward (short reads and writes).

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include "formats/clap/clap_ext.h"
#include "support/hostile_host.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zephyl::claptest {

// The built plug-in: ZEPHYL_CLAP_FILE in the environment (the Windows tests), else the path the
// build compiled in.
inline std::string clapFilePath() {
#ifdef _WIN32
    // Under wine a Unix path is reached through drive Z:.
    if (const char* env = std::getenv("ZEPHYL_CLAP_FILE"); env && *env) {
        std::string path = env;
        // Only an absolute Unix path is rewritten, so "/tmp/a.clap" becomes "Z:\tmp\a.clap" while
        // a path that already has a drive letter passes through unchanged.
        if (path.front() == '/') {
            std::replace(path.begin(), path.end(), '/', '\\');
            path = "Z:" + path;
        }
        return path;
    }
#else
    // A variable that is set but empty counts as unset, so the compiled-in path still applies.
    if (const char* env = std::getenv("ZEPHYL_CLAP_FILE"); env && *env) return env;
#endif
#ifdef ZEPHYL_CLAP_FILE
    return ZEPHYL_CLAP_FILE;
#else
    return {};
#endif
}

// One loaded .clap (or the entry of plug-in code linked into the test).
class ClapLibrary {
  public:
    // A failure leaves entry null instead of throwing, so callers test entry before they use the
    // library.
    explicit ClapLibrary(const std::string& path) {
#ifdef _WIN32
        module = LoadLibraryA(path.c_str());
        if (module) entry = reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(module, "clap_entry"));
#else
        // RTLD_NOW resolves the undefined functions while loading, so a missing one fails here and
        // not in the middle of a later call. RTLD_LOCAL keeps the plug-in's symbols from being
        // used to resolve libraries loaded afterwards.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The error text belongs to a failed load only. A file that loads but has no clap_entry
        // leaves both entry null and error empty.
        if (module) entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
        else error = dlerror();
#endif
        // Dropping the entry after a failed init keeps the destructor from calling deinit on
        // something that was never initialised. The module itself stays loaded until then.
        if (entry && !entry->init(path.c_str())) entry = nullptr;
    }
    // With a linked entry module stays null, so the destructor calls deinit but unloads nothing.
    explicit ClapLibrary(const clap_plugin_entry_t* linked) : entry(linked) {
        if (entry && !entry->init("")) entry = nullptr;
    }
    ~ClapLibrary() {
        // deinit is code inside the module, so it has to run before the module is unloaded.
        if (entry) entry->deinit();
#ifdef _WIN32
        if (module) FreeLibrary(module);
#else
        if (module) dlclose(module);
#endif
    }
    // A copy would call deinit and unload a second time for the same module.
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    // Non-null after construction means that init has succeeded.
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory() const {
        return entry ? static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID)) : nullptr;
    }
    std::string error;

  private:
#ifdef _WIN32
    HMODULE module = nullptr;
#else
    void* module = nullptr;
#endif
};

// The host side: counts what the plug-in asked for. Any thread may call in.
struct HostRecord {
    // The counters are atomic because the plug-in may raise requests from its audio thread while
    // the test reads them. rescanFlags gathers the flags of every rescan by OR: calls with 1 and
    // then 4 leave 5, so it does not tell which call carried which flag.
    std::atomic<int> rescans{0}, rescanFlags{0}, restarts{0}, flushRequests{0}, callbacks{0}, processRequests{0};
    std::atomic<int> dirtyMarks{0}, latencyChanges{0}, presetsLoaded{0}, presetErrors{0};
};

// The plug-in is given the address of host, and host_data holds the address of this object, so it
// can be neither copied nor moved and has to outlive each instance created with it.
class TestHost {
  public:
    TestHost() {
        host.clap_version = CLAP_VERSION_INIT;
        host.host_data = this;
        host.name = "zephyl-test-host";
        host.vendor = "tests";
        host.url = "";
        host.version = "1";
        // The pointers handed out are members of this object, so they stay valid as long as the
        // host does. An id outside these four gets null, which is how CLAP says that an extension
        // is not supported.
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            TestHost* self = of(h);
            if (!id) return nullptr;
            if (!std::strcmp(id, CLAP_EXT_PARAMS)) return &self->params;
            if (!std::strcmp(id, CLAP_EXT_LATENCY)) return &self->latency;
            if (!std::strcmp(id, CLAP_EXT_STATE)) return &self->state;
            if (!std::strcmp(id, kClapExtPresetLoad)) return &self->presetLoad;
            return nullptr;
        };
        host.request_restart = [](const clap_host_t* h) { ++of(h)->record.restarts; };
        host.request_process = [](const clap_host_t* h) { ++of(h)->record.processRequests; };
        // The request is only counted. A test that wants on_main_thread to run has to call it on
        // the plug-in itself, and the same goes for acting on a restart or flush request.
        host.request_callback = [](const clap_host_t* h) { ++of(h)->record.callbacks; };
        params.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
            ++of(h)->record.rescans;
            of(h)->record.rescanFlags |= static_cast<int>(flags);
        };
        // Does nothing, but the pointer must be set because a plug-in that finds the params
        // extension may call any of its functions.
        params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host_t* h) { ++of(h)->record.flushRequests; };
        latency.changed = [](const clap_host_t* h) { ++of(h)->record.latencyChanges; };
        state.mark_dirty = [](const clap_host_t* h) { ++of(h)->record.dirtyMarks; };
        presetLoad.on_error = [](const clap_host_t* h, uint32_t, const char*, const char*, int32_t, const char*) {
            ++of(h)->record.presetErrors;
        };
        presetLoad.loaded = [](const clap_host_t* h, uint32_t, const char*, const char*) { ++of(h)->record.presetsLoaded; };
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    clap_host_t host{};
    HostRecord record;

  private:
    static TestHost* of(const clap_host_t* h) { return static_cast<TestHost*>(h->host_data); }
    clap_host_params_t params{};
    clap_host_latency_t latency{};
    clap_host_state_t state{};
    ZephylClapHostPresetLoad presetLoad{};
};

// Input events a test builds (kept sorted by the test), and output events the plug-in pushes.
class InputEvents {
  public:
    void value(uint32_t time, clap_id id, double v) {
        clap_event_param_value_t e{};
        // The header carries the full size of the event, which add() relies on to copy the value
        // fields behind it.
        e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        e.note_id = -1;
        // In CLAP -1 is the wildcard for note, port, channel and key, so the change addresses the
        // parameter as a whole and not a single voice.
        e.port_index = e.channel = e.key = -1;
        e.value = v;
        add(&e.header);
    }
    // Copies the whole event, so the caller's may be a temporary. The header must be the first
    // member of an event that really has header->size bytes, since that many are read from its
    // address.
    void add(const clap_event_header_t* header) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(header);
        // At least a full header is stored even when size claims less, so the header fields that
        // the plug-in reads through get() lie inside the copy.
        storage.emplace_back(bytes, bytes + std::max<uint32_t>(header->size, sizeof(clap_event_header_t)));
    }
    void clear() { storage.clear(); }
    const clap_input_events_t* list() {
        // The context is set on each call, so the list points at the object it was asked from.
        // That object must stay in place while the plug-in uses the list.
        events.ctx = this;
        events.size = [](const clap_input_events_t* l) {
            return static_cast<uint32_t>(static_cast<InputEvents*>(l->ctx)->storage.size());
        };
        events.get = [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            auto& s = static_cast<InputEvents*>(l->ctx)->storage;
            // Events come out in the order they were added, and an index past the end gives null.
            return i < s.size() ? reinterpret_cast<const clap_event_header_t*>(s[i].data()) : nullptr;
        };
        return &events;
    }

  private:
    std::vector<std::vector<uint8_t>> storage;
    clap_input_events_t events{};
};

// A flattened copy of a pushed event. For types other than parameter values and gestures id stays
// CLAP_INVALID_ID, and value is 0.0 for everything but a parameter value.
struct OutputEvent {
    uint16_t type;
    clap_id id;
    double value;
};

// Keeps what the plug-in pushes in order of arrival, without the event times.
class OutputEvents {
  public:
    std::vector<OutputEvent> received;
    size_t capacity = SIZE_MAX; // a host queue that fills up
    const clap_output_events_t* list() {
        events.ctx = this;
        events.try_push = [](const clap_output_events_t* l, const clap_event_header_t* e) {
            auto* self = static_cast<OutputEvents*>(l->ctx);
            // With capacity 2 the third push is answered with false and leaves received at two
            // entries, which shows how the plug-in copes with a full queue.
            if (!e || self->received.size() >= self->capacity) return false;
            OutputEvent out{e->type, CLAP_INVALID_ID, 0.0};
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
                out.id = v->param_id;
                out.value = v->value;
            } else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
                out.id = reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id;
            }
            self->received.push_back(out);
            return true;
        };
        return &events;
    }

  private:
    clap_output_events_t events{};
};

// Streams that move at most `step` bytes per call; a negative failAfter makes every call fail.
struct WriteStream {
    std::string bytes;
    uint64_t step = UINT64_MAX;
    const clap_ostream_t* stream() {
        s.ctx = this;
        s.write = [](const clap_ostream_t* o, const void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<WriteStream*>(o->ctx);
            // The count returned may be less than size, so the plug-in has to call again for the
            // rest: with step 3, 8 bytes take calls of 3, 3 and 2.
            const uint64_t n = std::min(size, self->step);
            self->bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
            return static_cast<int64_t>(n);
        };
        return &s;
    }
    clap_ostream_t s{};
};

// Reads bytes from position at onwards. The position is kept between calls to stream(), so a
// second load from the same object continues where the first one stopped.
struct ReadStream {
    std::string bytes;
    size_t at = 0;
    uint64_t step = UINT64_MAX;
    bool fail = false;
    const clap_istream_t* stream() {
        s.ctx = this;
        s.read = [](const clap_istream_t* i, void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ReadStream*>(i->ctx);
            if (self->fail) return -1;
            // The smallest of request, step and remainder wins. With 6 bytes, step 4 and requests
            // of 10, the calls return 4, 2 and then 0, which is the end of the stream in CLAP.
            const uint64_t n = std::min<uint64_t>({size, self->step, self->bytes.size() - self->at});
            std::memcpy(buffer, self->bytes.data() + self->at, static_cast<size_t>(n));
            self->at += static_cast<size_t>(n);
            return static_cast<int64_t>(n);
        };
        return &s;
    }
    clap_istream_t s{};
};

// The host's transport for one block: tempo and position in quarter notes, exactly as a CLAP
// host hands it (fixed point); ppq() is the same position as a double.
struct Transport {
    double tempo = 120.0;
    clap_beattime beats = 0;
    bool playing = false;
    double ppq() const { return static_cast<double>(beats) / static_cast<double>(CLAP_BEATTIME_FACTOR); }
    void advance(uint32_t frames, double rate) {
        // Frames become quarter notes before scaling to fixed point: 24000 frames at tempo 120 and
        // rate 48000 are 24000 * 120 / 60 / 48000 = 1 quarter note, so beats grows by exactly
        // CLAP_BEATTIME_FACTOR. Each call rounds to the nearest unit, and a stopped transport
        // keeps its position.
        if (playing) beats += std::llround(frames * tempo / 60.0 / rate * static_cast<double>(CLAP_BEATTIME_FACTOR));
    }
};

// One plug-in instance, created, initialised and (on request) activated.
class Plugin {
  public:
    static constexpr const char* kId = "com.orvaneaudio.zephyl";

    // If any step fails plugin stays null, and the extension pointers with it. The other methods
    // do not check for that, so a test looks at plugin first.
    Plugin(const ClapLibrary& library, TestHost& testHost) {
        const clap_plugin_factory_t* f = library.factory();
        if (!f) return;
        plugin = f->create_plugin(f, &testHost.host, kId);
        // An instance whose init failed still has to be destroyed, since the factory has already
        // created it.
        if (plugin && !plugin->init(plugin)) {
            plugin->destroy(plugin);
            plugin = nullptr;
        }
        if (!plugin) return;
        // CLAP allows extension queries only once init has been called. Each pointer is null when
        // the plug-in does not offer that extension, and the helpers below use theirs unchecked.
        params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        latency = static_cast<const clap_plugin_latency_t*>(plugin->get_extension(plugin, CLAP_EXT_LATENCY));
        ports = static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
        tail = static_cast<const ZephylClapPluginTail*>(plugin->get_extension(plugin, kClapExtTail));
        presets = static_cast<const ZephylClapPluginPresetLoad*>(plugin->get_extension(plugin, kClapExtPresetLoad));
    }
    // CLAP fixes the order: stop processing, deactivate, destroy.
    ~Plugin() {
        if (!plugin) return;
        if (active) {
            plugin->stop_processing(plugin);
            plugin->deactivate(plugin);
        }
        plugin->destroy(plugin);
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool activate(double rate = 48000.0, uint32_t maxFrames = 4096) {
        sampleRate = rate;
        // start_processing runs only if activate succeeded, and active is true only when both did.
        // Blocks passed to process() may hold from 1 to maxFrames frames.
        active = plugin->activate(plugin, rate, 1, maxFrames) && plugin->start_processing(plugin);
        return active;
    }

    // Processes frames of in into out (both stereo, may be the same buffers), with events and
    // the transport (null: none).
    clap_process_status process(const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
                                const clap_input_events_t* in = nullptr, const clap_output_events_t* out = nullptr,
                                const Transport* transport = nullptr) {
        // CLAP declares the channel pointers without const even for inputs, hence the cast.
        float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* outputs[2] = {outL, outR};
        clap_audio_buffer_t input{inputs, nullptr, 2, 0, 0};
        clap_audio_buffer_t output{outputs, nullptr, 2, 0, 0};
        clap_event_transport_t t{};
        t.header = {sizeof(t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        if (transport) {
            // Only tempo and beat position are flagged as present, so the plug-in should not rely
            // on the seconds, bar or time signature fields, which stay zero.
            t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      (transport->playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
            t.tempo = transport->tempo;
            t.song_pos_beats = transport->beats;
        }
        // Empty stand-by lists, so the plug-in gets valid event lists even when the test passes
        // none. They live until process returns.
        InputEvents none;
        OutputEvents ignored;
        clap_process_t p{};
        // -1 tells the plug-in that no steady sample clock is available.
        p.steady_time = -1;
        p.frames_count = frames;
        // A null transport is CLAP's way of describing a free-running host, which differs from a
        // transport that is present but stopped.
        p.transport = transport ? &t : nullptr;
        p.audio_inputs = &input;
        p.audio_outputs = &output;
        p.audio_inputs_count = 1;
        p.audio_outputs_count = 1;
        p.in_events = in ? in : none.list();
        p.out_events = out ? out : ignored.list();
        return plugin->process(plugin, &p);
    }

    double value(clap_id id) const {
        double v = -1.0;
        // -1.0 also stands for a refused id, so it cannot be told apart from a parameter whose
        // value really is -1.
        return params->get_value(plugin, id, &v) ? v : -1.0;
    }
    std::string text(clap_id id, double v) const {
        char buffer[CLAP_NAME_SIZE] = {};
        return params->value_to_text(plugin, id, v, buffer, sizeof(buffer)) ? std::string(buffer) : std::string("<none>");
    }
    std::string saveState(uint64_t step = UINT64_MAX) const {
        WriteStream w;
        w.step = step;
        // Whatever was written before a failed save is dropped, so the caller sees an empty string
        // and not a partial state.
        return state->save(plugin, w.stream()) ? w.bytes : std::string();
    }
    // Loads from a private copy that is read from its start, in pieces of at most step bytes.
    bool loadState(const std::string& bytes, uint64_t step = UINT64_MAX) const {
        ReadStream r;
        r.bytes = bytes;
        r.step = step;
        return state->load(plugin, r.stream());
    }
    bool loadProgram(int program) const {
        const std::string key = std::to_string(program);
        // Presets inside the plug-in have no file path, so the location is null and the decimal
        // program number is the key: program 12 is loaded as "12".
        return presets->from_location(plugin, kClapPresetLocationPlugin, nullptr, key.c_str());
    }

    // Owned by this object and released in the destructor. The extension pointers below belong to
    // the plug-in and are not freed.
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const ZephylClapPluginTail* tail = nullptr;
    const ZephylClapPluginPresetLoad* presets = nullptr;
    double sampleRate = 48000.0;
    bool active = false;
};

// One scan as a host makes it, every step a call in the host's floating-point state: load the
// file, create and activate an instance, process a block, destroy it, unload. False when a step
// failed.
inline bool scanInHostState(hostile::HostFp& fp, const std::string& path, uint32_t frames) {
    // The optionals let construction and destruction each happen inside fp.call. The order of
    // declaration matters on an early return: the instance goes first, then the host, then the
    // library, though in that case outside fp.call.
    std::optional<ClapLibrary> library;
    fp.call([&] { library.emplace(path); });
    if (!library->entry) return false;
    TestHost host;
    std::optional<Plugin> plugin;
    fp.call([&] { plugin.emplace(*library, host); });
    if (!plugin->plugin || !fp.call([&] { return plugin->activate(48000.0, frames); })) return false;
    std::vector<float> buffer(frames, 0.25f);
    // One buffer serves as both inputs and both outputs, so the plug-in has to process in place
    // with left and right sharing memory.
    const clap_process_status status =
        fp.call([&] { return plugin->process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), frames); });
    // The instance must go before the library, because its destroy code lives in the module being
    // unloaded.
    fp.call([&] { plugin.reset(); });
    fp.call([&] { library.reset(); });
    // Only CONTINUE passes. Other valid answers such as TAIL or SLEEP also make the scan return
    // false.
    return status == CLAP_PROCESS_CONTINUE;
}

// A preset indexer as a host's browser runs one: takes the provider's declarations and, for a
// location, collects what the provider says about each preset.
struct ListedPreset {
    std::string name, key, creator;
    std::vector<std::string> features;
    std::vector<std::pair<std::string, std::string>> pluginIds;
    uint32_t flags = 0;
};

// Two C interfaces share this object: indexer takes the declarations, receiver takes the metadata.
// Metadata calls carry no preset of their own, so each one applies to the preset begun last. Both
// structs point back here, which rules out copying.
class PresetIndexer {
  public:
    PresetIndexer() {
        indexer.clap_version = CLAP_VERSION_INIT;
        indexer.name = "zephyl-test-indexer";
        indexer.vendor = indexer.url = indexer.version = "";
        indexer.indexer_data = this;
        indexer.declare_filetype = [](const ZephylClapPresetIndexer* i, const ZephylClapPresetFiletype*) {
            ++of(i)->filetypes;
            return true;
        };
        indexer.declare_location = [](const ZephylClapPresetIndexer* i, const ZephylClapPresetLocation* l) {
            // The name is copied, with null turned into an empty string, but location keeps the
            // provider's own pointer.
            if (l) of(i)->locations.push_back({l->flags, l->name ? l->name : "", l->kind, l->location});
            return l != nullptr;
        };
        indexer.declare_soundpack = [](const ZephylClapPresetIndexer*, const ZephylClapPresetSoundpack*) { return true; };
        indexer.get_extension = [](const ZephylClapPresetIndexer*, const char*) -> const void* { return nullptr; };

        receiver.receiver_data = this;
        receiver.on_error = [](const ZephylClapPresetMetadataReceiver* r, int32_t, const char*) { ++of(r)->errors; };
        receiver.begin_preset = [](const ZephylClapPresetMetadataReceiver* r, const char* name, const char* key) {
            PresetIndexer* self = of(r);
            // With stopAfter 2 the third preset is refused and the list stays at two. Metadata
            // sent in spite of the refusal would land on the second one.
            if (self->presets.size() >= self->stopAfter) return false;
            // "<null>" lets a test tell a missing name or key from an empty one.
            self->presets.push_back({name ? name : "<null>", key ? key : "<null>", {}, {}, {}, 0});
            return true;
        };
        receiver.add_plugin_id = [](const ZephylClapPresetMetadataReceiver* r, const ZephylClapUniversalPluginId* id) {
            if (id) current(r).pluginIds.emplace_back(id->abi ? id->abi : "", id->id ? id->id : "");
        };
        receiver.set_soundpack_id = [](const ZephylClapPresetMetadataReceiver*, const char*) {};
        receiver.set_flags = [](const ZephylClapPresetMetadataReceiver* r, uint32_t flags) { current(r).flags = flags; };
        // A later creator replaces the earlier one, while features and plug-in ids add up.
        receiver.add_creator = [](const ZephylClapPresetMetadataReceiver* r, const char* c) { current(r).creator = c ? c : ""; };
        receiver.set_description = [](const ZephylClapPresetMetadataReceiver*, const char*) {};
        receiver.set_timestamps = [](const ZephylClapPresetMetadataReceiver*, ZephylClapTimestamp, ZephylClapTimestamp) {};
        receiver.add_feature = [](const ZephylClapPresetMetadataReceiver* r, const char* f) {
            current(r).features.emplace_back(f ? f : "<null>");
        };
        receiver.add_extra_info = [](const ZephylClapPresetMetadataReceiver*, const char*, const char*) {};
    }
    PresetIndexer(const PresetIndexer&) = delete;
    PresetIndexer& operator=(const PresetIndexer&) = delete;

    struct Location {
        uint32_t flags;
        std::string name;
        uint32_t kind;
        // Not a copy: valid only as long as the provider keeps the string, and null if the
        // provider passed null.
        const char* location;
    };
    ZephylClapPresetIndexer indexer{};
    ZephylClapPresetMetadataReceiver receiver{};
    std::vector<Location> locations;
    std::vector<ListedPreset> presets;
    size_t stopAfter = SIZE_MAX; // begin_preset answers false from this many on
    int filetypes = 0, errors = 0;

  private:
    static PresetIndexer* of(const ZephylClapPresetIndexer* i) { return static_cast<PresetIndexer*>(i->indexer_data); }
    static PresetIndexer* of(const ZephylClapPresetMetadataReceiver* r) {
        return static_cast<PresetIndexer*>(r->receiver_data);
    }
    static ListedPreset& current(const ZephylClapPresetMetadataReceiver* r) {
        // Being static, it is shared by all indexers and keeps its content between calls. It never
        // appears in presets.
        static ListedPreset orphan; // metadata before any begin_preset lands here
        PresetIndexer* self = of(r);
        return self->presets.empty() ? orphan : self->presets.back();
    }
};

// Null when the library did not load or does not know the id. Passing another id lets a test ask
// for the factory under a different name.
inline const ZephylClapPresetDiscoveryFactory* presetFactory(const ClapLibrary& library, const char* id = kClapPresetDiscoveryFactoryId) {
    return library.entry ? static_cast<const ZephylClapPresetDiscoveryFactory*>(library.entry->get_factory(id)) : nullptr;
}

// A deterministic stereo test signal: two detuned saws with a little noise, different per side.
inline void testSignal(std::vector<float>& left, std::vector<float>& right, size_t frames, uint32_t seed = 1) {
    left.resize(frames);
    right.resize(frames);
    uint32_t r = seed;
    for (size_t i = 0; i < frames; ++i) {
        // The unsigned arithmetic wraps modulo 2^32, so a given seed yields the same sequence on
        // every platform.
        r = r * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and are divided by 2^24, which gives noise from
        // -0.5 up to but not including 0.5.
        const float noise = static_cast<float>(r >> 8) / 16777216.0f - 0.5f;
        // The saw runs from -0.2 to 0.2 and the noise adds at most 0.025, so samples stay within
        // about 0.225. The left saw repeats about every 81 frames (1 / 0.0123), the right one
        // about every 58, and the noise enters the right side with opposite sign, so swapped or
        // merged channels show up.
        left[i] = 0.4f * std::fmod(static_cast<float>(i) * 0.0123f, 1.0f) - 0.2f + 0.05f * noise;
        right[i] = 0.4f * std::fmod(static_cast<float>(i) * 0.0171f, 1.0f) - 0.2f - 0.05f * noise;
    }
}

} // namespace zephyl::claptest
