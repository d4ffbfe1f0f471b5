// The VST3 module in our own host, natively (dlopen) and under wine (LoadLibrary): identity,
// parameters and texts, programs, both states, output against the VST 2 plug-in of the same
// platform, sample-accurate parameter changes, bypass, latency, hostile calls, load and unload.

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/product.h"
#include "core/state_chunk.h"
#include "vst3_host.h"

#include "support/hostile_host.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "host_window.h"
#include "shield_support.h"
#include "travesty/view.h"
using shieldtest::TempAppData;
#else
#include "support/temp_app_data.h"
#endif

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <memory>
#include <random>
#include <vector>

using namespace zephyl;
using namespace zephyl::vst3host;

namespace {
// The fixture's instances, the VST 2 plug-ins and the ppq arithmetic share this rate; bit
// comparisons between the formats would fail if one side ran at another. A 512-frame block at 128
// BPM is 512 / 48000 * 128 / 60, about 0.0228 quarter notes.
constexpr double kRate = 48000.0;

#ifndef ZEPHYL_VST3_MODULE_PATH
// One guard covers both macros, so a build that defines the VST3 path must define the VST 2 path
// as well, or vst2Path() does not compile.
#define ZEPHYL_VST3_MODULE_PATH ""
#define ZEPHYL_VST2_MODULE_PATH ""
#endif
// The environment names the modules (CTest under wine), else the build's own.
std::string pathOr(const char* variable, const char* fallback) {
    // modulePathFromEnv answers an empty string for an unset variable, so a variable set to
    // nothing also gives way to the fallback.
    const std::string path = modulePathFromEnv(variable);
    return path.empty() ? fallback : path;
}
std::string vst3Path() { return pathOr("ZEPHYL_VST3_MODULE", ZEPHYL_VST3_MODULE_PATH); }
std::string vst2Path() { return pathOr("ZEPHYL_VST2_MODULE", ZEPHYL_VST2_MODULE_PATH); }

#if defined(_WIN32)
// TempAppData is a different type on each platform, with readAll a free function here and a static
// member in the other branch. This wrapper lets the tests print the log the same way on both.
std::string shieldLogText(const TempAppData& appData) { return shieldtest::readAll(appData.shieldLog()); }
#else
std::string shieldLogText(const TempAppData& appData) { return TempAppData::readAll(appData.shieldLog()); }
#endif

// The reference points into the module's own function table, so it must not be used once the
// module is closed.
const v3_plugin_factory& factoryApi(v3_plugin_factory** f) { return api<v3_plugin_factory>(f); }

// A test signal with content across the band, different in each channel.
struct Signal {
    std::vector<float> left, right;
    // The same seed gives the same samples, and since the two channels draw in turn, a longer
    // signal starts with the samples of a shorter one. The sines lie near 99 Hz and 160 Hz at 48
    // kHz, and the sum stays within about 0.4 + 0.3 = 0.7, below full scale.
    explicit Signal(size_t frames, uint32_t seed = 7) : left(frames), right(frames) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        for (size_t i = 0; i < frames; ++i) {
            left[i] = 0.4f * std::sin(0.013f * static_cast<float>(i)) + noise(rng);
            right[i] = 0.4f * std::sin(0.021f * static_cast<float>(i)) + noise(rng);
        }
    }
};

struct Output {
    std::vector<float> left, right;
    explicit Output(size_t frames) : left(frames), right(frames) {}
    // Compares bits and not numbers: 0.0 and -0.0 count as different, and NaNs with the same bits
    // as equal. The lengths come from this object, so both outputs must hold the same number of
    // frames.
    bool operator==(const Output& o) const {
        return std::memcmp(left.data(), o.left.data(), left.size() * 4) == 0 &&
               std::memcmp(right.data(), o.right.data(), right.size() * 4) == 0;
    }
};

// Renders a signal through a VST3 instance in blocks.
Output renderVst3(Vst3Instance& p, const Signal& in, int32_t block) {
    Output out(in.left.size());
    for (size_t pos = 0; pos < in.left.size(); pos += static_cast<size_t>(block)) {
        // The last block takes what is left: 48000 frames in blocks of 512 end with one of 384.
        // The shorter length keeps the pointers below inside the buffers.
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), in.left.size() - pos));
        EXPECT_EQ(p.process(&in.left[pos], &in.right[pos], &out.left[pos], &out.right[pos], n), V3_OK);
    }
    return out;
}

// Cuts the signal exactly as renderVst3 does, which the bit comparison of the two outputs depends
// on. The transport comes from p.time, while renderVst3 passes no time and so gives its plug-in no
// process context.
Output renderVst2(Vst2Plugin& p, const Signal& in, int32_t block) {
    Output out(in.left.size());
    for (size_t pos = 0; pos < in.left.size(); pos += static_cast<size_t>(block)) {
        const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), in.left.size() - pos));
        p.process(&in.left[pos], &in.right[pos], &out.left[pos], &out.right[pos], n);
    }
    return out;
}

// Loads the module anew for each test. Instances are locals of the test body, so they are released
// before the fixture destroys the module whose code they run.
class Vst3Test : public ::testing::Test {
  protected:
    void SetUp() override {
        module = std::make_unique<Vst3Module>(vst3Path());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // module->factory without checking it again.
        ASSERT_TRUE(module->loaded()) << vst3Path() << ": " << module->error;
    }
    std::unique_ptr<Vst3Instance> instance() {
        auto p = std::make_unique<Vst3Instance>(*module, kRate);
        // The ASSERT macros need a function returning void, so a failed set-up is recorded here
        // and the instance is still returned. Tests that must stop in that case assert ready()
        // themselves.
        EXPECT_TRUE(p->ready());
        return p;
    }
    // The controller's table holds the plug-in base between the unknown and its own functions,
    // hence baseApi. Going through api would read the base's entries as controller functions.
    const v3_edit_controller& ctrl(Vst3Instance& p) { return baseApi<v3_edit_controller>(p.controller); }
    std::unique_ptr<Vst3Module> module;
};
} // namespace

