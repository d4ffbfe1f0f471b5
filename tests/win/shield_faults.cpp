// Host-shield tests against the fault-injection build of the DLL (OrvaneZephyl_faults.dll),
// through which this host provokes every kind of fault inside every descriptor entry: each is
// contained, the host gets the neutral answer, and the log holds one exact record per fault.

#include "host_window.h"
#include "shield_support.h"
#include "test_host.h"
#include "zephyl_version.h"

#include "protection/fault_injection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <regex>
#include <thread>

using namespace zephyl;
using namespace zephyl::testhost;
using shieldtest::lines;
using shieldtest::readAll;
using shieldtest::TempAppData;

namespace {

// Provokes faults inside the loaded DLL through four triggers, a dispatcher opcode, a parameter
// index, a bit pattern in an audio block's first sample and a window message, and checks what the
// host sees afterwards. Each provocation should yield a neutral answer, or outputs equal to the
// inputs, and then a record in the log, which expectLog reads back from the test's own folder. The
// log only grows during a test, so the counts passed to expectLog are running totals across slots
// and threads. A fault in processing also leaves its slot passing audio through, so the order of
// provocations on one slot matters.
constexpr const char* kAccessViolation = "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)";

// Every block handed to passedThrough must have this many frames, as the comparison reads exactly
// that many from each channel.
constexpr int kFrames = 256;

// Stereo sines; the left input's first sample can be made a fault trigger.
StereoBlock signalBlock(int seed = 0) {
    // The channels differ in frequency and level, so swapped outputs cannot pass for a copy of the
    // inputs. The seed shifts both sines by that many samples, so output left over from a block
    // with another seed does not match either.
    StereoBlock b(kFrames, 0.0f, 0.0f, 7.0f);
    for (int i = 0; i < kFrames; ++i) {
        b.inL[size_t(i)] = 0.5f * std::sin(0.05f * float(i + seed));
        b.inR[size_t(i)] = 0.4f * std::cos(0.031f * float(i + seed));
    }
    return b;
}

void setTrigger(float* sample, FaultKind kind) {
    // The kind is added to a base bit pattern and copied in as raw bits; assigning the integer to
    // the float would convert its value and lose the pattern.
    const uint32_t bits = kFaultSampleBits + uint32_t(kind);
    std::memcpy(sample, &bits, sizeof bits);
}

StereoBlock faultingBlock(FaultKind kind, int seed = 0) {
    StereoBlock b = signalBlock(seed);
    setTrigger(b.inL.data(), kind);
    return b;
}

bool passedThrough(const StereoBlock& b) {
    // Compares bits rather than values, so a trigger left in the first input sample must also
    // arrive unchanged, and a NaN pattern would still equal its copy, which == would deny.
    return std::memcmp(b.inL.data(), b.outL.data(), sizeof(float) * kFrames) == 0 &&
           std::memcmp(b.inR.data(), b.outR.data(), sizeof(float) * kFrames) == 0;
}

std::string hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "%lX", v);
    return text;
}

