#include "core/plugin_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zephyl {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;

// The core's host before an adapter gives it one: hears nothing, reports no time. At namespace
// scope, not a function's static: a guarded static would start the threads library's one-time
// set-up inside a Windows DLL, which a host that loads and unloads it hundreds of times leaks.
HostLink silentHost;

EqBandSettings bandSettings(const EqBand& b) {
    return {.type = b.type.load(kRelaxed),
            .freqHz = b.freq.load(kRelaxed),
            .gainDb = b.gain.load(kRelaxed),
            .q = b.q.load(kRelaxed),
            .lfoOn = b.lfoOn.load(kRelaxed),
            .lfoSync = b.lfoSync.load(kRelaxed),
            .lfoDiv = b.lfoDiv.load(kRelaxed),
            .lfoRate = b.lfoRate.load(kRelaxed),
            .lfoDepth = b.lfoDepth.load(kRelaxed),
            .lfoWave = b.lfoWave.load(kRelaxed)};
}

void copyChannel(const float* in, float* out, int frames) {
    if (in != out) std::memmove(out, in, sizeof(float) * static_cast<size_t>(frames));
}
} // namespace

PluginCore::PluginCore(HostLink* host) : hostLink(host ? host : &silentHost) {
    for (int i = 0; i < kNumPresets; ++i) programNames[static_cast<size_t>(i)] = factoryPreset(i).name;
    setProgram(0);
}

void PluginCore::setHost(HostLink* host) { hostLink = host ? host : &silentHost; }

void PluginCore::storeParameter(int index, float value) {
    paramValues[static_cast<size_t>(index)].store(value, kRelaxed);
    applyParameter(engine, selectedEqBand.load(kRelaxed), index, value);
}

void PluginCore::setParameter(int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    storeParameter(index, cleanNormalised(value));
}

float PluginCore::parameter(int index) const {
    if (index < 0 || index >= kNumParams) return 0.0f;
    return paramValues[static_cast<size_t>(index)].load(kRelaxed);
}

void PluginCore::editParameter(int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    const float v = cleanNormalised(value);
    storeParameter(index, v);
    host().performEdit(index, v);
    host().stateChanged(StateChange::ParameterEdit);
}

void PluginCore::beginEdit(int index) {
    if (index >= 0 && index < kNumParams) host().beginEdit(index);
}

void PluginCore::endEdit(int index) {
    if (index >= 0 && index < kNumParams) host().endEdit(index);
}

int PluginCore::delayMode() const { return parameterChoice(param::F_Mode, parameter(param::F_Mode)); }

std::string PluginCore::parameterText(int index) const {
    return zephyl::parameterText(index, parameter(index), delayMode());
}

void PluginCore::setProgram(int index) {
    if (index < 0 || index >= kNumPresets) return;
    engine.resetEngine();
    engine.setEqDefaults();
    program.store(index, kRelaxed);
    const FactoryPreset& preset = factoryPreset(index);
    // A program's values lie within 0..1 and are stored as the table gives them.
    for (int i = 0; i < kNumParams; ++i) storeParameter(i, preset.values[i]);
    for (int j = 0; j < kGateSteps; ++j) engine.setGateStep(j, preset.steps[j]);
    host().stateChanged(StateChange::ProgramLoaded);
}

void PluginCore::chooseProgram(int index) {
    if (index < 0 || index >= kNumPresets) return;
    setProgram(index);
    host().stateChanged(StateChange::ProgramChosen);
}

std::string PluginCore::programName(int index) const {
    return index >= 0 && index < kNumPresets ? programNames[static_cast<size_t>(index)] : std::string();
}

void PluginCore::renameCurrentProgram(std::string name) {
    programNames[static_cast<size_t>(currentProgram())] = std::move(name);
}

PluginState PluginCore::state() const {
    PluginState s;
    s.program = currentProgram();
    for (int i = 0; i < kNumParams; ++i) s.values[static_cast<size_t>(i)] = parameter(i);
    for (int j = 0; j < kGateSteps; ++j) s.steps[static_cast<size_t>(j)] = engine.gateStepLevel(j);
    s.bandCount = engine.eq.bandCount.load(kRelaxed);
    for (int k = 0; k < kMaxEqBands; ++k)
        s.bands[static_cast<size_t>(k)] = bandSettings(engine.eq.bands[static_cast<size_t>(k)]);
    s.throwEnabled = throwEnabled;
    s.userBypass = userBypass.load(kRelaxed);
    return s;
}

std::string PluginCore::saveState() const { return writeStateChunk(state()); }

// In the order the text holds them: the values (the EQ LFO ones reach the selected band), the
// gate steps, then the restored bands, which override what the values wrote into theirs.
void PluginCore::applyState(const PluginState& s) {
    program.store(s.program, kRelaxed);
    for (int i = 0; i < kNumParams; ++i)
        if (s.valuesRead & (uint64_t{1} << i)) storeParameter(i, s.values[static_cast<size_t>(i)]);
    for (int j = 0; j < kGateSteps; ++j) engine.setGateStep(j, s.steps[static_cast<size_t>(j)]);
    Equaliser& eq = engine.eq;
    for (int k = 0; k < kMaxEqBands; ++k)
        if (s.bandsRestored & (1u << k)) storeBandSettings(eq.bands[static_cast<size_t>(k)], s.bands[static_cast<size_t>(k)]);
    eq.bandCount.store(std::clamp(s.bandCount, 0, kMaxEqBands), kRelaxed);
    throwEnabled = s.throwEnabled;
    userBypass.store(s.userBypass, kRelaxed);
}

bool PluginCore::loadState(const char* data, size_t size) {
    PluginState s = state();
    const ChunkRead read = readStateChunk(data, size, s);
    if (read == ChunkRead::Refused) return false;
    applyState(s);
    if (read != ChunkRead::Loaded) return false;
    host().stateChanged(StateChange::StateLoaded);
    return true;
}

bool PluginCore::setSampleRate(double rateHz) {
    // Quiet comparisons: NaN and infinities fail them without raising an FP exception.
    if (!std::isgreaterequal(rateHz, kLowestSampleRate) || !std::islessequal(rateHz, kHighestSampleRate))
        return false;
    engine.setSampleRate(static_cast<float>(rateHz));
    return true;
}

void PluginCore::reset() { engine.resetEngine(); }

void PluginCore::process(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    if (frames < 1) return;
    const HostTime time = host().hostTime();
    if (!inR) inR = inL;
    if (userBypass.load(kRelaxed) || shieldBypass.load(kRelaxed)) {
        copyChannel(inL, outL, frames);
        copyChannel(inR, outR, frames);
        return;
    }
    engine.processEngineBlock(inL, inR, outL, outR, frames, time.playing, time.tempoBpm, time.ppq);
}

int PluginCore::latencySamples() const { return 0; }

HostTime validatedHostTime(bool tempoValid, double tempoBpm, bool ppqValid, double ppq, bool playing) {
    HostTime t;
    if (tempoValid && std::isgreaterequal(tempoBpm, 20.0) && std::islessequal(tempoBpm, 400.0))
        t.tempoBpm = static_cast<float>(tempoBpm);
    if (ppqValid && std::isfinite(ppq)) t.ppq = ppq;
    t.playing = playing;
    return t;
}

} // namespace zephyl