TEST_F(Vst3Test, FactoryNamesOneAudioModuleAndItsController) {
    v3_factory_info info{};
    ASSERT_EQ(factoryApi(module->factory).get_factory_info(module->factory, &info), V3_OK);
    EXPECT_STREQ(info.vendor, kVendorName);
    ASSERT_EQ(factoryApi(module->factory).num_classes(module->factory), 2);
    v3_class_info component{}, controller{};
    ASSERT_EQ(factoryApi(module->factory).get_class_info(module->factory, 0, &component), V3_OK);
    ASSERT_EQ(factoryApi(module->factory).get_class_info(module->factory, 1, &controller), V3_OK);
    EXPECT_STREQ(component.category, "Audio Module Class");
    EXPECT_STREQ(component.name, "OrvaneZephyl");
    EXPECT_STREQ(controller.category, "Component Controller Class");
    EXPECT_FALSE(v3_tuid_match(component.class_id, controller.class_id));
    // With two classes, index 2 is the first one past the end.
    EXPECT_NE(factoryApi(module->factory).get_class_info(module->factory, 2, &component), V3_OK);

    auto** f2 = queryAs<v3_plugin_factory_2>(module->factory, v3_plugin_factory_2_iid);
    ASSERT_NE(f2, nullptr);
    // The factory versions build on each other in one table, so version 2's functions stand behind
    // version 1's. api<> expects an interface right after the unknown and would reach version 1's
    // entries instead. F3 below adds one more layer in the same way.
    struct F2 : v3_funknown {
        v3_plugin_factory v1;
        v3_plugin_factory_2 v2;
    };
    v3_class_info_2 info2{};
    ASSERT_EQ((*reinterpret_cast<F2**>(f2))->v2.get_class_info_2(f2, 0, &info2), V3_OK);
    EXPECT_STREQ(info2.sub_categories, "Fx");
    EXPECT_STREQ(info2.vendor, kVendorName);
    EXPECT_STREQ(info2.version, kProductVersion);
    struct F3 : v3_funknown {
        v3_plugin_factory v1;
        v3_plugin_factory_2 v2;
        v3_plugin_factory_3 v3;
    };
    auto** f3 = queryAs<v3_plugin_factory_3>(module->factory, v3_plugin_factory_3_iid);
    ASSERT_NE(f3, nullptr);
    v3_class_info_3 info3{};
    ASSERT_EQ((*reinterpret_cast<F3**>(f3))->v3.get_class_info_utf16(f3, 0, &info3), V3_OK);
    EXPECT_EQ(utf16(info3.name, 64), "OrvaneZephyl");
    // Each successful queryAs gave the test a reference of its own. They are given back here,
    // while the fixture still holds the module loaded.
    releaseObject(f2);
    releaseObject(f3);
}

TEST_F(Vst3Test, ComponentAndControllerAnswerTheirInterfacesOnly) {
    auto p = instance();
    ASSERT_TRUE(p->ready());
    // Starts non-null so that the null check after the refused query proves the call wrote null,
    // and did not merely leave the pointer alone.
    void* obj = reinterpret_cast<void*>(1);
    static constexpr const v3_tuid kStranger = V3_ID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    EXPECT_EQ(unknown(p->component).query_interface(p->component, kStranger, &obj), V3_NO_INTERFACE);
    EXPECT_EQ(obj, nullptr);
    // The component does have this interface, so the refusal can come only from the null result
    // pointer.
    EXPECT_EQ(unknown(p->component).query_interface(p->component, v3_audio_processor_iid, nullptr), V3_INVALID_ARG);
    EXPECT_EQ(unknown(p->controller).query_interface(p->controller, v3_audio_processor_iid, &obj), V3_NO_INTERFACE);
    EXPECT_NE(p->units, nullptr);
    // Every face of one object shares its count.
    auto** proc = queryAs<v3_audio_processor>(p->component, v3_audio_processor_iid);
    // The test takes three references (the query, this ref, the next one) and gives three back. If
    // the count was n at the start, before is n + 2, the next ref answers n + 3, and the three
    // releases answer n + 2, n + 1 and n, which leaves the instance its own references to release
    // later.
    const uint32_t before = unknown(p->component).ref(p->component);
    EXPECT_EQ(unknown(proc).ref(proc), before + 1);
    EXPECT_EQ(releaseObject(proc), before);
    EXPECT_EQ(releaseObject(proc), before - 1);
    EXPECT_EQ(releaseObject(p->component), before - 2);
    // Bus layout: one stereo bus each way, mono input offered, mono output refused.
    const v3_component& c = baseApi<v3_component>(p->component);
    EXPECT_EQ(c.get_bus_count(p->component, V3_AUDIO, V3_INPUT), 1);
    EXPECT_EQ(c.get_bus_count(p->component, V3_EVENT, V3_INPUT), 0);
    v3_bus_info bus{};
    ASSERT_EQ(c.get_bus_info(p->component, V3_AUDIO, V3_OUTPUT, 0, &bus), V3_OK);
    EXPECT_EQ(bus.channel_count, 2);
    v3_speaker_arrangement mono = V3_SPEAKER_M, stereo = V3_SPEAKER_L | V3_SPEAKER_R;
    const v3_audio_processor& a = api<v3_audio_processor>(p->processor);
    // The refused layout is tried before the accepted one, and the bus is read again afterwards to
    // show that mono input took effect. The instance belongs to this test, so the changed layout
    // reaches no other.
    EXPECT_EQ(a.set_bus_arrangements(p->processor, &mono, 1, &mono, 1), V3_FALSE);
    EXPECT_EQ(a.set_bus_arrangements(p->processor, &mono, 1, &stereo, 1), V3_OK);
    ASSERT_EQ(c.get_bus_info(p->component, V3_AUDIO, V3_INPUT, 0, &bus), V3_OK);
    EXPECT_EQ(bus.channel_count, 1);
    EXPECT_EQ(a.can_process_sample_size(p->processor, V3_SAMPLE_64), V3_FALSE);
}

