/*
 * Checks how a fault inside the plugin is kept away from the host: the guard catches it, describes
 * it in a ShieldFault, has a record appended to the log under APPDATA and answers with a fault
 * outcome or the default window procedure's result. Log tests read the file back and accept
 * nothing but a run of whole records, so torn or mixed writes fail. A process-wide busy flag
 * admits one writer at a time, and a fault that finds it set is skipped, not queued. The flag
 * outlives a test, so a test that sets it must clear it.
 */
#include "protection/entry_guard.h"
#include "protection/fp_control.h"
#include "protection/host_shield.h"
#include "protection/window_guard.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {

// getline drops the line feeds and adds no entry after the last one. A record ends with a blank
// line, so it splits into eight entries, the last of them empty.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Checks that text is a sequence of complete records and answers how many.
int countWholeRecords(const std::string& text) {
    // A raw string, so the line breaks in the pattern are part of it, including the blank line
    // that closes a record.
    const std::regex record(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[ORVANE HOST SHIELD ACTIVE\]
  Plugin:    OrvaneZephyl
  Component: [A-Za-z]+
  Exception: [^\n]+
  Address:   0x[0-9A-F]{16}
  Thread ID: \d+ \(0x[0-9A-F]+\)
  Action:    DAW SHIELDED\. Auto-bypassed cleanly without host crash\.

)");
    int count = 0;
    auto begin = text.cbegin();
    std::smatch match;
    while (begin != text.cend()) {
        // match_continuous ties the match to the current position. Without it the search would
        // jump over broken text to the next good record; with it, stray text gives -1. An empty
        // file gives 0.
        if (!std::regex_search(begin, text.cend(), match, record, std::regex_constants::match_continuous))
            return -1;
        begin = match[0].second;
        ++count;
    }
    return count;
}

ShieldFault accessViolationAt(uintptr_t address, uint32_t thread) {
    return {0xC0000005, address, thread};
}

} // namespace

TEST(ShieldExceptionName, EveryCodeOfTheTableAndTheRest) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0x80000002, "0x80000002 (DATATYPE_MISALIGNMENT)"},
        {0x80000003, "0x80000003 (BREAKPOINT)"},
        {0x80000004, "0x80000004 (SINGLE_STEP)"},
        {0xC0000005, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
        {0xC0000006, "0xC0000006 (IN_PAGE_ERROR)"},
        {0xC000001D, "0xC000001D (ILLEGAL_INSTRUCTION)"},
        {0xC0000025, "0xC0000025 (NONCONTINUABLE_EXCEPTION)"},
        {0xC000008C, "0xC000008C (ARRAY_BOUNDS_EXCEEDED)"},
        {0xC000008D, "0xC000008D (FLT_DENORMAL_OPERAND)"},
        {0xC000008E, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
        {0xC000008F, "0xC000008F (FLT_INEXACT_RESULT)"},
        {0xC0000090, "0xC0000090 (FLT_INVALID_OPERATION)"},
        {0xC0000091, "0xC0000091 (FLT_OVERFLOW)"},
        {0xC0000092, "0xC0000092 (FLT_STACK_CHECK)"},
        {0xC0000093, "0xC0000093 (FLT_UNDERFLOW)"},
        {0xC0000094, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
        {0xC0000095, "0xC0000095 (INT_OVERFLOW)"},
        {0xC0000096, "0xC0000096 (PRIV_INSTRUCTION)"},
        {0xC00000FD, "0xC00000FD (STACK_OVERFLOW)"},
        {0xE06D7363, "0xE06D7363 (CPP_EXCEPTION)"},
        {0, "UNKNOWN_EXCEPTION"},
        {0xC00002B5, "UNKNOWN_EXCEPTION"},
        {0xC0000004, "UNKNOWN_EXCEPTION"},
    };
    // The last rows of the table are codes without a name, one of them right beside the access
    // violation; they share one fallback text that doesn't show the number.
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(shieldExceptionName(code), text) << std::hex << code;
}

TEST(ShieldRecord, HasTheSevenLinesExactly) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    // Months count from 0, so 2 is March and the record reads 03.
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 9;
    char buffer[512];
    // The values show the padding: the address is filled up to 16 hex digits, while the thread id
    // 4660 is given in decimal and as unpadded 0x1234.
    const size_t n = formatShieldRecord(buffer, sizeof buffer, when, "VSTProcessReplacing",
                                        {0xC0000094, 0x7ff6a1b2c3d4, 4660});
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(buffer, n), "[2026-03-07 04:05:09] [ORVANE HOST SHIELD ACTIVE]\n"
                                      "  Plugin:    OrvaneZephyl\n"
                                      "  Component: VSTProcessReplacing\n"
                                      "  Exception: 0xC0000094 (INT_DIVIDE_BY_ZERO)\n"
                                      "  Address:   0x00007FF6A1B2C3D4\n"
                                      "  Thread ID: 4660 (0x1234)\n"
                                      "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n"
                                      "\n");
}

