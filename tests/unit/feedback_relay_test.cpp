/*
 * Checks what a feedback click does before and during its relay: the cooldown kept in a file, the
 * machine id, and the one-line JSON body. The cooldown tests pass the current time in and work in
 * a temporary app-data folder, so no result depends on the clock or on an earlier case. The body
 * tests start from a job whose log is already escaped, because relayMessage cuts the escaped text
 * and relayBody must still turn the shortened piece into valid JSON.
 */
#include "feedback/feedback_relay.h"
#include "feedback/feedback_report.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

using namespace zephyl;

namespace {

constexpr int64_t kNow = 1'800'000'000;

// Spelled out here instead of being asked of the code under test, so a moved cooldown file shows
// up as a failure.
std::filesystem::path cooldownFile(const TempAppData& appData) {
    return appData.root / "OrvaneAudio" / "feedback_cooldown.dat";
}

FeedbackJob job(const std::string& rawLog) {
    FeedbackJob j;
    j.pluginName = "OrvaneZephyl";
    j.version = "3.2.0";
    j.hostLabel = "VST2 Host";
    j.machineId = "0123456789abcdef01234567";
    j.reportId = "OrvaneZephyl_20260131_235959";
    // The job carries the log escaped; the relay puts it into the body without escaping it a
    // second time.
    j.logTail = escapeJsonText(rawLog);
    return j;
}

} // namespace

TEST(FeedbackCooldown, TwelveHoursPerMachine) {
    // Seconds since the last permitted send (nullopt: no file), and what the click answers.
    const struct {
        const char* name;
        std::optional<std::string> fileBefore;
        bool allowed;
        int64_t remaining;
        // True when the file must hold kNow afterwards. A refused click leaves the old time in
        // place, so repeated clicks don't prolong the wait.
        bool fileReset;
    } cases[] = {
        {"first click", std::nullopt, true, 0, true},
        {"11 h 59 min later", std::to_string(kNow - 43140) + "\n", false, 60, false},
        {"one second short", std::to_string(kNow - 43199) + "\n", false, 1, false},
        {"exactly 12 h later", std::to_string(kNow - 43200) + "\n", true, 0, true},
        {"the clock went back", std::to_string(kNow + 5000) + "\n", true, 0, true},
        {"no number", std::string("garbage\n"), true, 0, true},
        {"zero", std::string("0\n"), true, 0, true},
    };
    for (const auto& c : cases) {
        TempAppData appData;
        if (c.fileBefore) {
            std::filesystem::create_directories(cooldownFile(appData).parent_path());
            // The stream is a temporary: it closes at the end of the statement, so the text is on
            // disk before the check reads it.
            std::ofstream(cooldownFile(appData)) << *c.fileBefore;
        }
        const CooldownAnswer answer = checkFeedbackCooldown(appData.root, kNow);
        EXPECT_EQ(answer.allowed, c.allowed) << c.name;
        EXPECT_EQ(answer.remainingSeconds, c.remaining) << c.name;
        const std::string after = TempAppData::readAll(cooldownFile(appData));
        // Dereferencing fileBefore is valid because the rows without a reset all supply a file.
        EXPECT_EQ(after, c.fileReset ? std::to_string(kNow) + "\n" : *c.fileBefore) << c.name;
    }
}

TEST(FeedbackCooldown, SecondClickIsBlockedAndWithoutAppDataEveryClickIsAllowed) {
    TempAppData appData;
    EXPECT_TRUE(checkFeedbackCooldown(appData.root, kNow).allowed);
    // One second has passed since the recorded send, so 43200 - 1 = 43199 seconds remain.
    const CooldownAnswer second = checkFeedbackCooldown(appData.root, kNow + 1);
    EXPECT_FALSE(second.allowed);
    EXPECT_EQ(second.remainingSeconds, 43199);
    // With no folder there is nowhere to record a send, so a second click at the same moment is
    // allowed too.
    EXPECT_TRUE(checkFeedbackCooldown({}, kNow).allowed);
    EXPECT_TRUE(checkFeedbackCooldown({}, kNow).allowed);
}

TEST(FeedbackRelay, MachineIdIsStableAndFollowsTheVolumeSerial) {
    MachineIdentity machine{"6f1c2a8e-1111-4222-8333-944455556666", true, 0x1A2B3C4D};
    const std::string id = machineIdFrom(machine);
    // Worked out independently from the salt, the GUID and "|1A2B3C4D".
    EXPECT_EQ(id, "a0a5cbd4b4bb8f64b2c7232e");
    EXPECT_EQ(machineIdFrom(machine), id);
    machine.volumeSerial = 0x1A2B3C4E;
    EXPECT_NE(machineIdFrom(machine), id);
    EXPECT_EQ(machineIdFrom({}), "641acc97a8dcbfab39a50774"); // nothing readable: the salt alone
    for (const MachineIdentity& m : {machine, MachineIdentity{}, MachineIdentity{"x", false, 0}}) {
        const std::string text = machineIdFrom(m);
        EXPECT_EQ(text.size(), 24u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    }
}

TEST(FeedbackRelay, BodyIsOneLineOfJsonWithTheMessageCutAt900) {
    const FeedbackJob small = job("fault\r\nat \"x\"");
    EXPECT_EQ(relayBody(small),
              "{\"id\":\"OrvaneZephyl_20260131_235959\",\"machine_id\":\"0123456789abcdef01234567\","
              "\"plugin\":\"OrvaneZephyl\",\"version\":\"3.2.0\",\"category\":\"BUG REPORT\","
              "\"host\":\"VST2 Host\",\"message\":\"In-Plugin Diagnostic Snapshot | Shield: "
              "fault\\nat \\\"x\\\"\"}");

    // Long escaped tails, with the cut landing on every position of an escape pair.
    for (const std::string filler : {"a", "\\", "\"", "\n"}) {
        // The prefix takes 40 characters, which leaves 860 for the tail. With no extra character
        // the two-character escapes end exactly at 900; with one extra, a pair straddles the cut
        // and the message has to stop at 899.
        for (size_t extra = 0; extra < 3; ++extra) {
            std::string raw(extra, 'b');
            while (escapeJsonText(raw).size() < 2000)
                raw += filler;
            const FeedbackJob j = job(raw);
            const std::string message = relayMessage(j);
            EXPECT_LE(message.size(), 900u);
            EXPECT_GE(message.size(), 899u);
            const std::string full = "In-Plugin Diagnostic Snapshot | Shield: " + j.logTail;
            EXPECT_EQ(full.substr(0, message.size()), message);
            // A lone backslash left at the cut would escape the closing quote, and parse would
            // throw.
            const nlohmann::json body = nlohmann::json::parse(relayBody(j));
            EXPECT_EQ(body.size(), 7u);
            EXPECT_EQ(body["id"], "OrvaneZephyl_20260131_235959");
            EXPECT_EQ(body["category"], "BUG REPORT");
            EXPECT_EQ(body["message"].get<std::string>().substr(0, 40),
                      "In-Plugin Diagnostic Snapshot | Shield: ");
        }
    }
}