TEST_F(Vst3Test, ParametersFollowTheTableWithProgramAndBypassAfterThem) {
    auto p = instance();
    const v3_edit_controller& c = ctrl(*p);
    // The table's rows come first, then the program at 48 and the bypass at 49. The tests use
    // these two ids and the total of 50 as plain numbers, so a change in the number of rows means
    // changing them throughout.
    ASSERT_EQ(c.get_parameter_count(p->controller), 50);
    for (int i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(i);
        const ParamInfo& row = parameterTable()[static_cast<size_t>(i)];
        v3_param_info info{};
        ASSERT_EQ(c.get_parameter_info(p->controller, i, &info), V3_OK);
        EXPECT_EQ(info.param_id, static_cast<v3_param_id>(i));
        EXPECT_EQ(utf16(info.title), row.name);
        EXPECT_EQ(utf16(info.units), row.unit);
        EXPECT_EQ(info.default_normalised_value, row.defaultValue);
        // VST3 counts the steps between values, not the values: a choice of 5 has 4 steps, a
        // switch has 1, and 0 marks a continuous parameter.
        EXPECT_EQ(info.step_count, row.kind == ParamKind::Choice ? row.choices - 1 : row.kind == ParamKind::Switch ? 1 : 0);
        EXPECT_TRUE(info.flags & V3_PARAM_CAN_AUTOMATE);
        // A fresh controller holds factory preset 0, before a host has sent it anything. The
        // comparison is exact, without a tolerance.
        EXPECT_EQ(c.get_parameter_normalised(p->controller, info.param_id), factoryPreset(0).values[i]);
    }
    v3_param_info program{}, bypass{};
    ASSERT_EQ(c.get_parameter_info(p->controller, 48, &program), V3_OK);
    ASSERT_EQ(c.get_parameter_info(p->controller, 49, &bypass), V3_OK);
    EXPECT_TRUE(program.flags & V3_PARAM_PROGRAM_CHANGE);
    // 159 steps make 160 programs, so program k has the normalised value k / 159. The tests below
    // rely on this: 75 / 159.0 selects program 75.
    EXPECT_EQ(program.step_count, 159);
    EXPECT_TRUE(bypass.flags & V3_PARAM_IS_BYPASS);
    EXPECT_EQ(bypass.step_count, 1);
    v3_param_info none{};
    EXPECT_NE(c.get_parameter_info(p->controller, 50, &none), V3_OK);
    EXPECT_NE(c.get_parameter_info(p->controller, -1, &none), V3_OK);
}

// Texts come from the value asked for; a text handed back gives its value again.
TEST_F(Vst3Test, TextsAreTheTablesAndReadBack) {
    auto p = instance();
    const v3_edit_controller& c = ctrl(*p);
    // parameterText takes the delay mode beside the value, so the expected texts need the mode the
    // fresh controller is in, which is that of preset 0.
    const int delayMode = parameterChoice(param::F_Mode, factoryPreset(0).values[param::F_Mode]);
    for (int i = 0; i < kNumParams; ++i) {
        SCOPED_TRACE(parameterTable()[static_cast<size_t>(i)].name);
        const ParamInfo& row = parameterTable()[static_cast<size_t>(i)];
        // A continuous parameter is sampled at three points. Switches and choices are tested on
        // their exact positions instead, because the round trip through the plain value below has
        // to give back the very same number.
        std::vector<double> values = {0.0, 0.25, 1.0};
        if (row.kind == ParamKind::Switch) values = {0.0, 1.0};
        if (row.kind == ParamKind::Choice) {
            values.clear();
            for (int k = 0; k < row.choices; ++k) values.push_back(choiceValue(k, row.choices));
        }
        for (double v : values) {
            v3_str_128 text{};
            ASSERT_EQ(c.get_parameter_string_for_value(p->controller, i, v, text), V3_OK);
            EXPECT_EQ(utf16(text), parameterText(i, static_cast<float>(v), delayMode));
            double back = -1.0;
            ASSERT_EQ(c.get_parameter_value_for_string(p->controller, i, text, &back), V3_OK) << utf16(text);
            v3_str_128 again{};
            c.get_parameter_string_for_value(p->controller, i, back, again);
            // Texts are compared here, not values: a text shows a rounded number, so the value
            // read back may differ slightly from v as long as it displays the same.
            EXPECT_EQ(utf16(again), utf16(text));
            if (row.kind != ParamKind::Continuous) {
                const double plain = c.normalised_parameter_to_plain(p->controller, i, v);
                EXPECT_EQ(c.plain_parameter_to_normalised(p->controller, i, plain), v);
            }
        }
    }
    v3_str_128 text{};
    ASSERT_EQ(c.get_parameter_string_for_value(p->controller, 49, 1.0, text), V3_OK);
    EXPECT_EQ(utf16(text), "On");
    toUtf16("no such text", text);
    double v = 0.0;
    // A text that matches no choice must answer V3_FALSE, not merely something other than V3_OK.
    EXPECT_EQ(c.get_parameter_value_for_string(p->controller, param::P_Mode, text, &v), V3_FALSE);
}