TEST(ShieldRecord, MissingComponentReadsUnknownAndASmallBufferGivesNothing) {
    std::tm when{};
    when.tm_year = 100;
    // Day 0 is not a valid date, so a zeroed tm needs at least this.
    when.tm_mday = 1;
    char buffer[512];
    const size_t n = formatShieldRecord(buffer, sizeof buffer, when, nullptr, {0xDEAD, 0, 0});
    ASSERT_GT(n, 0u);
    const std::vector<std::string> lines = splitLines(std::string(buffer, n));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "  Component: Unknown");
    EXPECT_EQ(lines[3], "  Exception: UNKNOWN_EXCEPTION");
    EXPECT_EQ(lines[4], "  Address:   0x0000000000000000");
    EXPECT_EQ(lines[5], "  Thread ID: 0 (0x0)");
    EXPECT_EQ(lines[7], "");
    // Forty bytes can't even hold the first line. The answer is 0 instead of a shortened length,
    // so a caller that writes that many bytes never logs part of a record.
    EXPECT_EQ(formatShieldRecord(buffer, 40, when, "VSTDispatcher", {0xC0000005, 1, 1}), 0u);
}

TEST(ShieldLog, AppendsRecordsAndKeepsEarlierOnes) {
    TempAppData appData;
    const ShieldFault first = accessViolationAt(0x1000, 11);
    logShieldEvent(&first, "VSTDispatcher");
    const ShieldFault second{0xE06D7363, 0x2000, 12};
    logShieldEvent(&second, "VSTGetParameter");
    const std::string text = TempAppData::readAll(appData.shieldLog());
    EXPECT_EQ(countWholeRecords(text), 2) << text;
    const std::vector<std::string> lines = splitLines(text);
    // Two records of eight lines each; the second starts at index 8, which puts its component line
    // at 10.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[2], "  Component: VSTDispatcher");
    EXPECT_EQ(lines[3], "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)");
    EXPECT_EQ(lines[10], "  Component: VSTGetParameter");
    EXPECT_EQ(lines[11], "  Exception: 0xE06D7363 (CPP_EXCEPTION)");
    EXPECT_EQ(lines[13], "  Thread ID: 12 (0xC)");
}

TEST(ShieldLog, WithoutAppDataWritesNothingAndTheNextFaultTriesAgain) {
    TempAppData appData;
    // Has to follow the construction of the temporary folder, because the log's location is taken
    // from this variable.
    unsetenv("APPDATA");
    const ShieldFault fault = accessViolationAt(0x10, 1);
    logShieldEvent(&fault, "VSTSetParameter");
    EXPECT_FALSE(std::filesystem::exists(appData.root / "OrvaneAudio"));
    // The flag must be released on the failing path too; if it stayed set, every later fault would
    // be skipped as busy.
    EXPECT_EQ(shieldLogBusyFlag().load(), 0u);

    // Shows that the failed attempt wasn't remembered: the same call now finds the folder and
    // writes.
    setenv("APPDATA", appData.root.c_str(), 1);
    logShieldEvent(&fault, "VSTSetParameter");
    EXPECT_EQ(countWholeRecords(TempAppData::readAll(appData.shieldLog())), 1);
}

TEST(ShieldLog, AnUnwritableFolderAndANullFaultAreSilent) {
    TempAppData appData;
    // A file where the maker's folder should be: no folder can be created, no file opened.
    std::ofstream(appData.root / "OrvaneAudio") << "x";
    const ShieldFault fault = accessViolationAt(0x10, 1);
    logShieldEvent(&fault, "VSTDispatcher");
    logShieldEvent(nullptr, "VSTDispatcher");
    // The blocking file must be unchanged, since a failed log attempt may not damage what it finds
    // in its way.
    EXPECT_EQ(TempAppData::readAll(appData.root / "OrvaneAudio"), "x");
    EXPECT_EQ(shieldLogBusyFlag().load(), 0u);
}

