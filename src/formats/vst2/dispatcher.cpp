#include "formats/vst2/host_interface.h"

#include "core/product.h"
#include "core/program_names.h"
#include "editor/editor_platform.h"
#include "editor/typed_entry.h"
#include "formats/vst2/plugin_instance.h"
#include "formats/vst2/vst2_keys.h"
#include "protection/crash_vault.h"
#include "protection/pass_through.h"

#include "zephyl_version.h"

#include <cmath>
#include <cstring>
#include <string>

namespace zephyl {

namespace {
constexpr int32_t kUniqueId = vst2::fourCC('O', 'Z', 'P', 'L');
// The host sees one version in both fields, from the build's version number.
constexpr int32_t kVersion = ZEPHYL_VERSION_VST2;
constexpr intptr_t kVendorVersion = ZEPHYL_VERSION_VST2;
// Parameter names, units and value texts: hosts hand 8-byte buffers for all three.
constexpr size_t kShortText = 7;
constexpr size_t kProgramText = kVst2ProgramNameSize - 1; // program names, whole words kept
constexpr size_t kStringBuffer = 31;  // 32-byte effect, vendor and product strings
// Host strings are read up to this many characters: far beyond any program name a host
// stores, and never an unbounded scan of host memory.
constexpr size_t kMaxHostString = 256;

// Copies text as a zero-terminated string, cut at maxChars characters.
void copyCut(void* ptr, const std::string& text, size_t maxChars) {
    char* out = static_cast<char*>(ptr);
    const size_t n = text.size() < maxChars ? text.size() : maxChars;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool isKnownCanDo(const char* query) {
    static const char* const kCanDo[] = {"receiveVstTimeInfo", "conformsToWindowRules", "bypass", "2in2out"};
    for (const char* c : kCanDo)
        if (std::strncmp(query, c, std::strlen(c) + 1) == 0) return true;
    return false;
}

void closeEditor(PluginInstance& instance) {
    if (instance.session && platformHooks().closeEditor) platformHooks().closeEditor(*instance.session);
}

void destroyInstance(vst2::AEffect* effect, PluginInstance* instance) {
    closeEditor(*instance);
    delete instance;
    effect->object = nullptr;
    effect->user = nullptr;
}

// Keys that hosts deliver through the dispatcher go to the editor, which only has a use for
// them while it exists.
intptr_t editorKeyDown(PluginInstance& instance, int32_t character, intptr_t virtualKey) {
    if (!instance.session) return 0;
    return editorHostCharacter(*instance.session, vst2EditorCharacter(character, static_cast<int>(virtualKey))) ? 1 : 0;
}

// Crash vault: every chunk exchange with the host also saves the state to disk, so a project
// the host later loses can be recovered. Silent on failure: the host's answer does not change.
void saveChunkToCrashVault(PluginInstance& instance, const std::string& chunk) {
    instance.vaultSave.save(kProductName, chunk);
}

// Unit labels outside the table read "%" as they always have.
const char* unitLabel(int index) { return parameterInfo(index) ? parameterUnit(index) : "%"; }
} // namespace

PluginInstance* instanceOf(vst2::AEffect* effect) {
    return effect ? static_cast<PluginInstance*>(effect->user) : nullptr;
}

vst2::AEffect* createPluginDescriptor(vst2::HostCallback hostCallback) {
    auto* instance = new PluginInstance(); // copies the program names and loads program 0
    instance->hostCallback = hostCallback;
    auto* effect = new vst2::AEffect();
    std::memset(effect, 0, sizeof(vst2::AEffect));
    effect->magic = vst2::kEffectMagic;
    effect->numPrograms = kNumPresets;
    effect->numParams = kNumParams;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    // An editor only where the platform layer can open one (not yet on Linux).
    effect->flags = (platformHooks().openEditor ? vst2::kFlagHasEditor : 0) | vst2::kFlagCanReplacing |
                    vst2::kFlagProgramChunks;
    effect->object = instance;
    effect->user = instance;
    effect->uniqueID = kUniqueId;
    effect->version = kVersion;
    installEntryPoints(*effect);
    instance->effect = effect;
    return effect;
}

void setParameterBody(vst2::AEffect* effect, int32_t index, float value) {
    if (PluginInstance* instance = instanceOf(effect)) instance->core.setParameter(index, value);
}

float getParameterBody(vst2::AEffect* effect, int32_t index) {
    const PluginInstance* instance = instanceOf(effect);
    return instance ? instance->core.parameter(index) : 0.0f;
}

void processBody(vst2::AEffect* effect, float** inputs, float** outputs, int32_t frames) {
    PluginInstance* instance = instanceOf(effect);
    if (!instance || !outputs || !outputs[0] || !outputs[1] || frames < 1) return;
    if (!inputs || !inputs[0]) {
        std::memset(outputs[0], 0, sizeof(float) * static_cast<size_t>(frames));
        std::memset(outputs[1], 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    PluginCore& core = instance->core;
    if (core.shieldBypass.load(std::memory_order_relaxed)) {
        instance->hostTime(); // hosts see the same time requests whether bypassed or not
        passThroughOrSilence(inputs, outputs, effect->numInputs, effect->numOutputs, frames);
        return;
    }
    core.process(inputs[0], inputs[1] ? inputs[1] : inputs[0], outputs[0], outputs[1], frames);
}

intptr_t dispatcherBody(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!effect) return 0;
    PluginInstance* instance = instanceOf(effect);

    // Opcodes that answer without an instance.
    switch (opcode) {
    case vst2::kOpen: return 1;
    case vst2::kClose:
        if (instance) destroyInstance(effect, instance);
        return 1;
    case vst2::kGetParamLabel:
        if (!ptr) return 0;
        copyCut(ptr, unitLabel(index), kShortText);
        return 1;
    case vst2::kGetParamName:
        if (!ptr || index < 0 || index >= kNumParams) return 0;
        copyCut(ptr, parameterTable()[static_cast<size_t>(index)].name, kShortText);
        return 1;
    case vst2::kEditIdle:
        if (instance) {
            instance->vaultSave.retry();
            // The host's own automation of the delay mode may have moved the latency.
            if (instance->core.takeLatencyChange()) instance->latencyChanged();
        }
        return 1;
    case vst2::kGetPlugCategory: return 1;
    case vst2::kGetEffectName:
        if (!ptr) return 0;
        copyCut(ptr, kProductName, kStringBuffer);
        return 1;
    case vst2::kGetVendorString:
        if (!ptr) return 0;
        copyCut(ptr, kVendorName, kStringBuffer);
        return 1;
    case vst2::kGetProductString:
        if (!ptr) return 0;
        copyCut(ptr, kProductString, kStringBuffer);
        return 1;
    case vst2::kGetVendorVersion: return kVendorVersion;
    case vst2::kCanDo: return (ptr && isKnownCanDo(static_cast<const char*>(ptr))) ? 1 : 0;
    default: break;
    }
    if (!instance) return 0;

    switch (opcode) {
    case vst2::kSetProgram:
        if (value >= 0 && value < kNumPresets) instance->core.setProgram(static_cast<int>(value));
        return 0;
    case vst2::kGetProgram: return instance->core.currentProgram();
    case vst2::kSetProgramName:
        if (!ptr) return 0;
        instance->core.renameCurrentProgram(
            std::string(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), kMaxHostString)));
        return 0;
    case vst2::kGetProgramName:
        if (!ptr) return 0;
        copyCut(ptr, abbreviateProgramName(instance->core.programName(instance->core.currentProgram()), kProgramText),
                kProgramText);
        return 1;
    case vst2::kGetParamDisplay:
        if (!ptr || index < 0 || index >= kNumParams) return 0;
        copyCut(ptr,
                parameterShortText(index, instance->core.parameter(index), instance->core.delayMode(), kShortText),
                kShortText);
        return 1;
    case vst2::kSetSampleRate: instance->core.setSampleRate(opt); return 0;
    case vst2::kMainsChanged: instance->core.reset(); return 0;
    case vst2::kEditGetRect:
        if (!ptr) return 0;
        instance->scaledEditorRect();
        *static_cast<vst2::ERect**>(ptr) = &instance->editorRect;
        return 1;
    case vst2::kEditOpen:
        if (!ptr || !platformHooks().openEditor) return 0;
        return platformHooks().openEditor(instance->editorSession(), ptr) ? 1 : 0;
    case vst2::kEditClose: closeEditor(*instance); return 1;
    case vst2::kGetProgramNameIndexed:
        if (!ptr || index < 0 || index >= kNumPresets) return 0;
        copyCut(ptr, abbreviateProgramName(instance->core.programName(index), kProgramText), kProgramText);
        return 1;
    case vst2::kEditKeyDown: return editorKeyDown(*instance, index, value);
    case vst2::kSetBypass:
        // The host's soft bypass is the user's: the editor shows it and the state keeps it.
        instance->core.userBypass.store(value != 0, std::memory_order_relaxed);
        return 1;
    case vst2::kGetChunk:
        // The text stays owned by the instance until the next get-chunk call or its end.
        if (!ptr) return 0;
        instance->chunkText = instance->core.saveState();
        *static_cast<const char**>(ptr) = instance->chunkText.c_str();
        saveChunkToCrashVault(*instance, instance->chunkText);
        return static_cast<intptr_t>(instance->chunkText.size());
    case vst2::kSetChunk:
        if (!ptr || value < 1) return 0;
        if (!instance->core.loadState(static_cast<const char*>(ptr), static_cast<size_t>(value))) return 0;
        instance->chunkText = instance->core.saveState();
        saveChunkToCrashVault(*instance, instance->chunkText);
        return 1;
    default: return 0;
    }
}

} // namespace zephyl