TEST_F(Vst3Test, ProgramsAreListedAndSettingOneUpdatesTheControllersValues) {
    auto p = instance();
    const v3_edit_controller& c = ctrl(*p);
    const v3_unit_information& u = api<v3_unit_information>(p->units);
    ASSERT_EQ(u.get_program_list_count(p->units), 1);
    v3_program_list_info list{};
    ASSERT_EQ(u.get_program_list_info(p->units, 0, &list), V3_OK);
    EXPECT_EQ(list.programCount, kNumPresets);
    v3_unit_info root{};
    ASSERT_EQ(u.get_unit_info(p->units, 0, &root), V3_OK);
    // The root unit has to name the list by its id, as this link is how a host finds the programs
    // that belong to the plug-in.
    EXPECT_EQ(root.program_list_id, list.id);
    for (int k = 0; k < kNumPresets; ++k) {
        v3_str_128 name{};
        ASSERT_EQ(u.get_program_name(p->units, list.id, k, name), V3_OK);
        EXPECT_EQ(utf16(name), factoryPreset(k).name);
        v3_str_128 text{};
        // The program parameter's text and the program list are two ways to the same name, and
        // hosts may use either, so both are held to the preset table.
        c.get_parameter_string_for_value(p->controller, 48, k / 159.0, text);
        EXPECT_EQ(utf16(text), factoryPreset(k).name);
    }
    // Setting up the instance may already have recorded restarts. Clearing them makes sure that
    // the entry checked at the end comes from the program change.
    p->handler.restarts.clear();
    // This goes to the controller alone, with no process call, so the values read next show that
    // the controller itself expands a program into its parameters.
    ASSERT_EQ(c.set_parameter_normalised(p->controller, 48, 75 / 159.0), V3_OK);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(c.get_parameter_normalised(p->controller, i), factoryPreset(75).values[i]) << i;
    ASSERT_FALSE(p->handler.restarts.empty());
    EXPECT_TRUE(p->handler.restarts.back() & V3_RESTART_PARAM_VALUES_CHANGED);
}

// The program reaches the component through process, as the host sends it: the state then
// names it and holds its values.
TEST_F(Vst3Test, ProgramChangeReachesTheComponent) {
    auto p = instance();
    // setParameter also sends the value through process. The check then reads the component's
    // state and not the controller's, so a program that stopped at the controller would fail here.
    p->setParameter(48, 40 / 159.0);
    PluginState s;
    const std::string text = p->componentState();
    ASSERT_EQ(readStateChunk(text.data(), text.size(), s), ChunkRead::Loaded);
    EXPECT_EQ(s.program, 40);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(s.values[static_cast<size_t>(i)], factoryPreset(40).values[i]) << i;
}

TEST_F(Vst3Test, BothStatesRoundTripIntoFreshObjectsWithIdenticalOutput) {
    auto a = instance();
    // The program has to come first: it sets the whole table of values and would overwrite Drive
    // and F_Mode if it followed them.
    a->setParameter(48, 121 / 159.0);
    a->setParameter(param::Drive, 0.8);
    a->setParameter(param::F_Mode, 1.0);
    const std::string component = a->componentState();
    const std::string controller = a->controllerState();
    ASSERT_FALSE(component.empty());
    ASSERT_FALSE(controller.empty());

    auto b = instance();
    // The component's state goes in first, as it also fills the controller; the controller's own
    // state follows and has the last word. Both are then written out again and compared as whole
    // texts.
    ASSERT_TRUE(b->loadComponentState(component));
    ASSERT_TRUE(b->loadControllerState(controller));
    EXPECT_EQ(b->componentState(), component);
    EXPECT_EQ(b->controllerState(), controller);
    for (v3_param_id id = 0; id < 50; ++id)
        EXPECT_EQ(ctrl(*b).get_parameter_normalised(b->controller, id), ctrl(*a).get_parameter_normalised(a->controller, id))
            << id;

    // A fresh pair from the same state renders what a fresh pair of the first state renders.
    auto c = instance();
    ASSERT_TRUE(c->loadComponentState(component));
    auto d = instance();
    ASSERT_TRUE(d->loadComponentState(b->componentState()));
    const Signal in(48000);
    EXPECT_TRUE(renderVst3(*c, in, 512) == renderVst3(*d, in, 512));

    // Refused texts change nothing.
    EXPECT_FALSE(b->loadComponentState("ORVANEZEPHYL_V9:0:"));
    EXPECT_EQ(b->componentState(), component);
}

// The same state through the VST 2 plug-in and the VST3 module renders the same bits, and a
// chunk travels between the formats unchanged.
TEST_F(Vst3Test, OutputEqualsTheVst2PathAtTheSameBlockSize) {
    for (int program : {0, 40, 75, 121, 158}) {
        SCOPED_TRACE(program);
        Vst2Plugin vst2(vst2Path(), kRate);
        ASSERT_TRUE(vst2.loaded()) << vst2Path();
        // The VST 2 plug-in selects the program and writes the chunk, which then travels to the
        // VST3 component and back. Both sides render from the same text, so a difference in the
        // output cannot come from different settings.
        vst2.dispatch(vst2::kSetProgram, 0, program, nullptr, 0.0f);
        const std::string chunk = vst2.chunk();
        auto p = instance();
        ASSERT_TRUE(p->loadComponentState(chunk));
        EXPECT_EQ(p->componentState(), chunk);
        ASSERT_TRUE(vst2.setChunk(p->componentState()));
        vst2.dispatch(vst2::kMainsChanged, 0, 0, nullptr, 0.0f);
        vst2.dispatch(vst2::kMainsChanged, 0, 1, nullptr, 0.0f);
        // The seed follows the program, so the five programs are compared on five different noise
        // signals.
        const Signal in(24000, static_cast<uint32_t>(program + 1));
        for (int32_t block : {512, 97}) {
            SCOPED_TRACE(block);
            // Both plug-ins are switched off and on at the same point before each pass, so that
            // what the 512-frame pass left behind is treated alike on both sides. A restart on one
            // side alone could make the 97-frame pass differ.
            vst2.dispatch(vst2::kMainsChanged, 0, 0, nullptr, 0.0f);
            vst2.dispatch(vst2::kMainsChanged, 0, 1, nullptr, 0.0f);
            baseApi<v3_component>(p->component).set_active(p->component, 0);
            baseApi<v3_component>(p->component).set_active(p->component, 1);
            const Output out = renderVst3(*p, in, block);
            EXPECT_TRUE(renderVst2(vst2, in, block) == out);
            // Without this, two plug-ins that merely copied their input would pass the comparison
            // above.
            EXPECT_NE(std::memcmp(out.left.data(), in.left.data(), in.left.size() * 4), 0); // the effect sounds
        }
    }
}

