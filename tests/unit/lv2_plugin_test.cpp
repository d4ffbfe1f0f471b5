// The LV2 binary as a host sees it: loaded with dlopen from the bundle the build made, driven
// through its descriptor with a small host of our own (a URID map, port buffers, time:Position
// atoms). Its output is compared with the core driven the way the renderer and the VST 2 slot
// drive it.

#include "core/factory_presets.h"
#include "core/plugin_core.h"
#include "formats/lv2/lv2_ports.h"
#include "formats/vst2/host_interface.h"
#include "formats/vst2/plugin_instance.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "support/hostile_host.h"
#include "support/temp_app_data.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kMaxBlock = 1024;

const LV2_Descriptor* loadDescriptor() {
    static void* library = dlopen(ZEPHYL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    return entry ? entry(0) : nullptr;
}

class UridMap {
  public:
    UridMap() { feature_ = {LV2_URID__map, &map_}; }
    LV2_URID id(const std::string& uri) {
        auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return it->second;
    }
    const LV2_Feature* feature() { return &feature_; }

  private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->id(uri); }
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map_{this, mapUri};
    LV2_Feature feature_{};
};

// A time:Position sequence, written by hand as a host lays it out.
class TimeSequence {
  public:
    explicit TimeSequence(UridMap& map) : map(map) { clear(); }
    void clear() {
        words.assign(2, 0);
        header().atom.type = map.id(LV2_ATOM__Sequence);
        header().atom.size = sizeof(LV2_Atom_Sequence_Body);
    }
    // A position at `frame` of the block: rolling or stopped at bpm, at beat (quarter notes).
    void addPosition(int64_t frame, float bpm, float speed, double beat) {
        std::vector<uint8_t> body;
        const auto put = [&body](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            body.insert(body.end(), b, b + n);
            body.resize((body.size() + 7) & ~size_t{7});
        };
        LV2_Atom_Object_Body object{0, map.id(LV2_TIME__Position)};
        put(&object, sizeof object);
        const auto property = [&](const char* key, LV2_URID type, const void* value, uint32_t size) {
            LV2_Atom_Property_Body prop{map.id(key), 0, {size, type}};
            put(&prop, sizeof prop);
            put(value, size);
        };
        property(LV2_TIME__beatsPerMinute, map.id(LV2_ATOM__Float), &bpm, sizeof bpm);
        property(LV2_TIME__speed, map.id(LV2_ATOM__Float), &speed, sizeof speed);
        property(LV2_TIME__beat, map.id(LV2_ATOM__Double), &beat, sizeof beat);
        LV2_Atom_Event event{};
        event.time.frames = frame;
        event.body = {static_cast<uint32_t>(body.size()), map.id(LV2_ATOM__Object)};
        append(&event, sizeof event);
        append(body.data(), body.size());
        header().atom.size += static_cast<uint32_t>(sizeof event + body.size());
    }
    const LV2_Atom_Sequence* data() const { return reinterpret_cast<const LV2_Atom_Sequence*>(words.data()); }

  private:
    LV2_Atom_Sequence& header() { return *reinterpret_cast<LV2_Atom_Sequence*>(words.data()); }
    void append(const void* p, size_t n) {
        const size_t at = words.size() * 8;
        words.resize(words.size() + (n + 7) / 8);
        std::memcpy(reinterpret_cast<uint8_t*>(words.data()) + at, p, n);
    }
    UridMap& map;
    std::vector<uint64_t> words;
};

struct Stereo {
    std::vector<float> l, r;
    bool operator==(const Stereo& o) const {
        return std::memcmp(l.data(), o.l.data(), l.size() * 4) == 0 && std::memcmp(r.data(), o.r.data(), r.size() * 4) == 0 &&
               l.size() == o.l.size();
    }
};

// A chord with a beat: enough movement for the modulation, the gate and the dynamics.
Stereo testSignal(size_t frames) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        noise = noise * 1664525u + 1013904223u;
        const float hit = (i % 11025 < 400) ? 0.3f * (static_cast<float>(noise >> 9) / 8388608.0f - 1.0f) : 0.0f;
        s.l[i] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 330 * t)) + hit;
        s.r[i] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 277 * t)) + hit;
    }
    return s;
}

