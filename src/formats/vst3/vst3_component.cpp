// The audio module: IComponent (buses, activation, state), IAudioProcessor (setup and the block),
// IConnectionPoint (the link to its controller) and IProcessContextRequirements (what time
// information it reads). It owns the plug-in core.

#include "core/product.h"
#include "editor/editor_platform.h"
#include "formats/vst3/vst3_connection.h"
#include "formats/vst3/vst3_guard.h"
#include "formats/vst3/vst3_plugin.h"
#include "formats/vst3/vst3_text.h"
#include "protection/crash_vault.h"
#include "protection/pass_through.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zephyl::vst3 {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;

// Null when the host passes a null interface pointer, which is why the entries that use the result
// test it first.
Vst3Component* componentOf(void* self) { return ownerOf<Vst3Component>(self); }

// ---- IPluginBase ----
v3_result V3_API initializeComponent(void* self, v3_funknown** context) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 initialize", V3_INTERNAL_ERR, [&]() -> v3_result {
        // Once a context is held, a second call is refused before it can overwrite the pointer and
        // lose the reference taken on it.
        if (c->hostContext) return V3_FALSE; // initialised twice
        if (context && *context) {
            c->hostContext = context;
            // This reference is given back by terminateComponent, or by the destructor if the host
            // never terminates the component.
            unknown(context).ref(context);
        }
        return V3_OK;
    });
}
v3_result V3_API terminateComponent(void* self) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 terminate", V3_INTERNAL_ERR, [&] {
        c->disconnect();
        release(c->hostContext);
        // Cleared so that the destructor does not release the context a second time, and so that
        // the component can be initialised again.
        c->hostContext = nullptr;
        return V3_OK;
    });
}

// ---- IComponent ----
v3_result V3_API controllerClassId(void* self, v3_tuid classId) {
    if (!componentOf(self) || !classId) return V3_INVALID_ARG;
    std::memcpy(classId, kControllerClassId, sizeof(v3_tuid));
    return V3_OK;
}
v3_result V3_API setIoMode(void*, int32_t) { return V3_OK; }
int32_t V3_API busCount(void* self, int32_t mediaType, int32_t) {
    // One audio bus is reported for either direction, and none for other media types such as
    // events.
    return componentOf(self) && mediaType == V3_AUDIO ? 1 : 0;
}
v3_result V3_API busInfo(void* self, int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) {
    Vst3Component* c = componentOf(self);
    if (!c || !info || mediaType != V3_AUDIO || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
        return V3_INVALID_ARG;
    std::memset(info, 0, sizeof(*info));
    info->media_type = V3_AUDIO;
    info->direction = direction;
    // The input width follows the last arrangement accepted by setBusArrangements; the output is
    // stereo in every case.
    info->channel_count = direction == V3_INPUT ? c->inputChannels : 2;
    copyUtf16(info->bus_name, 128, direction == V3_INPUT ? "Input" : "Output");
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}
v3_result V3_API routingInfo(void*, v3_routing_info*, v3_routing_info*) { return V3_FALSE; }
v3_result V3_API activateBus(void* self, int32_t mediaType, int32_t, int32_t index, v3_bool) {
    return componentOf(self) && mediaType == V3_AUDIO && index == 0 ? V3_OK : V3_INVALID_ARG;
}
v3_result V3_API setActive(void* self, v3_bool state) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 setActive", V3_INTERNAL_ERR, [&] {
        // Switching on starts from silence, as a VST 2 host's mains-on does.
        if (state && !c->active) c->core.reset();
        // Stored after the test above, which needs the previous value: a repeated switch-on while
        // already active does not reset the core and cut off what is still ringing.
        c->active = state != 0;
        return V3_OK;
    });
}
v3_result V3_API setComponentState(void* self, v3_bstream** stream) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 setState", V3_INTERNAL_ERR, [&]() -> v3_result {
        std::string text;
        // An unreadable or empty stream is turned away before the core is touched, so the present
        // state stays as it was.
        if (!readStream(stream, text) || text.empty()) return V3_INVALID_ARG;
        c->loadingFromHost = true; // the host restores the controller itself
        const bool loaded = c->core.loadState(text.data(), text.size());
        // Lowered before the result is examined, so a state the core refuses does not leave
        // stateChanged holding back later updates to the controller.
        c->loadingFromHost = false;
        if (!loaded) return V3_FALSE;
        // The vault receives the core's own fresh save, not the bytes the host passed in.
        saveToVault(kProductName, c->core.saveState());
        return V3_OK;
    });
}
v3_result V3_API getComponentState(void* self, v3_bstream** stream) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 getState", V3_INTERNAL_ERR, [&]() -> v3_result {
        const std::string text = c->core.saveState();
        // The vault is written only after the host has its copy, and from the same text, so both
        // hold the same state.
        if (!writeStream(stream, text)) return V3_FALSE;
        saveToVault(kProductName, text);
        return V3_OK;
    });
}

