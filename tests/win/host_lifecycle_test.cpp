// A slot after the host closed it (opcode 1): the descriptor stays allocated, calls that need the
// instance answer 0 or do nothing, and the identity answers still come.

#include "plugin_fixture.h"
#include "zephyl_version.h"

#include <cstring>

using namespace zephyl::testhost;

namespace {

// Runs its checks against a slot whose instance is already gone: SetUp opens a slot through the
// base fixture, closes it and empties the host's call records, and each test then calls through
// the same PluginSlot. The order matters, because callbacks made while opening or closing would
// otherwise count against the tests that expect a silent host. Between them the tests cover
// parameter and audio entries, dispatcher opcodes and a second close.
class AfterClose : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the close below could run on a slot that was never opened.
        if (HasFatalFailure()) return;
        ASSERT_EQ(slot->close(), 1);
        host.clearRecords();
    }
};

} // namespace

TEST_F(AfterClose, DescriptorLosesItsInstance) {
    const vst2::AEffect* e = slot->descriptor();
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(e->user, nullptr);
    EXPECT_EQ(e->magic, 0x56737450) << "the descriptor itself stays valid";
}

TEST_F(AfterClose, ParameterAndProcessCallsDoNothing) {
    slot->setParameter(0, 0.9f);
    // Index 0 would read 0.9 if the write above had landed; 47 is the last parameter and 48 the
    // first index past it.
    for (int i : {0, 1, 47, 48})
        EXPECT_EQ(slot->getParameter(i), 0.0f) << i;

    // The outputs start at 0.7, unlike the 0.5 inputs and unlike zero, so both a pass-through and
    // a clearing would show.
    StereoBlock block(256, 0.5f, 0.5f, 0.7f);
    slot->process(block);
    slot->processAccumulating(block.inputs, block.outputs, block.frames);
    // On an open slot null inputs clear the outputs; here even that write must not happen.
    slot->processReplacing(nullptr, block.outputs, block.frames);
    for (float v : block.outL)
        ASSERT_EQ(v, 0.7f) << "a closed slot wrote audio";
    for (float v : block.outR)
        ASSERT_EQ(v, 0.7f) << "a closed slot wrote audio";
    EXPECT_EQ(host.timeQueries(), 0);
    EXPECT_TRUE(host.callbackOpcodes().empty()) << "a closed slot called the host";
}

TEST_F(AfterClose, OpcodesThatNeedTheInstanceAnswerZero) {
    const int32_t opcodes[] = {vst2::kSetProgram,
                               vst2::kGetProgram,
                               vst2::kSetProgramName,
                               vst2::kGetProgramName,
                               vst2::kGetParamDisplay,
                               vst2::kSetSampleRate,
                               vst2::kMainsChanged,
                               vst2::kEditGetRect,
                               vst2::kEditOpen,
                               vst2::kEditClose,
                               vst2::kGetChunk,
                               vst2::kSetChunk,
                               vst2::kGetProgramNameIndexed,
                               vst2::kEditKeyDown};
    for (int32_t opcode : opcodes) {
        const TextAnswer a = slot->text(opcode, 0);
        EXPECT_EQ(a.result, 0) << "opcode " << opcode;
        EXPECT_EQ(a.bytesTouched, 0u) << "opcode " << opcode << " wrote into the host's buffer";
    }
    vst2::ERect* rect = nullptr;
    EXPECT_EQ(slot->dispatch(vst2::kEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(slot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
}

TEST_F(AfterClose, IdentityAndParameterDescriptionsStillAnswer) {
    EXPECT_EQ(slot->text(vst2::kGetEffectName).text, "OrvaneZephyl");
    EXPECT_EQ(slot->text(vst2::kGetVendorString).text, "Orvane Audio LLC");
    EXPECT_EQ(slot->text(vst2::kGetProductString).text, "OrvaneZephyl Hybrid Modulator");
    EXPECT_EQ(slot->dispatch(vst2::kGetVendorVersion), ZEPHYL_VERSION_VST2);
    EXPECT_EQ(slot->dispatch(vst2::kOpen), 1);
    EXPECT_EQ(slot->dispatch(vst2::kEditIdle), 1);
    EXPECT_EQ(slot->dispatch(vst2::kGetPlugCategory), 1);
    EXPECT_EQ(slot->canDo("bypass"), 1);
    // The misspelt query must fail, so a match on the first letters is not enough.
    EXPECT_EQ(slot->canDo("bypas"), 0);
    EXPECT_EQ(slot->parameterName(20), "Topolgy");
    EXPECT_EQ(slot->parameterLabel(30), "dB");
    EXPECT_EQ(slot->text(vst2::kGetParamName, 48).result, 0);
}

TEST_F(AfterClose, ClosingAgainIsHarmless) {
    // SetUp already closed the slot, so this sends the opcode to a descriptor whose object pointer
    // is null, and it must still answer 1.
    EXPECT_EQ(slot->dispatch(vst2::kClose), 1);
    EXPECT_EQ(slot->getParameter(0), 0.0f);
}