// A change at sample 100 of a 512-frame block sounds as a VST 2 host setting it between a
// 100-frame and a 412-frame block; the host's transport reaches both the same way.
TEST_F(Vst3Test, ParameterChangesLandAtTheirSample) {
    Vst2Plugin vst2(vst2Path(), kRate);
    ASSERT_TRUE(vst2.loaded());
    auto p = instance();
    TimeInfo time{true, 128.0, 8.0, true};
    vst2.time = time;
    const Signal in(512 * 8);
    Output a(in.left.size()), b(in.left.size());
    for (size_t blockStart = 0; blockStart < in.left.size(); blockStart += 512) {
        // Alternates between blocks, 0.1 at frame 0, 0.9 at 512, 0.1 at 1024, so that each block
        // really changes both parameters from what the block before it left.
        const float value = blockStart % 1024 ? 0.9f : 0.1f;
        ParamChanges changes;
        changes.add(param::P_Freq, 100, value);
        // The double difference is exact, and rounding it to float gives the same number as the
        // float subtraction 1.0f - value used on the VST 2 side.
        changes.add(param::DryWet, 300, 1.0 - value);
        const size_t i = blockStart;
        TimeInfo t = time;
        // The position at the block's start, computed from the frame count and not added up block
        // by block, so rounding errors do not grow. Frame 512 gives 8.0 + 0.0228 quarter notes.
        t.ppq = time.ppq + static_cast<double>(blockStart) / kRate * time.tempo / 60.0;
        ASSERT_EQ(p->process(&in.left[i], &in.right[i], &a.left[i], &a.right[i], 512, &changes, t), V3_OK);
        // VST 2 parameter calls carry no sample offset, so the block is cut at the changes into
        // 100, 200 and 212 frames. Each segment moves the position on by its own start: the one at
        // frame 100 lies 100 / 48000 * 128 / 60, about 0.0044 quarter notes, after the block's.
        auto vst2Segment = [&](size_t from, size_t to) {
            vst2.time.ppq = t.ppq + static_cast<double>(from) / kRate * time.tempo / 60.0;
            vst2.process(&in.left[i + from], &in.right[i + from], &b.left[i + from], &b.right[i + from],
                         static_cast<int32_t>(to - from));
        };
        vst2Segment(0, 100);
        vst2.setParameter(param::P_Freq, value);
        vst2Segment(100, 300);
        vst2.setParameter(param::DryWet, 1.0f - value);
        vst2Segment(300, 512);
    }
    EXPECT_TRUE(a == b);
    // The same blocks with the changes at sample 0 sound different: the offsets matter.
    auto q = instance();
    Output c(in.left.size());
    for (size_t i = 0; i < in.left.size(); i += 512) {
        const float value = i % 1024 ? 0.9f : 0.1f;
        ParamChanges changes;
        changes.add(param::P_Freq, 0, value);
        changes.add(param::DryWet, 0, 1.0 - value);
        // The values and the transport match the first run, so the offsets are the only thing that
        // can make c differ from a.
        TimeInfo t = time;
        t.ppq = time.ppq + static_cast<double>(i) / kRate * time.tempo / 60.0;
        q->process(&in.left[i], &in.right[i], &c.left[i], &c.right[i], 512, &changes, t);
    }
    EXPECT_FALSE(a == c);
}

TEST_F(Vst3Test, BypassPassesTheInputAndIsKeptInTheState) {
    auto p = instance();
    const Signal in(2048);
    p->setParameter(49, 1.0);
    const Output out = renderVst3(*p, in, 256);
    // The comparison starts at the first sample, so the switch to bypass has to be complete within
    // what setParameter processed; a fade reaching into this render would fail.
    EXPECT_EQ(std::memcmp(out.left.data(), in.left.data(), in.left.size() * 4), 0);
    EXPECT_EQ(std::memcmp(out.right.data(), in.right.data(), in.right.size() * 4), 0);
    auto q = instance();
    ASSERT_TRUE(q->loadComponentState(p->componentState()));
    EXPECT_EQ(ctrl(*q).get_parameter_normalised(q->controller, 49), 1.0);
    p->setParameter(49, 0.0);
    // The same input now has to come out differently, which shows that the equality above was the
    // bypass at work and not an effect that happened to be transparent.
    EXPECT_FALSE(renderVst3(*p, in, 256) == out);
}

