#include "formats/clap/clap_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zephyl::clap {

namespace {
constexpr uint32_t kQueueMask = EditQueue::kCapacity - 1;
static_assert((EditQueue::kCapacity & kQueueMask) == 0, "the edit queue's capacity is a power of two");

// An event the plug-in may read as type T: ours (the core space) and at least T's size.
template <typename T> const T* eventAs(const clap_event_header_t& event) {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.size < sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(&event);
}

clap_event_header_t header(uint16_t type, uint32_t size) {
    return {.size = size, .time = 0, .space_id = CLAP_CORE_EVENT_SPACE_ID, .type = type, .flags = 0};
}

bool pushValue(const clap_output_events_t* out, clap_id id, double value) {
    clap_event_param_value_t event{};
    event.header = header(CLAP_EVENT_PARAM_VALUE, sizeof(event));
    event.param_id = id;
    event.cookie = nullptr;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    return out->try_push(out, &event.header);
}

bool pushGesture(const clap_output_events_t* out, uint16_t type, clap_id id) {
    clap_event_param_gesture_t event{};
    event.header = header(type, sizeof(event));
    event.param_id = id;
    return out->try_push(out, &event.header);
}
} // namespace

// ---- EditQueue ----

bool EditQueue::push(const Edit& edit) {
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= kCapacity) return false;
    ring[h & kQueueMask] = edit;
    head.store(h + 1, std::memory_order_release);
    return true;
}

bool EditQueue::peek(Edit& edit) const {
    const uint32_t t = tail.load(std::memory_order_relaxed);
    if (t == head.load(std::memory_order_acquire)) return false;
    edit = ring[t & kQueueMask];
    return true;
}