// The log holds exactly `records` records, every one exact in form and written in text mode;
// the last one names this component, exception and thread.
void expectLog(const TempAppData& appData, size_t records, const char* component, const char* exception,
               DWORD thread = GetCurrentThreadId()) {
    // The thread default is evaluated in the caller, so it names the calling thread; a fault
    // raised elsewhere needs its thread id passed in. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    const std::string text = readAll(appData.shieldLog());
    const std::vector<std::string> all = lines(text);
    ASSERT_EQ(all.size(), records * 8) << text;
    if (records == 0) return;
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // In text mode the empty line that ends a record reads CR LF CR LF, so two adjacent LF bytes
    // can only come from bare line ends.
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << "CR LF line ends throughout";
    const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[ORVANE HOST SHIELD ACTIVE\])");
    const std::regex address(R"(  Address:   0x[0-9A-F]{16})");
    for (size_t r = 0; r < records * 8; r += 8) {
        EXPECT_TRUE(std::regex_match(all[r], stamp)) << all[r];
        EXPECT_EQ(all[r + 1], "  Plugin:    OrvaneZephyl");
        EXPECT_TRUE(std::regex_match(all[r + 4], address)) << all[r + 4];
        // The pattern above also accepts sixteen zeros, so a missing address has to be ruled out
        // separately.
        EXPECT_NE(all[r + 4], "  Address:   0x0000000000000000");
        EXPECT_EQ(all[r + 6], "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.");
        EXPECT_EQ(all[r + 7], "");
    }
    const size_t last = (records - 1) * 8;
    EXPECT_EQ(all[last + 2], std::string("  Component: ") + component);
    EXPECT_EQ(all[last + 3], std::string("  Exception: ") + exception);
    EXPECT_EQ(all[last + 5], "  Thread ID: " + std::to_string(thread) + " (0x" + hex(thread) + ")");
}

// The control bits of MXCSR (the sticky exception flags below them change with any arithmetic).
uint32_t mxcsr() {
    uint32_t v;
    __asm__ __volatile__("stmxcsr %0" : "=m"(v));
    return v & ~0x3Fu;
}
uint16_t x87ControlWord() {
    uint16_t v;
    // The no-wait form stores the word without first raising a pending x87 exception.
    __asm__ __volatile__("fnstcw %0" : "=m"(v));
    return v;
}
void setFloatingPointState(uint32_t sse, uint16_t x87) {
    // Pending x87 exceptions are cleared first; one left over would trap as soon as the new
    // control word unmasked it.
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(sse));
}

// Members are built in order, so the temporary folder exists before the host loads the DLL and is
// removed only after the host is gone.
class HostShield : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        // The triggers belong to the fault-injection build, so a failed check here keeps the test
        // body from running against another DLL.
        ASSERT_NE(host.dllPath().find("OrvaneZephyl_faults.dll"), std::string::npos) << host.dllPath();
    }
    PluginSlot& slot() {
        // Each call opens a further slot; a test that needs the same instance keeps the reference.
        PluginSlot* s = host.openSlot();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    TempAppData appData;
    TestHost host;
};

} // namespace

// Each fault kind adds five records, so the running count stands at 5 after the first kind and 10
// after the second. Checking the log after every single fault lets expectLog, which names only the
// last record's source, cover them all.
TEST_F(HostShield, EveryFaultKindInEveryEntryIsContained) {
    size_t records = 0;
    for (const shieldtest::ProvokedFault& k : shieldtest::kProvokedFaults) {
        SCOPED_TRACE(k.exception);
        // A fresh slot for each kind, because the processing fault further down leaves the slot in
        // pass-through.
        PluginSlot& s = slot();
        const int32_t kind = int32_t(k.kind);

        EXPECT_EQ(s.dispatch(kFaultOpcode, kind), 0);
        expectLog(appData, ++records, "VSTDispatcher", k.exception);

        // This entry returns nothing, so the log record is the only evidence that the fault
        // happened and was contained.
        s.setParameter(kFaultParameterBase + kind, 0.5f);
        expectLog(appData, ++records, "VSTSetParameter", k.exception);

        EXPECT_EQ(s.getParameter(kFaultParameterBase + kind), 0.0f);
        expectLog(appData, ++records, "VSTGetParameter", k.exception);

        // The slot still answers normally after three contained faults.
        EXPECT_EQ(s.dispatch(vst2::kGetVendorVersion), ZEPHYL_VERSION_VST2);
        s.setParameter(3, 0.25f);
        EXPECT_EQ(s.getParameter(3), 0.25f);

        StereoBlock faulting = faultingBlock(k.kind);
        s.process(faulting);
        EXPECT_TRUE(passedThrough(faulting)) << "the faulting block's outputs are its inputs";
        expectLog(appData, ++records, "VSTProcessReplacing", k.exception);

        // The slot already passes audio through after the previous fault, yet a trigger still
        // faults and is recorded again.
        StereoBlock next = faultingBlock(k.kind, 9); // the accumulating pointer is the same guarded entry
        s.processAccumulating(next.inputs, next.outputs, kFrames);
        EXPECT_TRUE(passedThrough(next));
        expectLog(appData, ++records, "VSTProcessReplacing", k.exception);

        EXPECT_EQ(s.close(), 1);
    }
}

