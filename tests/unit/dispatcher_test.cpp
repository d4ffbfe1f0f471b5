/*
 * Drives a VST2 effect descriptor through its function pointers, as a host does, and checks the
 * return codes, texts and audio buffers that come back. Most tests share a fixture that creates a
 * descriptor, sends opcodes through call() and reads strings through text(). Where the return code
 * can't show the outcome, a test asks the dispatcher again or reaches the engine state with
 * instanceOf. Ending a descriptor takes two steps in order: kClose detaches the instance, then the
 * caller deletes the descriptor itself.
 */
#include "formats/vst2/host_interface.h"
#include "editor/editor_platform.h"
#include "formats/vst2/plugin_instance.h"
#include "zephyl_version.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace zephyl;

namespace {
// GoogleTest builds a new fixture for each test, so programs, parameters and rates set in one
// don't reach the next. The destructor must send kClose before the delete, because the dispatcher
// pointer is read from the descriptor itself.
struct DispatcherFixture : ::testing::Test {
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    ~DispatcherFixture() override {
        e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
        delete e;
    }
    intptr_t call(int32_t op, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    // The buffer starts full of 'x', so the handler has to write its own terminator and leftover
    // zeros can't pass for an empty text. Use this only for requests that answer 1; refused ones
    // go through call() directly.
    std::string text(int32_t op, int32_t index = 0) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(call(op, index, 0, buffer), 1) << op;
        return buffer;
    }
};
} // namespace

TEST_F(DispatcherFixture, DescriptorHasTheAdvertisedShape) {
    EXPECT_EQ(e->magic, vst2::kEffectMagic);
    EXPECT_EQ(e->uniqueID, vst2::fourCC('O', 'Z', 'P', 'L'));
    EXPECT_EQ(e->numParams, 48);
    EXPECT_EQ(e->numPrograms, 160);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, 0x30); // natively no platform layer opens an editor
    EXPECT_EQ(e->version, ZEPHYL_VERSION_VST2);
    // Both entries hold the same function, so the tests that call processReplacing cover process
    // as well.
    EXPECT_EQ(e->process, e->processReplacing);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(e->object, e->user);
}

// The editor flag follows the platform layer: set where it can open an editor (the Windows DLL).
TEST(DispatcherEditorFlag, SetWhenThePlatformCanOpenAnEditor) {
    // The hooks are shared by the whole process, so a copy is kept to put back. The opener only
    // has to be set while the descriptor is created: the flag is on although this one would return
    // false.
    const PlatformHooks saved = platformHooks();
    platformHooks().openEditor = [](EditorSession&, void*) { return false; };
    vst2::AEffect* effect = createPluginDescriptor(nullptr);
    // Restored before the expectation, so even a failure leaves no opener behind for tests that
    // expect flags of 0x30.
    platformHooks() = saved;
    EXPECT_EQ(effect->flags, 0x31);
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0.0f);
    delete effect;
}

TEST_F(DispatcherFixture, IdentityStrings) {
    EXPECT_EQ(text(vst2::kGetEffectName), "OrvaneZephyl");
    EXPECT_EQ(text(vst2::kGetVendorString), "Orvane Audio LLC");
    EXPECT_EQ(text(vst2::kGetProductString), "OrvaneZephyl Hybrid Modulator");
    EXPECT_EQ(call(vst2::kGetVendorVersion), ZEPHYL_VERSION_VST2);
    EXPECT_EQ(call(vst2::kGetPlugCategory), 1);
    EXPECT_EQ(call(vst2::kOpen), 1);
    EXPECT_EQ(call(vst2::kEditIdle), 1);
}

// The integer a host shows and the text the editor, reports and the renderer show are one
// version: "3.2.0" is 3200 in both integer fields, one digit per part.
TEST_F(DispatcherFixture, BothVersionFieldsAreTheProductVersion) {
    int major = -1, minor = -1, patch = -1;
    ASSERT_EQ(std::sscanf(kProductVersion, "%d.%d.%d", &major, &minor, &patch), 3) << kProductVersion;
    // One decimal digit per part keeps the integer unambiguous: 3.10.0 would come to 3000 + 1000 +
    // 0 = 4000, the same as 4.0.0.
    ASSERT_TRUE(minor >= 0 && minor <= 9 && patch >= 0 && patch <= 9) << kProductVersion;
    const int expected = major * 1000 + minor * 100 + patch * 10;
    EXPECT_EQ(e->version, expected);
    EXPECT_EQ(call(vst2::kGetVendorVersion), expected);
    EXPECT_EQ(std::string(kProductVersion), "3.2.0"); // the version CMakeLists.txt declares today
}

