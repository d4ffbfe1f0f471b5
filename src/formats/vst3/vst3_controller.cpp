// The edit controller: IEditController (parameters, texts, its state and the component's),
// IUnitInfo (the root unit and its list of 160 programs) and IConnectionPoint (the link to the
// component). It keeps a mirror of the component's state and derives every parameter fact from
// the parameter table. All of it runs on the host's user-interface thread.

#include "core/factory_presets.h"
#include "formats/vst3/vst3_connection.h"
#include "formats/vst3/vst3_guard.h"
#include "formats/vst3/vst3_plugin.h"
#include "formats/vst3/vst3_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zephyl::vst3 {

namespace {
// Answers the host's calls on the edit controller from a mirror of the component's state, so
// parameter values, texts and programs can be served before any component is linked. The entry
// functions find the object behind the face they were called on, check their arguments and mostly
// hand over to methods of the class. Changes go two ways: the host's values arrive through
// setNormalised or a state stream, while beginEdit, performEdit and endEdit carry changes out
// through the host's handler. The peer pointer is set by the link message and is needed only for
// latency, session notes and copying the component's state. Teardown runs through disconnect,
// which closes the view before the peer is forgotten.
Vst3Controller* controllerOf(void* self) { return ownerOf<Vst3Controller>(self); }

// Compares without regard to case. The sizes are checked first so that b[i] stays in range, and
// the casts matter because tolower is undefined for a negative char, which a byte of UTF-8 text
// can be.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The result is a view into the caller's text and must not outlive it. Text made only of spaces
// becomes an empty view.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Counts the steps between values, not the values: a choice of 4 gives 3, a switch gives 1, and 0
// tells the host that the parameter is continuous.
int32_t stepCount(const ParamInfo& p) {
    if (p.kind == ParamKind::Choice) return p.choices - 1;
    return p.kind == ParamKind::Switch ? 1 : 0;
}

// ---- IPluginBase ----
v3_result V3_API initializeController(void* self, v3_funknown** context) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    // A second call is refused only while a context is held. After a call with a null context
    // nothing is stored, so a later call can still supply one.
    if (c->hostContext) return V3_FALSE;
    if (context && *context) {
        c->hostContext = context;
        // This reference keeps the context alive until terminateController or the destructor gives
        // it back.
        unknown(context).ref(context);
    }
    return V3_OK;
}
v3_result V3_API terminateController(void* self) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 terminate", V3_INTERNAL_ERR, [&] {
        // Comes first, so the view closes and the peer is let go while the handler and the host
        // context are still held. The pointers are set to null after their release so that the
        // destructor does not give back the same references again.
        c->disconnect();
        release(c->handler);
        c->handler = nullptr;
        release(c->hostContext);
        c->hostContext = nullptr;
        return V3_OK;
    });
}