// Windows raises a stack overflow through a guard page that must be restored afterwards; without
// that, the next overflow on the same thread would end the process. The faults are therefore
// repeated on one thread instead of on a new one each time.
TEST_F(HostShield, RepeatedStackOverflowsOnTheAudioThreadAreEachContained) {
    PluginSlot& s = slot();
    DWORD audioThread = 0;
    std::thread audio([&] {
        audioThread = GetCurrentThreadId();
        for (int round = 0; round < 3; ++round) {
            StereoBlock b = faultingBlock(FaultKind::stackOverflow, round);
            s.process(b);
            EXPECT_TRUE(passedThrough(b));
        }
    });
    // Joining first makes the thread id readable here and ensures that all three records are
    // written before the log is read.
    audio.join();
    expectLog(appData, 3, "VSTProcessReplacing", "0xC00000FD (STACK_OVERFLOW)", audioThread);
    // And on the user-interface thread, twice.
    EXPECT_EQ(s.dispatch(kFaultOpcode, int32_t(FaultKind::stackOverflow)), 0);
    EXPECT_EQ(s.dispatch(kFaultOpcode, int32_t(FaultKind::stackOverflow)), 0);
    expectLog(appData, 5, "VSTDispatcher", "0xC00000FD (STACK_OVERFLOW)");
}

// With no inputs to copy, the fallback is zeros in both outputs, which must also overwrite the
// trigger placed in the first output sample.
TEST_F(HostShield, AProcessFaultWithoutInputsLeavesSilence) {
    PluginSlot& s = slot();
    StereoBlock b = signalBlock();
    setTrigger(b.outL.data(), FaultKind::accessViolation); // without inputs the trigger is in the output
    s.processReplacing(nullptr, b.outputs, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(b.outL[size_t(i)], 0.0f);
        EXPECT_EQ(b.outR[size_t(i)], 0.0f);
    }
    expectLog(appData, 1, "VSTProcessReplacing", kAccessViolation);
}

TEST_F(HostShield, AfterAProcessFaultEveryBlockIsPassedThrough) {
    PluginSlot& s = slot();
    // An effect that left the signal alone would make every later pass-through check meaningless.
    StereoBlock before = signalBlock();
    s.process(before);
    ASSERT_FALSE(passedThrough(before)) << "precondition: the effect changes the signal";

    StereoBlock faulting = faultingBlock(FaultKind::illegalInstruction);
    s.process(faulting);
    ASSERT_TRUE(passedThrough(faulting));

    char chunk[] = "ORVANEZEPHYL_V1:5:0.9,0.9,0.9,0.9";
    // The changes pile up on the one faulted slot in this order, with the sample rate set between
    // suspend and resume. None of them may bring the effect back.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"parameters",
         [&] {
             // The values cycle through seven levels from 0 to 1, both ends included; parameter 9
             // gets 2/6.
             for (int i = 0; i < 48; ++i)
                 s.setParameter(i, float(i % 7) / 6.0f);
         }},
        {"program 42", [&] { s.dispatch(vst2::kSetProgram, 0, 42); }},
        {"program 0", [&] { s.dispatch(vst2::kSetProgram, 0, 0); }},
        {"chunk load", [&] { s.dispatch(vst2::kSetChunk, 0, intptr_t(sizeof chunk - 1), chunk); }},
        {"bypass on", [&] { s.dispatch(vst2::kSetBypass, 0, 1); }},
        {"bypass off", [&] { s.dispatch(vst2::kSetBypass, 0, 0); }},
        {"suspend", [&] { s.dispatch(vst2::kMainsChanged, 0, 0); }},
        {"sample rate", [&] { s.dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 96000.0f); }},
        {"resume", [&] { s.dispatch(vst2::kMainsChanged, 0, 1); }},
    };
    // Starts at 1 because the blocks before used seed 0, so every block from here on has new
    // content.
    int seed = 1;
    for (const auto& [name, change] : changes) {
        change();
        StereoBlock b = signalBlock(seed++);
        s.process(b);
        EXPECT_TRUE(passedThrough(b)) << "after " << name;
    }
    // Still a single record: the nine blocks after the fault were passed through without faulting
    // again.
    expectLog(appData, 1, "VSTProcessReplacing", "0xC000001D (ILLEGAL_INSTRUCTION)");
}

