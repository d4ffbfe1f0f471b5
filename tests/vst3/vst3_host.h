#pragma once
// A small VST3 host for the tests, the same natively and under wine: it loads the real module,
// builds a component and its controller as a careful host does (initialise with a host context,
// connect the two, set the handler, set up and activate), streams state, and processes blocks
// with parameter changes and a process context of its own. A tiny VST 2 host beside it drives the
// VST 2 plug-in of the same platform for comparisons.

#include "formats/vst2/vst2_abi.h"
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zephyl::vst3host {

// ---- platform (vst3_module_posix.cpp, tests/win/vst3_module_win.cpp) ----
void* openModule(const std::string& path, std::string& error);
void* moduleSymbol(void* module, const char* name);
void closeModule(void* module);
// Open handles (file descriptors, or Windows handles) of this process.
size_t processHandleCount();
// Whether a module file is still mapped into (loaded by) the process.
bool moduleMapped(const std::string& path);
// The path in an environment variable, in the form the platform's loader takes; "" when unset.
std::string modulePathFromEnv(const char* variable);

// ---- host-side objects ----
// A byte stream the plug-in reads its state from or writes it into.
struct MemoryStream {
    MemoryStream();
    explicit MemoryStream(std::string bytes);
    ~MemoryStream();
    v3_bstream** stream() { return reinterpret_cast<v3_bstream**>(const_cast<void**>(&vtable)); }
    const void* vtable;
    std::string data;
    size_t position = 0;
    std::atomic<uint32_t> refs{1};
};

// The parameter changes of one block: queues of (offset, value) points per parameter id.
struct ParamChanges {
    struct Queue {
        const void* vtable;
        v3_param_id id;
        std::vector<std::pair<int32_t, double>> points;
    };
    ParamChanges();
    void add(v3_param_id id, int32_t offset, double value);
    v3_param_changes** changes() { return reinterpret_cast<v3_param_changes**>(const_cast<void**>(&vtable)); }
    const void* vtable;
    std::vector<Queue> queues;
};

// Records what the controller tells the host.
struct ComponentHandler {
    ComponentHandler();
    v3_component_handler** handler() { return reinterpret_cast<v3_component_handler**>(const_cast<void**>(&vtable)); }
    const void* vtable;
    std::vector<std::pair<v3_param_id, double>> edits;
    int begins = 0;
    int ends = 0;
    std::vector<int32_t> restarts;
    std::atomic<uint32_t> refs{1};
};

// The host context handed to initialize: answers its name, creates nothing.
struct HostApplication {
    HostApplication();
    v3_funknown** context() { return reinterpret_cast<v3_funknown**>(const_cast<void**>(&vtable)); }
    const void* vtable;
    std::atomic<uint32_t> refs{1};
};

// The module: loads it, calls its entry hook and finds the factory.
class Vst3Module {
  public:
    explicit Vst3Module(const std::string& path);
    // The adapter linked into the test program itself: its factory, no module to load.
    explicit Vst3Module(v3_plugin_factory** linkedFactory) : factory(linkedFactory) {}
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;
    bool loaded() const { return factory != nullptr; }
    std::string error;
    void* module = nullptr;
    v3_plugin_factory** factory = nullptr;
};

struct TimeInfo {
    bool valid = false; // no context at all when false
    double tempo = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

// One component and its controller, set up and active.
class Vst3Instance {
  public:
    explicit Vst3Instance(Vst3Module& module, double rate = 48000.0, int32_t maxBlock = 4096);
    ~Vst3Instance();
    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;
    bool ready() const { return ok; }

    // One block of 32-bit stereo; changes may be null. Answers process's result.
    v3_result process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                      ParamChanges* changes = nullptr, const TimeInfo& time = {});
    std::string componentState();
    std::string controllerState();
    // The component's state into the component, then into the controller (as hosts restore).
    bool loadComponentState(const std::string& text);
    bool loadControllerState(const std::string& text);
    // A parameter as a host's own editor sets it: on the controller, then through process.
    void setParameter(v3_param_id id, double value);

    v3_component** component = nullptr;
    v3_audio_processor** processor = nullptr;
    v3_edit_controller** controller = nullptr;
    v3_unit_information** units = nullptr;
    v3_connection_point** componentPoint = nullptr;
    v3_connection_point** controllerPoint = nullptr;
    HostApplication host;
    ComponentHandler handler;
    double sampleRate;

  private:
    bool ok = false;
};

// The VST 2 plug-in of the same platform, driven the way the VST 2 tests' host does.
class Vst2Plugin {
  public:
    explicit Vst2Plugin(const std::string& path, double rate = 48000.0, int32_t maxBlock = 4096);
    ~Vst2Plugin();
    bool loaded() const { return effect != nullptr; }
    void process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames);
    void setParameter(int32_t index, float value);
    bool setChunk(const std::string& text);
    std::string chunk();
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    void* module = nullptr;
    vst2::AEffect* effect = nullptr;
    TimeInfo time;
};

// Helpers.
template <typename Interface> const Interface& api(void* object) {
    struct Table : v3_funknown {
        Interface api;
    };
    return (*static_cast<Table* const*>(object))->api;
}
inline const v3_funknown& unknown(void* object) { return **static_cast<v3_funknown* const*>(object); }
template <typename T> T** queryAs(void* object, const v3_tuid iid) {
    void* result = nullptr;
    if (!object || unknown(object).query_interface(object, iid, &result) != V3_OK) return nullptr;
    return static_cast<T**>(result);
}
inline uint32_t releaseObject(void* object) { return object ? unknown(object).unref(object) : 0; }
// Component and controller interfaces begin with the plug-in base after the unknown.
template <typename Interface> const Interface& baseApi(void* object) {
    struct Table : v3_funknown {
        v3_plugin_base base;
        Interface api;
    };
    return (*static_cast<Table* const*>(object))->api;
}
inline const v3_plugin_base& pluginBase(void* object) {
    struct Table : v3_funknown {
        v3_plugin_base base;
    };
    return (*static_cast<Table* const*>(object))->base;
}
std::string utf16(const int16_t* text, size_t max = 128);
void toUtf16(const std::string& text, int16_t* out, size_t max = 128);

} // namespace zephyl::vst3host