// ---- IEditController ----
v3_result V3_API setComponentStateOnController(void* self, v3_bstream** stream) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 setComponentState", V3_INTERNAL_ERR, [&]() -> v3_result {
        std::string text;
        if (!readStream(stream, text) || text.empty()) return V3_INVALID_ARG;
        // V3_FALSE covers two cases: refused text, which leaves the mirror as it was, and partly
        // read text, which has already changed it.
        return c->readMirror(text.data(), text.size()) ? V3_OK : V3_FALSE;
    });
}
v3_result V3_API setControllerState(void* self, v3_bstream** stream) {
    // The controller's own state is the text of its mirror: the same form as the component's.
    return setComponentStateOnController(self, stream);
}
v3_result V3_API getControllerState(void* self, v3_bstream** stream) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    // Writes the mirror and not the component's live state, so this works without a peer.
    // setControllerState reads the same form back.
    return guarded("VST3 getControllerState", V3_INTERNAL_ERR,
                   [&] { return writeStream(stream, writeStateChunk(c->mirror)) ? V3_OK : V3_FALSE; });
}
int32_t V3_API parameterCount(void* self) { return controllerOf(self) ? kParamCount : 0; }
v3_result V3_API parameterInfoOf(void* self, int32_t index, v3_param_info* info) {
    if (!controllerOf(self) || !info || index < 0 || index >= kParamCount) return V3_INVALID_ARG;
    // Clearing the structure first gives the fields not set below their meaning: the program and
    // bypass parameters keep an empty unit and a default of 0, which is program 0 and bypass off.
    std::memset(info, 0, sizeof(*info));
    // Index and id are the same number. The table's parameters come first, and the program and
    // bypass ids take the places after them, so inserting a table parameter shifts every id behind
    // it.
    info->param_id = static_cast<v3_param_id>(index);
    info->unit_id = kRootUnitId;
    if (index < kNumParams) {
        const ParamInfo& p = parameterTable()[static_cast<size_t>(index)];
        copyUtf16(info->title, 128, p.name);
        copyUtf16(info->short_title, 128, p.name);
        copyUtf16(info->units, 128, p.unit);
        info->step_count = stepCount(p);
        info->default_normalised_value = p.defaultValue;
        info->flags = V3_PARAM_CAN_AUTOMATE | (p.kind == ParamKind::Choice ? V3_PARAM_IS_LIST : 0);
    } else if (static_cast<v3_param_id>(index) == kProgramParamId) {
        copyUtf16(info->title, 128, "Program");
        copyUtf16(info->short_title, 128, "Prog");
        // One less than the number of programs: 160 programs are 159 steps apart, the same divisor
        // normalisedFromProgram uses.
        info->step_count = kNumPresets - 1;
        info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
    } else {
        copyUtf16(info->title, 128, "Bypass");
        copyUtf16(info->short_title, 128, "Bypass");
        info->step_count = 1;
        info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS;
    }
    return V3_OK;
}
v3_result V3_API stringForValue(void* self, v3_param_id id, double value, v3_str_128 out) {
    Vst3Controller* c = controllerOf(self);
    if (!c || !out || id >= static_cast<v3_param_id>(kParamCount)) return V3_INVALID_ARG;
    return guarded("VST3 parameter text", V3_INTERNAL_ERR, [&] {
        // The text is for the value passed in, which need not be the current one. The limit of 128
        // is the size of the host's buffer in UTF-16 units.
        copyUtf16(out, 128, c->valueText(id, value));
        return V3_OK;
    });
}
v3_result V3_API valueForString(void* self, v3_param_id id, int16_t* input, double* output) {
    Vst3Controller* c = controllerOf(self);
    if (!c || !input || !output || id >= static_cast<v3_param_id>(kParamCount)) return V3_INVALID_ARG;
    // On failure the host's output is left untouched, since valueFromText assigns it only once the
    // text has been understood.
    return guarded("VST3 parameter from text", V3_INTERNAL_ERR,
                   [&] { return c->valueFromText(id, fromUtf16(input, 128), *output) ? V3_OK : V3_FALSE; });
}
// The conversions do arithmetic on the host's value: like every entry, they run in the
// plug-in's floating-point state (a host with overflow unmasked would trap on a huge value).
double V3_API normalisedToPlain(void* self, v3_param_id id, double value) {
    if (!controllerOf(self)) return 0.0;
    return guarded("VST3 normalizedParamToPlain", 0.0, [&]() -> double {
        const float v = cleanNormalised(static_cast<float>(value));
        // Plain values are the program number for the program, 0 or 1 for bypass and switches, and
        // the choice's index for a choice. For every other kind the plain value is the normalised
        // value itself.
        if (id == kProgramParamId) return programFromNormalised(v);
        if (id == kBypassParamId) return v >= 0.5f ? 1.0 : 0.0;
        const ParamInfo* p = parameterInfo(static_cast<int>(id));
        if (!p) return 0.0;
        if (p->kind == ParamKind::Choice) return decodeChoice(v, p->choices);
        if (p->kind == ParamKind::Switch) return v > 0.5f ? 1.0 : 0.0;
        return v;
    });
}
double V3_API plainToNormalised(void* self, v3_param_id id, double plain) {
    if (!controllerOf(self)) return 0.0;
    return guarded("VST3 plainParamToNormalized", 0.0, [&]() -> double {
        // Must come before the clamps: a NaN passes through std::clamp unchanged, and lround has
        // no defined result for it.
        if (!std::isfinite(plain)) return 0.0;
        // Clamping before rounding keeps lround within the range of int. A plain 12.4 becomes
        // program 12 and gives 12/159, about 0.0755; a plain 500 becomes program 159 and gives
        // 1.0.
        if (id == kProgramParamId) return normalisedFromProgram(static_cast<int>(std::lround(std::clamp(plain, 0.0, 159.0))));
        if (id == kBypassParamId) return plain >= 0.5 ? 1.0 : 0.0;
        const ParamInfo* p = parameterInfo(static_cast<int>(id));
        if (!p) return 0.0;
        // With 4 choices the index is held to 0 to 3, so a plain 2.6 rounds to 3 and a plain 9
        // also ends at 3.
        if (p->kind == ParamKind::Choice)
            return choiceValue(static_cast<int>(std::lround(std::clamp(plain, 0.0, p->choices - 1.0))), p->choices);
        if (p->kind == ParamKind::Switch) return plain >= 0.5 ? 1.0 : 0.0;
        return cleanNormalised(static_cast<float>(plain));
    });
}
double V3_API parameterNormalised(void* self, v3_param_id id) {
    Vst3Controller* c = controllerOf(self);
    return c ? guarded("VST3 getParamNormalized", 0.0, [&] { return c->normalised(id); }) : 0.0;
}
v3_result V3_API setParameterNormalised(void* self, v3_param_id id, double value) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    return guarded("VST3 setParamNormalized", V3_INTERNAL_ERR, [&] { return c->setNormalised(id, value); });
}
v3_result V3_API setComponentHandler(void* self, v3_component_handler** handler) {
    Vst3Controller* c = controllerOf(self);
    if (!c) return V3_INVALID_ARG;
    // Setting the same handler again leaves the reference count alone. For a different one, the
    // new reference is taken before the old one is released, and a null handler just clears the
    // field, after which edits and restarts are no longer sent.
    if (handler == c->handler) return V3_OK;
    if (handler && *handler) unknown(handler).ref(handler);
    release(c->handler);
    c->handler = handler && *handler ? handler : nullptr;
    return V3_OK;
}
v3_plugin_view** V3_API createViewOnController(void* self, const char* name) {
    Vst3Controller* c = controllerOf(self);
    // "editor" is the one view type answered; any other name gets null, which tells the host there
    // is no such view.
    if (!c || !name || std::strcmp(name, "editor") != 0) return nullptr;
    return guarded("VST3 createView", static_cast<v3_plugin_view**>(nullptr), [&] {
        Vst3View* view = createView(*c);
        // The host is given the address of the face inside the view, not of the view object,
        // because the face begins with the function table the host calls through.
        return view ? reinterpret_cast<v3_plugin_view**>(&view->viewFace) : nullptr;
    });
}