// One plug-in instance in our host, every port connected to our buffers.
class Lv2Plugin {
  public:
    explicit Lv2Plugin(double rate = kRate, bool withMap = true) : descriptor(loadDescriptor()), sequence(map) {
        if (!descriptor) return;
        const LV2_Feature* features[] = {withMap ? map.feature() : nullptr, nullptr};
        handle = descriptor->instantiate(descriptor, rate, ZEPHYL_LV2_BUNDLE_DIR, features);
        if (!handle) return;
        for (int i = 0; i < kNumParams; ++i) controls[static_cast<size_t>(i)] = lv2::portValue(i, parameterTable()[static_cast<size_t>(i)].defaultValue);
        for (uint32_t i = 0; i < kNumParams; ++i) connect(i, &controls[i]);
        connect(lv2::kAudioInL, inL.data());
        connect(lv2::kAudioInR, inR.data());
        connect(lv2::kAudioOutL, outL.data());
        connect(lv2::kAudioOutR, outR.data());
        connect(lv2::kLatencyPort, &latency);
        connect(lv2::kTimePort, const_cast<LV2_Atom_Sequence*>(sequence.data()));
        state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        descriptor->activate(handle);
    }
    ~Lv2Plugin() {
        if (handle) {
            descriptor->deactivate(handle);
            descriptor->cleanup(handle);
        }
    }
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void connect(uint32_t port, void* data) { descriptor->connect_port(handle, port, data); }
    // The time port's buffer moves when the sequence grows: connect it again before each run.
    void run(uint32_t frames) {
        connect(lv2::kTimePort, const_cast<LV2_Atom_Sequence*>(sequence.data()));
        descriptor->run(handle, frames);
        sequence.clear();
    }
    // Renders `in` in blocks of `block` frames; before the first block, a rolling position at
    // beat 0 and 120 BPM when `rolling` (what the renderer plays).
    Stereo render(const Stereo& in, uint32_t block, bool rolling) {
        Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
        if (rolling) sequence.addPosition(0, 120.0f, 1.0f, 0.0);
        for (size_t pos = 0; pos < in.l.size(); pos += block) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, in.l.size() - pos));
            std::copy_n(in.l.begin() + static_cast<long>(pos), n, inL.begin());
            std::copy_n(in.r.begin() + static_cast<long>(pos), n, inR.begin());
            run(n);
            std::copy_n(outL.begin(), n, out.l.begin() + static_cast<long>(pos));
            std::copy_n(outR.begin(), n, out.r.begin() + static_cast<long>(pos));
        }
        return out;
    }

    // The saved chunk text, or "" when the save failed.
    std::string save(LV2_State_Status* status = nullptr) {
        std::string chunk;
        struct Ctx { std::string* out; LV2_URID key, type; } ctx{&chunk, map.id(lv2::kStateChunkUri), map.id(LV2_ATOM__String)};
        const auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags) {
            auto* c = static_cast<Ctx*>(h);
            if (key != c->key || type != c->type || !(flags & LV2_STATE_IS_POD) || size == 0) return LV2_STATE_ERR_BAD_TYPE;
            const char* text = static_cast<const char*>(value);
            if (text[size - 1] != '\0') return LV2_STATE_ERR_BAD_TYPE; // an atom:String ends in its zero
            c->out->assign(text, size - 1);
            return LV2_STATE_SUCCESS;
        };
        const LV2_State_Status s = state->save(handle, store, &ctx, 0, nullptr);
        if (status) *status = s;
        return s == LV2_STATE_SUCCESS ? chunk : std::string();
    }
    // Restores a chunk property of the given type (atom:String when 0); absent: no property.
    LV2_State_Status restore(const std::string* chunk, LV2_URID type = 0, bool terminated = true) {
        struct Ctx { const std::string* chunk; LV2_URID key, type; size_t size; } ctx{
            chunk, map.id(lv2::kStateChunkUri), type ? type : map.id(LV2_ATOM__String),
            chunk ? chunk->size() + (terminated ? 1 : 0) : 0};
        const auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* t, uint32_t* flags) -> const void* {
            auto* c = static_cast<Ctx*>(h);
            if (key != c->key || !c->chunk) return nullptr;
            *size = c->size;
            *t = c->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return c->chunk->c_str();
        };
        return state->restore(handle, retrieve, &ctx, 0, nullptr);
    }

    const LV2_Descriptor* descriptor;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;
    UridMap map;
    TimeSequence sequence;
    std::array<float, kNumParams> controls{};
    std::vector<float> inL = std::vector<float>(kMaxBlock), inR = inL, outL = inL, outR = inL;
    float latency = -1.0f;
};