TEST_F(Vst3Test, LatencyTailAndSampleRates) {
    auto p = instance();
    const v3_audio_processor& a = api<v3_audio_processor>(p->processor);
    EXPECT_EQ(a.get_latency_samples(p->processor), 0u); // the core adds none today
    // The largest 32-bit value is how VST3 states an infinite tail.
    EXPECT_EQ(a.get_tail_samples(p->processor), 0xFFFFFFFFu);
    struct Case {
        double rate;
        bool accepted;
    };
    // Both limits are tried on either side: 8000 and 768000 are accepted, one hertz beyond is not.
    // NaN needs its own case, because it compares false with both limits and would slip through a
    // plain check for too low or too high.
    for (const Case& k : {Case{7999.0, false}, Case{8000.0, true}, Case{768000.0, true}, Case{768001.0, false},
                          Case{NAN, false}, Case{INFINITY, false}, Case{44100.0, true}}) {
        v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 512, k.rate};
        EXPECT_EQ(a.setup_processing(p->processor, &setup) == V3_OK, k.accepted) << k.rate;
    }
    v3_process_setup doubles{V3_REALTIME, V3_SAMPLE_64, 512, 48000.0};
    EXPECT_NE(a.setup_processing(p->processor, &doubles), V3_OK);
}

// Nulls, ids out of range, NaN and denormal values, odd block sizes and calls out of order, in
// the host's usual floating-point state and with exceptions unmasked: every call answers, the
// host's state comes back unchanged from each, nothing reaches the shield log, every value the
// controller reads back is clean and the output stays finite.
class Vst3Hostile : public Vst3Test, public ::testing::WithParamInterface<hostile::HostMode> {
  protected:
    // Built with the fixture object, so it exists before SetUp loads the module and the log can be
    // checked for the module's whole time in the test.
    TempAppData appData;
};

TEST_P(Vst3Hostile, SeededHostileCallsAreAnswered) {
    // fp.call wraps the plug-in calls, counting them and noting those that change the
    // floating-point state. A new call added outside it would escape both totals checked at the
    // end.
    hostile::HostFp fp(GetParam().unmasked);
    std::mt19937 rng(20240);
    const std::vector<float> floats = hostile::hostileFloats();
    const std::vector<double> doubles = hostile::hostileDoubles();
    auto p = fp.call([&] { return instance(); });
    const v3_edit_controller& c = ctrl(*p);
    const v3_audio_processor& a = api<v3_audio_processor>(p->processor);
    const v3_component& comp = baseApi<v3_component>(p->component);
    // The instance is set up for 4096 frames at first while a round asks for 0 to 4098, so empty
    // blocks and blocks above the maximum both occur. The buffers cover the largest request.
    std::vector<float> inL(4099), inR(4099), outL(4099), outR(4099);
    for (int round = 0; round < 2000; ++round) {
        // Ids run from 0 to 59: the 50 real ones and ten that do not exist.
        const auto id = static_cast<v3_param_id>(rng() % 60);
        const double v = doubles[rng() % doubles.size()];
        const float f = floats[rng() % floats.size()];
        switch (rng() % 9) {
        case 0: fp.call([&] { return c.set_parameter_normalised(p->controller, id, v); }); break;
        case 1: {
            v3_str_128 text{};
            fp.call([&] { return c.get_parameter_string_for_value(p->controller, id, v, text); });
            fp.call([&] { return c.get_parameter_string_for_value(p->controller, id, v, nullptr); });
            // In half of the rounds the text goes back as the controller wrote it, in the others a
            // hostile one replaces it.
            if (rng() % 2) toUtf16(hostile::hostileTexts()[rng() % hostile::hostileTexts().size()], text);
            double out = 0;
            fp.call([&] { return c.get_parameter_value_for_string(p->controller, id, text, &out); });
            fp.call([&] { return c.get_parameter_value_for_string(p->controller, id, nullptr, &out); });
            break;
        }
        case 2: {
            ParamChanges changes;
            const int32_t frames = static_cast<int32_t>(rng() % 4099);
            for (int k = 0; k < 5; ++k)
                changes.add(id + static_cast<v3_param_id>(k), static_cast<int32_t>(rng() % 5000) - 100,
                            doubles[rng() % doubles.size()]);
            const TimeInfo time{true, v, v, true};
            fp.call([&] { return p->process(inL.data(), inR.data(), outL.data(), outR.data(), frames, &changes, time); });
            // The input is silent and the buffers start at zero, so a non-finite sample has to
            // come from the plug-in, and a refused call that writes nothing still passes.
            for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(std::isfinite(outL[static_cast<size_t>(i)]));
            break;
        }
        case 3: {
            // Built by hand and sent straight to the processor, because the data announces an
            // output bus whose buffer pointer is null.
            v3_process_data data{};
            data.nframes = static_cast<int32_t>(rng() % 64);
            data.num_output_buses = 1; // but no buffers
            fp.call([&] { return a.process(p->processor, &data); });
            fp.call([&] { return a.process(p->processor, nullptr); });
            break;
        }
        case 4: {
            // A later round may find the component inactive, so the process calls are also tried
            // in that state.
            const bool on = rng() % 2;
            fp.call([&] { return comp.set_active(p->component, on); });
            break;
        }
        case 5: {
            // The maximum block ranges from 0 to 8999. Scaling v in half of the rounds turns
            // values between 0 and 1 into plausible rates, 0.5 into 48000, so that some set-ups
            // can be accepted too.
            v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, static_cast<int32_t>(rng() % 9000),
                                   rng() % 2 ? v * 96000.0 : v};
            fp.call([&] { return a.setup_processing(p->processor, &setup); });
            fp.call([&] { return a.setup_processing(p->processor, nullptr); });
            break;
        }
        case 6: {
            std::string junk(rng() % 300, '\0');
            for (char& ch : junk) ch = static_cast<char>(rng());
            // The prefix lets some of the junk get past a check of the first characters and into
            // the parsing behind it. Half of the rounds then use a prepared payload instead.
            if (rng() % 2) junk = "ORVANEZEPHYL_V2:" + junk;
            if (rng() % 2) {
                const std::vector<std::string> payloads = hostile::hostileStatePayloads();
                junk = payloads[rng() % payloads.size()];
            }
            fp.call([&] { return p->loadComponentState(junk); });
            fp.call([&] { return p->loadControllerState(junk); });
            fp.call([&] { return comp.set_state(p->component, nullptr); });
            fp.call([&] { return c.set_state(p->controller, nullptr); });
            break;
        }
        case 7: {
            v3_param_info info{};
            // The index runs from -5 to 54 and so passes both ends of the 50 parameters.
            fp.call([&] { return c.get_parameter_info(p->controller, static_cast<int32_t>(id) - 5, &info); });
            fp.call([&] { return c.get_parameter_info(p->controller, static_cast<int32_t>(id), nullptr); });
            fp.call([&] { return c.normalised_parameter_to_plain(p->controller, id, v); });
            const double plain = rng() % 2 ? v : static_cast<double>(f) * 1e9;
            fp.call([&] { return c.plain_parameter_to_normalised(p->controller, id, plain); });
            break;
        }
        default: {
            const v3_unit_information& u = api<v3_unit_information>(p->units);
            v3_str_128 name{};
            const auto list = static_cast<int32_t>(rng() % 3);
            // Programs run from -20 to 179, beyond both ends of the 160 that exist.
            const auto program = static_cast<int32_t>(rng() % 200) - 20;
            fp.call([&] { return u.get_program_name(p->units, list, program, name); });
            fp.call([&] { return u.get_program_name(p->units, 1, 0, nullptr); });
            break;
        }
        }
    }
    for (v3_param_id id = 0; id < 50; ++id) {
        const double got = fp.call([&] { return c.get_parameter_normalised(p->controller, id); });
        EXPECT_TRUE(hostile::cleanUnit(got)) << id << " " << got;
    }
    // The random rounds can leave the component inactive or set up with another rate and block
    // size. An ordinary set-up and activation come first, so that this last render shows a plug-in
    // working normally after all the calls.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 512, kRate};
    ASSERT_EQ(fp.call([&] { return a.setup_processing(p->processor, &setup); }), V3_OK);
    fp.call([&] { return comp.set_active(p->component, 1); });
    const Signal in(4096);
    Output out(in.left.size());
    for (size_t pos = 0; pos < in.left.size(); pos += 333) {
        const auto n = static_cast<int32_t>(std::min<size_t>(333, in.left.size() - pos));
        ASSERT_EQ(fp.call([&] { return p->process(&in.left[pos], &in.right[pos], &out.left[pos], &out.right[pos], n); }), V3_OK);
    }
    for (float s : out.left) ASSERT_TRUE(std::isfinite(s));
    // Taking the instance down inside fp.call counts its release as well, and puts it before the
    // check of the log.
    fp.call([&] { p.reset(); });
    EXPECT_GT(fp.calls, 2000);
    EXPECT_EQ(fp.changed, 0) << "calls that left the host's floating-point state changed";
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldLogText(appData);
}