// ---- IUnitInfo ----
int32_t V3_API unitCount(void*) { return 1; }
v3_result V3_API unitInfo(void* self, int32_t index, v3_unit_info* info) {
    if (!controllerOf(self) || !info || index != 0) return V3_INVALID_ARG;
    std::memset(info, 0, sizeof(*info));
    info->id = kRootUnitId;
    info->parent_unit_id = kNoParentUnitId;
    copyUtf16(info->name, 128, "Root");
    // Ties the program list to the root unit. The program parameter carries the same unit id,
    // which is how a host matches the program change parameter to these names.
    info->program_list_id = kProgramListId;
    return V3_OK;
}
int32_t V3_API programListCount(void*) { return 1; }
v3_result V3_API programListInfo(void* self, int32_t index, v3_program_list_info* info) {
    if (!controllerOf(self) || !info || index != 0) return V3_INVALID_ARG;
    std::memset(info, 0, sizeof(*info));
    info->id = kProgramListId;
    copyUtf16(info->name, 128, "Factory Programs");
    info->programCount = kNumPresets;
    return V3_OK;
}
v3_result V3_API programName(void* self, int32_t listId, int32_t index, v3_str_128 name) {
    // The range check has to precede factoryPreset, as the index comes straight from the host.
    if (!controllerOf(self) || !name || listId != kProgramListId || index < 0 || index >= kNumPresets)
        return V3_INVALID_ARG;
    copyUtf16(name, 128, factoryPreset(index).name);
    return V3_OK;
}
v3_result V3_API programInfo(void*, int32_t, int32_t, const char*, v3_str_128) { return V3_FALSE; }
v3_result V3_API hasPitchNames(void*, int32_t, int32_t) { return V3_FALSE; }
v3_result V3_API pitchName(void*, int32_t, int32_t, int16_t, v3_str_128) { return V3_FALSE; }
// With a single unit there is no selection to store: the answer is fixed, and selectUnit accepts
// only that unit.
int32_t V3_API selectedUnit(void*) { return kRootUnitId; }
v3_result V3_API selectUnit(void*, int32_t unit) { return unit == kRootUnitId ? V3_OK : V3_INVALID_ARG; }
v3_result V3_API unitByBus(void* self, int32_t, int32_t, int32_t, int32_t, int32_t* unit) {
    // The bus arguments are ignored because each bus belongs to the root unit.
    if (!controllerOf(self) || !unit) return V3_INVALID_ARG;
    *unit = kRootUnitId;
    return V3_OK;
}
v3_result V3_API setUnitProgramData(void*, int32_t, int32_t, v3_bstream**) { return V3_NOT_IMPLEMENTED; }

