/*
 * Plays the host for VST 3 and VST 2 plug-ins in tests: it loads the library, creates and connects
 * the objects, feeds blocks and moves state in and out. The objects a VST 3 plug-in calls back
 * hold a vtable member pointing to a constant function table; the plug-in gets that member's
 * address, and self() turns it back into the object. Vst3Instance runs the start-up sequence in
 * its constructor and unwinds it in its destructor, so the module has to outlive it. VST 2
 * callbacks find their plug-in through currentVst2, which dispatch and process set before calling
 * in.
 */
#include "vst3_host.h"

#include <algorithm>
#include <cstring>

namespace zephyl::vst3host {

namespace {
// Subtracts the offset of vtable from the interface pointer to reach the enclosing object. T must
// be the type whose table the call came through, as nothing checks it.
template <typename T> T* self(void* p) { return reinterpret_cast<T*>(static_cast<char*>(p) - offsetof(T, vtable)); }

// The unknown of a host object with one interface besides it.
template <typename T, const uint8_t* Iid> v3_result V3_API queryOne(void* p, const v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    // Both ids get the same pointer, because the object has just one interface and its table
    // begins with the unknown's functions. A successful query adds a reference, which the caller
    // has to give back.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, Iid)) {
        *obj = p;
        ++self<T>(p)->refs;
        return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

// ---- stream ----
struct StreamTable : v3_funknown {
    v3_bstream api;
};
uint32_t V3_API streamRef(void* p) { return ++self<MemoryStream>(p)->refs; }
// Only counts. Reaching 0 deletes nothing, since the C++ code that made the stream owns it, often
// as a local variable.
uint32_t V3_API streamUnref(void* p) { return --self<MemoryStream>(p)->refs; }
v3_result V3_API streamRead(void* p, void* buffer, int32_t bytes, int32_t* done) {
    MemoryStream* s = self<MemoryStream>(p);
    if (!buffer || bytes < 0) return V3_INVALID_ARG;
    // Reads no further than the end: with 10 bytes and the position at 8, a request for 16 copies
    // 2. At the end it copies 0 and still returns V3_OK, so the caller has to look at done. The
    // subtraction needs position <= size.
    const size_t n = std::min(static_cast<size_t>(bytes), s->data.size() - s->position);
    std::memcpy(buffer, s->data.data() + s->position, n);
    s->position += n;
    if (done) *done = static_cast<int32_t>(n);
    return V3_OK;
}
v3_result V3_API streamWrite(void* p, void* buffer, int32_t bytes, int32_t* done) {
    MemoryStream* s = self<MemoryStream>(p);
    if (!buffer || bytes < 0) return V3_INVALID_ARG;
    // Overwrites what lies under the position and grows the data for the rest. With 10 bytes and
    // the position at 8, writing 5 replaces 2 bytes, and both size and position become 13.
    s->data.replace(s->position, std::min(s->data.size() - s->position, static_cast<size_t>(bytes)),
                    static_cast<const char*>(buffer), static_cast<size_t>(bytes));
    s->position += static_cast<size_t>(bytes);
    if (done) *done = bytes;
    return V3_OK;
}
v3_result V3_API streamSeek(void* p, int64_t pos, int32_t mode, int64_t* result) {
    MemoryStream* s = self<MemoryStream>(p);
    // A mode other than set or current counts from the end.
    const int64_t base = mode == V3_SEEK_SET ? 0 : mode == V3_SEEK_CUR ? static_cast<int64_t>(s->position)
                                                                        : static_cast<int64_t>(s->data.size());
    // The clamp keeps the position within 0..size, which the size subtractions in streamRead and
    // streamWrite rely on. With 10 bytes, seeking to -20 from the end lands on 0.
    const int64_t to = std::clamp<int64_t>(base + pos, 0, static_cast<int64_t>(s->data.size()));
    s->position = static_cast<size_t>(to);
    if (result) *result = to;
    return V3_OK;
}
v3_result V3_API streamTell(void* p, int64_t* pos) {
    if (pos) *pos = static_cast<int64_t>(self<MemoryStream>(p)->position);
    return V3_OK;
}
const StreamTable kStreamTable{{queryOne<MemoryStream, v3_bstream_iid>, streamRef, streamUnref},
                               {streamRead, streamWrite, streamSeek, streamTell}};

// ---- parameter changes ----
struct ChangesTable : v3_funknown {
    v3_param_changes api;
};
struct QueueTable : v3_funknown {
    v3_param_value_queue api;
};
// Answers any interface id with the same pointer and counts nothing. Parameter changes and their
// queues live as long as the ParamChanges that holds them, so plainRef returns a constant.
v3_result V3_API plainQuery(void* p, const v3_tuid, void** obj) {
    if (obj) *obj = p;
    return V3_OK;
}
uint32_t V3_API plainRef(void*) { return 1; }
v3_param_id V3_API queueId(void* p) { return self<ParamChanges::Queue>(p)->id; }
int32_t V3_API queuePoints(void* p) { return static_cast<int32_t>(self<ParamChanges::Queue>(p)->points.size()); }
v3_result V3_API queuePoint(void* p, int32_t index, int32_t* offset, double* value) {
    auto* q = self<ParamChanges::Queue>(p);
    if (index < 0 || index >= static_cast<int32_t>(q->points.size()) || !offset || !value) return V3_INVALID_ARG;
    *offset = q->points[static_cast<size_t>(index)].first;
    *value = q->points[static_cast<size_t>(index)].second;
    return V3_OK;
}
// The plug-in can only read these changes: adding a point is refused here, and changesAdd returns
// null for a new queue.
v3_result V3_API queueAdd(void*, int32_t, double, int32_t*) { return V3_NOT_IMPLEMENTED; }
const QueueTable kQueueTable{{plainQuery, plainRef, plainRef}, {queueId, queuePoints, queuePoint, queueAdd}};
int32_t V3_API changesCount(void* p) { return static_cast<int32_t>(self<ParamChanges>(p)->queues.size()); }
// Hands out the address of the vtable member inside the stored queue, not a copy. The pointer is
// good only while that element stays in place, so add must not run while the plug-in is reading.
v3_param_value_queue** V3_API changesData(void* p, int32_t index) {
    auto* c = self<ParamChanges>(p);
    if (index < 0 || index >= static_cast<int32_t>(c->queues.size())) return nullptr;
    return reinterpret_cast<v3_param_value_queue**>(const_cast<void**>(&c->queues[static_cast<size_t>(index)].vtable));
}
v3_param_value_queue** V3_API changesAdd(void*, v3_param_id*, int32_t*) { return nullptr; }
const ChangesTable kChangesTable{{plainQuery, plainRef, plainRef}, {changesCount, changesData, changesAdd}};

// ---- component handler ----
struct HandlerTable : v3_funknown {
    v3_component_handler api;
};
uint32_t V3_API handlerRef(void* p) { return ++self<ComponentHandler>(p)->refs; }
uint32_t V3_API handlerUnref(void* p) { return --self<ComponentHandler>(p)->refs; }
// The handler only records what the controller reports: begins and ends are counted, while edits
// and restart flags are kept in call order for tests to inspect.
v3_result V3_API handlerBegin(void* p, v3_param_id) {
    ++self<ComponentHandler>(p)->begins;
    return V3_OK;
}
v3_result V3_API handlerPerform(void* p, v3_param_id id, double value) {
    self<ComponentHandler>(p)->edits.emplace_back(id, value);
    return V3_OK;
}
v3_result V3_API handlerEnd(void* p, v3_param_id) {
    ++self<ComponentHandler>(p)->ends;
    return V3_OK;
}
v3_result V3_API handlerRestart(void* p, int32_t flags) {
    self<ComponentHandler>(p)->restarts.push_back(flags);
    return V3_OK;
}
const HandlerTable kHandlerTable{{queryOne<ComponentHandler, v3_component_handler_iid>, handlerRef, handlerUnref},
                                 {handlerBegin, handlerPerform, handlerEnd, handlerRestart}};

// ---- host application ----
struct ApplicationTable : v3_funknown {
    v3_host_application api;
};
uint32_t V3_API appRef(void* p) { return ++self<HostApplication>(p)->refs; }
uint32_t V3_API appUnref(void* p) { return --self<HostApplication>(p)->refs; }
v3_result V3_API appName(void*, v3_str_128 name) {
    toUtf16("zephyl test host", name);
    return V3_OK;
}
// Creates no objects for the plug-in. The out pointer is cleared so that a caller ignoring the
// result does not pick up an old value.
v3_result V3_API appCreate(void*, v3_tuid, v3_tuid, void** obj) {
    if (obj) *obj = nullptr;
    return V3_NOT_IMPLEMENTED;
}
const ApplicationTable kApplicationTable{{queryOne<HostApplication, v3_host_application_iid>, appRef, appUnref}, {appName, appCreate}};

// ---- the VST 2 host callback ----
thread_local Vst2Plugin* currentVst2 = nullptr;
// Lives outside the callback because the plug-in reads it through the returned pointer after the
// callback has returned. The next time request overwrites it.
vst2::VstTimeInfo vst2Time{};
intptr_t vst2Callback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == 1) return 2400; // host version
    if (opcode == vst2::kHostGetTime) {
        // Returning 0 tells the plug-in that no time information is available.
        if (!currentVst2 || !currentVst2->time.valid) return 0;
        std::memset(&vst2Time, 0, sizeof vst2Time);
        vst2Time.tempo = currentVst2->time.tempo;
        vst2Time.ppqPos = currentVst2->time.ppq;
        vst2Time.sampleRate = 48000.0;
        // Tempo and position are always marked valid, and the playing bit is added only while the
        // transport runs. Fields without a flag stay zero from the memset.
        vst2Time.flags = vst2::kTimeTempoValid | vst2::kTimePpqPosValid |
                         (currentVst2->time.playing ? vst2::kTimeTransportPlaying : 0);
        return reinterpret_cast<intptr_t>(&vst2Time);
    }
    return 0;
}
} // namespace