// The renderer's loop: the rate, the program, then blocks with the transport rolling from beat 0.
Stereo renderLikeTheRenderer(int program, const Stereo& in, uint32_t block) {
    auto core = std::make_unique<PluginCore>();
    core->engine.setSampleRate(static_cast<float>(kRate));
    core->setProgram(program);
    Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
    for (size_t pos = 0; pos < in.l.size(); pos += block) {
        const int n = static_cast<int>(std::min<size_t>(block, in.l.size() - pos));
        const double ppq = static_cast<double>(pos) / kRate * 120.0 / 60.0;
        core->engine.processEngineBlock(in.l.data() + pos, in.r.data() + pos, out.l.data() + pos, out.r.data() + pos, n,
                                        true, 120.0f, ppq);
    }
    return out;
}

std::string programChunk(int program) {
    auto core = std::make_unique<PluginCore>();
    core->setProgram(program);
    return core->saveState();
}

// Loads a program as an LV2 host loads one of the bundle's presets: the port values, then the
// state.
void loadPreset(Lv2Plugin& p, int program) {
    auto core = std::make_unique<PluginCore>();
    core->setProgram(program);
    for (int i = 0; i < kNumParams; ++i) p.controls[static_cast<size_t>(i)] = lv2::portValue(i, core->parameter(i));
    const std::string chunk = core->saveState();
    ASSERT_EQ(p.restore(&chunk), LV2_STATE_SUCCESS);
}

// The values a saved chunk holds, read by a core.
std::vector<float> storedValues(const std::string& chunk) {
    auto core = std::make_unique<PluginCore>();
    EXPECT_TRUE(core->loadState(chunk.data(), chunk.size()));
    std::vector<float> v;
    for (int i = 0; i < kNumParams; ++i) v.push_back(core->parameter(i));
    return v;
}

bool allFinite(const std::vector<float>& x, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

} // namespace

TEST(Lv2Descriptor, OnePluginWithItsUriAndTheStateInterface) {
    ASSERT_NE(loadDescriptor(), nullptr) << dlerror();
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(dlopen(ZEPHYL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL), "lv2_descriptor"));
    EXPECT_STREQ(entry(0)->URI, "urn:orvane:zephyl");
    EXPECT_EQ(entry(1), nullptr);
    EXPECT_EQ(entry(0xFFFFFFFFu), nullptr);
    const LV2_Descriptor* d = loadDescriptor();
    EXPECT_NE(d->extension_data(LV2_STATE__interface), nullptr);
    EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/worker#interface"), nullptr);
    EXPECT_EQ(d->extension_data(nullptr), nullptr);
}

TEST(Lv2Descriptor, SampleRatesOutsideEightToSevenSixtyEightKilohertzAreRefused) {
    const LV2_Descriptor* d = loadDescriptor();
    ASSERT_NE(d, nullptr);
    const struct { double rate; bool made; } cases[] = {
        {0.0, false}, {-44100.0, false}, {7999.0, false}, {768001.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false},
        {8000.0, true}, {44100.0, true}, {768000.0, true}};
    for (const auto& c : cases) {
        LV2_Handle h = d->instantiate(d, c.rate, ZEPHYL_LV2_BUNDLE_DIR, nullptr);
        EXPECT_EQ(h != nullptr, c.made) << c.rate;
        if (h) d->cleanup(h);
    }
}

// The output equals the renderer's for the same program and block size, with the host's
// transport rolling as the renderer's does; the programs include gate and tempo-synced ones and
// those whose last bits depend on the tangent (40, 75, 121, 158).
TEST(Lv2Output, EqualsTheRenderersForTheSameProgramAndBlockSize) {
    const Stereo in = testSignal(22050);
    for (int program : {0, 5, 30, 40, 75, 121, 158, 159})
        for (uint32_t block : {512u, 1u, 37u}) {
            Lv2Plugin p;
            ASSERT_NE(p.handle, nullptr);
            loadPreset(p, program);
            EXPECT_TRUE(p.render(in, block, true) == renderLikeTheRenderer(program, in, block))
                << "program " << program << " block " << block;
        }
}

