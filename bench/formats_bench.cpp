// Each shipped plug-in binary driven through its own interface, for the same state, on 512-frame
// stereo blocks at 48 kHz: the Linux VST 2 plug-in (the reference), CLAP, VST3 and LV2. What a
// format adds over the VST 2 path is its adapter: event lists, bus structures, port reads. Cases
// are the default program and the heaviest chain; the state reaches every format as the same
// chunk text through its state interface. "x_realtime" as in the engine suite.
#include "bench_support.h"

#include "clap_test_host.h"
#include "core/plugin_core.h"
#include "formats/lv2/lv2_ports.h"
#include "formats/vst2/vst2_abi.h"
#include "vst3_host.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {
using namespace zephyl;
using namespace zephyl::bench;
using namespace zephyl::param;

// The benchmark library calls a case's whole function for the warm-up and again for each measured
// run, so the functions below load, set up and release their plug-in on each call.
constexpr double kWarmUpSeconds = 0.3;

// The state every format renders: a core's chunk text for the case's settings.
std::string stateText(bool heaviest) {
    PluginCore core;
    // Values are on the scale setParameter takes, and match BM_HeaviestCombination in the engine
    // suite so that the figures can be compared. Only the first entry spells out std::pair: the
    // list's element type is deduced from it, and the bare braces after it convert to that type.
    if (heaviest)
        for (auto [index, value] : {std::pair{P_Mode, 0.6f}, {P_Feed, 0.8f}, {F_Mode, 1.0f}, {F_Dpth, 0.7f},
                                    {F_Feed, 0.5f}, {Formant, 0.7f}, {Prism3D, 0.8f}, {Drive, 0.7f},
                                    {SubSafe, 1.0f}, {Width, 0.9f}})
            core.setParameter(index, value);
    return core.saveState();
}

// Plug-ins get raw pointers into these vectors before the timed loop starts, so nothing may resize
// them while a case runs.
struct Buffers {
    std::vector<float> inL = sineBlock(0.05f), inR = sineBlock(0.031f), outL = std::vector<float>(kFrames),
                       outR = std::vector<float>(kFrames);
};

// Only the call to block is timed; loading, state and activation stay with the caller. The
// std::function adds one indirect call per block, the same for each format, so differences between
// formats are not skewed by it.
void timeBlocks(benchmark::State& state, Buffers& b, const std::function<void()>& block) {
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(b.outL.data());
        benchmark::ClobberMemory();
    }
    // Must follow the loop, when the iteration count is final: 1000 iterations of 512 frames at
    // 48000 Hz count as about 10.67 seconds of audio.
    reportRealtime(state);
}

// ---- VST 2 ----
intptr_t silentHost(vst2::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

void BM_Vst2(benchmark::State& state) {
    // RTLD_NOW resolves the symbols here rather than during the timed blocks, and RTLD_LOCAL keeps
    // this module's symbols from serving modules loaded later by the other cases in the same
    // process.
    void* module = dlopen(ZEPHYL_BENCH_VST2, RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<vst2::AEffect* (*)(vst2::HostCallback)>(dlsym(module, "VSTPluginMain")) : nullptr;
    // A failed dlopen or dlsym passes null down to this line, so the one test below covers all
    // three steps. The callback given here answers 0 to whatever the plug-in asks of its host.
    vst2::AEffect* effect = entry ? entry(silentHost) : nullptr;
    if (!effect) return state.SkipWithError("the VST 2 plug-in did not load");
    std::string text = stateText(state.range(0));
    effect->dispatcher(effect, vst2::kSetSampleRate, 0, 0, nullptr, kRate);
    effect->dispatcher(effect, vst2::kSetBlockSize, 0, kFrames, nullptr, 0.0f);
    // Index 1 marks the chunk as a single program rather than a bank. The length travels in the
    // value argument and leaves out the terminating zero, unlike the size reported in the LV2
    // case.
    effect->dispatcher(effect, vst2::kSetChunk, 1, static_cast<intptr_t>(text.size()), text.data(), 0.0f);
    // Processing is switched on last, once rate, block size and state are in place.
    effect->dispatcher(effect, vst2::kMainsChanged, 0, 1, nullptr, 0.0f);
    Buffers b;
    float* in[2] = {b.inL.data(), b.inR.data()};
    float* out[2] = {b.outL.data(), b.outR.data()};
    timeBlocks(state, b, [&] { effect->processReplacing(effect, in, out, kFrames); });
    // kClose ends the effect's life and runs code inside the module, so it has to come before
    // dlclose, and effect must not be used afterwards.
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0.0f);
    dlclose(module);
}

// ---- CLAP ----
void BM_Clap(benchmark::State& state) {
    claptest::ClapLibrary library(ZEPHYL_BENCH_CLAP);
    claptest::TestHost host;
    // Locals are destroyed in reverse order, so the plug-in goes before the host and library it
    // was built from. Keep these three declarations in this order.
    claptest::Plugin plugin(library, host);
    // The tests run left to right and stop at the first failure: the state is loaded before
    // activation, and nothing is called on a null plug-in.
    if (!plugin.plugin || !plugin.loadState(stateText(state.range(0))) || !plugin.activate(kRate, kFrames))
        return state.SkipWithError("the CLAP plug-in did not load");
    Buffers b;
    // The input list stays empty, so the timing covers the adapter's handling of a block without
    // events.
    claptest::InputEvents none;
    claptest::OutputEvents ignored;
    timeBlocks(state, b, [&] {
        plugin.process(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), kFrames, none.list(), ignored.list());
    });
}

