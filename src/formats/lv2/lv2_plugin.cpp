// The LV2 adapter. Control ports carry the normalised parameter values; a port's value reaches
// the core when the host changes it, read once at the top of each run (LV2's controls hold one
// value per run). The host's musical time arrives as time:Position objects on an optional atom
// port; a block is split at each position's frame so a tempo or transport change takes effect at
// its sample. The state is the core's chunk text as one atom:String property, so a project keeps
// the sound it was saved with, and a chunk another format wrote loads the same here.
//
// Every entry runs inside the entry guard, in the plug-in's own floating-point state; a fault in
// run switches the instance to permanent pass-through and lets this block's input through.

#include "formats/lv2/lv2_plugin.h"

#include "core/plugin_core.h"
#include "formats/lv2/lv2_ports.h"
#include "protection/entry_guard.h"
#include "protection/pass_through.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace zephyl::lv2 {

namespace {

struct Urids {
    LV2_URID atomString = 0, atomChunk = 0, atomObject = 0, atomBlank = 0;
    LV2_URID atomFloat = 0, atomDouble = 0, atomInt = 0, atomLong = 0;
    LV2_URID timePosition = 0, timeBeatsPerMinute = 0, timeSpeed = 0, timeBeat = 0, timeBar = 0;
    LV2_URID timeBarBeat = 0, timeBeatUnit = 0, timeBeatsPerBar = 0, timeFrame = 0;
    LV2_URID stateChunk = 0;

    explicit Urids(const LV2_URID_Map* map) {
        if (!map || !map->map) return;
        const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
        atomString = m(LV2_ATOM__String);
        atomChunk = m(LV2_ATOM__Chunk);
        atomObject = m(LV2_ATOM__Object);
        atomBlank = m(LV2_ATOM__Blank);
        atomFloat = m(LV2_ATOM__Float);
        atomDouble = m(LV2_ATOM__Double);
        atomInt = m(LV2_ATOM__Int);
        atomLong = m(LV2_ATOM__Long);
        timePosition = m(LV2_TIME__Position);
        timeBeatsPerMinute = m(LV2_TIME__beatsPerMinute);
        timeSpeed = m(LV2_TIME__speed);
        timeBeat = m(LV2_TIME__beat);
        timeBar = m(LV2_TIME__bar);
        timeBarBeat = m(LV2_TIME__barBeat);
        timeBeatUnit = m(LV2_TIME__beatUnit);
        timeBeatsPerBar = m(LV2_TIME__beatsPerBar);
        timeFrame = m(LV2_TIME__frame);
        stateChunk = m(kStateChunkUri);
    }
    bool mapped() const { return stateChunk != 0; }
};

uint32_t floatBits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The host's transport as the last time:Position gave it, running on by itself between them:
// the position advances with the frames rendered while the transport rolls.
struct TransportClock {
    bool known = false;   // a position with a tempo or a beat arrived
    double tempoBpm = 120.0;
    double anchorPpq = 0.0;
    int64_t framesSinceAnchor = 0;
    bool rolling = false;

    double ppq(double rateHz) const {
        if (!rolling) return anchorPpq;
        return anchorPpq + static_cast<double>(framesSinceAnchor) / rateHz * tempoBpm / 60.0;
    }
};

struct Instance final : HostLink {
    Instance(const LV2_URID_Map* map, double rateHz) : core(nullptr), urids(map), rateHz(rateHz) {
        core.setHost(this);
        core.setSampleRate(rateHz);
        // A host that leaves its ports at their declared defaults changes nothing.
        for (int i = 0; i < kNumParams; ++i)
            seenBits[static_cast<size_t>(i)] = floatBits(portValue(i, parameterTable()[static_cast<size_t>(i)].defaultValue));
    }

    // HostLink: the time of the segment about to render (audio thread).
    HostTime hostTime() override { return segmentTime; }

    PluginCore core;
    const Urids urids;
    const double rateHz;

    std::array<const float*, kNumParams> controls{};
    // The bits of each control port's value as last read, so only a host's change reaches the core.
    std::array<uint32_t, kNumParams> seenBits{};
    const float* inL = nullptr;
    const float* inR = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    float* latency = nullptr;
    const LV2_Atom_Sequence* timeIn = nullptr;