// Without a time port (or its map) the host's time is none, as for a VST 2 host that reports
// none; the output then equals the VST 2 slot's, and both carry the same chunk.
TEST(Lv2Output, EqualsTheVst2SlotsWithoutHostTimeAndTheChunksCrossBothWays) {
    const Stereo in = testSignal(8192);
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    e->dispatcher(e, vst2::kSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    e->dispatcher(e, vst2::kSetProgram, 0, 30, nullptr, 0);
    e->setParameter(e, param::DryWet, 0.8f);
    e->setParameter(e, param::F_Mode, 0.61f);
    void* data = nullptr;
    const intptr_t size = e->dispatcher(e, vst2::kGetChunk, 0, 0, &data, 0);
    const std::string vstChunk(static_cast<const char*>(data), static_cast<size_t>(size));

    Lv2Plugin p;
    ASSERT_EQ(p.restore(&vstChunk), LV2_STATE_SUCCESS);
    EXPECT_EQ(p.save(), vstChunk);
    p.connect(lv2::kTimePort, nullptr);
    const uint32_t block = 256;
    Stereo vstOut{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
    Stereo lv2Out = vstOut;
    e->dispatcher(e, vst2::kMainsChanged, 0, 1, nullptr, 0);
    for (size_t pos = 0; pos < in.l.size(); pos += block) {
        float* ins[2] = {const_cast<float*>(in.l.data() + pos), const_cast<float*>(in.r.data() + pos)};
        float* outs[2] = {vstOut.l.data() + pos, vstOut.r.data() + pos};
        e->processReplacing(e, ins, outs, block);
        std::copy_n(in.l.begin() + static_cast<long>(pos), block, p.inL.begin());
        std::copy_n(in.r.begin() + static_cast<long>(pos), block, p.inR.begin());
        p.descriptor->run(p.handle, block);
        std::copy_n(p.outL.begin(), block, lv2Out.l.begin() + static_cast<long>(pos));
        std::copy_n(p.outR.begin(), block, lv2Out.r.begin() + static_cast<long>(pos));
    }
    EXPECT_TRUE(vstOut == lv2Out);

    // And back: an LV2 edit saved, set into a fresh VST 2 slot, reads back as the same text.
    p.controls[param::Width] = 0.9f;
    p.run(1);
    const std::string lv2Chunk = p.save();
    vst2::AEffect* fresh = createPluginDescriptor(nullptr);
    fresh->dispatcher(fresh, vst2::kSetChunk, 0, static_cast<intptr_t>(lv2Chunk.size()), const_cast<char*>(lv2Chunk.data()), 0);
    data = nullptr;
    const intptr_t backSize = fresh->dispatcher(fresh, vst2::kGetChunk, 0, 0, &data, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(backSize)), lv2Chunk);
    EXPECT_FLOAT_EQ(fresh->getParameter(fresh, param::Width), 0.9f);
    for (vst2::AEffect* x : {e, fresh}) {
        x->dispatcher(x, vst2::kClose, 0, 0, nullptr, 0);
        delete x;
    }
}

// A port's change reaches the engine at the start of the run that sees it, as a setParameter
// between two blocks does; ports the host leaves alone do not touch a restored state.
TEST(Lv2Controls, AChangeAppliesAtTheNextRunAndUntouchedPortsKeepTheRestoredState) {
    const Stereo in = testSignal(4096);
    Lv2Plugin p;
    p.connect(lv2::kTimePort, nullptr);
    const std::string chunk = programChunk(12);
    ASSERT_EQ(p.restore(&chunk), LV2_STATE_SUCCESS); // the ports still hold program 0's values
    auto core = std::make_unique<PluginCore>();
    core->setSampleRate(kRate);
    ASSERT_TRUE(core->loadState(chunk.data(), chunk.size()));
    Stereo expected{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
    Stereo got = expected;
    for (size_t pos = 0, block = 0; pos < in.l.size(); pos += 512, ++block) {
        if (block == 3) {
            p.controls[param::P_Freq] = 0.9f;
            p.controls[param::Topolgy] = 1.0f;
            core->setParameter(param::P_Freq, 0.9f);
            core->setParameter(param::Topolgy, 1.0f);
        }
        std::copy_n(in.l.begin() + static_cast<long>(pos), 512, p.inL.begin());
        std::copy_n(in.r.begin() + static_cast<long>(pos), 512, p.inR.begin());
        p.descriptor->run(p.handle, 512);
        std::copy_n(p.outL.begin(), 512, got.l.begin() + static_cast<long>(pos));
        std::copy_n(p.outR.begin(), 512, got.r.begin() + static_cast<long>(pos));
        core->process(in.l.data() + pos, in.r.data() + pos, expected.l.data() + pos, expected.r.data() + pos, 512);
    }
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(p.save(), core->saveState());
}

TEST(Lv2Controls, HostileValuesAreStoredCleanInZeroToOne) {
    const float denormal = std::numeric_limits<float>::denorm_min();
    const struct { float port, stored; } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {-std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f}, {-std::numeric_limits<float>::infinity(), 0.0f},
        {denormal, 0.0f}, {-denormal, 0.0f}, {-0.0f, 0.0f}, {2.5f, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}};
    Lv2Plugin p;
    for (const auto& c : cases) {
        p.controls[param::DryWet] = c.port;
        p.controls[param::P_Freq] = c.port;
        p.run(64);
        const std::vector<float> stored = storedValues(p.save());
        EXPECT_EQ(stored[param::DryWet], c.stored) << c.port;
        EXPECT_EQ(stored[param::P_Freq], c.stored) << c.port;
        EXPECT_TRUE(allFinite(p.outL, 64) && allFinite(p.outR, 64)) << c.port;
    }
}

// A state saved from an instance that has played and been edited, restored into a fresh one:
// from the same signal state on, both render the same bits, and the fresh one saves the same text.
TEST(Lv2State, RoundTripIntoAFreshInstanceGivesBitIdenticalOutput) {
    const Stereo in = testSignal(8192);
    Lv2Plugin a;
    loadPreset(a, 30);
    a.render(in, 300, true);
    a.controls[param::Drive] = 0.77f;
    a.controls[param::Gt_Div] = 0.5f;
    a.run(16);
    const std::string saved = a.save();
    ASSERT_FALSE(saved.empty());

    Lv2Plugin b;
    ASSERT_EQ(b.restore(&saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(b.save(), saved);
    for (Lv2Plugin* x : {&a, &b}) x->descriptor->activate(x->handle);
    EXPECT_TRUE(a.render(in, 512, true) == b.render(in, 512, true));
}

TEST(Lv2State, RestoreAnswersEveryFormOfProperty) {
    Lv2Plugin p;
    const std::string program7 = programChunk(7);
    // Without its terminating zero, and as an atom:Chunk, the text reads the same.
    EXPECT_EQ(p.restore(&program7, 0, false), LV2_STATE_SUCCESS);
    EXPECT_EQ(p.save(), program7);
    const std::string program9 = programChunk(9);
    EXPECT_EQ(p.restore(&program9, p.map.id(LV2_ATOM__Chunk)), LV2_STATE_SUCCESS);
    EXPECT_EQ(p.save(), program9);
    // A property of another type or a text of no known form changes nothing.
    EXPECT_EQ(p.restore(&program7, p.map.id(LV2_ATOM__Int)), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(p.save(), program9);
    const std::string garbage = "ORVANEZEPHYL_V99:nonsense";
    EXPECT_NE(p.restore(&garbage), LV2_STATE_SUCCESS);
    EXPECT_EQ(p.save(), program9);
    // No property at all is the host's reset: program 0.
    EXPECT_EQ(p.restore(nullptr), LV2_STATE_SUCCESS);
    EXPECT_EQ(p.save(), programChunk(0));
}

TEST(Lv2State, WithoutAUridMapTheStateIsUnavailableAndTheAudioStillRuns) {
    Lv2Plugin p(kRate, false);
    ASSERT_NE(p.handle, nullptr);
    LV2_State_Status status = LV2_STATE_SUCCESS;
    EXPECT_EQ(p.save(&status), "");
    EXPECT_EQ(status, LV2_STATE_ERR_NO_FEATURE);
    const std::string chunk = programChunk(3);
    EXPECT_EQ(p.restore(&chunk), LV2_STATE_ERR_NO_FEATURE);
    const Stereo out = p.render(testSignal(2048), 512, true);
    EXPECT_TRUE(allFinite(out.l, out.l.size()));
    EXPECT_GT(*std::max_element(out.l.begin(), out.l.end()), 0.01f);
}

// A position in the middle of a block takes effect at its frame: the block split there renders
// what two runs split there render.
TEST(Lv2Time, APositionMidBlockAppliesAtItsFrame) {
    const Stereo in = testSignal(4096);
    Lv2Plugin whole, split;
    for (Lv2Plugin* x : {&whole, &split}) loadPreset(*x, 30); // a synced gate follows the position
    Stereo a = whole.render({std::vector<float>(in.l.begin(), in.l.begin() + 1024), std::vector<float>(in.r.begin(), in.r.begin() + 1024)}, 1024, true);
    Stereo b = split.render({std::vector<float>(in.l.begin(), in.l.begin() + 1024), std::vector<float>(in.r.begin(), in.r.begin() + 1024)}, 1024, true);
    ASSERT_TRUE(a == b);
    // A jump at frame 200 of the next block to a sixteenth (the program's gate step) whose level
    // differs from the first step's, where the gate is now.
    const FactoryPreset& gated = factoryPreset(30);
    int step = 1;
    while (gated.steps[step] == gated.steps[0]) ++step;
    const double jump = 4.0 + step / 4.0;
    std::copy_n(in.l.begin() + 1024, 512, whole.inL.begin());
    std::copy_n(in.r.begin() + 1024, 512, whole.inR.begin());
    whole.sequence.addPosition(200, 120.0f, 1.0f, jump);
    whole.run(512);
    std::copy_n(in.l.begin() + 1024, 512, split.inL.begin());
    std::copy_n(in.r.begin() + 1024, 512, split.inR.begin());
    split.run(200);
    std::vector<float> firstL(split.outL.begin(), split.outL.begin() + 200);
    std::copy_n(in.l.begin() + 1224, 312, split.inL.begin());
    std::copy_n(in.r.begin() + 1224, 312, split.inR.begin());
    split.sequence.addPosition(0, 120.0f, 1.0f, jump);
    split.run(312);
    EXPECT_TRUE(std::equal(firstL.begin(), firstL.end(), whole.outL.begin()));
    EXPECT_TRUE(std::equal(split.outL.begin(), split.outL.begin() + 312, whole.outL.begin() + 200));

    // And the position matters: the same block without the jump renders otherwise.
    Lv2Plugin steady;
    loadPreset(steady, 30);
    steady.render({std::vector<float>(in.l.begin(), in.l.begin() + 1024), std::vector<float>(in.r.begin(), in.r.begin() + 1024)}, 1024, true);
    std::copy_n(in.l.begin() + 1024, 512, steady.inL.begin());
    std::copy_n(in.r.begin() + 1024, 512, steady.inR.begin());
    steady.run(512);
    EXPECT_FALSE(std::equal(steady.outL.begin(), steady.outL.begin() + 512, whole.outL.begin()));
}

TEST(Lv2Ports, TheLatencyPortReportsTheCoresLatency) {
    Lv2Plugin p;
    p.latency = -1.0f;
    p.run(0);
    EXPECT_EQ(p.latency, static_cast<float>(PluginCore().latencySamples()));
}

// A seeded storm of the calls a careless host makes: ports connected to nothing or to our
// buffers, indices beyond the last port, runs of odd lengths, hostile control values, garbage
// states, activate and deactivate in any order, run before activate. Nothing crashes, every
// output written is finite, and every stored value is clean.
class Lv2Hostile : public ::testing::TestWithParam<hostile::HostMode> {
  protected:
    TempAppData appData;
};

TEST_P(Lv2Hostile, SeededCallStormKeepsOutputsFiniteAndValuesClean) {
    const LV2_Descriptor* d = loadDescriptor();
    ASSERT_NE(d, nullptr);
    hostile::HostFp fp(GetParam().unmasked);
    std::mt19937 rng(20240611u);
    const std::vector<float> nasty = hostile::hostileFloats();
    const std::vector<std::string> payloads = hostile::hostileStatePayloads();
    for (int round = 0; round < 8; ++round) {
        std::optional<Lv2Plugin> plugin;
        fp.call([&] { plugin.emplace(8000.0 + 1000.0 * round * round); });
        Lv2Plugin& p = *plugin;
        ASSERT_NE(p.handle, nullptr);
        if (round % 2) fp.call([&] { p.descriptor->deactivate(p.handle); }); // runs before (re)activation
        for (int step = 0; step < 300; ++step) {
            switch (rng() % 8) {
            case 0: {
                const uint32_t port = rng() % (lv2::kPortCount + 4);
                fp.call([&] { p.connect(port, nullptr); });
                break;
            }
            case 1: {
                const uint32_t port = rng() % kNumParams;
                float* where = &p.controls[rng() % kNumParams];
                fp.call([&] { p.connect(port, where); });
                break;
            }
            case 2: p.controls[rng() % kNumParams] = nasty[rng() % nasty.size()]; break;
            case 3: {
                std::string junk(rng() % 200, '\0');
                for (char& c : junk) c = static_cast<char>(rng());
                if (rng() % 2) junk = "ORVANEZEPHYL_V2:" + junk;
                if (rng() % 2) junk = payloads[rng() % payloads.size()];
                const LV2_URID type = rng() % 3 ? 0 : p.map.id(LV2_ATOM__Chunk);
                const bool terminated = rng() % 2;
                fp.call([&] { return p.restore(&junk, type, terminated); });
                break;
            }
            case 4: {
                const auto call = rng() % 2 ? p.descriptor->activate : p.descriptor->deactivate;
                fp.call([&] { call(p.handle); });
                break;
            }
            case 5: {
                const uint32_t port = lv2::kAudioInL + rng() % 4;
                fp.call([&] { p.connect(port, nullptr); });
                [[fallthrough]];
            }
            default: {
                float* inL = rng() % 5 ? p.inL.data() : nullptr;
                float* inR = rng() % 5 ? p.inR.data() : nullptr;
                fp.call([&] {
                    p.connect(lv2::kAudioInL, inL);
                    p.connect(lv2::kAudioInR, inR);
                    p.connect(lv2::kAudioOutL, p.outL.data());
                    p.connect(lv2::kAudioOutR, p.outR.data());
                });
                const uint32_t n = rng() % 3 == 0 ? rng() % 3 : rng() % kMaxBlock;
                for (uint32_t i = 0; i < n; ++i) p.inL[i] = p.inR[i] = nasty[rng() % nasty.size()] * 1e-3f;
                if (rng() % 3 == 0) p.sequence.addPosition(rng() % 2000, nasty[rng() % nasty.size()], 1.0f, nasty[rng() % nasty.size()]);
                fp.call([&] { p.run(n); });
                ASSERT_TRUE(allFinite(p.outL, n) && allFinite(p.outR, n)) << "round " << round << " step " << step;
            }
            }
        }
        const std::string chunk = fp.call([&] { return p.save(); });
        EXPECT_TRUE(hostile::stateTextValuesClean(chunk)) << chunk;
        auto core = std::make_unique<PluginCore>();
        ASSERT_TRUE(core->loadState(chunk.data(), chunk.size()));
        for (int i = 0; i < kNumParams; ++i) EXPECT_TRUE(hostile::cleanUnit(core->parameter(i))) << i << " " << core->parameter(i);
        fp.call([&] { plugin.reset(); });
    }
    EXPECT_GT(fp.calls, 2000);
    EXPECT_EQ(fp.changed, 0) << "calls that left the host's floating-point state changed";
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << TempAppData::readAll(appData.shieldLog());
}

// Denormal and NaN bit patterns in every control port and in state texts: the state the host
// saves holds clean values in 0..1, and the output stays finite.
TEST_P(Lv2Hostile, HostileValuesReadBackCleanOnEveryPath) {
    hostile::HostFp fp(GetParam().unmasked);
    std::optional<Lv2Plugin> plugin;
    fp.call([&] { plugin.emplace(); });
    Lv2Plugin& p = *plugin;
    ASSERT_NE(p.handle, nullptr);
    for (float v : hostile::hostileFloats()) {
        p.controls.fill(v);
        fp.call([&] { p.run(64); });
        const std::string chunk = fp.call([&] { return p.save(); });
        EXPECT_TRUE(hostile::stateTextValuesClean(chunk)) << v << ": " << chunk;
        ASSERT_TRUE(allFinite(p.outL, 64) && allFinite(p.outR, 64)) << v;
    }
    for (const std::string& payload : hostile::hostileStatePayloads()) {
        fp.call([&] { return p.restore(&payload); });
        fp.call([&] { p.run(64); });
        const std::string chunk = fp.call([&] { return p.save(); });
        EXPECT_TRUE(hostile::stateTextValuesClean(chunk)) << payload.substr(0, 24) << ": " << chunk;
    }
    fp.call([&] { plugin.reset(); });
    EXPECT_EQ(fp.changed, 0);
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << TempAppData::readAll(appData.shieldLog());
}

INSTANTIATE_TEST_SUITE_P(FpStates, Lv2Hostile, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });

// Hosts load and unload the binary while scanning, some with floating-point exceptions
// unmasked: each round (load, instantiate, run, clean up, unload) gives the host its state back
// and leaves no file open and, unless another part of this process holds it, no mapping.
class Lv2Loading : public ::testing::TestWithParam<hostile::HostMode> {};

TEST_P(Lv2Loading, LoadAndUnloadManyTimes) {
    hostile::HostFp fp(GetParam().unmasked);
    void* held = dlopen(ZEPHYL_LV2_BINARY, RTLD_NOW | RTLD_NOLOAD);
    if (held) dlclose(held);
    size_t descriptorsAfterFirst = 0;
    std::vector<float> control(kNumParams), audio(256, 0.25f);
    for (int round = 0; round < 40; ++round) {
        void* library = fp.call([&] { return dlopen(ZEPHYL_LV2_BINARY, RTLD_NOW | RTLD_LOCAL); });
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        const LV2_Descriptor* d = fp.call([&] { return entry(0); });
        ASSERT_NE(d, nullptr);
        UridMap map;
        const LV2_Feature* features[] = {map.feature(), nullptr};
        LV2_Handle h = fp.call([&] { return d->instantiate(d, kRate, ZEPHYL_LV2_BUNDLE_DIR, features); });
        ASSERT_NE(h, nullptr);
        fp.call([&] {
            for (uint32_t i = 0; i < kNumParams; ++i) d->connect_port(h, i, &control[i]);
            d->connect_port(h, lv2::kAudioInL, audio.data());
            d->connect_port(h, lv2::kAudioInR, audio.data());
            d->connect_port(h, lv2::kAudioOutL, audio.data());
            d->connect_port(h, lv2::kAudioOutR, audio.data());
        });
        fp.call([&] { d->activate(h); });
        fp.call([&] { d->run(h, 256); });
        fp.call([&] { d->deactivate(h); });
        fp.call([&] { d->cleanup(h); });
        fp.call([&] { return dlclose(library); });
        if (round == 0) descriptorsAfterFirst = hostile::openFileDescriptors();
    }
    EXPECT_EQ(hostile::openFileDescriptors(), descriptorsAfterFirst);
    void* still = dlopen(ZEPHYL_LV2_BINARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still != nullptr, held != nullptr) << "the binary is still mapped";
    if (still) dlclose(still);
    EXPECT_EQ(fp.changed, 0) << "of " << fp.calls << " calls";
}

INSTANTIATE_TEST_SUITE_P(FpStates, Lv2Loading, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });

// save() may run on another thread while run() renders (LV2 lets hosts do that): each saved
// text is a whole state, and the renderer carries on.
TEST(Lv2Threads, SaveWhileRunning) {
    Lv2Plugin p;
    loadPreset(p, 30);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        uint32_t k = 0;
        while (!stop.load()) {
            p.controls[param::DryWet] = static_cast<float>(k++ % 100) / 100.0f;
            p.descriptor->run(p.handle, 128);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string chunk = p.save();
        auto core = std::make_unique<PluginCore>();
        EXPECT_TRUE(core->loadState(chunk.data(), chunk.size()));
    }
    stop.store(true);
    audio.join();
}
