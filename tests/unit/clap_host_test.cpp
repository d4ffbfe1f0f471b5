// The built CLAP plug-in in a host of our own: loaded from its file (dlopen natively, LoadLibrary
// under wine), created through its factory and driven as hosts drive it. Its output is compared
// with the plug-in core and the VST 2 path built into this test, sample for sample.

#include "clap_test_host.h"

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#ifdef _WIN32
#include "test_host.h"
#else
#include "formats/vst2/host_interface.h"
#endif

#include "support/hostile_host.h"
#ifdef _WIN32
#include "shield_support.h"
using shieldtest::TempAppData;
// The two shieldLogText versions share one signature, so the tests below name neither platform.
// They stream it into failure messages, and Google Test evaluates a streamed operand only when the
// check has failed.
std::string shieldLogText(const TempAppData& appData) { return shieldtest::readAll(appData.shieldLog()); }
#else
#include "support/temp_app_data.h"
std::string shieldLogText(const TempAppData& appData) { return TempAppData::readAll(appData.shieldLog()); }
#endif

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <limits>
#include <random>

using namespace zephyl;
using namespace zephyl::claptest;

namespace {

// Block and rate shared by the renders. Fixed sample positions in the tests rest on them: a split
// at 100 and a gate step at 150 have to lie inside one block, and a fade of 480 samples is 10 ms
// at this rate only.
constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

// The plug-in core as the reference: the same transport for every block.
struct ReferenceHost final : HostLink {
    // What the core is told when it asks for the time. renderCore replaces it before each block; a
    // test that leaves it alone gives the core a default-constructed HostTime.
    HostTime time;
    HostTime hostTime() override { return time; }
};

struct Reference {
    // The link stands before the core because members are built in this order and destroyed in
    // reverse: the core takes the link's address on construction and must not outlive it.
    ReferenceHost link;
    PluginCore core{&link};
    Reference() {
        core.setSampleRate(kRate);
        core.reset();
    }
};

// Google Test builds a new fixture for each test, so library, host and the host's counters start
// afresh. A Plugin made inside a test body is destroyed before the fixture's members, so its code
// is still loaded when it goes.
class ClapHost : public ::testing::Test {
  protected:
    ClapLibrary library{clapFilePath()};
    TestHost host;

    // A fatal failure in SetUp makes Google Test skip the test body, so the bodies may use
    // library.entry without checking it again.
    void SetUp() override { ASSERT_NE(library.entry, nullptr) << clapFilePath() << " " << library.error; }
};

// Renders the whole input block by block and returns the left channel followed by the right, so N
// input samples give 2N values and one comparison covers both channels. The transport comes in by
// value: the caller's copy stays where it was and can start the next renderer at the same
// position.
std::vector<float> renderClap(Plugin& plugin, const std::vector<float>& inL, const std::vector<float>& inR,
                              uint32_t block, Transport transport, std::vector<float>* right = nullptr) {
    std::vector<float> outL(inL.size()), outR(inL.size());
    for (size_t at = 0; at < inL.size(); at += block) {
        // The last block may be shorter: 1000 samples in blocks of 256 go through as 256, 256, 256
        // and 232.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, inL.size() - at));
        plugin.process(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, n, nullptr, nullptr,
                       &transport);
        // Moves the song position on by the samples just rendered, so the next block reports where
        // it begins.
        transport.advance(n, kRate);
    }
    // The right channel is also handed out by itself on request.
    if (right) *right = outR;
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

// The counterpart of renderClap for the bare core, with the same cutting into blocks, the same
// transport steps and the same left-then-right result. Any difference between the two loops would
// show up as a difference in sound, so they have to be changed together.
std::vector<float> renderCore(PluginCore& core, ReferenceHost& link, const std::vector<float>& inL,
                              const std::vector<float>& inR, uint32_t block, Transport transport) {
    std::vector<float> outL(inL.size()), outR(inL.size());
    for (size_t at = 0; at < inL.size(); at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, inL.size() - at));
        // The time has to be in the link before process runs, since the core fetches it through
        // hostTime() and is not handed it as an argument.
        link.time = validatedHostTime(true, transport.tempo, true, transport.ppq(), transport.playing);
        core.process(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, n);
        transport.advance(static_cast<uint32_t>(n), kRate);
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

// The VST 2 path: natively the adapter built into this test, whose host callback answers
// get-time with the block's time; under wine the shipped VST 2 DLL through the Windows test host.
#ifdef _WIN32
std::vector<float> renderVst2(int program, const std::vector<float>& inL, const std::vector<float>& inR, uint32_t block,
                              Transport transport) {
    // An unset variable becomes an empty path here, because getenv returns null for it.
    testhost::TestHost vst2Host(testhost::toWindowsPath(std::getenv("ZEPHYL_VST2_DLL") ? std::getenv("ZEPHYL_VST2_DLL") : ""));
    testhost::PluginSlot* slot = vst2Host.openSlot();
    // An empty result has another length than the render it is compared with, so bitIdentical
    // reports a mismatch and the test fails without going through a null slot.
    if (!slot) return {};
    // Program first, then sample rate, then mains on: the same order as in the native version
    // below, so both reach the first block in the same way.
    slot->dispatch(vst2::kSetProgram, 0, program);
    slot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    slot->dispatch(vst2::kMainsChanged, 0, 1);
    std::vector<float> outL(inL.size()), outR(inL.size());
    for (size_t at = 0; at < inL.size(); at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, inL.size() - at));
        testhost::Transport t;
        t.tempoBpm = transport.tempo;
        t.ppqPos = transport.ppq();
        t.playing = transport.playing;
        vst2Host.setTransport(t);
        // The VST 2 call takes pointers to non-const samples, hence the casts on the input side.
        float* inputs[2] = {const_cast<float*>(inL.data() + at), const_cast<float*>(inR.data() + at)};
        float* outputs[2] = {outL.data() + at, outR.data() + at};
        slot->processReplacing(inputs, outputs, n);
        transport.advance(static_cast<uint32_t>(n), kRate);
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}
#else
// The callback is a plain function without a context pointer of ours, so the time it hands out has
// to live in a global. Its address stays valid after the callback returns, and one render at a
// time may use it.
vst2::VstTimeInfo gVst2Time{};
// Answers the time request with the address of the global and everything else with 0. renderVst2
// fills the global before each block, so the adapter reads the position of the block it is
// rendering.
intptr_t vst2Callback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst2::kHostGetTime ? reinterpret_cast<intptr_t>(&gVst2Time) : 0;
}