// Denormal and NaN bit patterns on every way a value comes in (parameter changes in process,
// setParamNormalized, typed texts, both states): what the controller reads back is clean.
TEST_P(Vst3Hostile, HostileValuesReadBackCleanOnEveryPath) {
    hostile::HostFp fp(GetParam().unmasked);
    auto p = fp.call([&] { return instance(); });
    const v3_edit_controller& c = ctrl(*p);
    // One buffer serves as both inputs and both outputs, so processing happens in place. Each
    // round's output feeds the next, and a bad sample would carry on.
    std::vector<float> buffer(64, 0.1f);
    auto allClean = [&](const char* path, double v) {
        for (v3_param_id id = 0; id < 50; ++id) {
            const double got = fp.call([&] { return c.get_parameter_normalised(p->controller, id); });
            if (!hostile::cleanUnit(got)) {
                ADD_FAILURE() << path << " " << v << ": parameter " << id << " reads " << got;
                // Stops at the first bad parameter, which keeps one fault from printing up to 50
                // failures. The failure is not fatal, so the remaining values are still tried.
                return;
            }
        }
    };
    for (double v : hostile::hostileDoubles()) {
        for (v3_param_id id = 0; id < 50; ++id) fp.call([&] { return c.set_parameter_normalised(p->controller, id, v); });
        allClean("setParamNormalized", v);
        ParamChanges changes;
        // Each id doubles as its offset, 0 to 49, which keeps all the points inside the 64-frame
        // block and no two on the same sample.
        for (v3_param_id id = 0; id < 50; ++id) changes.add(id, static_cast<int32_t>(id), v);
        fp.call([&] { return p->process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), 64, &changes); });
        for (float s : buffer) ASSERT_TRUE(hostile::finiteSample(s)) << v;
        // The component's values, as a host restoring the controller from it sees them.
        const std::string state = fp.call([&] { return p->componentState(); });
        EXPECT_TRUE(hostile::stateTextValuesClean(state)) << v << ": " << state;
        // The parameter changes went to the component, while allClean reads the controller; the
        // state text carries the component's values across before the next check.
        fp.call([&] { return p->loadControllerState(state); });
        allClean("parameter change", v);
    }
    for (const std::string& text : hostile::hostileTexts()) {
        v3_str_128 utf{};
        toUtf16(text, utf);
        for (v3_param_id id = 0; id < 50; ++id) {
            double got = 0.25;
            const bool parsed = fp.call([&] { return c.get_parameter_value_for_string(p->controller, id, utf, &got); }) == V3_OK;
            // Refusing a text is a valid answer. The value counts only when the controller claims
            // to have understood the text.
            EXPECT_TRUE(!parsed || hostile::cleanUnit(got)) << text << " id " << id << " gave " << got;
        }
    }
    for (const std::string& payload : hostile::hostileStatePayloads()) {
        fp.call([&] { return p->loadComponentState(payload); });
        allClean("component state", 0);
        fp.call([&] { return p->loadControllerState(payload); });
        allClean("controller state", 0);
    }
    fp.call([&] { p.reset(); });
    EXPECT_EQ(fp.changed, 0);
}