TEST_F(DispatcherFixture, CanDoMatchesExactly) {
    for (const char* yes : {"receiveVstTimeInfo", "conformsToWindowRules", "bypass", "2in2out"})
        EXPECT_EQ(call(vst2::kCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
    // Near misses: one letter short, one letter long, wrong case and empty. A prefix or case-blind
    // comparison would answer 1 to some of them.
    for (const char* no : {"bypas", "bypasss", "Bypass", "", "sendVstEvents", "2in2outx"})
        EXPECT_EQ(call(vst2::kCanDo, 0, 0, const_cast<char*>(no)), 0) << no;
}

TEST_F(DispatcherFixture, NullPointersAnswerZero) {
    for (int32_t op : {4, 5, 6, 7, 8, 13, 14, 29, 45, 47, 48, 51}) EXPECT_EQ(call(op, 0, 0, nullptr), 0) << op;
}

TEST_F(DispatcherFixture, UnlistedOpcodesAnswerZero) {
    for (int32_t op : {9, 11, 16, 52, 58, 60, 61, 200, -3}) EXPECT_EQ(call(op, 0, 0, nullptr, 0.0f), 0) << op;
}

// A host's soft bypass is the user's bypass: the state saves it and the core crossfades to it.
TEST_F(DispatcherFixture, HostBypassDrivesTheUserBypass) {
    PluginInstance& p = *instanceOf(e);
    EXPECT_EQ(call(vst2::kSetBypass, 0, 1), 1);
    EXPECT_TRUE(p.core.userBypass.load());
    // Must run while bypass is still on, since the next call switches it off.
    EXPECT_NE(p.core.saveState().find(":0,1:"), std::string::npos);
    EXPECT_EQ(call(vst2::kSetBypass, 0, 0), 1);
    EXPECT_FALSE(p.core.userBypass.load());
}

TEST_F(DispatcherFixture, ProgramsAndNames) {
    EXPECT_EQ(call(vst2::kSetProgram, 0, 6), 0);
    EXPECT_EQ(call(vst2::kGetProgram), 6);
    // 160 is one past the last program. kSetProgram answers 0 whether it accepts or refuses, so
    // only kGetProgram shows that 6 was kept.
    EXPECT_EQ(call(vst2::kSetProgram, 0, 160), 0);
    EXPECT_EQ(call(vst2::kGetProgram), 6);
    EXPECT_EQ(text(vst2::kGetProgramName), "Barberpole Endless Up");
    // One 40-character word with no space to cut at: 20 characters plus "..." make the 23 that
    // fit.
    std::string forty(40, 'N');
    forty[0] = 'A';
    EXPECT_EQ(call(vst2::kSetProgramName, 0, 0, forty.data()), 0);
    // One word longer than the host's 23 characters is the only cut, and it says so.
    const std::string shown = forty.substr(0, 20) + "...";
    EXPECT_EQ(text(vst2::kGetProgramName), shown);
    call(vst2::kSetProgram, 0, 6);
    EXPECT_EQ(text(vst2::kGetProgramName), shown); // a rename outlives re-selection
    EXPECT_EQ(text(vst2::kGetProgramNameIndexed, 30), "Trance Gate... Chopper"); // whole words kept
    EXPECT_EQ(text(vst2::kGetProgramNameIndexed, 159), "Final Master Polish 3D");
    char buffer[32];
    EXPECT_EQ(call(vst2::kGetProgramNameIndexed, 160, 0, buffer), 0);
    EXPECT_EQ(call(vst2::kGetProgramNameIndexed, -1, 0, buffer), 0);
}

TEST_F(DispatcherFixture, ParameterTextsAreReadableAndFitTheHost) {
    EXPECT_EQ(text(vst2::kGetParamName, param::Topolgy), "Topolgy");
    EXPECT_EQ(text(vst2::kGetParamLabel, param::P_Freq), "Hz");
    EXPECT_EQ(text(vst2::kGetParamLabel, param::P_Mode), "");
    // A label request past the 48 parameters still succeeds with "%", whereas name and display
    // refuse index 48 below.
    EXPECT_EQ(text(vst2::kGetParamLabel, 99), "%");
    e->setParameter(e, param::P_Freq, 1.0f);
    EXPECT_EQ(text(vst2::kGetParamDisplay, param::P_Freq), "11000");
    e->setParameter(e, param::P_Mode, 0.4f);
    EXPECT_EQ(text(vst2::kGetParamDisplay, param::P_Mode), "8-STG");
    e->setParameter(e, param::Topolgy, 1.0f);
    EXPECT_EQ(text(vst2::kGetParamDisplay, param::Topolgy), "X-MOD"); // 8-byte host buffers
    e->setParameter(e, param::Gt_Sync, 0.0f);
    EXPECT_EQ(text(vst2::kGetParamDisplay, param::Gt_Sync), "Free");
    char buffer[32];
    EXPECT_EQ(call(vst2::kGetParamDisplay, 48, 0, buffer), 0);
    EXPECT_EQ(call(vst2::kGetParamName, 48, 0, buffer), 0);
}

TEST_F(DispatcherFixture, SampleRatesOutsideEightToSevenSixtyEightKilohertzKeepThePreviousRate) {
    PluginInstance& p = *instanceOf(e);
    struct Case {
        float rate;
        float after;
    };
    // The order matters: each expected rate is the last one accepted so far, starting from 44100.
    // After 8000 is taken, NAN leaves 8000; after 768000, the four bad rates leave 768000. NAN
    // compares false with everything, so a check that only rejects values below or above the
    // limits would let it in.
    const Case cases[] = {{800.0f, 44100.0f},    {7999.0f, 44100.0f}, {8000.0f, 8000.0f},   {NAN, 8000.0f},
                          {768000.0f, 768000.0f}, {768001.0f, 768000.0f}, {FLT_MAX, 768000.0f},
                          {INFINITY, 768000.0f}, {-48000.0f, 768000.0f}, {48000.0f, 48000.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(call(vst2::kSetSampleRate, 0, 0, nullptr, c.rate), 0);
        EXPECT_EQ(p.core.engine.currentSampleRate(), c.after) << c.rate;
    }
    EXPECT_EQ(call(vst2::kMainsChanged, 0, 1), 0);
}

TEST_F(DispatcherFixture, EditorRectangleWithoutAWindow) {
    // The handler stores a pointer to its own rectangle here, so the test passes the pointer's
    // address and frees nothing.
    vst2::ERect* rect = nullptr;
    EXPECT_EQ(call(vst2::kEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 760);
    EXPECT_EQ(rect->right, 1280);
    // Any non-null address will do as the parent, so the 0 can't be blamed on a null pointer.
    int parent = 0;
    EXPECT_EQ(call(vst2::kEditOpen, 0, 0, &parent), 0); // no window layer natively
    EXPECT_EQ(call(vst2::kEditClose), 1);
}

TEST_F(DispatcherFixture, ProcessHandlesNullAndAliasedBuffers) {
    float a[64], b[64], in[64];
    for (int i = 0; i < 64; ++i) in[i] = 0.25f;
    float* outputs[2] = {a, b};
    // 9.0 tells the outcomes apart: silence overwrites it with 0, while a call that does nothing
    // leaves it in place.
    std::fill(a, a + 64, 9.0f);
    std::fill(b, b + 64, 9.0f);
    e->processReplacing(e, nullptr, outputs, 64); // no inputs: silence
    EXPECT_EQ(a[10], 0.0f);
    EXPECT_EQ(b[10], 0.0f);
    float* halfOutputs[2] = {a, nullptr};
    std::fill(a, a + 64, 9.0f);
    float* inputs[2] = {in, in};
    e->processReplacing(e, inputs, halfOutputs, 64); // missing second output: nothing at all
    EXPECT_EQ(a[0], 9.0f);
    float* inPlace[2] = {a, b};
    std::fill(a, a + 64, 0.25f);
    std::fill(b, b + 64, 0.25f);
    e->processReplacing(e, inPlace, inPlace, 64); // in-place processing is allowed
    // Processing may change the samples, so in-place output only has to be finite.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i]));
}

TEST_F(DispatcherFixture, ShieldBypassPassesAudioThrough) {
    PluginInstance& p = *instanceOf(e);
    p.core.shieldBypass = true;
    float in[2][32], out[2][32];
    for (int i = 0; i < 32; ++i) in[0][i] = in[1][i] = 0.01f * float(i);
    float* inputs[2] = {in[0], in[1]};
    float* outputs[2] = {out[0], out[1]};
    e->processReplacing(e, inputs, outputs, 32);
    // Exact equality: the ramp gives each index its own value, so a gain change or a delay of one
    // sample would fail.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[1][i], in[1][i]);
}

// Doesn't use the fixture, because the test closes the descriptor itself and has to delete it at
// the end.
TEST(DispatcherAfterClose, CallsNeedingTheInstanceAnswerZero) {
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    EXPECT_EQ(e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_EQ(e->dispatcher(e, vst2::kGetProgram, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(e->getParameter(e, 1), 0.0f);
    // This and the processReplacing call return nothing; the check is that they come back without
    // an instance.
    e->setParameter(e, 1, 0.5f);
    float buffer[16] = {};
    float* channels[2] = {buffer, buffer};
    e->processReplacing(e, channels, channels, 16);
    char name[32];
    // The effect name needs no instance, so it still answers after kClose. A second kClose is
    // accepted too, but a null descriptor gets 0 even for the name.
    EXPECT_EQ(e->dispatcher(e, vst2::kGetEffectName, 0, 0, name, 0), 1);
    EXPECT_STREQ(name, "OrvaneZephyl");
    EXPECT_EQ(e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(dispatcherBody(nullptr, vst2::kGetEffectName, 0, 0, name, 0), 0);
    delete e;
}