// Drives the adapter through its dispatcher as a VST 2 host would. The effect is created anew for
// each render and closed at the end, so nothing carries over from one program to the next.
std::vector<float> renderVst2(int program, const std::vector<float>& inL, const std::vector<float>& inR, uint32_t block,
                              Transport transport) {
    vst2::AEffect* effect = createPluginDescriptor(vst2Callback);
    effect->dispatcher(effect, vst2::kSetProgram, 0, program, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::kSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->dispatcher(effect, vst2::kMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> outL(inL.size()), outR(inL.size());
    for (size_t at = 0; at < inL.size(); at += block) {
        const int n = static_cast<int>(std::min<size_t>(block, inL.size() - at));
        // Cleared first, so that no field from the previous block stays behind beside the ones set
        // here.
        gVst2Time = {};
        gVst2Time.tempo = transport.tempo;
        gVst2Time.ppqPos = transport.ppq();
        gVst2Time.sampleRate = kRate;
        // The flags say which fields hold values: tempo and song position in each block, the
        // playing bit only while the transport runs.
        gVst2Time.flags = vst2::kTimeTempoValid | vst2::kTimePpqPosValid | (transport.playing ? vst2::kTimeTransportPlaying : 0);
        float* inputs[2] = {const_cast<float*>(inL.data() + at), const_cast<float*>(inR.data() + at)};
        float* outputs[2] = {outL.data() + at, outR.data() + at};
        effect->processReplacing(effect, inputs, outputs, n);
        transport.advance(static_cast<uint32_t>(n), kRate);
    }
    // Closing ends the effect's life; the pointer is not used after this.
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0.0f);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}
#endif

// Compares bit patterns, not numbers: 0.0f and -0.0f count as different, and a NaN equals one with
// the same bits. The sizes are compared first, so memcmp stays within both vectors.
bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

// Walks the way a host takes from the entry to a running instance. Each step is asked once with
// what it must accept and again with unknown ids, nulls or an index one past the end, which must
// come back as null or false.
TEST_F(ClapHost, EntryAndFactoryOfferOneAudioEffect) {
    EXPECT_TRUE(clap_version_is_compatible(library.entry->clap_version));
    EXPECT_EQ(library.entry->get_factory("no.such.factory"), nullptr);
    EXPECT_EQ(library.entry->get_factory(nullptr), nullptr);
    const clap_plugin_factory_t* factory = library.factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    // There is one descriptor, so index 1 is the first one out of range.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, Plugin::kId);
    EXPECT_STREQ(d->name, "OrvaneZephyl");
    EXPECT_STREQ(d->vendor, "Orvane Audio LLC");
    EXPECT_STREQ(d->version, "3.2.0");
    std::vector<std::string> features;
    // The feature list is an array of C strings ended by a null pointer; the test of f itself
    // covers a descriptor without a list.
    for (const char* const* f = d->features; f && *f; ++f) features.emplace_back(*f);
    EXPECT_NE(std::find(features.begin(), features.end(), "audio-effect"), features.end());
    EXPECT_NE(std::find(features.begin(), features.end(), "stereo"), features.end());
    EXPECT_EQ(factory->create_plugin(factory, &host.host, "com.other.plugin"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, Plugin::kId), nullptr);
    clap_host_t development = host.host; // 0.x hosts predate the stable interface
    // Only the version in the copy is changed, so a refusal can come from nothing else in the host
    // structure.
    development.clap_version = {0, 26, 0};
    EXPECT_EQ(factory->create_plugin(factory, &development, Plugin::kId), nullptr);

    Plugin plugin(library, host);
    ASSERT_NE(plugin.plugin, nullptr);
    ASSERT_NE(plugin.ports, nullptr);
    // Input and output have to describe themselves alike: one main stereo port each, and no port
    // at index 1.
    for (bool input : {true, false}) {
        ASSERT_EQ(plugin.ports->count(plugin.plugin, input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(plugin.ports->get(plugin.plugin, 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_FALSE(plugin.ports->get(plugin.plugin, 1, input, &info));
    }
    // No editor outside Windows yet.
#ifndef _WIN32
    EXPECT_EQ(plugin.plugin->get_extension(plugin.plugin, "clap.gui"), nullptr);
#endif
    EXPECT_EQ(plugin.plugin->get_extension(plugin.plugin, "clap.unknown"), nullptr);
}

// Ids 0 to 47 are rows of parameterTable in its order, and id 48 is the bypass, which makes 49.
// Hosts store automation by id, so the check that the id equals the index also guards saved
// projects against a reordered table.
TEST_F(ClapHost, ParametersFollowTheTableWithABypassAfterIt) {
    Plugin plugin(library, host);
    ASSERT_NE(plugin.params, nullptr);
    ASSERT_EQ(plugin.params->count(plugin.plugin), 49u);
    for (uint32_t i = 0; i < 49; ++i) {
        SCOPED_TRACE(i);
        clap_param_info_t info{};
        ASSERT_TRUE(plugin.params->get_info(plugin.plugin, i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // The bypass has no row to be compared with, so its round ends before the table is
        // indexed.
        if (i == 48) {
            EXPECT_STREQ(info.name, "Bypass");
            // The mask leaves out the remaining flags, and comparing with both bits makes sure
            // that neither is absent.
            EXPECT_EQ(info.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED),
                      uint32_t{CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED});
            EXPECT_EQ(info.default_value, 0.0);
            continue;
        }
        const ParamInfo& row = parameterTable()[i];
        EXPECT_STREQ(info.name, row.name);
        // The table holds floats and CLAP hands out doubles. Widening a float is exact, so
        // equality is the right test here; a double literal such as 0.1 would not match the
        // widened 0.1f.
        EXPECT_EQ(info.default_value, static_cast<double>(row.defaultValue));
        // Only switches are stepped. A Choice row must not carry the flag, although its values are
        // discrete too.
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.kind == ParamKind::Switch);
        EXPECT_FALSE(info.flags & CLAP_PARAM_IS_BYPASS);
        // A new instance holds the defaults.
        EXPECT_EQ(plugin.value(i), static_cast<double>(row.defaultValue));
    }
    clap_param_info_t info{};
    EXPECT_FALSE(plugin.params->get_info(plugin.plugin, 49, &info));
    EXPECT_FALSE(plugin.params->get_info(plugin.plugin, 0, nullptr));
    double v = 0;
    EXPECT_FALSE(plugin.params->get_value(plugin.plugin, 49, &v));
}

// For each parameter, turns sample values into text, compares that with the table's text for the
// same value, and parses it back. The instance keeps its defaults throughout, so a text made from
// the current value instead of the one asked for would be found.
TEST_F(ClapHost, TextsComeFromTheValueAskedForAndRoundTrip) {
    Plugin plugin(library, host);
    for (int i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(parameterTable()[static_cast<size_t>(i)].name);
        const ParamInfo& row = parameterTable()[static_cast<size_t>(i)];
        // parameterText takes the delay mode as well, so the expected text is built with the mode
        // this instance is in.
        const int delayMode = parameterChoice(param::F_Mode, static_cast<float>(plugin.value(param::F_Mode)));
        std::vector<float> values;
        // Discrete kinds are tried at each of their values, continuous ones at both ends and three
        // points between.
        if (row.kind == ParamKind::Choice)
            for (int k = 0; k < row.choices; ++k) values.push_back(choiceValue(k, row.choices));
        else if (row.kind == ParamKind::Switch)
            values = {0.0f, 1.0f};
        else
            values = {0.0f, 0.13f, 0.5f, 0.77f, 1.0f};
        for (float v : values) {
            const std::string text = plugin.text(static_cast<clap_id>(i), v);
            // The table's text of that value, with its unit.
            std::string expected = parameterText(i, v, delayMode);
            // The unit follows after one space, and rows whose unit is an empty string get
            // neither. The test reads the first character, so a row's unit must not be null.
            if (*row.unit) expected += std::string(" ") + row.unit;
            EXPECT_EQ(text, expected);
            // -1 lies outside the range, so a parser that reports success without writing a result
            // is noticed.
            double back = -1.0;
            ASSERT_TRUE(plugin.params->text_to_value(plugin.plugin, static_cast<clap_id>(i), text.c_str(), &back)) << text;
            // A displayed text can hold fewer digits than the value it came from, so a continuous
            // value need not come back exactly; the parsed value only has to show the same text
            // again. Choices and switches have to come back exactly.
            if (row.kind == ParamKind::Continuous)
                EXPECT_EQ(plugin.text(static_cast<clap_id>(i), back), text);
            else
                EXPECT_EQ(back, static_cast<double>(v)) << text;
        }
        double ignored = 0;
        EXPECT_FALSE(plugin.params->text_to_value(plugin.plugin, static_cast<clap_id>(i), "no such text", &ignored));
    }
    EXPECT_EQ(plugin.text(48, 1.0), "On");
    EXPECT_EQ(plugin.text(48, 0.0), "Off");
    double back = -1;
    ASSERT_TRUE(plugin.params->text_to_value(plugin.plugin, 48, "On", &back));
    EXPECT_EQ(back, 1.0);
    // Odd values read as their clean form; a one-byte buffer holds the terminator only.
    EXPECT_EQ(plugin.text(param::DryWet, std::numeric_limits<double>::quiet_NaN()), plugin.text(param::DryWet, 0.0));
    // 1e300 is far above the range and has to read like its upper end.
    EXPECT_EQ(plugin.text(param::DryWet, 1e300), plugin.text(param::DryWet, 1.0));
    // Filled with 'x', so the terminator found afterwards must have been written by the call.
    char one[1] = {'x'};
    EXPECT_TRUE(plugin.params->value_to_text(plugin.plugin, param::DryWet, 0.5, one, 1));
    EXPECT_EQ(one[0], '\0');
    // A null buffer is refused even though the size given with it is 64.
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin, param::DryWet, 0.5, nullptr, 64));
}

// Renders the same input with the same program and transport in three ways and asks for equal
// bits. All three cut it into blocks of 256, because a different block size would be a different
// test: 48 blocks make 12288 samples, about a quarter of a second.
TEST_F(ClapHost, OutputEqualsTheCoreAndTheVst2PathAtTheSameBlockSize) {
    std::vector<float> inL, inR;
    testSignal(inL, inR, 48 * 256);
    // Programs that use tempo sync, the thru-zero delay and the ones whose tone filters use tan.
    for (int program : {0, 7, 40, 75, 121, 158}) {
        SCOPED_TRACE(program);
        Plugin plugin(library, host);
        ASSERT_TRUE(plugin.loadProgram(program));
        ASSERT_TRUE(plugin.activate(kRate));
        // CLAP counts beats in fixed point, so the factor turns 3 into beat 3. At 128 BPM the
        // 0.256 s of signal move the position from 3.0 to about 3.55.
        Transport transport{.tempo = 128.0, .beats = 3 * CLAP_BEATTIME_FACTOR, .playing = true};
        const std::vector<float> clapOut = renderClap(plugin, inL, inR, kBlock, transport);

        Reference reference;
        reference.core.setProgram(program);
        // Reset again after the program change, so the reference starts its first block from a
        // cleared signal state, like the freshly activated plug-in.
        reference.core.reset();
        EXPECT_TRUE(bitIdentical(clapOut, renderCore(reference.core, reference.link, inL, inR, kBlock, transport)));
        EXPECT_TRUE(bitIdentical(clapOut, renderVst2(program, inL, inR, kBlock, transport)));
    }
}

// Changes a loaded program by events, saves it in small pieces and loads it into a second
// instance. Equality is checked three times: as state text, as parameter values and as sound.
TEST_F(ClapHost, StateRoundTripsIntoAFreshInstanceThroughShortReadsAndWrites) {
    std::vector<float> inL, inR;
    testSignal(inL, inR, 16 * kBlock);
    Plugin first(library, host);
    ASSERT_TRUE(first.loadProgram(93));
    ASSERT_TRUE(first.activate(kRate));
    InputEvents edits;
    edits.value(0, param::Drive, 0.61);
    // choiceValue gives the normalised value of the third choice, counting from 0, so the edit
    // lands exactly on a choice.
    edits.value(0, param::F_Mode, choiceValue(2, parameterTable()[param::F_Mode].choices));
    edits.value(0, param::DryWet, 0.45);
    std::vector<float> scratchL(kBlock), scratchR(kBlock);
    // The edits travel with a block of audio, and the state is saved after that block has taken
    // them in.
    first.process(inL.data(), inR.data(), scratchL.data(), scratchR.data(), kBlock, edits.list());
    const std::string saved = first.saveState(7);
    // Two empty texts would compare equal below, so an empty save has to stop the test here.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, first.saveState()); // short writes lose nothing

    Plugin second(library, host);
    ASSERT_TRUE(second.loadState(saved, 3));
    EXPECT_EQ(second.saveState(), saved);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(second.value(i), first.value(i)) << i;
    // Both from a cleared signal state: the same samples.
    first.plugin->reset(first.plugin);
    ASSERT_TRUE(second.activate(kRate));
    EXPECT_TRUE(bitIdentical(renderClap(first, inL, inR, kBlock, {}), renderClap(second, inL, inR, kBlock, {})));
    EXPECT_GT(host.record.rescans.load(), 0); // the host reads the loaded values again

    // A text the core refuses, an empty stream and a failing one change nothing.
    ReadStream failing;
    failing.bytes = saved;
    failing.fail = true;
    EXPECT_FALSE(second.state->load(second.plugin, failing.stream()));
    EXPECT_FALSE(second.loadState(""));
    EXPECT_FALSE(second.loadState("this is not a state text at all"));
    EXPECT_FALSE(second.state->load(second.plugin, nullptr));
    EXPECT_FALSE(second.state->save(second.plugin, nullptr));
    // Compared after all the refused loads, so one that had taken over part of its input before
    // failing would show here.
    EXPECT_EQ(second.saveState(), saved);
}

// Checks that projects can move between the two formats: the core writes a state, the plug-in
// loads it and must save the same text, and a second core must accept that text and write it once
// more.
TEST_F(ClapHost, AVst2ChunkLoadsAsTheSameStateAndBack) {
    Reference vst2Side; // the VST 2 chunk is the core's state text
    vst2Side.core.setProgram(121);
    vst2Side.core.setParameter(param::Width, 0.83f);
    vst2Side.core.userBypass = false;
    const std::string chunk = vst2Side.core.saveState();
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.loadState(chunk));
    EXPECT_EQ(plugin.saveState(), chunk);
    PluginCore back;
    // Pointer and length come from two separate saves. Both temporaries live until the call has
    // returned, and the line before last has shown that saving gives the same text each time it is
    // compared with the chunk.
    ASSERT_TRUE(back.loadState(plugin.saveState().data(), plugin.saveState().size()));
    EXPECT_EQ(back.saveState(), chunk);
}

// Gives the plug-in one block with timed events and makes the reference do the same by hand:
// render up to the event, set the parameter, render on. Equal bits mean that the plug-in applied
// each change before the sample it names, neither earlier nor later.
TEST_F(ClapHost, ParameterEventsLandAtTheirSample) {
    std::vector<float> inL, inR;
    testSignal(inL, inR, 4 * kBlock);
    struct Case {
        uint32_t at;
        int index;
        double value;
    };
    // The places where splitting can go wrong: the first sample, the second, two events at one
    // sample with a later third, and the last sample of the block. Times within a case must not
    // decrease, because the reference loop only moves forward.
    const std::vector<std::vector<Case>> cases = {
        {{0, param::OutGain, 0.2}},
        {{1, param::DryWet, 0.0}},
        {{100, param::OutGain, 0.9}, {100, param::Drive, 0.7}, {200, param::DryWet, 0.3}},
        {{kBlock - 1, param::OutGain, 0.1}},
    };
    for (const auto& events : cases) {
        SCOPED_TRACE(events.front().at);
        // A new instance and a new reference for each case, so no change from one case reaches the
        // next.
        Plugin plugin(library, host);
        ASSERT_TRUE(plugin.activate(kRate));
        Reference reference;
        std::vector<float> outL(kBlock), outR(kBlock), refL(kBlock), refR(kBlock);
        // One block before, so the change meets a running signal.
        plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        reference.core.process(inL.data(), inR.data(), refL.data(), refR.data(), kBlock);
        InputEvents list;
        for (const Case& c : events) list.value(c.at, static_cast<clap_id>(c.index), c.value);
        const float* l = inL.data() + kBlock;
        const float* r = inR.data() + kBlock;
        plugin.process(l, r, outL.data(), outR.data(), kBlock, list.list());
        uint32_t at = 0;
        for (const Case& c : events) {
            // Renders the stretch before the event and skips an empty one. In the third case it
            // renders samples 0 to 99, sets both parameters due at 100 without rendering between
            // them, and then renders 100 to 199 before the last change.
            if (c.at > at) reference.core.process(l + at, r + at, refL.data() + at, refR.data() + at, static_cast<int>(c.at - at));
            at = c.at;
            reference.core.setParameter(c.index, static_cast<float>(c.value));
        }
        // The rest of the block, 56 samples in the third case. It cannot be empty, since the
        // latest event is at sample 255 and leaves one.
        reference.core.process(l + at, r + at, refL.data() + at, refR.data() + at, static_cast<int>(kBlock - at));
        EXPECT_TRUE(bitIdentical(outL, refL));
        EXPECT_TRUE(bitIdentical(outR, refR));
        // The value passes through a float, so the double read back is the widened float: for 0.2
        // that is not the double 0.2, hence the two casts.
        for (const Case& c : events) EXPECT_EQ(plugin.value(static_cast<clap_id>(c.index)), static_cast<double>(static_cast<float>(c.value)));
    }
}

// Split at an event, the second part of the block sees the song position moved on by the
// samples before it, as a host would have reported it had the block started there.
TEST_F(ClapHost, TheSongPositionMovesOnAtASplit) {
    std::vector<float> inL, inR;
    testSignal(inL, inR, kBlock);
    constexpr uint32_t kSplit = 100;
    // The trance gate follows the song position.
    constexpr int kGateOn[] = {param::Gt_En, param::Gt_Sync, param::Gt_Dpth, param::Gt_Wet};
    // A gate step (a sixteenth) begins 150 samples into the block.
    const double beatsPerSample = 128.0 / 60.0 / kRate;
    // The block begins 150 samples, about 0.00667 beats, before beat 3.25, so the gate step falls
    // 50 samples after the split. With an unmoved position the second part would begin at 3.24333
    // again and reach the step at sample 250 instead of 150, still inside the block.
    const Transport transport{.tempo = 128.0,
                              .beats = std::llround((3.25 - 150 * beatsPerSample) * CLAP_BEATTIME_FACTOR),
                              .playing = true};
    // A program whose gate steps differ, so that where the gate is shows in the output.
    int program = 0;
    // Goes on while the largest and the smallest step are equal, which means that the gate's steps
    // are level. It ends at the last program at the latest, so the index stays within the presets.
    while (program < kNumPresets - 1 &&
           *std::max_element(factoryPreset(program).steps, factoryPreset(program).steps + kGateSteps) ==
               *std::min_element(factoryPreset(program).steps, factoryPreset(program).steps + kGateSteps))
        ++program;
    // Renders the block in two calls, with secondPosition as the song position of the second. The
    // change of DryWet stands between them, as the event does in the plug-in's block.
    auto reference = [&](double secondPosition) {
        Reference r;
        r.core.setProgram(program);
        r.core.reset();
        for (int index : kGateOn) r.core.setParameter(index, 1.0f);
        // Left channel in the first 256 values, right channel in the next 256; the plug-in's
        // output below uses the same layout.
        std::vector<float> out(2 * kBlock);
        r.link.time = validatedHostTime(true, transport.tempo, true, transport.ppq(), true);
        r.core.process(inL.data(), inR.data(), out.data(), out.data() + kBlock, kSplit);
        r.core.setParameter(param::DryWet, 0.9f);
        r.link.time = validatedHostTime(true, transport.tempo, true, secondPosition, true);
        r.core.process(inL.data() + kSplit, inR.data() + kSplit, out.data() + kSplit, out.data() + kBlock + kSplit,
                       kBlock - kSplit);
        return out;
    };
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.loadProgram(program));
    ASSERT_TRUE(plugin.activate(kRate));
    InputEvents events;
    // The gate settings arrive as events at sample 0, so they hold from the first sample on, as in
    // the reference, which sets them before it renders.
    for (int index : kGateOn) events.value(0, static_cast<clap_id>(index), 1.0);
    // This is the event that divides the block at sample 100.
    events.value(kSplit, param::DryWet, 0.9);
    std::vector<float> out(2 * kBlock);
    plugin.process(inL.data(), inR.data(), out.data(), out.data() + kBlock, kBlock, events.list(), nullptr, &transport);
    // 100 samples at 128 BPM and 48 kHz are about 0.00444 beats.
    const double moved = transport.ppq() + kSplit * transport.tempo / (60.0 * kRate);
    EXPECT_TRUE(bitIdentical(out, reference(moved)));
    // The counter-check: if the unmoved position sounded the same, the match above would say
    // nothing about the position.
    EXPECT_FALSE(bitIdentical(out, reference(transport.ppq())));
}

// The bypass starts at its event's sample with the core's 10 ms crossfade, after which the
// output is the input sample for sample; the state keeps it.
TEST_F(ClapHost, BypassCrossfadesFromItsSampleAndIsKeptInTheState) {
    constexpr uint32_t kFrames = 4 * kBlock;
    // 480 samples of fade and one more, counted from the event at 64, give 545. The remaining 479
    // samples of the 1024 have to equal the input.
    constexpr size_t kFadeEnd = 64 + 481; // 10 ms at 48 kHz after the event, and one sample more
    std::vector<float> inL, inR;
    testSignal(inL, inR, kFrames);
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.activate(kRate));
    std::vector<float> outL(kFrames), outR(kFrames);
    InputEvents list;
    list.value(64, 48, 1.0);
    plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, list.list());
    EXPECT_EQ(plugin.value(48), 1.0);
    EXPECT_NE(std::memcmp(outL.data(), inL.data(), 64 * sizeof(float)), 0); // processed before
    // A hard switch would make samples 64 to 127 equal to the input at once; during a fade the
    // processed signal is still mixed in.
    EXPECT_NE(std::memcmp(outL.data() + 64, inL.data() + 64, 64 * sizeof(float)), 0) << "a cut, not a fade";
    EXPECT_EQ(std::memcmp(outL.data() + kFadeEnd, inL.data() + kFadeEnd, (kFrames - kFadeEnd) * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(outR.data() + kFadeEnd, inR.data() + kFadeEnd, (kFrames - kFadeEnd) * sizeof(float)), 0);
    Plugin restored(library, host);
    ASSERT_TRUE(restored.loadState(plugin.saveState()));
    EXPECT_EQ(restored.value(48), 1.0);
    // Without clearing, the event that switches the bypass on at sample 64 would be sent again
    // together with the new one.
    list.clear();
    list.value(0, 48, 0.0);
    plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), kFrames, list.list());
    EXPECT_EQ(plugin.value(48), 0.0);
    // The block as a whole must differ from the input again once the bypass has been switched off.
    EXPECT_NE(std::memcmp(outL.data(), inL.data(), kFrames * sizeof(float)), 0);
}