// The host's rounding mode here is deliberately not the usual round to nearest, so a shield that
// merely reset the units to defaults, instead of restoring what the host had, would fail.
TEST_F(HostShield, TheHostsFloatingPointStateSurvivesAFault) {
    PluginSlot& s = slot();
    const uint32_t hostSse = 0x1F80 | 0x6000; // all traps masked, round toward zero
    const uint16_t hostX87 = 0x037F;          // all traps masked, extended precision
    setFloatingPointState(hostSse, hostX87);

    StereoBlock normal = signalBlock();
    s.process(normal);
    EXPECT_EQ(mxcsr(), hostSse);
    EXPECT_EQ(x87ControlWord(), hostX87);

    // The fault unmasks the traps of both units before it divides by zero.
    StereoBlock faulting = faultingBlock(FaultKind::floatingPointTrap);
    s.process(faulting);
    EXPECT_EQ(mxcsr(), hostSse) << std::hex << mxcsr();
    EXPECT_EQ(x87ControlWord(), hostX87) << std::hex << x87ControlWord();

    // Sets the state afresh, so the dispatcher check does not depend on how the processing fault
    // left it.
    setFloatingPointState(hostSse, hostX87);
    EXPECT_EQ(s.dispatch(kFaultOpcode, int32_t(FaultKind::floatingPointTrap)), 0);
    EXPECT_EQ(mxcsr(), hostSse) << std::hex << mxcsr();
    EXPECT_EQ(x87ControlWord(), hostX87) << std::hex << x87ControlWord();
    // The control words belong to the thread, and later tests run on it, so rounding to nearest is
    // put back.
    setFloatingPointState(0x1F80, 0x027F);
}

TEST_F(HostShield, WithoutAppDataNothingIsWrittenAndTheAnswersStayNeutral) {
    // A null value removes the variable for the whole process, the loaded DLL included.
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    PluginSlot& s = slot();
    EXPECT_EQ(s.dispatch(kFaultOpcode, int32_t(FaultKind::accessViolation)), 0);
    EXPECT_EQ(s.getParameter(kFaultParameterBase + int32_t(FaultKind::cppException)), 0.0f);
    StereoBlock b = faultingBlock(FaultKind::integerDivideByZero);
    s.process(b);
    EXPECT_TRUE(passedThrough(b));
    EXPECT_FALSE(std::filesystem::exists(appData.root / "OrvaneAudio"));

    SetEnvironmentVariableW(L"APPDATA", appData.root.c_str()); // the next fault tries again
    s.dispatch(kFaultOpcode, int32_t(FaultKind::accessViolation));
    // One record only: the three faults raised without the variable are dropped, not kept for
    // later.
    expectLog(appData, 1, "VSTDispatcher", kAccessViolation);
}