// The host sees one flat function table, so the order of the parts is fixed: the unknown
// functions, then the plug-in base, then the edit controller. This layout lets one face serve all
// three interfaces.
struct ControllerTable : v3_funknown {
    v3_plugin_base base;
    v3_edit_controller controller;
};
// The entries are matched to slots by position. Swapping two functions of the same signature would
// compile and send the host's calls to the wrong one.
const ControllerTable kControllerTable{
    {queryEntry<Vst3Controller>, refEntry<Vst3Controller>, unrefEntry<Vst3Controller>},
    {initializeController, terminateController},
    {setComponentStateOnController, setControllerState, getControllerState, parameterCount, parameterInfoOf,
     stringForValue, valueForString, normalisedToPlain, plainToNormalised, parameterNormalised,
     setParameterNormalised, setComponentHandler, createViewOnController}};
// Each table repeats the three unknown functions, so a query or a reference taken through any face
// reaches the same object and the same count.
const v3_connection_point_cpp kControllerConnectionTable{{queryEntry<Vst3Controller>, refEntry<Vst3Controller>, unrefEntry<Vst3Controller>},
                                                         {connectEntry<Vst3Controller>, disconnectEntry<Vst3Controller>,
                                                          notifyEntry<Vst3Controller, Vst3Component, isComponentConnection>}};
const v3_unit_information_cpp kUnitTable{{queryEntry<Vst3Controller>, refEntry<Vst3Controller>, unrefEntry<Vst3Controller>},
                                         {unitCount, unitInfo, programListCount, programListInfo, programName,
                                          programInfo, hasPitchNames, pitchName, selectedUnit, selectUnit,
                                          unitByBus, setUnitProgramData}};
} // namespace

bool isControllerConnection(const void* face) {
    // Recognises a face by the address of its function table, which only this class's connection
    // faces hold. The pointer is read through, so it must be null or point to a readable face.
    return face && *static_cast<const void* const*>(face) == &kControllerConnectionTable;
}

int programFromNormalised(double value) {
    const double v = cleanNormalised(static_cast<float>(value));
    // Rounds to the nearest program: 0.5 gives 0.5 * 159 + 0.5 = 80, so program 80. That program's
    // own value, 80/159, leads back to 80 because the half step absorbs the small error of the
    // trip through float.
    return std::clamp(static_cast<int>(std::floor(v * (kNumPresets - 1) + 0.5)), 0, kNumPresets - 1);
}

double normalisedFromProgram(int program) {
    return static_cast<double>(std::clamp(program, 0, kNumPresets - 1)) / (kNumPresets - 1);
}