// Follows the activation from refused rates through an accepted one to a refused second one, and
// checks what process answers in each state. The host's counters at the end cover everything done
// on the way.
TEST_F(ClapHost, LatencyTailAndActivation) {
    Plugin plugin(library, host);
    ASSERT_NE(plugin.latency, nullptr);
    ASSERT_NE(plugin.tail, nullptr);
    PluginCore core;
    EXPECT_EQ(plugin.latency->get(plugin.plugin), static_cast<uint32_t>(core.latencySamples()));
    // In CLAP a tail of INT32_MAX or more means that it has no end.
    EXPECT_GE(plugin.tail->get(plugin.plugin), static_cast<uint32_t>(INT32_MAX));
    // Rates the core refuses fail the activation; a second activation is refused.
    EXPECT_FALSE(plugin.plugin->activate(plugin.plugin, 1000.0, 1, 512));
    EXPECT_FALSE(plugin.plugin->activate(plugin.plugin, std::numeric_limits<double>::quiet_NaN(), 1, 512));
    // Both activations have failed, so the plug-in must still be inactive: it may not start
    // processing, and process has to report an error.
    EXPECT_FALSE(plugin.plugin->start_processing(plugin.plugin));
    std::vector<float> buffer(64);
    // Input and output are the same buffer, so the later successful call with these arguments also
    // covers rendering in place.
    EXPECT_EQ(plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 64), CLAP_PROCESS_ERROR);
    ASSERT_TRUE(plugin.activate(kRate));
    // Refused although rate and sizes are valid, because the instance is already active.
    EXPECT_FALSE(plugin.plugin->activate(plugin.plugin, kRate, 1, 512));
    EXPECT_EQ(plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 64), CLAP_PROCESS_CONTINUE);
    // Programs and states that keep the latency neither restart the plug-in nor report a change.
    ASSERT_TRUE(plugin.loadProgram(12));
    ASSERT_TRUE(plugin.loadState(plugin.saveState()));
    EXPECT_EQ(plugin.latency->get(plugin.plugin), static_cast<uint32_t>(core.latencySamples()));
    EXPECT_EQ(host.record.restarts.load(), 0);
    EXPECT_EQ(host.record.latencyChanges.load(), 0);
}