// Runs the class's tests once per floating-point mode. The mode's name becomes part of the test
// name, so GoogleTest needs it to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(FpStates, Vst3Hostile, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });

// The count is shared by every face; the last release answers 0 (and frees the object: the
// sanitizer builds check that nothing outlives it). Unknown classes are refused.
TEST_F(Vst3Test, CreateCountsReferencesAndRefusesUnknownClasses) {
    const v3_plugin_factory& f = factoryApi(module->factory);
    for (int32_t index : {0, 1}) {
        v3_class_info info{};
        ASSERT_EQ(f.get_class_info(module->factory, index, &info), V3_OK);
        void* obj = nullptr;
        ASSERT_EQ(f.create_instance(module->factory, info.class_id, v3_funknown_iid, &obj), V3_OK);
        // create_instance hands over one reference, so the first ref answers 2 and the two
        // releases 1 and 0. The object is never initialised, so this also covers a host that
        // creates an object and drops it again.
        EXPECT_EQ(unknown(obj).ref(obj), 2u);
        EXPECT_EQ(releaseObject(obj), 1u);
        EXPECT_EQ(releaseObject(obj), 0u);
    }
    static constexpr const v3_tuid kNoClass = V3_ID(1, 2, 3, 4);
    // Non-null again, so that the null found after the refused creation was written by the
    // factory.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NE(f.create_instance(module->factory, kNoClass, v3_component_iid, &obj), V3_OK);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f.create_instance(module->factory, kNoClass, v3_component_iid, nullptr), V3_INVALID_ARG);
}

// Hosts load and unload a module many times while scanning, some with floating-point exceptions
// unmasked: every round gives back what it took, and every step gives back the host's state.
class Vst3Loading : public ::testing::TestWithParam<hostile::HostMode> {};

TEST_P(Vst3Loading, LoadUnloadLoopGivesEverythingBack) {
    hostile::HostFp fp(GetParam().unmasked);
    const std::string path = vst3Path();
    const Signal in(1024);
    size_t handlesAfterFirst = 0;
    for (int round = 0; round < 40; ++round) {
        {
            // Holding both in optionals lets construction and destruction run inside fp.call. The
            // module is declared first, so if an assertion leaves the round early, the instance is
            // still destroyed before it.
            std::optional<Vst3Module> module;
            fp.call([&] { module.emplace(path); });
            ASSERT_TRUE(module->loaded()) << module->error;
            std::optional<Vst3Instance> p;
            fp.call([&] { p.emplace(*module, kRate); });
            ASSERT_TRUE(p->ready());
            Output out(in.left.size());
            ASSERT_EQ(fp.call([&] { return p->process(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 1024); }),
                      V3_OK);
            // The instance has to go first: its release functions lie in the module, and unloading
            // the module before it would leave those calls pointing at unmapped code.
            fp.call([&] { p.reset(); });
            fp.call([&] { module.reset(); });
        }
        // The baseline is taken after the first round, not before it, so that handles the process
        // keeps from a first load do not count as lost. The other 39 rounds must add none.
        if (round == 0) handlesAfterFirst = processHandleCount();
    }
    EXPECT_EQ(processHandleCount(), handlesAfterFirst);
    // The system loader counts how often a module is opened, so a single round that failed to
    // close it would leave it mapped here.
    EXPECT_FALSE(moduleMapped(path));
    EXPECT_EQ(fp.changed, 0) << "of " << fp.calls << " calls";
}

INSTANTIATE_TEST_SUITE_P(FpStates, Vst3Loading, ::testing::ValuesIn(hostile::kHostModes),
                         [](const ::testing::TestParamInfo<hostile::HostMode>& info) { return info.param.name; });

#if defined(_WIN32)
// The editor embeds in a host window through the view the controller creates, at 1280 x 760,
// and leaves it again when removed.
TEST_F(Vst3Test, EditorViewEmbedsInTheHostsWindow) {
    auto p = instance();
    const v3_edit_controller& c = ctrl(*p);
    EXPECT_EQ(c.create_view(p->controller, "no such view"), nullptr);
    v3_plugin_view** view = c.create_view(p->controller, "editor");
    ASSERT_NE(view, nullptr);
    const v3_plugin_view& v = api<v3_plugin_view>(view);
    EXPECT_EQ(v.is_platform_type_supported(view, "HWND"), V3_OK);
    EXPECT_NE(v.is_platform_type_supported(view, "X11EmbedWindowID"), V3_OK);
    v3_view_rect size{};
    ASSERT_EQ(v.get_size(view, &size), V3_OK);
    EXPECT_EQ(size.right - size.left, 1280);
    EXPECT_EQ(size.bottom - size.top, 760);
    // The first view is still held at this point, which is what makes the controller refuse a
    // second one.
    EXPECT_EQ(c.create_view(p->controller, "editor"), nullptr); // one view at a time
    testhost::ParentWindow parent;
    ASSERT_NE(parent.handle(), nullptr);
    ASSERT_EQ(v.attached(view, parent.handle(), "HWND"), V3_OK);
    // Window messages are handled only while the test pumps them, so the editor gets time to
    // create its child window, and after removal to take it away.
    testhost::pumpMessagesFor(100);
    EXPECT_NE(parent.firstChild(), nullptr);
    EXPECT_EQ(v.removed(view), V3_OK);
    testhost::pumpMessagesFor(50);
    EXPECT_EQ(parent.firstChild(), nullptr);
    // The view is released after it has left the window. An answer of 0 shows that the test held
    // the last reference and that neither the controller nor the window kept one.
    EXPECT_EQ(releaseObject(view), 0u);
}
#endif