void EditQueue::pop() { tail.store(tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

// ---- ClapInstance ----

ClapInstance::ClapInstance(const clap_host_t* hostIn, const clap_plugin_descriptor_t* descriptor,
                           const clap_plugin_t& functions)
    : plugin(functions), host(hostIn), core(nullptr) {
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    // Program 0 is loaded; from now on the core tells us.
    core.setHost(this);
}

ClapInstance::~ClapInstance() { destroyEditor(*this); }

ClapInstance* instanceOf(const clap_plugin_t* plugin) {
    return plugin ? static_cast<ClapInstance*>(plugin->plugin_data) : nullptr;
}

void ClapInstance::queryHostExtensions() {
    if (!host || !host->get_extension) return;
    hostParams = static_cast<const clap_host_params_t*>(host->get_extension(host, CLAP_EXT_PARAMS));
    hostLatency = static_cast<const clap_host_latency_t*>(host->get_extension(host, CLAP_EXT_LATENCY));
    hostState = static_cast<const clap_host_state_t*>(host->get_extension(host, CLAP_EXT_STATE));
    hostPresetLoad = static_cast<const ZephylClapHostPresetLoad*>(host->get_extension(host, kClapExtPresetLoad));
    if (!hostPresetLoad)
        hostPresetLoad =
            static_cast<const ZephylClapHostPresetLoad*>(host->get_extension(host, kClapExtPresetLoadCompat));
}

// Main thread (the editor). The host hears of the edit at its next process or flush call.
void ClapInstance::queueEdit(const EditQueue::Edit& edit) {
    if (!edits.push(edit)) {
        // The value is stored in the core; the host reads it on the rescan this asks for.
        editsOverflowed = true;
        if (host && host->request_callback) host->request_callback(host);
    }
    if (hostParams && hostParams->request_flush) hostParams->request_flush(host);
}

void ClapInstance::beginEdit(int index) { queueEdit({EditQueue::Kind::Begin, static_cast<clap_id>(index), 0.0}); }

void ClapInstance::performEdit(int index, float value) {
    queueEdit({EditQueue::Kind::Value, static_cast<clap_id>(index), value});
}

void ClapInstance::endEdit(int index) { queueEdit({EditQueue::Kind::End, static_cast<clap_id>(index), 0.0}); }

// Main thread. An active plug-in may not change its latency under the host: it asks for a
// restart (deactivate, activate), at which the host reads the new figure. An inactive one tells
// the host, once per change.
void ClapInstance::latencyChanged() {
    const int now = core.latencySamples();
    if (active.load()) {
        if (now != activeLatency.load() && !restartRequested.exchange(true) && host && host->request_restart)
            host->request_restart(host);
    } else if (now != reportedLatency) {
        reportedLatency = now;
        if (hostLatency && hostLatency->changed) hostLatency->changed(host);
    }
}

void ClapInstance::stateChanged(StateChange what) {
    editorStateChanged(*this, what);
    if (what == StateChange::ParameterEdit || what == StateChange::ProgramChosen) {
        if (hostState && hostState->mark_dirty) hostState->mark_dirty(host);
    }
    if (what != StateChange::ParameterEdit) {
        rescanValues();
        latencyChanged();
    }
}

void ClapInstance::rescanValues() {
    if (hostParams && hostParams->rescan) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
}

// Audio thread: the time at the start of the part of the block being rendered. The position
// moves on with the samples already rendered since the transport was given.
HostTime ClapInstance::hostTime() {
    double position = beats;
    if (renderOffset != 0 && beatsValid && tempoValid && playing)
        position += static_cast<double>(renderOffset) * tempoBpm / (60.0 * sampleRate);
    return validatedHostTime(tempoValid, tempoBpm, beatsValid, position, playing);
}

void ClapInstance::setTransport(const clap_event_transport_t* transport) {
    if (!transport) {
        tempoValid = beatsValid = playing = false;
        return;
    }
    tempoValid = (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;
    beatsValid = (transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0;
    playing = (transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    tempoBpm = transport->tempo;
    beats = static_cast<double>(transport->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
}

void ClapInstance::applyEvent(const clap_event_header_t& event) {
    if (event.type == CLAP_EVENT_PARAM_VALUE) {
        const auto* value = eventAs<clap_event_param_value_t>(event);
        if (!value) return;
        if (value->param_id == kBypassParamId)
            core.userBypass.store(std::isgreaterequal(value->value, 0.5), std::memory_order_relaxed);
        else if (value->param_id < static_cast<clap_id>(kNumParams))
            core.setParameter(static_cast<int>(value->param_id), static_cast<float>(value->value));
    } else if (event.type == CLAP_EVENT_TRANSPORT) {
        // Its position is the one at its own sample; process counts on from there.
        if (const auto* transport = eventAs<clap_event_transport_t>(event)) setTransport(transport);
    }
}

void ClapInstance::sendEdits(const clap_output_events_t* out) {
    if (!out || !out->try_push) return;
    reportBypass(out);
    EditQueue::Edit edit{};
    while (edits.peek(edit)) {
        bool sent = false;
        switch (edit.kind) {
        case EditQueue::Kind::Begin: sent = pushGesture(out, CLAP_EVENT_PARAM_GESTURE_BEGIN, edit.id); break;
        case EditQueue::Kind::Value: sent = pushValue(out, edit.id, edit.value); break;
        case EditQueue::Kind::End: sent = pushGesture(out, CLAP_EVENT_PARAM_GESTURE_END, edit.id); break;
        }
        if (!sent) return; // the host's queue is full: the rest goes out next time
        edits.pop();
    }
}

// The editor's power dot writes the core's user bypass directly; the host hears of it here as a
// change of the bypass parameter.
void ClapInstance::reportBypass(const clap_output_events_t* out) {
    const bool bypassed = core.userBypass.load(std::memory_order_relaxed);
    if (bypassed == bypassSent) return;
    if (pushValue(out, kBypassParamId, bypassed ? 1.0 : 0.0)) bypassSent = bypassed;
}

void ClapInstance::render(const clap_process_t& p, uint32_t offset, uint32_t frames) {
    if (frames == 0) return;
    float** out = p.audio_outputs[0].data32;
    float* outL = out[0] + offset;
    float* outR = out[1] + offset;
    const float* inL = nullptr;
    const float* inR = nullptr;
    if (p.audio_inputs && p.audio_inputs_count > 0 && p.audio_inputs[0].data32 &&
        p.audio_inputs[0].channel_count > 0 && p.audio_inputs[0].data32[0]) {
        float** in = p.audio_inputs[0].data32;
        inL = in[0] + offset;
        inR = p.audio_inputs[0].channel_count > 1 && in[1] ? in[1] + offset : inL;
    } else {
        // No input: the effect hears silence (and its delays and feedback ring on).
        std::memset(outL, 0, sizeof(float) * frames);
        std::memset(outR, 0, sizeof(float) * frames);
        inL = outL;
        inR = outR;
    }
    core.process(inL, inR, outL, outR, static_cast<int>(frames));
}

clap_process_status ClapInstance::process(const clap_process_t& p) {
    if (!active.load(std::memory_order_relaxed)) return CLAP_PROCESS_ERROR;
    const uint32_t frames = p.frames_count;
    if (!p.audio_outputs || p.audio_outputs_count < 1 || !p.audio_outputs[0].data32 ||
        p.audio_outputs[0].channel_count < 2 || !p.audio_outputs[0].data32[0] || !p.audio_outputs[0].data32[1])
        return CLAP_PROCESS_ERROR;
    setTransport(p.transport);

    // Events arrive sorted by time; the block is split at each event's sample so a change lands
    // exactly there. A time past the block (or out of order) counts as the current position.
    uint32_t position = 0;
    uint32_t transportAt = 0;
    const clap_input_events_t* in = p.in_events;
    const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* event = in->get(in, i);
        if (!event) continue;
        const uint32_t at = std::clamp(event->time, position, frames);
        if (at > position) {
            renderOffset = position - transportAt;
            render(p, position, at - position);
            position = at;
        }
        applyEvent(*event);
        if (event->type == CLAP_EVENT_TRANSPORT) transportAt = position;
    }
    renderOffset = position - transportAt;
    render(p, position, frames - position);
    renderOffset = 0;

    // A parameter that changes the latency (a host automation) asks for a restart.
    if (core.latencySamples() != activeLatency.load(std::memory_order_relaxed) &&
        !restartRequested.exchange(true) && host && host->request_restart)
        host->request_restart(host);
    sendEdits(p.out_events);
    return CLAP_PROCESS_CONTINUE;
}

} // namespace zephyl::clap