// Loads the first program, one from the middle and the last of 160, and compares each value with
// the factory table. Then come keys and locations that must be refused without touching the state.
TEST_F(ClapHost, FactoryProgramsLoadByTheirNumber) {
    Plugin plugin(library, host);
    ASSERT_NE(plugin.presets, nullptr);
    for (int program : {0, 37, 159}) {
        SCOPED_TRACE(program);
        // The host's counters keep growing over the test, so they are read before each load and
        // compared by difference.
        const int loaded = host.record.presetsLoaded.load();
        const int rescans = host.record.rescans.load();
        ASSERT_TRUE(plugin.loadProgram(program));
        EXPECT_EQ(host.record.presetsLoaded.load(), loaded + 1);
        EXPECT_GT(host.record.rescans.load(), rescans);
        EXPECT_TRUE(host.record.rescanFlags.load() & CLAP_PARAM_RESCAN_VALUES);
        for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plugin.value(i), static_cast<double>(factoryPreset(program).values[i])) << i;
    }
    const std::string before = plugin.saveState();
    // A key must be the plain decimal number of a program. Refused here are, among others, one
    // past the last (160), a negative number, a leading zero, letters, a trailing blank, and a
    // number too large for 32 bits.
    for (const char* key : {"160", "-1", "01", "abc", "", "1 ", "99999999999"}) {
        SCOPED_TRACE(key);
        const int errors = host.record.presetErrors.load();
        EXPECT_FALSE(plugin.presets->from_location(plugin.plugin, kClapPresetLocationPlugin, nullptr, key));
        // Each refusal is reported to the host exactly once.
        EXPECT_EQ(host.record.presetErrors.load(), errors + 1);
    }
    EXPECT_FALSE(plugin.presets->from_location(plugin.plugin, kClapPresetLocationPlugin, nullptr, nullptr));
    // The key 3 would be valid; the file location alone has to make the load fail.
    EXPECT_FALSE(plugin.presets->from_location(plugin.plugin, kClapPresetLocationFile, "/tmp/none", "3"));
    EXPECT_EQ(plugin.saveState(), before);
}