// Stops at the first zero unit or after max units, so an unterminated buffer is fine. Each unit is
// cut to its low byte, so only plain ASCII text comes through unchanged: 0x2013 would become 0x13.
std::string utf16(const int16_t* text, size_t max) {
    std::string s;
    for (size_t i = 0; i < max && text[i]; ++i) s.push_back(static_cast<char>(text[i]));
    return s;
}

void toUtf16(const std::string& text, int16_t* out, size_t max) {
    // Keeps one unit for the terminator and cuts longer text. max must be at least 1, as 0 would
    // wrap round to a huge limit.
    const size_t n = std::min(text.size(), max - 1);
    // Going through unsigned char prevents sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9. Bytes are widened one by one, without decoding UTF-8.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(static_cast<unsigned char>(text[i]));
    out[n] = 0;
}

MemoryStream::MemoryStream() : vtable(&kStreamTable) {}
MemoryStream::MemoryStream(std::string bytes) : vtable(&kStreamTable), data(std::move(bytes)) {}
MemoryStream::~MemoryStream() = default;

ParamChanges::ParamChanges() : vtable(&kChangesTable) {}
// Keeps one queue per parameter id, as the interface expects. Adding ids 48, 3 and 48 gives two
// queues, the first with two points. Points stay in call order and are not sorted, so callers
// should add rising offsets.
void ParamChanges::add(v3_param_id id, int32_t offset, double value) {
    for (Queue& q : queues)
        if (q.id == id) {
            q.points.emplace_back(offset, value);
            return;
        }
    queues.push_back(Queue{&kQueueTable, id, {{offset, value}}});
}