// ---- IAudioProcessor ----
v3_result V3_API setBusArrangements(void* self, v3_speaker_arrangement* inputs, int32_t numInputs,
                                    v3_speaker_arrangement* outputs, int32_t numOutputs) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    constexpr v3_speaker_arrangement kStereo = V3_SPEAKER_L | V3_SPEAKER_R;
    constexpr v3_speaker_arrangement kMono = V3_SPEAKER_M;
    if (numInputs != 1 || numOutputs != 1 || !inputs || !outputs) return V3_FALSE;
    // A refusal leaves inputChannels alone, so busInfo and busArrangement go on describing the
    // last accepted layout.
    if (outputs[0] != kStereo || (inputs[0] != kStereo && inputs[0] != kMono)) return V3_FALSE;
    c->inputChannels = inputs[0] == kMono ? 1 : 2;
    return V3_OK;
}
v3_result V3_API busArrangement(void* self, int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) {
    Vst3Component* c = componentOf(self);
    if (!c || !arrangement || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT)) return V3_INVALID_ARG;
    const bool mono = direction == V3_INPUT && c->inputChannels == 1;
    *arrangement = mono ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
    return V3_OK;
}
v3_result V3_API canProcessSampleSize(void*, int32_t size) { return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE; }
uint32_t V3_API latencySamples(void* self) {
    Vst3Component* c = componentOf(self);
    // The clamp comes before the cast because a negative count would turn into a huge one: -1
    // would read as 4294967295 samples.
    return c ? static_cast<uint32_t>(std::max(0, c->core.latencySamples())) : 0;
}
v3_result V3_API setupProcessing(void* self, v3_process_setup* setup) {
    Vst3Component* c = componentOf(self);
    if (!c || !setup) return V3_INVALID_ARG;
    return guarded("VST3 setupProcessing", V3_INTERNAL_ERR, [&]() -> v3_result {
        // The sample size is checked before the core is given the rate, so a setup refused here
        // changes nothing.
        if (setup->symbolic_sample_size != V3_SAMPLE_32) return V3_INVALID_ARG;
        if (!c->core.setSampleRate(setup->sample_rate)) return V3_INVALID_ARG;
        // Kept only once the core has accepted it; process falls back on this rate when a block's
        // context has none that is usable.
        c->setupRate = setup->sample_rate;
        // A new rate can change the latency, and latencyChanged tells the controller nothing, so
        // the comparison is asked for here.
        if (c->peer) c->peer->checkLatency();
        return V3_OK;
    });
}
v3_result V3_API setProcessing(void* self, v3_bool) { return componentOf(self) ? V3_OK : V3_INVALID_ARG; }
v3_result V3_API processBlock(void* self, v3_process_data* data) {
    Vst3Component* c = componentOf(self);
    if (!c) return V3_INVALID_ARG;
    // The lambda writes its result here because the guard's own return value only says whether the
    // call ran to its end.
    v3_result answer = V3_OK;
    auto body = [&] { answer = c->process(data); };
    if (runGuardedCall("VST3 process", body) == GuardOutcome::completed) return answer;
    // A fault: sticky pass-through from now on, and this block's outputs are its input.
    c->core.shieldBypass.store(true, kRelaxed);
    if (data && data->num_output_buses > 0 && data->outputs && data->outputs[0].channel_buffers_32 &&
        data->nframes > 0) {
        // Without input buffers the fallback is handed a null input, and it is told of two output
        // channels at most.
        const bool hasInput = data->num_input_buses > 0 && data->inputs && data->inputs[0].channel_buffers_32;
        passThroughOrSilence(hasInput ? data->inputs[0].channel_buffers_32 : nullptr,
                             data->outputs[0].channel_buffers_32, hasInput ? data->inputs[0].num_channels : 1,
                             std::min(2, data->outputs[0].num_channels), data->nframes);
    }
    return V3_OK;
}
uint32_t V3_API tailSamples(void*) {
    // The delay and the phaser's feedback ring on as long as their feedback lets them; the
    // engine's own silence detection keeps a silent tail cheap.
    return kInfiniteTail;
}