// A host's preset browser finds the factory programs without creating the plug-in: one provider,
// one location inside the plug-in, 160 presets with their names, categories and load keys.
TEST_F(ClapHost, PresetDiscoveryListsTheFactoryPrograms) {
    const ZephylClapPresetDiscoveryFactory* factory = presetFactory(library);
    ASSERT_NE(factory, nullptr);
    // The older id has to lead to the very same factory object, not to a second one.
    EXPECT_EQ(presetFactory(library, kClapPresetDiscoveryFactoryIdCompat), factory);
    ASSERT_EQ(factory->count(factory), 1u);
    EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);
    const ZephylClapPresetProviderDescriptor* d = factory->get_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->vendor, "Orvane Audio LLC");

    PresetIndexer indexer;
    EXPECT_EQ(factory->create(factory, &indexer.indexer, "com.other.provider"), nullptr);
    EXPECT_EQ(factory->create(factory, nullptr, d->id), nullptr);
    // A copy that differs in its version alone, so the refusal below can only come from that.
    ZephylClapPresetIndexer old = indexer.indexer;
    old.clap_version = {0, 26, 0};
    EXPECT_EQ(factory->create(factory, &old, d->id), nullptr);

    const ZephylClapPresetProvider* provider = factory->create(factory, &indexer.indexer, d->id);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->desc, d);
    // The provider declares its location during init, so the indexer can be examined only after
    // this call.
    ASSERT_TRUE(provider->init(provider));
    ASSERT_EQ(indexer.locations.size(), 1u);
    EXPECT_EQ(indexer.locations[0].kind, kClapPresetLocationPlugin);
    // The presets lie inside the plug-in and not in a file, so the location has a kind but no
    // path.
    EXPECT_EQ(indexer.locations[0].location, nullptr);
    EXPECT_EQ(indexer.locations[0].flags, kClapPresetIsFactoryContent);
    EXPECT_FALSE(indexer.locations[0].name.empty());
    EXPECT_EQ(indexer.filetypes, 0);

    ASSERT_TRUE(provider->get_metadata(provider, kClapPresetLocationPlugin, nullptr, &indexer.receiver));
    ASSERT_EQ(indexer.presets.size(), static_cast<size_t>(kNumPresets));
    // A core used for its program names alone; it renders nothing here.
    Reference names;
    for (int i = 0; i < kNumPresets; ++i) {
        SCOPED_TRACE(i);
        const ListedPreset& p = indexer.presets[static_cast<size_t>(i)];
        EXPECT_EQ(p.name, names.core.programName(i));
        EXPECT_EQ(p.key, std::to_string(i));
        EXPECT_EQ(p.flags, kClapPresetIsFactoryContent);
        EXPECT_EQ(p.creator, "Orvane Audio LLC");
        ASSERT_EQ(p.pluginIds.size(), 1u);
        EXPECT_EQ(p.pluginIds[0], std::make_pair(std::string("clap"), std::string(Plugin::kId)));
        // The kind of plug-in, then the program's category.
        EXPECT_EQ(p.features, (std::vector<std::string>{"audio-effect", factoryPreset(i).category}));
    }
    EXPECT_EQ(indexer.errors, 0);

    // The host may stop the listing; a location that is not the provider's is an error.
    indexer.presets.clear();
    // The receiver asks for an end after five presets. Stopping on request is a success, so
    // get_metadata still has to return true.
    indexer.stopAfter = 5;
    EXPECT_TRUE(provider->get_metadata(provider, kClapPresetLocationPlugin, nullptr, &indexer.receiver));
    EXPECT_EQ(indexer.presets.size(), 5u);
    indexer.presets.clear();
    EXPECT_FALSE(provider->get_metadata(provider, kClapPresetLocationFile, "/tmp", &indexer.receiver));
    EXPECT_FALSE(provider->get_metadata(provider, kClapPresetLocationPlugin, "/tmp", &indexer.receiver));
    EXPECT_FALSE(provider->get_metadata(provider, kClapPresetLocationPlugin, nullptr, nullptr));
    // Two errors for three refusals: the two wrong locations are reported through the receiver,
    // and the call without a receiver has nowhere to report to.
    EXPECT_EQ(indexer.errors, 2);
    EXPECT_TRUE(indexer.presets.empty());
    EXPECT_EQ(provider->get_extension(provider, "clap.anything"), nullptr);
    provider->destroy(provider);
}