ComponentHandler::ComponentHandler() : vtable(&kHandlerTable) {}
HostApplication::HostApplication() : vtable(&kApplicationTable) {}

// Opens the library, runs its platform entry function and only then asks for the factory. On
// failure factory stays null and error tells why; a library that did open stays in module for the
// destructor to close.
Vst3Module::Vst3Module(const std::string& path) {
    module = openModule(path, error);
    if (!module) return;
#if defined(_WIN32)
    auto* init = reinterpret_cast<bool (*)()>(moduleSymbol(module, "InitDll"));
    // A missing entry function counts as a failure, just like one that returns false.
    if (!init || !init()) {
        error = "InitDll missing or refused";
        return;
    }
#else
    auto* entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "ModuleEntry"));
    if (!entry || !entry(module)) {
        error = "ModuleEntry missing or refused";
        return;
    }
#endif
    auto* get = reinterpret_cast<v3_plugin_factory** (V3_API*)()>(moduleSymbol(module, "GetPluginFactory"));
    factory = get ? get() : nullptr;
    if (!factory) error = "no factory";
}

Vst3Module::~Vst3Module() {
    if (!module) return;
    // The factory's code lives in the library, so it is released before the exit function runs and
    // the library is unloaded.
    if (factory) releaseObject(factory);
#if defined(_WIN32)
    if (auto* exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ExitDll"))) exit();
#else
    if (auto* exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ModuleExit"))) exit();
#endif
    closeModule(module);
}

// Each failed step returns early and leaves ok false; what was created up to then stays in the
// members for the destructor to release.
Vst3Instance::Vst3Instance(Vst3Module& module, double rate, int32_t maxBlock) : sampleRate(rate) {
    if (!module.factory) return;
    struct FactoryTable : v3_funknown {
        v3_plugin_factory api;
    };
    // Looks past the three functions of the unknown to reach the factory's own methods.
    const v3_plugin_factory& f = (*reinterpret_cast<FactoryTable**>(module.factory))->api;
    v3_class_info info{};
    void* obj = nullptr;
    // Takes the class at index 0 without looking at its category, so the factory has to list the
    // component first.
    if (f.get_class_info(module.factory, 0, &info) != V3_OK) return;
    if (f.create_instance(module.factory, info.class_id, v3_component_iid, &obj) != V3_OK || !obj) return;
    component = static_cast<v3_component**>(obj);
    if (pluginBase(component).initialize(component, host.context()) != V3_OK) return;
    processor = queryAs<v3_audio_processor>(component, v3_audio_processor_iid);
    componentPoint = queryAs<v3_connection_point>(component, v3_connection_point_iid);
    v3_tuid controllerId{};
    if (baseApi<v3_component>(component).get_controller_class_id(component, controllerId) != V3_OK) return;
    // Cleared so that the null check below cannot mistake the component's pointer for a
    // controller.
    obj = nullptr;
    if (f.create_instance(module.factory, controllerId, v3_edit_controller_iid, &obj) != V3_OK || !obj) return;
    controller = static_cast<v3_edit_controller**>(obj);
    if (pluginBase(controller).initialize(controller, host.context()) != V3_OK) return;
    controllerPoint = queryAs<v3_connection_point>(controller, v3_connection_point_iid);
    units = queryAs<v3_unit_information>(controller, v3_unit_information_iid);
    baseApi<v3_edit_controller>(controller).set_component_handler(controller, handler.handler());
    // The processor and both connection points are required. units is not checked, so it may be
    // null on an instance that is ready.
    if (!processor || !componentPoint || !controllerPoint) return;
    api<v3_connection_point>(componentPoint).connect(componentPoint, controllerPoint);
    api<v3_connection_point>(controllerPoint).connect(controllerPoint, componentPoint);
    // The controller starts from the component's state, as hosts do.
    MemoryStream state;
    baseApi<v3_component>(component).get_state(component, state.stream());
    // get_state leaves the position behind the last byte written; without this rewind the
    // controller would read nothing.
    state.position = 0;
    baseApi<v3_edit_controller>(controller).set_component_state(controller, state.stream());
    // The order is fixed by VST 3: set up while inactive, then activate, then start processing.
    // maxBlock is the largest frame count process may be given afterwards.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, maxBlock, rate};
    if (api<v3_audio_processor>(processor).setup_processing(processor, &setup) != V3_OK) return;
    if (baseApi<v3_component>(component).set_active(component, 1) != V3_OK) return;
    api<v3_audio_processor>(processor).set_processing(processor, 1);
    ok = true;
}

// Stops processing before deactivating, and disconnects the two halves while both still exist. The
// queried interfaces are released before the objects they came from are terminated.
Vst3Instance::~Vst3Instance() {
    if (processor) api<v3_audio_processor>(processor).set_processing(processor, 0);
    if (component) baseApi<v3_component>(component).set_active(component, 0);
    if (componentPoint && controllerPoint) {
        api<v3_connection_point>(componentPoint).disconnect(componentPoint, controllerPoint);
        api<v3_connection_point>(controllerPoint).disconnect(controllerPoint, componentPoint);
    }
    releaseObject(componentPoint);
    releaseObject(controllerPoint);
    releaseObject(units);
    releaseObject(processor);
    if (controller) {
        // The handler is a member of this instance, so the controller has to let go of it before
        // it is destroyed.
        baseApi<v3_edit_controller>(controller).set_component_handler(controller, nullptr);
        pluginBase(controller).terminate(controller);
        releaseObject(controller);
    }
    if (component) {
        pluginBase(component).terminate(component);
        releaseObject(component);
    }
}

// Wraps the caller's buffers, without copying, as one stereo input bus and one stereo output bus.
// The bus and context structs are locals, so the plug-in may use them only during the call.
v3_result Vst3Instance::process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames,
                                ParamChanges* changes, const TimeInfo& time) {
    // The API takes non-const channel pointers for inputs as well, hence the cast.
    float* ins[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
    float* outs[2] = {outL, outR};
    v3_audio_bus_buffers in{};
    in.num_channels = 2;
    in.channel_buffers_32 = ins;
    v3_audio_bus_buffers out{};
    out.num_channels = 2;
    out.channel_buffers_32 = outs;
    v3_process_context ctx{};
    ctx.sample_rate = sampleRate;
    ctx.bpm = time.tempo;
    ctx.project_time_quarters = time.ppq;
    ctx.state = V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID |
                (time.playing ? V3_PROCESS_CTX_PLAYING : 0);
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.input_params = changes ? changes->changes() : nullptr;
    // Without valid time the context is null, which a plug-in has to cope with.
    data.ctx = time.valid ? &ctx : nullptr;
    return api<v3_audio_processor>(processor).process(processor, &data);
}

// An empty result can mean a refused call as well as a state with no bytes.
std::string Vst3Instance::componentState() {
    MemoryStream s;
    if (baseApi<v3_component>(component).get_state(component, s.stream()) != V3_OK) return {};
    return s.data;
}

std::string Vst3Instance::controllerState() {
    MemoryStream s;
    if (baseApi<v3_edit_controller>(controller).get_state(controller, s.stream()) != V3_OK) return {};
    return s.data;
}

bool Vst3Instance::loadComponentState(const std::string& text) {
    // Each half gets its own stream, because reading the first moves its position. The controller
    // is given the state even if the component refused it, so both are tried before the results
    // are combined.
    MemoryStream a(text);
    MemoryStream b(text);
    const bool component_ok = baseApi<v3_component>(component).set_state(component, a.stream()) == V3_OK;
    const bool controller_ok =
        baseApi<v3_edit_controller>(controller).set_component_state(controller, b.stream()) == V3_OK;
    return component_ok && controller_ok;
}

bool Vst3Instance::loadControllerState(const std::string& text) {
    MemoryStream s(text);
    return baseApi<v3_edit_controller>(controller).set_state(controller, s.stream()) == V3_OK;
}

// Setting the controller does not by itself tell the processor, so the value is also sent as a
// change at offset 0 in a block of zero frames. The channel pointers are null, which is allowed
// only because there are no samples. It calls process, so it must not overlap another process
// call.
void Vst3Instance::setParameter(v3_param_id id, double value) {
    baseApi<v3_edit_controller>(controller).set_parameter_normalised(controller, id, value);
    ParamChanges changes;
    changes.add(id, 0, value);
    process(nullptr, nullptr, nullptr, nullptr, 0, &changes);
}

Vst2Plugin::Vst2Plugin(const std::string& path, double rate, int32_t maxBlock) {
    std::string error;
    module = openModule(path, error);
    if (!module) return;
    auto* entry = reinterpret_cast<vst2::AEffect* (*)(vst2::HostCallback)>(moduleSymbol(module, "VSTPluginMain"));
    if (!entry) return;
    // Set before the entry function, which may already call back, for example to ask the host
    // version.
    currentVst2 = this;
    effect = entry(vst2Callback);
    if (!effect) return;
    // Opens the effect, then gives rate and block size while it is still switched off, and
    // switches it on last. The rate travels in the float argument and the block size in the
    // integer one.
    dispatch(vst2::kOpen, 0, 0, nullptr, 0.0f);
    dispatch(vst2::kSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    dispatch(vst2::kSetBlockSize, 0, maxBlock, nullptr, 0.0f);
    dispatch(vst2::kMainsChanged, 0, 1, nullptr, 0.0f);
}

Vst2Plugin::~Vst2Plugin() {
    if (effect) {
        // Switches off before closing. The effect must not be used after kClose, and the library
        // is unloaded only then.
        dispatch(vst2::kMainsChanged, 0, 0, nullptr, 0.0f);
        dispatch(vst2::kClose, 0, 0, nullptr, 0.0f);
    }
    if (module) closeModule(module);
}

// Needs a loaded effect. The pointer is set on each call because it is per thread, and another
// plug-in may have been called in between.
intptr_t Vst2Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    currentVst2 = this;
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void Vst2Plugin::process(const float* inL, const float* inR, float* outL, float* outR, int32_t frames) {
    currentVst2 = this;
    float* ins[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
    float* outs[2] = {outL, outR};
    effect->processReplacing(effect, ins, outs, frames);
}

void Vst2Plugin::setParameter(int32_t index, float value) { effect->setParameter(effect, index, value); }

// Index 1 selects the single program rather than the whole bank, and the byte count goes in value.
// Only a return of exactly 1 counts as accepted.
bool Vst2Plugin::setChunk(const std::string& text) {
    return dispatch(vst2::kSetChunk, 1, static_cast<intptr_t>(text.size()), const_cast<char*>(text.data()), 0.0f) == 1;
}

std::string Vst2Plugin::chunk() {
    char* data = nullptr;
    // The plug-in writes the address of its own buffer into data and returns the size. The bytes
    // are copied at once, as the buffer remains the plug-in's.
    const intptr_t size = dispatch(vst2::kGetChunk, 1, 0, &data, 0.0f);
    return data && size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

} // namespace zephyl::vst3host