    TransportClock clock;
    HostTime segmentTime;
};

Instance* instanceOf(LV2_Handle handle) { return static_cast<Instance*>(handle); }

template <typename Body> bool completed(const char* component, Body& body) {
    return runGuardedCall(component, body) == GuardOutcome::completed;
}

// A numeric atom of any of the four scalar types; false for anything else.
bool readNumber(const Urids& u, const LV2_Atom* atom, double& out) {
    if (!atom) return false;
    if (atom->type == u.atomFloat && atom->size >= sizeof(float))
        out = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    else if (atom->type == u.atomDouble && atom->size >= sizeof(double))
        out = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    else if (atom->type == u.atomInt && atom->size >= sizeof(int32_t))
        out = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    else if (atom->type == u.atomLong && atom->size >= sizeof(int64_t))
        out = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    else
        return false;
    return true;
}

constexpr uint32_t padded(uint32_t size) { return (size + 7u) & ~7u; }

// Reads a time:Position object into the clock. The position in quarter notes comes from
// time:beat, else from time:bar and time:barBeat, else from time:frame at the tempo; the fields
// a host leaves out keep their last values. Non-finite numbers are left to validatedHostTime.
void readPosition(const Urids& u, const LV2_Atom_Object* object, double rateHz, TransportClock& clock) {
    double bpm = 0, speed = 0, beat = 0, bar = 0, barBeat = 0, beatUnit = 4, beatsPerBar = 4, frame = 0;
    bool hasBpm = false, hasSpeed = false, hasBeat = false, hasBar = false, hasBarBeat = false, hasFrame = false;
    const uint32_t bodySize = object->atom.size;
    uint32_t offset = sizeof(LV2_Atom_Object_Body);
    const auto* base = reinterpret_cast<const uint8_t*>(&object->body);
    while (offset + sizeof(LV2_Atom_Property_Body) <= bodySize) {
        const auto* prop = reinterpret_cast<const LV2_Atom_Property_Body*>(base + offset);
        const uint64_t end = uint64_t{offset} + sizeof(LV2_Atom_Property_Body) + prop->value.size;
        if (end > bodySize) break;
        const LV2_Atom* value = &prop->value;
        double v = 0;
        if (readNumber(u, value, v)) {
            if (prop->key == u.timeBeatsPerMinute) bpm = v, hasBpm = true;
            else if (prop->key == u.timeSpeed) speed = v, hasSpeed = true;
            else if (prop->key == u.timeBeat) beat = v, hasBeat = true;
            else if (prop->key == u.timeBar) bar = v, hasBar = true;
            else if (prop->key == u.timeBarBeat) barBeat = v, hasBarBeat = true;
            else if (prop->key == u.timeBeatUnit && v >= 1) beatUnit = v;
            else if (prop->key == u.timeBeatsPerBar && v > 0) beatsPerBar = v;
            else if (prop->key == u.timeFrame) frame = v, hasFrame = true;
        }
        offset = static_cast<uint32_t>(offset + padded(static_cast<uint32_t>(sizeof(LV2_Atom_Property_Body) + prop->value.size)));
    }
    if (hasBpm) clock.tempoBpm = bpm;
    if (hasSpeed) clock.rolling = speed != 0.0;
    const double quartersPerBeat = 4.0 / beatUnit;
    if (hasBeat) {
        clock.anchorPpq = beat * quartersPerBeat;
    } else if (hasBar && hasBarBeat) {
        clock.anchorPpq = (bar * beatsPerBar + barBeat) * quartersPerBeat;
    } else if (hasFrame) {
        clock.anchorPpq = frame / rateHz * clock.tempoBpm / 60.0;
    } else {
        clock.anchorPpq = clock.ppq(rateHz);
    }
    clock.framesSinceAnchor = 0;
    clock.known = clock.known || hasBpm || hasBeat || (hasBar && hasBarBeat) || hasFrame;
}

void renderSegment(Instance& self, uint32_t from, uint32_t to) {
    if (to <= from) return;
    const double ppq = self.clock.ppq(self.rateHz);
    self.segmentTime = validatedHostTime(self.clock.known, self.clock.tempoBpm, self.clock.known, ppq, self.clock.rolling);
    const int frames = static_cast<int>(to - from);
    self.core.process(self.inL + from, self.inR ? self.inR + from : nullptr, self.outL + from, self.outR + from, frames);
    self.clock.framesSinceAnchor += frames;
}

// ---- Instantiation class ----

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    // The quiet comparisons refuse NaN as well.
    if (!std::isgreaterequal(rate, kLowestSampleRate) || !std::islessequal(rate, kHighestSampleRate)) return nullptr;
    const LV2_URID_Map* map = nullptr;
    for (const LV2_Feature* const* f = features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
    Instance* made = nullptr;
    auto body = [&] { made = new Instance(map, rate); };
    if (!completed("lv2 instantiate", body)) return nullptr;
    return made;
}

void activate(LV2_Handle handle) {
    Instance* self = instanceOf(handle);
    if (!self) return;
    auto body = [&] {
        self->core.reset();
        self->clock.framesSinceAnchor = 0;
    };
    completed("lv2 activate", body);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    auto body = [&] { delete instanceOf(handle); };
    completed("lv2 cleanup", body);
}

// ---- Audio class ----

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    Instance* self = instanceOf(handle);
    if (!self) return;
    if (port < kFirstControlPort + kNumParams) {
        self->controls[port - kFirstControlPort] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
    case kAudioInL: self->inL = static_cast<const float*>(data); break;
    case kAudioInR: self->inR = static_cast<const float*>(data); break;
    case kAudioOutL: self->outL = static_cast<float*>(data); break;
    case kAudioOutR: self->outR = static_cast<float*>(data); break;
    case kLatencyPort: self->latency = static_cast<float*>(data); break;
    case kTimePort: self->timeIn = static_cast<const LV2_Atom_Sequence*>(data); break;
    default: break; // not a port of this plug-in
    }
}

void runBody(Instance& self, uint32_t frames) {
    for (int i = 0; i < kNumParams; ++i) {
        const float* port = self.controls[static_cast<size_t>(i)];
        if (!port) continue;
        const uint32_t bits = floatBits(*port);
        if (bits == self.seenBits[static_cast<size_t>(i)]) continue;
        self.seenBits[static_cast<size_t>(i)] = bits;
        self.core.setParameter(i, *port);
    }
    if (self.latency) *self.latency = static_cast<float>(self.core.latencySamples());
    if (frames == 0 || !self.outL || !self.outR) return;
    if (!self.inL) {
        // Nothing to process: the outputs are silent rather than whatever the buffers held.
        std::fill_n(self.outL, frames, 0.0f);
        std::fill_n(self.outR, frames, 0.0f);
        return;
    }

    uint32_t done = 0;
    const Urids& u = self.urids;
    if (self.timeIn && u.mapped()) {
        const LV2_Atom_Sequence* seq = self.timeIn;
        const uint32_t bodySize = seq->atom.size;
        const auto* base = reinterpret_cast<const uint8_t*>(&seq->body);
        uint32_t offset = sizeof(LV2_Atom_Sequence_Body);
        while (offset + sizeof(LV2_Atom_Event) <= bodySize) {
            const auto* ev = reinterpret_cast<const LV2_Atom_Event*>(base + offset);
            if (uint64_t{offset} + sizeof(LV2_Atom_Event) + ev->body.size > bodySize) break;
            offset = static_cast<uint32_t>(offset + padded(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + ev->body.size)));
            const bool isObject = ev->body.type == u.atomObject || ev->body.type == u.atomBlank;
            if (!isObject || ev->body.size < sizeof(LV2_Atom_Object_Body)) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (object->body.otype != u.timePosition) continue;
            // Events out of order or beyond the block apply at the earliest sample still to come.
            const int64_t at = std::clamp<int64_t>(ev->time.frames, done, frames);
            renderSegment(self, done, static_cast<uint32_t>(at));
            done = static_cast<uint32_t>(at);
            readPosition(u, object, self.rateHz, self.clock);
        }
    }
    renderSegment(self, done, frames);
}

void run(LV2_Handle handle, uint32_t frames) {
    Instance* self = instanceOf(handle);
    if (!self) return;
    auto body = [&] { runBody(*self, frames); };
    if (completed("lv2 run", body)) return;
    self->core.shieldBypass.store(true, std::memory_order_relaxed);
    if (!self->outL || !self->outR) return;
    float* inputs[2] = {const_cast<float*>(self->inL), const_cast<float*>(self->inR ? self->inR : self->inL)};
    float* outputs[2] = {self->outL, self->outR};
    passThroughOrSilence(self->inL ? inputs : nullptr, outputs, self->inL ? 2 : 0, 2, static_cast<int>(frames));
}

// ---- State ----

// Its own class: may run while run() renders; the core's save reads atomics only.
LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle,
                           uint32_t, const LV2_Feature* const*) {
    Instance* self = instanceOf(handle);
    if (!self || !store) return LV2_STATE_ERR_UNKNOWN;
    if (!self->urids.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
    auto body = [&] {
        const std::string chunk = self->core.saveState();
        // An atom:String's size counts its terminating zero.
        status = store(storeHandle, self->urids.stateChunk, chunk.c_str(), chunk.size() + 1, self->urids.atomString,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    };
    return completed("lv2 save", body) ? status : LV2_STATE_ERR_UNKNOWN;
}

// Instantiation class. A state without the chunk property is the host's reset: program 0.
LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle,
                              uint32_t, const LV2_Feature* const*) {
    Instance* self = instanceOf(handle);
    if (!self || !retrieve) return LV2_STATE_ERR_UNKNOWN;
    if (!self->urids.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    LV2_State_Status status = LV2_STATE_SUCCESS;
    auto body = [&] {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* value = retrieve(retrieveHandle, self->urids.stateChunk, &size, &type, &flags);
        if (!value) {
            self->core.setProgram(0);
        } else if (type != self->urids.atomString && type != self->urids.atomChunk) {
            status = LV2_STATE_ERR_BAD_TYPE;
            return;
        } else {
            const char* text = static_cast<const char*>(value);
            while (size > 0 && text[size - 1] == '\0') --size;
            if (!self->core.loadState(text, size)) status = LV2_STATE_ERR_UNKNOWN;
        }
        // The restored values stand until the host moves a port; ports it rewrites after this
        // (a host restoring the port values it saved beside the chunk) apply on the next run.
        for (int i = 0; i < kNumParams; ++i) {
            const float* port = self->controls[static_cast<size_t>(i)];
            self->seenBits[static_cast<size_t>(i)] = floatBits(port ? *port : self->core.parameter(i));
        }
    };
    return completed("lv2 restore", body) ? status : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kStateInterface{saveState, restoreState};

// Discovery class.
const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    return nullptr;
}

const LV2_Descriptor kDescriptor{kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

} // namespace

const LV2_Descriptor& pluginDescriptor() { return kDescriptor; }

} // namespace zephyl::lv2