// Every listed preset loads through preset-load by its key and sounds as the core does with that
// program chosen, one after another in one running instance as a host's browser steps through them.
TEST_F(ClapHost, EveryListedPresetLoadsAsItsProgram) {
    const ZephylClapPresetDiscoveryFactory* factory = presetFactory(library);
    ASSERT_NE(factory, nullptr);
    PresetIndexer indexer;
    const ZephylClapPresetProvider* provider = factory->create(factory, &indexer.indexer, factory->get_descriptor(factory, 0)->id);
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->init(provider));
    ASSERT_TRUE(provider->get_metadata(provider, indexer.locations[0].kind, indexer.locations[0].location, &indexer.receiver));
    // The provider may go now: what the loop needs has been collected in the indexer.
    provider->destroy(provider);
    ASSERT_EQ(indexer.presets.size(), static_cast<size_t>(kNumPresets));

    std::vector<float> inL, inR;
    testSignal(inL, inR, 8 * kBlock);
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.activate(kRate));
    // One reference runs beside the one plug-in through all the programs, and neither is reset
    // between them. What rings on from the previous program is therefore part of the comparison
    // too.
    Reference reference;
    Transport transport{.tempo = 100.0, .beats = 0, .playing = true};
    std::vector<float> previous;
    for (int i = 0; i < kNumPresets; ++i) {
        SCOPED_TRACE(i);
        const ListedPreset& listed = indexer.presets[static_cast<size_t>(i)];
        const int loaded = host.record.presetsLoaded.load();
        // The instance is active and has been rendering, so programs change while it runs.
        ASSERT_TRUE(plugin.presets->from_location(plugin.plugin, indexer.locations[0].kind, indexer.locations[0].location,
                                                  listed.key.c_str()));
        EXPECT_EQ(host.record.presetsLoaded.load(), loaded + 1);
        reference.core.setProgram(i);
        for (int p = 0; p < kNumParams; ++p) ASSERT_EQ(plugin.value(p), static_cast<double>(reference.core.parameter(p))) << p;
        const std::vector<float> clapOut = renderClap(plugin, inL, inR, kBlock, transport);
        const std::vector<float> coreOut = renderCore(reference.core, reference.link, inL, inR, kBlock, transport);
        ASSERT_TRUE(bitIdentical(clapOut, coreOut));
        // The renderers moved their own copies, so the shared position is moved here: 2048 samples
        // at 100 BPM are about 0.071 beats a round.
        transport.advance(static_cast<uint32_t>(inL.size()), kRate);
        // In the first round previous is still empty and differs by its length alone.
        EXPECT_FALSE(bitIdentical(clapOut, previous)); // each program is heard, not the last one
        previous = clapOut;
    }
    EXPECT_EQ(host.record.presetErrors.load(), 0);
}