Vst3Controller::Vst3Controller() {
    // Each face pairs a function table with this object, which is how ownerOf gets from the host's
    // pointer to the controller. The faces hold this object's address, so a controller must not be
    // copied or moved.
    controllerFace = {&kControllerTable, this};
    connectionFace = {&kControllerConnectionTable, this};
    unitFace = {&kUnitTable, this};
    // A new instance shows program 0, as a new component loads it.
    const FactoryPreset& preset = factoryPreset(0);
    std::copy(std::begin(preset.values), std::end(preset.values), mirror.values.begin());
    std::copy(std::begin(preset.steps), std::end(preset.steps), mirror.steps.begin());
}

Vst3Controller::~Vst3Controller() {
    // The view is not released here; it only loses its pointer back, before disconnect closes it,
    // so that it does not reach into a controller that is being destroyed.
    if (view) view->controller = nullptr;
    disconnect();
    release(handler);
    release(hostContext);
}

v3_result Vst3Controller::queryInterface(const v3_tuid iid, void** obj) {
    // The unknown interface leads to the same face whichever one is asked, as hosts compare that
    // pointer to tell whether two interfaces belong to one object.
    return answerQuery(this, iid, obj,
                       {{v3_funknown_iid, &controllerFace},
                        {v3_plugin_base_iid, &controllerFace},
                        {v3_edit_controller_iid, &controllerFace},
                        {v3_connection_point_iid, &connectionFace},
                        {v3_unit_information_iid, &unitFace}});
}

double Vst3Controller::normalised(v3_param_id id) const {
    // Reads the mirror, never the component, so the answer is the last value this side has seen.
    // An unknown id gives 0.
    if (id < static_cast<v3_param_id>(kNumParams)) return mirror.values[id];
    if (id == kProgramParamId) return normalisedFromProgram(mirror.program);
    if (id == kBypassParamId) return mirror.userBypass ? 1.0 : 0.0;
    return 0.0;
}

v3_result Vst3Controller::setNormalised(v3_param_id id, double value) {
    const float v = cleanNormalised(static_cast<float>(value));
    if (id < static_cast<v3_param_id>(kNumParams)) {
        mirror.values[id] = v;
        // The mirror does not decide the latency: checkLatency asks the linked component's core,
        // so a change shows up only once the core itself reports it.
        checkLatency();
        return V3_OK;
    }
    if (id == kBypassParamId) {
        mirror.userBypass = v >= 0.5f;
        return V3_OK;
    }
    if (id != kProgramParamId) return V3_INVALID_ARG;
    const int program = programFromNormalised(v);
    // A host may repeat the current program. Returning here keeps values edited since the program
    // was chosen from being overwritten by the preset.
    if (program == mirror.program) return V3_OK;
    // The component loads the program when the host hands it the same change; the controller
    // shows its values now.
    const FactoryPreset& preset = factoryPreset(program);
    // The whole mirror is updated before restart, so a host that reads the parameters back during
    // that call gets the new program's values.
    mirror.program = program;
    std::copy(std::begin(preset.values), std::end(preset.values), mirror.values.begin());
    std::copy(std::begin(preset.steps), std::end(preset.steps), mirror.steps.begin());
    if (peer && peer->session) peer->session->noteStateChange(StateChange::ProgramLoaded);
    restart(V3_RESTART_PARAM_VALUES_CHANGED);
    return V3_OK;
}

std::string Vst3Controller::valueText(v3_param_id id, double value) const {
    const float v = cleanNormalised(static_cast<float>(value));
    if (id == kProgramParamId) return factoryPreset(programFromNormalised(v)).name;
    if (id == kBypassParamId) return v >= 0.5f ? "On" : "Off";
    // The mode comes from the mirror, not from the caller, so the text for one value can depend on
    // the current setting of F_Mode.
    const int delayMode = parameterChoice(param::F_Mode, mirror.values[param::F_Mode]);
    return parameterText(static_cast<int>(id), v, delayMode);
}