// ---- IProcessContextRequirements ----
uint32_t V3_API contextRequirements(void*) {
    return V3_PROCESS_CTX_NEED_TEMPO | V3_PROCESS_CTX_NEED_TRANSPORT_STATE | V3_PROCESS_CTX_NEED_PROJECT_TIME;
}

// The host calls these functions by their position, so the order must match the interface
// declarations. The tables are constant and shared by all instances; the object behind a call is
// found through the owner pointer of the face.
const v3_component_cpp kComponentTable{
    {queryEntry<Vst3Component>, refEntry<Vst3Component>, unrefEntry<Vst3Component>},
    {initializeComponent, terminateComponent},
    {controllerClassId, setIoMode, busCount, busInfo, routingInfo, activateBus, setActive, setComponentState,
     getComponentState}};
const v3_audio_processor_cpp kProcessorTable{
    {queryEntry<Vst3Component>, refEntry<Vst3Component>, unrefEntry<Vst3Component>},
    {setBusArrangements, busArrangement, canProcessSampleSize, latencySamples, setupProcessing, setProcessing,
     processBlock, tailSamples}};
// The address of this table also serves as a mark of identity: isComponentConnection compares
// against it.
const v3_connection_point_cpp kComponentConnectionTable{{queryEntry<Vst3Component>, refEntry<Vst3Component>, unrefEntry<Vst3Component>},
                                                        {connectEntry<Vst3Component>, disconnectEntry<Vst3Component>,
                                                         notifyEntry<Vst3Component, Vst3Controller, isControllerConnection>}};
const v3_process_context_requirements_cpp kContextTable{{queryEntry<Vst3Component>, refEntry<Vst3Component>, unrefEntry<Vst3Component>},
                                                        {contextRequirements}};
} // namespace

// Compares the first word of the face, its table pointer, with this module's own table. A
// connection object of another kind, such as a proxy the host puts in between, has a different
// table and gives false, so it is not mistaken for a Vst3Component.
bool isComponentConnection(const void* face) {
    return face && *static_cast<const void* const*>(face) == &kComponentConnectionTable;
}

// Every face gets its table together with this object, since ownerOf reads the owner from
// whichever face the host calls through.
Vst3Component::Vst3Component() : core(nullptr) {
    componentFace = {&kComponentTable, this};
    processorFace = {&kProcessorTable, this};
    connectionFace = {&kComponentConnectionTable, this};
    contextFace = {&kContextTable, this};
    core.setHost(this);
}

// The order matters: the controller is unlinked first so it keeps no pointer to a dying object,
// then the editor is closed while its session still exists, and the session goes before the core
// it refers to.
Vst3Component::~Vst3Component() {
    disconnect();
    if (session && platformHooks().closeEditor) platformHooks().closeEditor(*session);
    session.reset();
    release(hostContext);
}

// The unknown, plug-in base and component IDs share one face because the component's table begins
// with the functions of the other two. A query for the unknown therefore gives the same pointer
// each time, which hosts may use to compare objects.
v3_result Vst3Component::queryInterface(const v3_tuid iid, void** obj) {
    return answerQuery(this, iid, obj,
                       {{v3_funknown_iid, &componentFace},
                        {v3_plugin_base_iid, &componentFace},
                        {v3_component_iid, &componentFace},
                        {v3_audio_processor_iid, &processorFace},
                        {v3_connection_point_iid, &connectionFace},
                        {v3_process_context_requirements_iid, &contextFace}});
}

// Sets this side only. The pointer carries no reference, so unlink has to clear it before either
// object goes away.
void Vst3Component::link(Vst3Controller* controller) { peer = controller; }

void Vst3Component::unlink() {
    if (peer) {
        Vst3Controller* controller = peer;
        // Cleared before the controller is called, so if its unlink calls back here the peer is
        // already null and the exchange ends.
        peer = nullptr;
        if (controller->peer == this) controller->unlink();
    }
}

// May be called more than once, as terminateComponent and the destructor both do: after the first
// call both pointers are null and the rest does nothing.
void Vst3Component::disconnect() {
    unlink();
    release(peerPoint);
    peerPoint = nullptr;
}

EditorSession& Vst3Component::editorSession() {
    if (!session) {
        session = std::make_unique<EditorSession>(core);
        // Pending in every case, because stateChanged records nothing while there is no session;
        // this covers whatever changed before the editor was first used.
        session->vaultSavePending = true;
        session->lastEditTime = steadyNowNs();
    }
    return *session;
}

void Vst3Component::beginEdit(int index) {
    // The core's parameter index doubles as the VST3 parameter ID. With no controller linked the
    // gesture is not reported to the host.
    if (peer) peer->beginEdit(static_cast<v3_param_id>(index));
}
void Vst3Component::performEdit(int index, float value) {
    if (peer) peer->performEdit(static_cast<v3_param_id>(index), value);
}
void Vst3Component::endEdit(int index) {
    if (peer) peer->endEdit(static_cast<v3_param_id>(index));
}
// The core may report this on the audio thread (a program-change point applied in process), where
// the controller's restart request must not be made: the controller compares the latency itself
// on its own thread (after setup, parameter and state changes).
void Vst3Component::latencyChanged() {}

HostTime Vst3Component::hostTime() {
    // The position moves on with the segment of a block split at parameter points.
    double ppq = timePpq;
    // With a block rate of 48000 and a tempo of 120, a segment starting at frame 24000 lies 0.5
    // seconds into the block, which adds 1 quarter note. Without this, every segment would report
    // the position of the block's start.
    if (timePpqValid && timeTempoValid && timePlaying && segmentStart > 0)
        ppq += static_cast<double>(segmentStart) / blockRate * timeTempo / 60.0;
    return validatedHostTime(timeTempoValid, timeTempo, timePpqValid, ppq, timePlaying);
}

void Vst3Component::stateChanged(StateChange what) {
    // A program loaded by the host arrives as a parameter point on the audio thread: nothing is
    // told from there. The controller hears of it on its own thread (setNormalised).
    if (what == StateChange::ProgramLoaded) return;
    if (session) {
        // A session is told of a chosen program twice, first as a loaded one and then as chosen,
        // because the plain ProgramLoaded notice has already been dropped above.
        if (what == StateChange::ProgramChosen) session->noteStateChange(StateChange::ProgramLoaded);
        session->noteStateChange(what);
    }
    if (peer && !loadingFromHost && (what == StateChange::ProgramChosen || what == StateChange::StateLoaded))
        peer->mirrorComponent();
}

// Flattens the host's separate queues, one for each parameter, into a single list in time order,
// which process then walks once. Null lists and queues are passed over, leaving the count at 0 if
// nothing was found.
void Vst3Component::collectPoints(v3_param_changes** changes, int32_t frames) {
    pointCount = 0;
    if (!changes || !*changes) return;
    const v3_param_changes& list = api<v3_param_changes>(changes);
    const int32_t queues = list.get_param_count(changes);
    int32_t order = 0;
    for (int32_t q = 0; q < queues; ++q) {
        v3_param_value_queue** queue = list.get_param_data(changes, q);
        if (!queue || !*queue) continue;
        const v3_param_value_queue& values = api<v3_param_value_queue>(queue);
        const v3_param_id id = values.get_param_id(queue);
        // The ID is unsigned, so this one comparison also keeps out values that would be negative
        // as an index.
        if (id >= static_cast<v3_param_id>(kParamCount)) continue;
        const int32_t count = values.get_point_count(queue);
        for (int32_t k = 0; k < count; ++k) {
            int32_t offset = 0;
            double value = 0.0;
            if (values.get_point(queue, k, &offset, &value) != V3_OK) continue;
            // An offset past the block is pulled back to its end: 600 in a block of 512 becomes
            // 512 and is applied after the last sample. The order number runs on across the queues
            // and records the sequence of reading.
            const Point point{std::clamp(offset, 0, frames), order++, id, static_cast<float>(value)};
            if (pointCount < kMaxPoints)
                points[static_cast<size_t>(pointCount++)] = point;
            else
                applyPoint(point); // beyond what a block can hold: its value still arrives
        }
    }
    // std::sort does not keep equal elements in place, so the order number breaks ties. Of two
    // points for one parameter at the same offset, the one the host listed later is applied last
    // and wins.
    std::sort(points.begin(), points.begin() + pointCount, [](const Point& a, const Point& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
}

// The ID picks the target: those below kNumParams are the core's own parameters, then come the
// program and bypass parameters. Any other ID is ignored.
void Vst3Component::applyPoint(const Point& point) {
    if (point.id < static_cast<v3_param_id>(kNumParams)) {
        core.setParameter(static_cast<int>(point.id), point.value);
    } else if (point.id == kProgramParamId) {
        // The engine's signal state belongs to this thread, so the program's reset happens here,
        // between two segments of the block.
        const int program = programFromNormalised(point.value);
        // Choosing the current program again is skipped, so a host that repeats the point in each
        // block does not reset the sound each time.
        if (program != core.currentProgram()) core.setProgram(program);
    } else if (point.id == kBypassParamId) {
        // The value is cleaned before the comparison; 0.5 already counts as bypassed, 0.49 does
        // not.
        core.userBypass.store(cleanNormalised(point.value) >= 0.5f, kRelaxed);
    }
}

// Takes over the block's time information, gathers the parameter points, then renders the audio in
// segments between them. The time members must be set before any rendering, because hostTime
// answers from them.
v3_result Vst3Component::process(v3_process_data* data) {
    if (!data) return V3_INVALID_ARG;
    const int32_t frames = std::max(0, data->nframes);

    const v3_process_context* ctx = data->ctx;
    // Validity is kept apart from the values: the 120 and 0 filled in below for a missing context
    // come with false flags, so they are not passed off as host data.
    timeTempoValid = ctx && (ctx->state & V3_PROCESS_CTX_TEMPO_VALID);
    timePpqValid = ctx && (ctx->state & V3_PROCESS_CTX_PROJECT_TIME_VALID);
    timePlaying = ctx && (ctx->state & V3_PROCESS_CTX_PLAYING);
    timeTempo = ctx ? ctx->bpm : 120.0;
    timePpq = ctx ? ctx->project_time_quarters : 0.0;
    // std::isgreater is false for NaN as well as for 0 and negative rates, so those fall back to
    // the setup rate. hostTime divides by this value.
    blockRate = ctx && std::isgreater(ctx->sample_rate, 0.0) ? ctx->sample_rate : setupRate;
    segmentStart = 0;

    // Comes before the buffers are examined, so that a call without audio still delivers its
    // values; with 0 frames each offset is clamped to 0.
    collectPoints(data->input_params, frames);

    float** out = data->num_output_buses > 0 && data->outputs ? data->outputs[0].channel_buffers_32 : nullptr;
    const bool outputsUsable = frames > 0 && data->symbolic_sample_size == V3_SAMPLE_32 && out &&
                               data->outputs[0].num_channels >= 2 && out[0] && out[1];
    if (!outputsUsable) {
        // No audio this call (a parameter flush, or buffers we cannot use): the values still land.
        for (int32_t i = 0; i < pointCount; ++i) applyPoint(points[static_cast<size_t>(i)]);
        // Only a wrong sample size with frames to process is an error. An empty call or missing
        // buffers count as handled, since the points have been applied.
        return frames > 0 && data->symbolic_sample_size != V3_SAMPLE_32 ? V3_INVALID_ARG : V3_OK;
    }
    float* outL = out[0];
    float* outR = out[1];
    const float* inL = nullptr;
    const float* inR = nullptr;
    if (data->num_input_buses > 0 && data->inputs && data->inputs[0].num_channels > 0 &&
        data->inputs[0].channel_buffers_32 && data->inputs[0].channel_buffers_32[0]) {
        float** in = data->inputs[0].channel_buffers_32;
        inL = in[0];
        // A mono input, or a missing second channel, feeds the left signal to both sides.
        inR = data->inputs[0].num_channels > 1 && in[1] ? in[1] : inL;
    }
    if (!inL) {
        // No input bus: process silence, in place.
        std::memset(outL, 0, sizeof(float) * static_cast<size_t>(frames));
        std::memset(outR, 0, sizeof(float) * static_cast<size_t>(frames));
        // The input now points at the cleared output, so the core still runs and its tails ring on
        // without an input bus.
        inL = outL;
        inR = outR;
    }
    // Marks no output channel as silent, so the host does not skip what is rendered here.
    data->outputs[0].channel_silence_bitset = 0;

    auto render = [&](int32_t from, int32_t to) {
        // Ranges run up to but not including the end, and empty ones are skipped; several points
        // at one offset are thus applied together without a zero-length call to the core.
        if (to <= from) return;
        // Set before the core runs, so that hostTime gives the position of this segment.
        segmentStart = from;
        core.process(inL + from, inR + from, outL + from, outR + from, to - from);
    };
    // With 512 frames and points at 0, 128, 128 and 512, the first point is applied before any
    // audio, frames 0 to 127 are rendered, both points at 128 follow, then frames 128 to 511. The
    // point at 512 lands last and is first heard in the next block.
    int32_t position = 0;
    for (int32_t i = 0; i < pointCount; ++i) {
        const Point& point = points[static_cast<size_t>(i)];
        render(position, point.offset);
        position = std::max(position, point.offset);
        applyPoint(point);
    }
    // Renders what follows the last point, or the whole block when there were no points.
    render(position, frames);
    return V3_OK;
}

} // namespace zephyl::vst3