// Calls in the wrong order, nulls, ids out of range, NaN and denormal values, odd block sizes,
// malformed events and streams of noise, from a seeded generator, in the host's usual
// floating-point state and with exceptions unmasked: no crash, no trap, the host's state given
// back after every call, nothing in the shield log, and afterwards a plug-in that still answers
// with clean values and renders finite samples.
class ClapHostile : public ClapHost, public ::testing::WithParamInterface<hostile::HostMode> {};

// Makes 3000 random calls for each of three seeds on one instance, ignoring what they return, and
// judges the plug-in afterwards. Calls go through fp.call, which counts them and those that
// changed the floating-point state, so a new case has to be wrapped in it as well.
TEST_P(ClapHostile, CallsLeaveAWorkingPluginAndTheHostsFpState) {
    TempAppData appData;
    hostile::HostFp fp(GetParam().unmasked);
    const std::vector<double> oddValues = hostile::hostileDoubles();
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // The standard fixes the sequence of mt19937 for a seed, and the draws use % instead of a
        // library distribution, whose results may differ between libraries. With a fixed seed a
        // failing run can be repeated.
        std::mt19937 rng(seed);
        Plugin plugin(library, host);
        const clap_plugin_t* p = plugin.plugin;
        std::vector<float> inL, inR;
        testSignal(inL, inR, 4096, seed);
        std::vector<float> outL(4096), outR(4096);
        auto oddValue = [&] { return oddValues[rng() % oddValues.size()]; };
        // One id in three is drawn from the generator's full range. The others are 0 to 51, which
        // covers the 49 real ids and the first three beyond them.
        auto anyId = [&] { return static_cast<clap_id>(rng() % 3 == 0 ? rng() : rng() % 52); };
        for (int step = 0; step < 3000; ++step) {
            // Cases 4 and 5 share one body, so audio is processed twice as often as the other
            // calls; 11 goes to the default branch.
            switch (rng() % 12) {
            case 0: {
                clap_param_info_t info;
                const clap_id id = anyId();
                // In these cases about one pointer in four is null.
                clap_param_info_t* where = rng() % 4 ? &info : nullptr;
                fp.call([&] { return plugin.params->get_info(p, id, where); });
                break;
            }
            case 1: {
                double v;
                const clap_id id = anyId();
                double* where = rng() % 4 ? &v : nullptr;
                fp.call([&] { return plugin.params->get_value(p, id, where); });
                break;
            }
            case 2: {
                char text[16];
                const clap_id id = anyId();
                const double v = oddValue();
                char* where = rng() % 4 ? text : nullptr;
                // 0 to 16, so the size can be zero but does not exceed the 16 bytes of the buffer.
                const uint32_t size = rng() % 17;
                fp.call([&] { return plugin.params->value_to_text(p, id, v, where, size); });
                break;
            }
            case 3: {
                std::string garbage(rng() % 40, ' ');
                // 1 to 255: a zero byte would end the C string early and hide the rest of the
                // garbage.
                for (char& c : garbage) c = static_cast<char>(rng() % 255 + 1);
                if (rng() % 2) garbage = hostile::hostileTexts()[rng() % hostile::hostileTexts().size()];
                double v;
                const clap_id id = anyId();
                const char* text = rng() % 4 ? garbage.c_str() : nullptr;
                double* where = rng() % 4 ? &v : nullptr;
                fp.call([&] { return plugin.params->text_to_value(p, id, text, where); });
                break;
            }
            case 4:
            case 5: {
                InputEvents events;
                // At most 4096 frames, the length of the buffers. One block in five is a single
                // sample long.
                const uint32_t frames = rng() % 5 == 0 ? 1 : rng() % 4096 + 1;
                // Event times reach up to 49 samples past the end of the block and are in no
                // order.
                for (int e = 0, n = static_cast<int>(rng() % 6); e < n; ++e) events.value(rng() % (frames + 50), anyId(), oddValue());
                // The size of 0 to 7 is less than the header itself takes, and time, space and
                // type are random too. The structure has to live until process returns, because
                // the list gets its address.
                clap_event_header_t bad{static_cast<uint32_t>(rng() % 8), static_cast<uint32_t>(rng() % 9000),
                                        static_cast<uint16_t>(rng() % 2), static_cast<uint16_t>(rng() % 14), 0};
                events.add(&bad);
                fp.call([&] { return plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), frames, events.list()); });
                break;
            }
            case 6: {
                // A process structure that asks for frames but has no buffers, events or
                // transport.
                clap_process_t broken{};
                broken.frames_count = rng() % 4096;
                const clap_process_t* what = rng() % 2 ? &broken : nullptr;
                fp.call([&] { return plugin.plugin->process(p, what); });
                break;
            }
            case 7: {
                // The rate may be nonsense, or the plug-in may already be active. Processing is
                // started either way, so that it is also tried after a refused activation.
                const double rate = rng() % 2 ? oddValue() * 96000.0 : 44100.0;
                fp.call([&] { return plugin.plugin->activate(p, rate, 1, 4096); });
                fp.call([&] { return plugin.plugin->start_processing(p); });
                break;
            }
            case 8:
                if (rng() % 3 == 0) {
                    fp.call([&] { plugin.plugin->stop_processing(p); });
                    fp.call([&] { plugin.plugin->deactivate(p); });
                } else {
                    fp.call([&] { plugin.plugin->reset(p); });
                }
                break;
            case 9: {
                ReadStream noise;
                if (rng() % 2) {
                    noise.bytes.resize(rng() % 3000);
                    // State data may contain zero bytes, unlike the text in case 3, because a
                    // stream has a length.
                    for (char& c : noise.bytes) c = static_cast<char>(rng());
                } else {
                    const std::vector<std::string> payloads = hostile::hostileStatePayloads();
                    noise.bytes = payloads[rng() % payloads.size()];
                }
                noise.step = rng() % 100 + 1;
                fp.call([&] { return plugin.state->load(p, noise.stream()); });
                break;
            }
            case 10: {
                InputEvents events;
                events.value(rng() % 10, anyId(), oddValue());
                const clap_input_events_t* list = rng() % 2 ? events.list() : nullptr;
                fp.call([&] { plugin.params->flush(p, list, nullptr); });
                break;
            }
            default: {
                // Keys from -100 to 299, of which 0 to 159 exist. The cast comes before the
                // subtraction because the generator returns an unsigned number, which would wrap
                // round below zero.
                const std::string key = std::to_string(static_cast<int>(rng() % 400) - 100);
                const uint32_t kind = rng() % 3;
                const char* extension = rng() % 2 ? "clap.params" : nullptr;
                fp.call([&] { return plugin.presets->from_location(p, kind, nullptr, key.c_str()); });
                fp.call([&] { return plugin.plugin->get_extension(p, extension); });
                fp.call([&] { plugin.plugin->on_main_thread(p); });
                break;
            }
            }
        }
        for (clap_id i = 0; i < 49; ++i) EXPECT_TRUE(hostile::cleanUnit(plugin.value(i))) << i << " " << plugin.value(i);
        // The random calls may have left the plug-in in any state of activation, so it is brought
        // down first; the activation after that has to succeed.
        plugin.plugin->stop_processing(p);
        plugin.plugin->deactivate(p);
        ASSERT_TRUE(plugin.plugin->activate(p, kRate, 1, 4096));
        ASSERT_TRUE(plugin.plugin->start_processing(p));
        // The activation went straight to the plug-in and not through the helper, so the helper's
        // flag is set by hand.
        plugin.active = true;
        InputEvents unbypass;
        // A random event may have left the bypass on, and then finite output would only repeat the
        // input. Switching it off makes the last render go through the processing.
        unbypass.value(0, 48, 0.0);
        ASSERT_EQ(fp.call([&] { return plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), 4096, unbypass.list()); }),
                  CLAP_PROCESS_CONTINUE);
        for (size_t i = 0; i < 4096; ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << i;
    }
    // Each of the 9000 steps makes at least one wrapped call and each seed adds a closing render,
    // so the count is at least 9003. A lower one would mean that steps went by without a call.
    EXPECT_GT(fp.calls, 9000);
    EXPECT_EQ(fp.changed, 0) << "calls that left the host's floating-point state changed";
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldLogText(appData);
}