TEST(ShieldLog, AFaultWhileAnotherIsLoggedIsSkipped) {
    TempAppData appData;
    shieldLogBusyFlag().store(1); // another thread is in the middle of its record
    const ShieldFault fault = accessViolationAt(0x10, 1);
    std::thread other([&] { logShieldEvent(&fault, "VSTProcessReplacing"); });
    // Returning from join also proves that the call didn't wait for the flag, which nobody would
    // have cleared.
    other.join();
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog()));
    EXPECT_EQ(shieldLogBusyFlag().load(), 1u) << "the skipping thread must not release another's flag";
    // Without this, the tests that run later in the process would find their faults skipped.
    shieldLogBusyFlag().store(0);
}

TEST(ShieldLog, TwoThreadsFaultingTogetherWriteOneRecord) {
    TempAppData appData;
    // The log file is a pipe: the first logger blocks opening it, holding the busy flag, until
    // this test reads. The second fault arrives exactly then.
    std::filesystem::create_directories(appData.shieldLog().parent_path());
    ASSERT_EQ(mkfifo(appData.shieldLog().c_str(), 0600), 0);
    const ShieldFault first = accessViolationAt(0xA, 1);
    const ShieldFault second = accessViolationAt(0xB, 2);
    std::thread audio([&] { logShieldEvent(&first, "VSTProcessReplacing"); });
    // Waits until the first thread owns the flag; otherwise the second could get there first and
    // the roles would swap.
    while (shieldLogBusyFlag().load() == 0)
        std::this_thread::yield();
    std::thread ui([&] { logShieldEvent(&second, "VSTDispatcher"); });
    ui.join(); // returns although the first record is still pending: it did not wait
    // Opening the read end lets the first thread go on. It must come after ui.join: earlier, the
    // first record could be finished and the flag free before the second fault arrived, giving two
    // records.
    const int reader = open(appData.shieldLog().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string text;
    char chunk[256];
    // read answers 0 once the writer has closed the pipe, which ends the loop with the complete
    // text.
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    close(reader);
    audio.join();
    EXPECT_EQ(countWholeRecords(text), 1) << text;
    EXPECT_NE(text.find("Component: VSTProcessReplacing"), std::string::npos);
}

TEST(ShieldLog, ConcurrentFaultsNeverInterleaveRecords) {
    TempAppData appData;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads at a common start, so that their calls really overlap instead of
            // running one after another.
            while (!go.load())
                std::this_thread::yield();
            const ShieldFault fault =
                accessViolationAt(0x100u + static_cast<uintptr_t>(t), static_cast<uint32_t>(t));
            for (int i = 0; i < 40; ++i)
                logShieldEvent(&fault, "VSTGetParameter");
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    const int records = countWholeRecords(TempAppData::readAll(appData.shieldLog()));
    // The number depends on scheduling, because colliding faults are skipped. At least one gets
    // through, at most 6 × 40 = 240 do, and -1 would mean a torn record.
    EXPECT_GE(records, 1) << "whole records only";
    EXPECT_LE(records, 240);
}

TEST(EntryGuard, ACompletedBodyAnswersCompletedAndLogsNothing) {
    TempAppData appData;
    int calls = 0;
    auto body = [&] { ++calls; };
    EXPECT_EQ(runGuardedCall("VSTDispatcher", body), GuardOutcome::completed);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog()));
}

TEST(EntryGuard, AnEscapingExceptionIsContainedAndLoggedAsCppException) {
    TempAppData appData;
    // A standard exception, one with a message, and a plain int: the guard can't rely on
    // std::exception as a base to catch them all.
    const std::function<void()> failures[] = {
        [] { throw std::bad_alloc(); },
        [] { throw std::runtime_error("chunk writer"); },
        [] { throw 42; },
    };
    for (const auto& failure : failures) {
        ShieldFault fault;
        auto body = [&] { failure(); };
        // runGuarded takes a plain function pointer and a context pointer, so the lambda captures
        // nothing and casts the context back to the body.
        EXPECT_EQ(runGuarded(
                      "VSTDispatcher", [](void* c) { (*static_cast<decltype(body)*>(c))(); }, &body, &fault),
                  GuardOutcome::faulted);
        EXPECT_EQ(fault.code, kExceptionCpp);
        EXPECT_NE(fault.threadId, 0u);
    }
    const std::string text = TempAppData::readAll(appData.shieldLog());
    EXPECT_EQ(countWholeRecords(text), 3) << text;
    EXPECT_NE(text.find("  Exception: 0xE06D7363 (CPP_EXCEPTION)\n"), std::string::npos);
}

