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

// The dry side of a crossfade: within the output's range, NaN and infinities silent, so a fade
// never hands the host more than the engine's clipped output or the input itself would.
float fadeDry(float x) { return std::isfinite(x) ? std::clamp(x, -1.0f, 1.0f) : 0.0f; }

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
    reportLatency();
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
    // While audio plays the engine fades out, clears its state and fades in with the program.
    engine.requestStateFade(true);
    engine.setEqDefaults();
    program.store(index, kRelaxed);
    const FactoryPreset& preset = factoryPreset(index);
    // A program's values lie within 0..1 and are stored as the table gives them.
    for (int i = 0; i < kNumParams; ++i) storeParameter(i, preset.values[i]);
    for (int j = 0; j < kGateSteps; ++j) engine.setGateStep(j, preset.steps[j]);
    host().stateChanged(StateChange::ProgramLoaded);
    reportLatency();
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
    engine.requestStateFade(false);
    applyState(s);
    reportLatency();
    if (read != ChunkRead::Loaded) return false;
    host().stateChanged(StateChange::StateLoaded);
    return true;
}

bool PluginCore::setSampleRate(double rateHz) {
    // Quiet comparisons: NaN and infinities fail them without raising an FP exception.
    if (!std::isgreaterequal(rateHz, kLowestSampleRate) || !std::islessequal(rateHz, kHighestSampleRate))
        return false;
    engine.setSampleRate(static_cast<float>(rateHz));
    reportLatency();
    return true;
}

void PluginCore::reset() {
    engine.resetEngine();
    restartPending.store(true, kRelaxed);
}

void PluginCore::process(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    if (frames < 1) return;
    const HostTime time = host().hostTime();
    if (!inR) inR = inL;
    const bool bypass = userBypass.load(kRelaxed);
    // Before the first block after a start there is no sound to fade from.
    if (restartPending.exchange(false, kRelaxed) || !rendered) {
        bypassMix = bypass ? 1.0f : 0.0f;
        rendered = true;
    }
    if (shieldBypass.load(kRelaxed) || (bypass && bypassMix >= 1.0f)) {
        copyChannel(inL, outL, frames);
        copyChannel(inR, outR, frames);
        return;
    }
    if (!bypass && bypassMix <= 0.0f) {
        engine.processEngineBlock(inL, inR, outL, outR, frames, time.playing, time.tempoBpm, time.ppq);
        return;
    }
    renderCrossfade(inL, inR, outL, outR, frames, time, bypass);
}

void PluginCore::renderCrossfade(const float* inL, const float* inR, float* outL, float* outR, int frames,
                                 const HostTime& time, bool toBypass) {
    // Coming back from a full bypass, the engine's delay lines hold audio from before it: start
    // clean. No block is running on this thread, so the reset is carried out at once.
    if (!toBypass && bypassMix >= 1.0f) engine.resetEngine();
    const float step = 1.0f / (0.01f * engine.currentSampleRate());
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kFadeFrames);
        std::copy_n(inL + done, n, dryL.data());
        std::copy_n(inR + done, n, dryR.data());
        engine.processEngineBlock(dryL.data(), dryR.data(), outL + done, outR + done, n, time.playing,
                                  time.tempoBpm, time.ppq);
        for (int i = 0; i < n; ++i) {
            bypassMix = std::clamp(bypassMix + (toBypass ? step : -step), 0.0f, 1.0f);
            const float wet = 1.0f - bypassMix;
            const size_t k = static_cast<size_t>(i);
            // Exactly the input where the fade ends, whatever the engine wrote.
            outL[done + i] = wet > 0.0f ? wet * outL[done + i] + bypassMix * fadeDry(dryL[k]) : dryL[k];
            outR[done + i] = wet > 0.0f ? wet * outR[done + i] + bypassMix * fadeDry(dryR[k]) : dryR[k];
        }
        done += n;
    }
}

int PluginCore::latencySamples() const { return engine.latencySamples(); }

bool PluginCore::takeLatencyChange() {
    const int now = latencySamples();
    return reportedLatency.exchange(now, kRelaxed) != now;
}

void PluginCore::reportLatency() {
    if (takeLatencyChange()) host().latencyChanged();
}

HostTime validatedHostTime(bool tempoValid, double tempoBpm, bool ppqValid, double ppq, bool playing) {
    HostTime t;
    if (tempoValid && std::isgreaterequal(tempoBpm, 20.0) && std::islessequal(tempoBpm, 400.0))
        t.tempoBpm = static_cast<float>(tempoBpm);
    if (ppqValid && std::isfinite(ppq)) t.ppq = ppq;
    t.playing = playing;
    return t;
}

} // namespace zephyl