// ---- VST3 ----
void BM_Vst3(benchmark::State& state) {
    vst3host::Vst3Module module(ZEPHYL_BENCH_VST3);
    if (!module.loaded()) return state.SkipWithError("the VST3 module did not load");
    // Declared after the module so that it is destroyed first, while the module's code is still
    // loaded.
    vst3host::Vst3Instance p(module, kRate, kFrames);
    if (!p.ready() || !p.loadComponentState(stateText(state.range(0))))
        return state.SkipWithError("the VST3 instance did not set up");
    Buffers b;
    timeBlocks(state, b, [&] { p.process(b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), kFrames); });
}

// ---- LV2 ----
class UridMap {
  public:
    // The new id is computed before the insertion, so the first URI gets 1, the second 2, and a
    // known URI keeps its id. 0 is never handed out, since LV2 reserves it for a failed mapping.
    LV2_URID id(const std::string& uri) { return ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second; }
    // Both this handle and the feature below hold addresses inside the object; a copied or moved
    // UridMap would still point at the old one.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->id(uri); }};
    LV2_Feature feature{LV2_URID__map, &map};

  private:
    std::map<std::string, LV2_URID> ids;
};

void BM_Lv2(benchmark::State& state) {
    void* library = dlopen(ZEPHYL_BENCH_LV2, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
    const LV2_Descriptor* d = entry ? entry(0) : nullptr;
    UridMap map;
    const LV2_Feature* features[] = {&map.feature, nullptr};
    LV2_Handle h = d ? d->instantiate(d, kRate, ZEPHYL_BENCH_LV2_BUNDLE, features) : nullptr;
    if (!h) return state.SkipWithError("the LV2 plug-in did not load");
    const auto* stateApi = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
    // The ports hold the state's values, as a host restoring a preset sets them.
    const std::string text = stateText(state.range(0));
    // A second core decodes the chunk, which gives the parameter values to convert for the control
    // ports.
    PluginCore reference;
    reference.loadState(text.data(), text.size());
    std::array<float, kNumParams> controls{};
    for (int i = 0; i < kNumParams; ++i) {
        controls[static_cast<size_t>(i)] = lv2::portValue(i, reference.parameter(i));
        // Parameter index and port number are the same here. The port receives an address, not a
        // value, so controls must stay in place until the last run.
        d->connect_port(h, static_cast<uint32_t>(i), &controls[static_cast<size_t>(i)]);
    }
    struct Ctx {
        const std::string* text;
        LV2_URID key, type;
    } ctx{&text, map.id(lv2::kStateChunkUri), map.id(LV2_ATOM__String)};
    // Captures nothing, because restore needs a plain function pointer; the text and ids arrive
    // through the handle instead.
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        auto* c = static_cast<Ctx*>(handle);
        if (key != c->key) return nullptr;
        *size = c->text->size() + 1;
        *type = c->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return c->text->c_str();
    };
    if (!stateApi || stateApi->restore(h, retrieve, &ctx, 0, nullptr) != LV2_STATE_SUCCESS)
        return state.SkipWithError("the LV2 state did not load");
    Buffers b;
    // Not read here, but LV2 requires the port to be connected before run.
    float latency = 0.0f;
    d->connect_port(h, lv2::kAudioInL, b.inL.data());
    d->connect_port(h, lv2::kAudioInR, b.inR.data());
    d->connect_port(h, lv2::kAudioOutL, b.outL.data());
    d->connect_port(h, lv2::kAudioOutR, b.outR.data());
    d->connect_port(h, lv2::kLatencyPort, &latency);
    d->activate(h);
    timeBlocks(state, b, [&] { d->run(h, kFrames); });
    // Teardown mirrors setup: deactivate, then cleanup, then dlclose, since the descriptor and its
    // functions live in the library.
    d->deactivate(h);
    d->cleanup(h);
    dlclose(library);
}

// Argument 0: the default program; 1: the heaviest chain.
BENCHMARK(BM_Vst2)->ArgName("heaviest")->Arg(0)->Arg(1)->MinWarmUpTime(kWarmUpSeconds);
BENCHMARK(BM_Clap)->ArgName("heaviest")->Arg(0)->Arg(1)->MinWarmUpTime(kWarmUpSeconds);
BENCHMARK(BM_Vst3)->ArgName("heaviest")->Arg(0)->Arg(1)->MinWarmUpTime(kWarmUpSeconds);
BENCHMARK(BM_Lv2)->ArgName("heaviest")->Arg(0)->Arg(1)->MinWarmUpTime(kWarmUpSeconds);

} // namespace