// Denormal and NaN bit patterns on every way a value comes in (events in process and in flush,
// typed texts, state texts): the value the host reads back is a clean value in 0..1.
TEST_P(ClapHostile, HostileValuesReadBackCleanOnEveryPath) {
    TempAppData appData;
    hostile::HostFp fp(GetParam().unmasked);
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.activate(kRate));
    const clap_plugin_t* p = plugin.plugin;
    std::vector<float> buffer(64, 0.1f);
    for (double v : hostile::hostileDoubles()) {
        InputEvents events;
        // Ids 0 to 48 also serve as sample positions, so the events are in order of time, each at
        // its own sample, and all within the block of 64.
        for (clap_id id = 0; id < 49; ++id) events.value(id % 64, id, v);
        fp.call([&] { return plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 64, events.list()); });
        for (clap_id id = 0; id < 49; ++id) {
            // Starts outside the range, so a read that fails without writing anything is caught by
            // the check.
            double got = -1.0;
            fp.call([&] { return plugin.params->get_value(p, id, &got); });
            ASSERT_TRUE(hostile::cleanUnit(got)) << "event " << v << " id " << id << " read " << got;
        }
        // The same list again, now by the route for parameter changes without audio.
        fp.call([&] { plugin.params->flush(p, events.list(), nullptr); });
        for (clap_id id = 0; id < 49; ++id) ASSERT_TRUE(hostile::cleanUnit(plugin.value(id))) << "flush " << v << " id " << id;
        const std::string saved = fp.call([&] { return plugin.saveState(); });
        ASSERT_TRUE(hostile::stateTextValuesClean(saved)) << v << ": " << saved;
    }
    for (const std::string& text : hostile::hostileTexts()) {
        for (clap_id id = 0; id < 49; ++id) {
            double got = 0.25;
            const bool parsed = fp.call([&] { return plugin.params->text_to_value(p, id, text.c_str(), &got); });
            // A refused text is fine; only a value reported as parsed has to be clean.
            EXPECT_TRUE(!parsed || hostile::cleanUnit(got)) << text << " id " << id << " gave " << got;
        }
    }
    for (const std::string& payload : hostile::hostileStatePayloads()) {
        // Whether the payload is accepted does not matter here. In both cases the values that
        // follow must be clean, and so must the sound.
        fp.call([&] { return plugin.loadState(payload); });
        for (clap_id id = 0; id < 49; ++id)
            ASSERT_TRUE(hostile::cleanUnit(plugin.value(id))) << "state " << payload.substr(0, 20) << " id " << id;
        // The output of one round is the input of the next, so a sample that is not finite would
        // be carried on.
        fp.call([&] { return plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 64); });
        for (float s : buffer) ASSERT_TRUE(hostile::finiteSample(s));
    }
    EXPECT_EQ(fp.changed, 0);
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldLogText(appData);
}

// Runs each ClapHostile test once per host mode and puts the mode's name into the test's name.
// Google Test allows letters, digits and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(FpStates, ClapHostile, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });

// Calls process directly with a structure of its own, to leave out what the helper would fill in:
// there are no inputs, events or transport.
TEST_F(ClapHost, NoInputIsHeardAsSilenceAndAOneChannelOutputIsRefused) {
    Plugin plugin(library, host);
    ASSERT_TRUE(plugin.activate(kRate));
    // Filled with 1.0, so an output that was never written fails the check for silence.
    std::vector<float> outL(kBlock, 1.0f), outR(kBlock, 1.0f);
    float* outputs[2] = {outL.data(), outR.data()};
    // Two channels of 32-bit samples, and null in place of the 64-bit ones.
    clap_audio_buffer_t output{outputs, nullptr, 2, 0, 0};
    clap_process_t p{};
    p.frames_count = kBlock;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    EXPECT_EQ(plugin.plugin->process(plugin.plugin, &p), CLAP_PROCESS_CONTINUE);
    for (uint32_t i = 0; i < kBlock; ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::fabs(outL[i]) < 1e-3f) << i;
    // A one-channel output cannot be rendered.
    output.channel_count = 1;
    EXPECT_EQ(plugin.plugin->process(plugin.plugin, &p), CLAP_PROCESS_ERROR);
}

// Hosts load and unload a plug-in file on every scan, some with floating-point exceptions
// unmasked: loading (static initialisation included), creating, processing, destroying and
// unloading give the host its state back, and nothing stays behind (no mapping, no open file).
class ClapLoading : public ::testing::TestWithParam<hostile::HostMode> {};

// Repeats a complete scan of the file 40 times and then looks for what stayed behind, in the count
// of open descriptors and in the loader's list.
TEST_P(ClapLoading, LoadAndUnloadManyTimes) {
    hostile::HostFp fp(GetParam().unmasked);
    const std::string path = clapFilePath();
    size_t handlesAfterFirst = 0;
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(scanInHostState(fp, path, 512)) << path;
        // Counted after the first round, so descriptors that are opened once for the life of the
        // process do not count as left behind. One left open per round would show as 39 more at
        // the end.
        if (round == 0) handlesAfterFirst = hostile::openFileDescriptors();
    }
    EXPECT_EQ(fp.changed, 0) << "of " << fp.calls << " calls";
#ifndef _WIN32
    EXPECT_EQ(hostile::openFileDescriptors(), handlesAfterFirst);
    // Nothing keeps the file mapped once the last handle is closed.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
#else
    (void)handlesAfterFirst;
#endif
}

// Both the ordinary and the unmasked floating-point state matter from the first instruction of the
// load, so the loading test is run once per host mode as well.
INSTANTIATE_TEST_SUITE_P(FpStates, ClapLoading, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });
