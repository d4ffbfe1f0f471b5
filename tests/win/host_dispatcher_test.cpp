// The dispatcher as a host calls it through the real DLL: every opcode's answer, the texts it
// copies into host buffers (lengths and termination), null pointers, and opcodes it does not know.

#include "plugin_fixture.h"
#include "zephyl_version.h"

#include <climits>
#include <cstring>
#include <limits>
#include <string>

using namespace zephyl::testhost;

namespace {

class Dispatcher : public PluginTest {};

// One row of the table below. `value` is passed as the dispatcher's value argument with index 0;
// `what` only labels a failure.
struct FixedAnswer {
    int32_t opcode;
    intptr_t value;
    intptr_t expected;
    const char* what;
};

// Opcodes whose answer does not depend on any argument.
const FixedAnswer kFixedAnswers[] = {
    {vst2::kOpen, 0, 1, "open"},
    {vst2::kSetBlockSize, 512, 0, "set block size"},
    {vst2::kMainsChanged, 0, 0, "mains off"},
    {vst2::kMainsChanged, 1, 0, "mains on"},
    {vst2::kEditClose, 0, 1, "editor close without an open editor"},
    {vst2::kEditIdle, 0, 1, "editor idle"},
    {vst2::kGetPlugCategory, 0, 1, "category: effect"},
    {vst2::kSetBypass, 1, 1, "set bypass (taken as the user bypass)"},
    {vst2::kSetBypass, 0, 1, "clear bypass"},
    {vst2::kGetVendorVersion, 0, ZEPHYL_VERSION_VST2, "vendor version"},
    {vst2::kGetTailSize, 0, 0, "tail size"},
    {vst2::kGetVstVersion, 0, 0, "VST version"},
};

} // namespace

TEST_F(Dispatcher, FixedAnswers) {
    // The rows run in table order on one slot, so state carries over from row to row: mains goes
    // off and then on, and bypass is set and then cleared again.
    for (const FixedAnswer& c : kFixedAnswers)
        EXPECT_EQ(slot->dispatch(c.opcode, 0, c.value), c.expected)
            << c.what << " (opcode " << c.opcode << ")";
}

TEST_F(Dispatcher, OpcodesWithAPointerAnswerZeroForNull) {
    const int32_t opcodes[] = {vst2::kSetProgramName,  vst2::kGetProgramName,        vst2::kGetParamLabel,
                               vst2::kGetParamDisplay, vst2::kGetParamName,          vst2::kEditGetRect,
                               vst2::kEditOpen,        vst2::kGetProgramNameIndexed, vst2::kGetEffectName,
                               vst2::kGetVendorString, vst2::kGetProductString,      vst2::kCanDo};
    for (int32_t opcode : opcodes)
        EXPECT_EQ(slot->dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
    // The null program name changed nothing.
    EXPECT_FALSE(slot->text(vst2::kGetProgramName).text.empty());
}

TEST_F(Dispatcher, UnknownOpcodesAnswerZeroAndLeaveTheBufferAlone) {
    // Opcodes in the gaps between the known ones, plus values far outside the range: negative
    // numbers and both ends of int32_t, which a table lookup without a bounds check would not
    // survive.
    std::vector<int32_t> unknown = {9,  16, 17, 18, 20, 21, 22, 25,  26,   27,      28, 30,     31, 32,
                                    33, 34, 36, 37, 38, 39, 40, 41,  42,   43,      46, 50,     53, 54,
                                    55, 56, 57, 60, 61, 62, 64, 100, 1000, INT_MAX, -1, INT_MIN};
    for (int32_t opcode : unknown) {
        // The result and the buffer are checked separately, because an opcode could answer 0 and
        // still have written text.
        const TextAnswer a = slot->text(opcode, 3);
        EXPECT_EQ(a.result, 0) << "opcode " << opcode;
        EXPECT_EQ(a.bytesTouched, 0u) << "opcode " << opcode << " wrote into the host's buffer";
    }
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 0) << "an unknown opcode changed the program";
}

TEST_F(Dispatcher, IdentityStringsFitThirtyTwoByteBuffers) {
    // The longest answer, the product string, has 29 characters, so it takes 30 bytes with its
    // terminator and stays inside the 32 allowed.
    struct Case {
        int32_t opcode;
        const char* expected;
    } cases[] = {{vst2::kGetEffectName, "OrvaneZephyl"},
                 {vst2::kGetVendorString, "Orvane Audio LLC"},
                 {vst2::kGetProductString, "OrvaneZephyl Hybrid Modulator"}};
    for (const Case& c : cases) {
        const TextAnswer a = slot->text(c.opcode);
        EXPECT_EQ(a.result, 1) << "opcode " << c.opcode;
        EXPECT_EQ(a.text, c.expected);
        EXPECT_TRUE(a.terminated);
        EXPECT_LE(a.bytesTouched, 32u) << "opcode " << c.opcode << " wrote past a 32-byte buffer";
    }
}

TEST_F(Dispatcher, CanDoMatchesExactlyTheFourQueries) {
    for (const char* yes : {"receiveVstTimeInfo", "conformsToWindowRules", "bypass", "2in2out"})
        EXPECT_EQ(slot->canDo(yes), 1) << yes;
    // Near misses for an exact, case-sensitive match. "bypas" would pass a comparison limited to
    // the query's length, "bypasss" one limited to the known word's length, and the empty string
    // would pass the first kind as well.
    for (const char* no :
         {"bypas", "bypasss", "Bypass", "BYPASS", " bypass", "bypass ", "", "2in2", "2in2outs",
          "receiveVstTimeInf", "receiveVstTimeInfoX", "conformsToWindowRule", "sendVstEvents",
          "receiveVstEvents", "receiveVstMidiEvent", "1in1out", "plugAsChannelInsert"})
        EXPECT_EQ(slot->canDo(no), 0) << '"' << no << '"';
}

TEST_F(Dispatcher, SetProgramIgnoresIndicesOutsideTheBank) {
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 0) << "a new slot starts on program 0";
    // Set program answers 0 whether it takes the index or ignores it, so each call is followed by
    // kGetProgram, the only way here to tell the two apart.
    EXPECT_EQ(slot->dispatch(vst2::kSetProgram, 0, 42), 0);
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 42);
    EXPECT_EQ(slot->dispatch(vst2::kSetProgram, 0, 159), 0);
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 159);
    // Valid indices are 0 to 159, so 160 is the first one past the end and -1 the first one below
    // the start.
    for (intptr_t bad : {intptr_t{160}, intptr_t{161}, intptr_t{100000}, intptr_t{-1}, intptr_t{INT_MIN}}) {
        EXPECT_EQ(slot->dispatch(vst2::kSetProgram, 0, bad), 0) << bad;
        EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 159) << "set program " << bad << " changed the program";
    }
}

TEST_F(Dispatcher, ProgramNamesAreCutAtTwentyThreeCharacters) {
    for (int i = 0; i < 160; ++i) {
        const TextAnswer a = slot->text(vst2::kGetProgramNameIndexed, i);
        EXPECT_EQ(a.result, 1) << "program " << i;
        EXPECT_TRUE(a.terminated);
        EXPECT_FALSE(a.text.empty()) << "program " << i << " has no name";
        EXPECT_LE(a.text.size(), 23u) << "program " << i;
        // 23 characters and the terminator make 24 bytes, the most a name may occupy in the host's
        // buffer.
        EXPECT_LE(a.bytesTouched, 24u) << "program " << i << " wrote past 24 bytes";
    }
    // For an index outside the bank the buffer stays untouched, without even a terminator, so a
    // host has to look at the result before it reads the text.
    for (int32_t bad : {160, 161, -1, INT_MAX}) {
        const TextAnswer a = slot->text(vst2::kGetProgramNameIndexed, bad);
        EXPECT_EQ(a.result, 0) << bad;
        EXPECT_EQ(a.bytesTouched, 0u) << bad;
    }
    // The current program's name is the indexed name of the current program.
    slot->dispatch(vst2::kSetProgram, 0, 17);
    EXPECT_EQ(slot->text(vst2::kGetProgramName).text, slot->programName(17));
}

// A name longer than the host's 23 characters loses whole words; a single word that long is cut
// and says so with "...".
TEST_F(Dispatcher, RenamedProgramAnswersWithinTwentyThreeCharacters) {
    slot->dispatch(vst2::kSetProgram, 0, 3);
    const std::string fortyChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    ASSERT_EQ(fortyChars.size(), 40u);
    EXPECT_EQ(slot->dispatch(vst2::kSetProgramName, 0, 0, const_cast<char*>(fortyChars.c_str())), 0);

    const TextAnswer a = slot->text(vst2::kGetProgramName);
    EXPECT_EQ(a.result, 1);
    const std::string shown = fortyChars.substr(0, 20) + "...";
    EXPECT_EQ(a.text, shown);
    EXPECT_LE(a.bytesTouched, 24u);
    EXPECT_EQ(slot->programName(3), shown);
    EXPECT_NE(slot->programName(4), shown) << "the rename reached another program";

    // A short name and an empty name are kept as given.
    slot->dispatch(vst2::kSetProgramName, 0, 0, const_cast<char*>("Mine"));
    EXPECT_EQ(slot->text(vst2::kGetProgramName).text, "Mine");
    slot->dispatch(vst2::kSetProgramName, 0, 0, const_cast<char*>(""));
    const TextAnswer empty = slot->text(vst2::kGetProgramName);
    EXPECT_EQ(empty.result, 1);
    EXPECT_TRUE(empty.terminated);
    EXPECT_EQ(empty.text, "");
}

TEST_F(Dispatcher, EditorRectangleIsTheFixedEditorSize) {
    vst2::ERect* rect = nullptr;
    // The caller passes the address of its own pointer and the plug-in fills it in. Starting from
    // null makes the next check prove that it was written.
    EXPECT_EQ(slot->dispatch(vst2::kEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 760);
    EXPECT_EQ(rect->right, 1280);
    // The rectangle belongs to the slot: asking again hands out the same one.
    vst2::ERect* again = nullptr;
    slot->dispatch(vst2::kEditGetRect, 0, 0, &again);
    EXPECT_EQ(again, rect);
}

TEST_F(Dispatcher, SampleRateAndResetRequestsAnswerZero) {
    for (float rate : {800.0f, 1000.0f, 0.0f, -44100.0f, 22050.0f, 48000.0f, 96000.0f, 192000.0f})
        EXPECT_EQ(slot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, rate), 0) << rate;
    // Rendering comes after the whole sequence, so refused and accepted rates alike must leave an
    // engine that still gives finite samples.
    const Rendered r = renderTestSignal(*slot, 4);
    EXPECT_TRUE(allFinite(r.left));
    EXPECT_TRUE(allFinite(r.right));
}

TEST_F(Dispatcher, KeyDownWithoutEditorIsNotHandled) {
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 'a', 0), 0);
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 27, 0), 0) << "Escape with no browser open";
}

TEST_F(Dispatcher, SampleRatesUpToOneKilohertzAreIgnored) {
    // The control: it renders the same blocks in the same order as `slot` but is never sent a
    // sample rate.
    PluginSlot* untouched = host.openSlot();
    ASSERT_NE(untouched, nullptr);
    const Rendered before = renderTestSignal(*slot, 4);
    // 1000 itself still counts as ignored. NaN makes every ordered comparison false, so a test for
    // `rate <= 1000` would let it through, while accepting only `rate > 1000` keeps it out.
    for (float rate : {800.0f, 1000.0f, 0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(slot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, rate), 0) << rate;
    // Starts at sample 4 * 512 = 2048, further along the signal, on an engine that still carries
    // state from the first render. A rate that reset the engine would therefore change this
    // output.
    const Rendered after = renderTestSignal(*slot, 4, 512, 4 * 512);

    // The control has to render the first stretch before the second, since the second depends on
    // the state the first leaves behind.
    EXPECT_EQ(renderTestSignal(*untouched, 4), before);
    EXPECT_EQ(renderTestSignal(*untouched, 4, 512, 4 * 512), after)
        << "an ignored sample rate changed the processing";
}

TEST_F(Dispatcher, ResetAndNewSampleRateClearTheSignalState) {
    // A slot that has processed audio, then continues, against fresh slots that start at the same
    // point of the signal: after a reset the continuation must sound like a fresh start.
    constexpr int kBlock = 512, kSkip = 4 * kBlock;
    PluginSlot* fresh = host.openSlot();
    ASSERT_NE(fresh, nullptr);
    renderTestSignal(*slot, 4);
    // Same input as the fresh slot gets on the next line; the only difference is the audio this
    // slot has already processed.
    const Rendered continued = renderTestSignal(*slot, 4, kBlock, kSkip);
    const Rendered freshStart = renderTestSignal(*fresh, 4, kBlock, kSkip);
    // Guards the checks below: if earlier audio made no difference to the output, they would pass
    // even when nothing was reset.
    ASSERT_NE(continued, freshStart)
        << "the engine kept no signal state; a reset could not be told from none";

    PluginSlot* resetSlot = host.openSlot();
    renderTestSignal(*resetSlot, 4);
    // Only mains off is sent, so the reset has to come from that call and not from switching back
    // on.
    EXPECT_EQ(resetSlot->dispatch(vst2::kMainsChanged, 0, 0), 0);
    EXPECT_EQ(renderTestSignal(*resetSlot, 4, kBlock, kSkip), freshStart) << "mains changed did not reset";

    PluginSlot* rateSlot = host.openSlot();
    PluginSlot* freshAt48k = host.openSlot();
    // The reference for the new rate gets it before any audio. Comparing with `freshStart` would
    // not do, because that slot never received 48 kHz and the rate may alter the sound by itself.
    freshAt48k->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 48000.0f);
    renderTestSignal(*rateSlot, 4);
    EXPECT_EQ(rateSlot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    // Equality needs both effects at once: the old signal state gone and the new rate in force.
    // Each render works on its own slot, so the order in which the two arguments are evaluated
    // does not matter.
    EXPECT_EQ(renderTestSignal(*rateSlot, 4, kBlock, kSkip), renderTestSignal(*freshAt48k, 4, kBlock, kSkip))
        << "48 kHz did not reset the engine at the new rate";
}