bool Vst3Controller::valueFromText(v3_param_id id, const std::string& text, double& value) const {
    const std::string_view t = trimmed(text);
    if (id == kProgramParamId) {
        // Names are compared without case, and the first match wins if two programs share a name.
        for (int p = 0; p < kNumPresets; ++p)
            if (sameWord(t, factoryPreset(p).name)) {
                value = normalisedFromProgram(p);
                return true;
            }
        return false;
    }
    if (id == kBypassParamId) {
        // Text such as " ON " is trimmed and matched without case, giving 1.0. Anything but these
        // four forms is refused rather than guessed.
        if (sameWord(t, "On") || t == "1") value = 1.0;
        else if (sameWord(t, "Off") || t == "0") value = 0.0;
        else return false;
        return true;
    }
    const int delayMode = parameterChoice(param::F_Mode, mirror.values[param::F_Mode]);
    // Uses the same mode as valueText, so text shown to the user is read back under the setting it
    // was written for.
    const std::optional<float> v = parameterFromText(static_cast<int>(id), t, delayMode);
    if (!v) return false;
    value = *v;
    return true;
}

bool Vst3Controller::readMirror(const char* data, size_t size) {
    // Reading into a copy keeps the mirror whole when the text is refused.
    PluginState s = mirror;
    const ChunkRead read = readStateChunk(data, size, s);
    if (read == ChunkRead::Refused) return false;
    // As the core does: a partly read text still lands, and reports failure.
    mirror = s;
    checkLatency();
    return read == ChunkRead::Loaded;
}

void Vst3Controller::mirrorComponent() {
    if (!peer) return;
    // Takes the component's state through the same text form a host would deliver, so there is one
    // path into the mirror.
    const std::string text = peer->core.saveState();
    readMirror(text.data(), text.size());
    // Reports the program as a complete edit so that the host records it. The other values are not
    // sent one by one; the restart that follows asks the host to read them all again.
    beginEdit(kProgramParamId);
    performEdit(kProgramParamId, normalisedFromProgram(mirror.program));
    endEdit(kProgramParamId);
    restart(V3_RESTART_PARAM_VALUES_CHANGED);
}

void Vst3Controller::checkLatency() {
    if (!peer) return;
    const auto latency = static_cast<uint32_t>(std::max(0, peer->core.latencySamples()));
    if (latency == reportedLatency) return;
    // Stored before the host is told, so a call that comes back here during the restart finds the
    // latency unchanged and stops.
    reportedLatency = latency;
    restart(V3_RESTART_LATENCY_CHANGED);
}

void Vst3Controller::restart(int32_t flags) {
    if (handler) api<v3_component_handler>(handler).restart_component(handler, flags);
}

void Vst3Controller::link(Vst3Component* component) {
    peer = component;
    // Takes the current latency as already known to the host, so the first checkLatency after
    // linking signals only a real change.
    if (peer) reportedLatency = static_cast<uint32_t>(std::max(0, peer->core.latencySamples()));
}

void Vst3Controller::unlink() {
    if (view) view->close(); // the editor shows the component's core
    if (peer) {
        Vst3Component* component = peer;
        // Cleared before the component is told, so if its unlink calls back here there is no peer
        // left and the exchange ends. The test on the next line leaves a component alone that is
        // already linked elsewhere.
        peer = nullptr;
        if (component->peer == this) component->unlink();
    }
}

void Vst3Controller::disconnect() {
    unlink();
    // Gives back the reference connectEntry took. With peerPoint null again, a new connection can
    // be accepted.
    release(peerPoint);
    peerPoint = nullptr;
}

void Vst3Controller::beginEdit(v3_param_id id) {
    if (handler) api<v3_component_handler>(handler).begin_edit(handler, id);
}

void Vst3Controller::performEdit(v3_param_id id, double value) {
    // The mirror is updated first so that a host reading the value back during perform_edit sees
    // it. Program and bypass ids only pass through to the host.
    if (id < static_cast<v3_param_id>(kNumParams)) mirror.values[id] = static_cast<float>(value);
    if (handler) api<v3_component_handler>(handler).perform_edit(handler, id, value);
}

void Vst3Controller::endEdit(v3_param_id id) {
    if (handler) api<v3_component_handler>(handler).end_edit(handler, id);
}

} // namespace zephyl::vst3