// The log stays held from the first dispatch until the release, which comes after the join. A
// shield that waited for the log would therefore hang this test; the audio thread has to give up
// its record and carry on.
TEST_F(HostShield, AFaultWhileAnotherIsBeingLoggedWritesNoRecord) {
    PluginSlot& s = slot();
    s.dispatch(kFaultOpcode, int32_t(FaultKind::holdShieldLog)); // a record is being written
    std::thread audio([&] {
        StereoBlock b = faultingBlock(FaultKind::accessViolation);
        s.process(b);
        EXPECT_TRUE(passedThrough(b)) << "contained although not logged";
    });
    audio.join();
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog()));
    s.dispatch(kFaultOpcode, int32_t(FaultKind::releaseShieldLog));
    s.dispatch(kFaultOpcode, int32_t(FaultKind::accessViolation));
    // The count of one shows that the skipped record is not written after the release either.
    expectLog(appData, 1, "VSTDispatcher", kAccessViolation);
}

TEST_F(HostShield, FaultsOnTwoThreadsAtOnceNeverTearARecord) {
    PluginSlot& s = slot();
    constexpr int kRounds = 40;
    std::atomic<int> arrived{0};
    auto faulting = [&](bool audio) {
        // Each thread adds one arrival per round and spins until both have come: 2 in round 0, 4
        // in round 1. Spinning rather than sleeping brings the two faults as close together as
        // possible.
        for (int round = 0; round < kRounds; ++round) {
            arrived.fetch_add(1);
            while (arrived.load() < 2 * (round + 1)) {
            }
            if (audio) {
                StereoBlock b = faultingBlock(FaultKind::accessViolation, round);
                s.process(b);
                EXPECT_TRUE(passedThrough(b));
            } else {
                EXPECT_EQ(s.dispatch(kFaultOpcode, int32_t(FaultKind::integerDivideByZero)), 0);
            }
        }
    };
    std::thread audio(faulting, true);
    std::thread ui(faulting, false);
    audio.join();
    ui.join();
    const std::vector<std::string> all = lines(readAll(appData.shieldLog()));
    ASSERT_EQ(all.size() % 8, 0u);
    // A record may be skipped only while the other thread's is being written, and both belong to
    // the same round, so each round leaves one or two: 320 to 640 lines for 40 rounds.
    EXPECT_GE(all.size(), 8u * kRounds);
    EXPECT_LE(all.size(), 16u * kRounds);
    for (size_t r = 0; r < all.size(); r += 8) {
        // Interleaved writes would move these fixed lines away from their places in the group of
        // eight.
        EXPECT_EQ(all[r + 1], "  Plugin:    OrvaneZephyl") << "record " << r / 8;
        EXPECT_EQ(all[r + 7], "") << "record " << r / 8;
    }
}

// One editor window takes every fault kind in turn, so each fault must leave it usable for the
// next. SendMessageW to a window of the calling thread runs its procedure directly, so the record
// is complete on return and carries this thread's id.
TEST_F(HostShield, EveryFaultKindInTheEditorWindowProcedureIsContained) {
    PluginSlot& s = slot();
    ParentWindow parent;
    ASSERT_EQ(s.dispatch(vst2::kEditOpen, 0, 0, parent.handle()), 1);
    const HWND editor = static_cast<HWND>(parent.firstChild());
    ASSERT_NE(editor, nullptr);
    size_t records = 0;
    for (const shieldtest::ProvokedFault& k : shieldtest::kProvokedFaults) {
        SCOPED_TRACE(k.exception);
        // The default window procedure answers an application message with 0.
        EXPECT_EQ(SendMessageW(editor, kFaultMessage, WPARAM(k.kind), 0), 0);
        expectLog(appData, ++records, "ZephylWndProc", k.exception);
        EXPECT_TRUE(IsWindow(editor));
    }
    // The editor still paints and answers after the faults.
    pumpMessagesFor(60);
    EXPECT_TRUE(IsWindow(editor));
    EXPECT_EQ(s.dispatch(vst2::kEditClose), 1);
    EXPECT_FALSE(IsWindow(editor));
}