TEST(EntryGuard, TheBodyRunsInThePluginsFloatingPointStateAndTheHostGetsItsOwnBack) {
    TempAppData appData;
    // A host with invalid, divide-by-zero and overflow unmasked, rounding down, a sticky flag set.
    const FpControlState host{0x1900u | 0x2000u | 0x0001u, 0x0332u};
    // The test thread's own state, kept so that it can be put back before the assertions run.
    const FpControlState initial = saveFpControl();
    FpControlState inside{}, afterCompleted{}, afterFault{};
    // volatile makes the division happen at run time; the compiler could otherwise work out the
    // NaN itself and no trap would be tested.
    volatile double zero = 0.0;
    double quotient = 0.0;
    auto body = [&] {
        // Taken before the division, so it shows the state the guard set up and not what the body
        // did to it.
        inside = saveFpControl();
        quotient = zero / zero; // traps unless the guard masked invalid-operation
    };
    auto throwing = [] { throw std::runtime_error("fault"); };
    restoreFpControl(host);
    const GuardOutcome completed = runGuardedCall("VSTProcessReplacing", body);
    afterCompleted = saveFpControl();
    // Set again so that the faulting call is judged on its own, even if the first call failed to
    // restore the host's state.
    restoreFpControl(host);
    const GuardOutcome faulted = runGuardedCall("VSTProcessReplacing", throwing);
    afterFault = saveFpControl();
    // Must come before the checks: with traps unmasked, ordinary floating-point work in the test
    // code could stop the process.
    restoreFpControl(initial);

    EXPECT_EQ(completed, GuardOutcome::completed);
    EXPECT_EQ(faulted, GuardOutcome::faulted);
    EXPECT_TRUE(std::isnan(quotient));
    // Masks out the six sticky exception flags, which arithmetic can set at any time; the control
    // bits must match exactly.
    EXPECT_EQ(inside.mxcsr & ~0x3Fu, kPluginFpState.mxcsr) << std::hex << inside.mxcsr;
    EXPECT_EQ(inside.x87, kPluginFpState.x87) << std::hex << inside.x87;
    EXPECT_EQ(afterCompleted.mxcsr, host.mxcsr) << "the host's own flags, not the body's";
    // 0x1F3F keeps the exception masks, precision, rounding and infinity bits of the x87 control
    // word and ignores the reserved ones.
    EXPECT_EQ(afterCompleted.x87 & 0x1F3F, host.x87 & 0x1F3F) << std::hex << afterCompleted.x87;
    EXPECT_EQ(afterFault.mxcsr, host.mxcsr);
    EXPECT_EQ(afterFault.x87 & 0x1F3F, host.x87 & 0x1F3F);
}

namespace {
intptr_t throwingWindowBody(void*, uint32_t, uintptr_t, intptr_t) {
    throw std::runtime_error("paint");
}
intptr_t answeringWindowBody(void*, uint32_t message, uintptr_t, intptr_t) {
    return message + 1;
}
// Adds up all four arguments, so the result shows whether each of them reached the default
// procedure unchanged.
intptr_t recordingDefault(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return reinterpret_cast<intptr_t>(window) + message + static_cast<intptr_t>(wParam) + lParam;
}
} // namespace

TEST(WindowGuard, AFaultingMessageGoesToTheDefaultProcedure) {
    TempAppData appData;
    // Only a number in the place of a window handle; the procedures here never dereference it.
    void* window = reinterpret_cast<void*>(0x1000);
    // 0x0F + 1 is the body's own answer. Had the default been called as well and its result used,
    // this would be 0x100F.
    EXPECT_EQ(guardedWindowProcedure(answeringWindowBody, recordingDefault, window, 0x0F, 0, 0), 0x10);
    EXPECT_EQ(guardedWindowProcedure(throwingWindowBody, recordingDefault, window, 0x0F, 2, 3),
              0x1000 + 0x0F + 5);
    const std::vector<std::string> lines = splitLines(TempAppData::readAll(appData.shieldLog()));
    // Eight lines are a single record, so the message that was answered normally logged nothing.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "  Component: ZephylWndProc");
}
