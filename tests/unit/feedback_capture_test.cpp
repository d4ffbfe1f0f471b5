/*
 * Drives the feedback capture end to end against fake operating system and HTTP services and a
 * temporary application data folder. The fixture builds a capture from fixed inputs, runs it and
 * waits for the background sends. The tests then read back the files, clipboard text, message
 * boxes, opened items, started processes and HTTP requests it left behind. Settings must be
 * written before a capture, since they decide whether the relay or the developer dashboard is
 * contacted. Files and fakes persist between captures within one test, which is how cooldowns and
 * duplicate ids are exercised. The last test checks relay URL building by itself, without the
 * fixture.
 */
#include "feedback/feedback_capture.h"
#include "feedback/feedback_relay.h"
#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <thread>

using namespace zephyl;
using zephyl::testing_support::ScopedServices;

namespace {

// Tests look for this text unchanged in the report's "state" field and inside the clipboard's json
// fence, so its exact content matters less than its surviving both routes intact.
const std::string kChunk = "ORVANEZEPHYL_V2:3:0.200000,0.450000,:1.0000,:1:0,1000.0,0.00,1.000,0,1,6,1.000,"
                           "0.500,0;:1,0:";
// A fixed time in seconds, so that cooldown arithmetic is exact and repeated captures can fall
// within the same second.
constexpr int64_t kNow = 1'800'000'000;

// A capture as the editor makes it, with a screenshot writer that succeeds or fails.
class FeedbackCaptureTest : public testing::Test {
  protected:
    // Answering No keeps a capture from opening folders or pages; the developer inbox test
    // switches to Yes to see what gets opened.
    void SetUp() override { services.os.messageBoxAnswer = msgbox::kAnswerNo; }

    // Returns only after the background jobs have ended, so a test can read the recorded requests
    // straight away. With screenshot false the callback stays empty, which is how a missing
    // screenshot is produced.
    CaptureResult capture(int64_t now = kNow, bool screenshot = true) {
        FeedbackCapture c;
        c.state = {"OrvaneZephyl", "3.2.0"};
        c.stateText = kChunk;
        c.nowSeconds = now;
        // The path is set for every capture, but only the developer inbox test creates the folder.
        c.developerFolder = appData.root / "SkyloftScratch";
        if (screenshot)
            c.saveScreenshot = [](const std::filesystem::path& path) {
                // A one-pixel bitmap is enough, because the tests check that the file exists and
                // not what it shows.
                return writeBinaryFile(path, bmpFileBytes(1, 1, {1, 2, 3, 0}));
            };
        CaptureResult result = runFeedbackCapture(c);
        waitForJobs();
        return result;
    }

    // The fake runs each send on a std::thread of its own, which ends by releasing its module
    // reference: the relay's requests are all recorded once no reference is left.
    void waitForJobs() {
        // Polls for at most 500 x 10 ms, about five seconds, so a reference that is never released
        // fails the test instead of hanging it.
        for (int i = 0; i < 500 && services.os.references() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A fatal assertion needs a function returning void, hence this separate helper. It leaves
        // only this function: the capture and the test body carry on with the failure recorded.
        ASSERT_EQ(services.os.references(), 0);
    }

    // Replaces the whole file, so settings from an earlier call in the same test are gone. The
    // temporary stream closes at the end of its statement, so the text is on disk before the next
    // capture.
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << text;
    }

    std::filesystem::path feedbackFolder() const { return appData.root / "OrvaneAudio" / "Feedback"; }

    // Declared before the services, so the folder is created first and outlives them on teardown.
    TempAppData appData;
    ScopedServices services;
};

} // namespace

TEST_F(FeedbackCaptureTest, WritesReportScreenshotLogAndClipboardAndPostsTheNotice) {
    writeSettings("[Feedback]\nRelayUrl=https://relay.example:8443/ignored/path?x=1\n");
    const CaptureResult r = capture();
    const std::string id = r.reportId;
    EXPECT_TRUE(id.starts_with("OrvaneZephyl_")) << id;
    EXPECT_EQ(r.feedbackFolder, feedbackFolder());

    const std::filesystem::path report = feedbackFolder() / "reports" / (id + ".json");
    const nlohmann::json j = nlohmann::json::parse(TempAppData::readAll(report));
    EXPECT_EQ(j["id"], id);
    EXPECT_EQ(j["state"], kChunk);
    // The path is relative to the feedback folder and uses forward slashes.
    EXPECT_EQ(j["screenshot"], "screenshots/" + id + ".bmp");
    EXPECT_EQ(j["host_shield_log"], "None (Zero Faults)");
    EXPECT_TRUE(std::filesystem::exists(feedbackFolder() / "screenshots" / (id + ".bmp")));
    const std::string log = TempAppData::readAll(feedbackFolder() / "FEEDBACK_LOG.md");
    EXPECT_NE(log.find("[View JSON](reports/" + id + ".json) |\n"), std::string::npos);

    EXPECT_NE(services.os.clipboard.find("- **Local Report File**: `" + pathText(report) + "`\n"),
              std::string::npos);
    EXPECT_NE(services.os.clipboard.find("```json\n" + kChunk + "\n```"), std::string::npos);

    const auto requests = services.http.recorded();
    // Fatal, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.url, "https://relay.example:8443/v1/feedback"); // the URL's own path is ignored
    EXPECT_EQ(post.userAgent, "OrvaneAudioSuite/1.0");
    const std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"},
                                                                   {"X-Orvane-Client", "OrvaneAudioSuite"}};
    EXPECT_EQ(post.headers, headers);
    EXPECT_EQ(post.timeouts.resolveMs, 3000);
    EXPECT_EQ(post.timeouts.connectMs, 3000);
    EXPECT_EQ(post.timeouts.sendMs, 4000);
    EXPECT_EQ(post.timeouts.receiveMs, 4000);
    const nlohmann::json body = nlohmann::json::parse(post.body);
    EXPECT_EQ(body["id"], id);
    EXPECT_EQ(body["machine_id"], "a0a5cbd4b4bb8f64b2c7232e"); // from the fake's GUID and serial
    EXPECT_EQ(body["message"], "In-Plugin Diagnostic Snapshot | Shield: None (Zero Faults)");

    ASSERT_EQ(services.os.messageBoxes.size(), 1u);
    const auto& box = services.os.messageBoxes[0];
    EXPECT_EQ(box.title, "Orvane Feedback Shield");
    EXPECT_EQ(box.style, msgbox::kYesNo | msgbox::kIconInformation | msgbox::kTopmost);
    EXPECT_NE(box.text.find("\u2713 Full plugin state, telemetry & UI screenshot captured!\n"),
              std::string::npos);
    EXPECT_NE(box.text.find("Diagnostic ping being sent privately"), std::string::npos);
    EXPECT_NE(box.text.find("Saved to:  %APPDATA%\\OrvaneAudio\\Feedback\\reports\\" + id + ".json"),
              std::string::npos);
    EXPECT_TRUE(services.os.shellCalls.empty()); // answered No: nothing opened
}

TEST_F(FeedbackCaptureTest, CooldownBlocksTheSecondNoticeAndAnEmptyUrlStillStartsIt) {
    // No relay URL: nothing is sent, yet the click consumes the cooldown.
    CaptureResult first = capture(kNow);
    EXPECT_TRUE(services.http.recorded().empty());
    // The file holds the click's time as decimal seconds and a newline, even though nothing was
    // sent.
    EXPECT_EQ(TempAppData::readAll(appData.root / "OrvaneAudio" / "feedback_cooldown.dat"),
              std::to_string(kNow) + "\n");
    EXPECT_NE(services.os.messageBoxes.back().text.find("Diagnostics saved locally"), std::string::npos);

    writeSettings("[Feedback]\nRelayUrl=https://127.0.0.1:9\n");
    capture(kNow + 43140); // 11 h 59 min later
    EXPECT_TRUE(services.http.recorded().empty());
    // 43200 - 43140 leaves 60 seconds, shown as 0h 1m.
    EXPECT_NE(services.os.messageBoxes.back().text.find("next auto-send in 0h 1m)\n"), std::string::npos);

    // Exactly twelve hours after the first click the cooldown is over, so the limit itself counts
    // as expired. It also shows that the blocked click did not restart the period: counted from
    // that click, only 60 seconds would have passed.
    capture(kNow + 43200);
    ASSERT_EQ(services.http.recorded().size(), 1u);
    EXPECT_EQ(services.http.recorded()[0].url, "https://127.0.0.1:9/v1/feedback");
}

TEST_F(FeedbackCaptureTest, TwoClicksInOneSecondKeepBothReports) {
    const CaptureResult a = capture(kNow);
    const CaptureResult b = capture(kNow);
    // The first report of a second keeps the plain id, and the next one gets the suffix _2.
    EXPECT_EQ(b.reportId, a.reportId + "_2");
    for (const std::string& id : {a.reportId, b.reportId}) {
        const nlohmann::json j =
            nlohmann::json::parse(TempAppData::readAll(feedbackFolder() / "reports" / (id + ".json")));
        EXPECT_EQ(j["id"], id);
        EXPECT_TRUE(std::filesystem::exists(feedbackFolder() / "screenshots" / (id + ".bmp")));
    }
    const std::string log = TempAppData::readAll(feedbackFolder() / "FEEDBACK_LOG.md");
    // The trailing "\n|" requires another row directly below, so the second capture appended to
    // the log and did not overwrite the first row.
    EXPECT_NE(log.find("(reports/" + a.reportId + ".json) |\n|"), std::string::npos);
    EXPECT_NE(log.find("(reports/" + b.reportId + ".json) |\n"), std::string::npos);
}

TEST_F(FeedbackCaptureTest, TheHundredAndFirstReportOfOneSecondReplacesNone) {
    std::set<std::string> ids;
    for (int i = 0; i < 101; ++i)
        ids.insert(capture(kNow).reportId);
    // The set drops duplicates, so a size of 101 means every capture got an id of its own.
    ASSERT_EQ(ids.size(), 101u);
    for (const std::string& id : ids) {
        const nlohmann::json j =
            nlohmann::json::parse(TempAppData::readAll(feedbackFolder() / "reports" / (id + ".json")));
        // The id inside each file must match its file name; a report overwritten by a later one
        // would carry the wrong id.
        EXPECT_EQ(j["id"], id);
    }
}

TEST_F(FeedbackCaptureTest, FailedStepsAreNamedInTheReportAndMessage) {
    services.os.clipboardAvailable = false;
    // A file where the reports folder belongs: the report cannot be written.
    std::filesystem::create_directories(feedbackFolder());
    // A plain file with the folder's name keeps the directory from being created. The parent
    // folder has to exist first, because the stream does not create it.
    std::ofstream(feedbackFolder() / "reports") << "not a folder";
    const CaptureResult r = capture(kNow, false);
    EXPECT_FALSE(r.outcome.reportWritten);
    EXPECT_FALSE(r.outcome.screenshotSaved);
    EXPECT_FALSE(r.outcome.clipboardCopied);
    const std::string& text = services.os.messageBoxes.back().text;
    EXPECT_NE(text.find("Report not written"), std::string::npos);
    EXPECT_NE(text.find("Clipboard unavailable"), std::string::npos);
    // None of the success wording may remain once the steps have failed. The search is case
    // sensitive and covers the message box only; the log row does contain "captured".
    EXPECT_EQ(text.find("captured"), std::string::npos);
    EXPECT_EQ(text.find("Saved to"), std::string::npos);
    // The log still gets its row, naming no screenshot.
    const std::string log = TempAppData::readAll(feedbackFolder() / "FEEDBACK_LOG.md");
    EXPECT_NE(log.find("| Diagnostics snapshot captured | None | [View JSON]"), std::string::npos);
}

TEST_F(FeedbackCaptureTest, DeveloperInboxOnlyWithTheOptIn) {
    const std::filesystem::path scratch = appData.root / "SkyloftScratch";
    std::filesystem::create_directories(scratch);
    services.os.messageBoxAnswer = msgbox::kAnswerYes;

    // The folder alone does not switch: reports stay in the user's folder, no dashboard traffic.
    CaptureResult r = capture(kNow);
    EXPECT_FALSE(r.outcome.developerInbox);
    EXPECT_FALSE(std::filesystem::exists(scratch / "feedback_inbox"));
    EXPECT_TRUE(services.http.recorded().empty());
    EXPECT_TRUE(services.os.processes.empty());
    // Yes opens just the reports folder here, with no dashboard page.
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].verb, "open");
    EXPECT_EQ(services.os.shellCalls[0].file, pathText(feedbackFolder() / "reports"));

    // The dashboard's Python comes from an absolute folder of PATH; a copy in the working folder
    // (a relative entry) is never the one started.
    const std::filesystem::path pythonFolder = appData.root / "Python312";
    std::filesystem::create_directories(pythonFolder);
    std::ofstream(pythonFolder / "python.exe") << "stand-in";
    std::ofstream("python.exe") << "planted";
    const char* previousPath = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string savedPath = previousPath ? previousPath : "";
    // Both relative entries come before the absolute one, so a plain first-match search would find
    // the planted copy in the working folder.
    setenv("PATH", (".:relative/bin:" + pythonFolder.string()).c_str(), 1);

    writeSettings("[Developer]\nDeveloperMode=1\n");
    // Drops the call recorded by the first capture, so the indexes below count from the second
    // one.
    services.os.shellCalls.clear();
    r = capture(kNow + 1); // within the cooldown: the dashboard still hears of it
    // PATH and the working folder are restored before the assertions, since a fatal one would
    // return early and leave them changed for later tests.
    setenv("PATH", savedPath.c_str(), 1);
    std::filesystem::remove("python.exe");
    EXPECT_TRUE(r.outcome.developerInbox);
    EXPECT_TRUE(std::filesystem::exists(scratch / "feedback_inbox" / "reports" / (r.reportId + ".json")));
    const auto requests = services.http.recorded();
    // These settings hold no relay URL, so the single request is the dashboard's.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, "http://127.0.0.1:7865/api/submit");
    EXPECT_NE(services.os.messageBoxes.back().text.find("Saved to:  feedback_inbox\\reports\\"),
              std::string::npos);
    ASSERT_EQ(services.os.processes.size(), 1u);
    // Program and script are quoted separately, so that spaces in either path do not split the
    // command line.
    EXPECT_EQ(services.os.processes[0], "\"" + pathText(pythonFolder / "python.exe") + "\" \"" +
                                            pathText(scratch / "scripts" / "feedback_dashboard.py") + "\"");
    // The order is checked too: first the inbox folder, then the dashboard page.
    ASSERT_EQ(services.os.shellCalls.size(), 2u);
    EXPECT_EQ(services.os.shellCalls[0].file, pathText(scratch / "feedback_inbox" / "reports"));
    EXPECT_EQ(services.os.shellCalls[1].file, "http://127.0.0.1:7865/");
}

TEST_F(FeedbackCaptureTest, AnUnusableRelayUrlIsNotAnnouncedAsSending) {
    // Plain http is a developer's local relay: outside developer mode it is not usable either.
    int64_t now = kNow;
    for (const char* url : {"relay.example/v1", "http://relay.example/v1"}) {
        writeSettings(std::string("[Feedback]\nRelayUrl=") + url + "\n");
        capture(now);
        // Moves the second URL's click past any cooldown the first one started, so its message
        // concerns the URL and not the waiting time.
        now += kFeedbackCooldownSeconds;
        EXPECT_TRUE(services.http.recorded().empty()) << url;
        const std::string& text = services.os.messageBoxes.back().text;
        EXPECT_NE(text.find("\u2022 Relay URL not usable: no diagnostic ping sent.\n"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("being sent"), std::string::npos);
    }
}

TEST_F(FeedbackCaptureTest, AJobThatCannotStartGivesBackItsModuleReference) {
    writeSettings("[Feedback]\nRelayUrl=https://127.0.0.1:9\n");
    // Makes the start of the send fail after a valid URL and an unused cooldown have let it get
    // that far.
    services.os.threadsAvailable = false;
    capture();
    EXPECT_EQ(services.os.references(), 0);
    EXPECT_TRUE(services.http.recorded().empty());
    EXPECT_NE(
        services.os.messageBoxes.back().text.find("Diagnostic ping not sent: the send could not be started."),
        std::string::npos);
}

TEST(FeedbackRelayUrl, SchemeHostAndPortWithTheGivenPath) {
    const struct {
        const char* base;
        std::optional<std::string> url;
    } cases[] = {
        {"https://relay.example", "https://relay.example/v1/feedback"},
        {"http://127.0.0.1:8080/some/path?q=1", "http://127.0.0.1:8080/v1/feedback"},
        {"HTTPS://Relay.Example:443#frag", "https://Relay.Example:443/v1/feedback"},
        {"http://[::1]:9000/x", "http://[::1]:9000/v1/feedback"},
        {"ftp://relay.example", std::nullopt},
        {"relay.example", std::nullopt},
        {"http://", std::nullopt},
        {"http://:80/", std::nullopt},
        {"http://host:0", std::nullopt},
        {"http://host:65536", std::nullopt},
        {"http://host:8a", std::nullopt},
        {"", std::nullopt},
    };
    // Each row runs with plain http allowed and then refused. The scheme is lowercased while the
    // host keeps its case, an explicit port stays, and path, query and fragment give way to the
    // given path. Ports 0 and 65536 lie just outside the accepted range.
    for (const auto& c : cases) {
        EXPECT_EQ(relayRequestUrl(c.base, "/v1/feedback", true), c.url) << c.base;
        // Outside developer mode plain http is refused; https answers as before.
        const std::string_view scheme = std::string_view(c.base).substr(0, 8);
        const bool secure = scheme == "https://" || scheme == "HTTPS://";
        EXPECT_EQ(relayRequestUrl(c.base, "/v1/feedback", false), secure ? c.url : std::nullopt) << c.base;
    }
    // The host may have up to 256 characters: 257 are refused and 256 accepted, under either
    // scheme.
    EXPECT_FALSE(relayRequestUrl("http://" + std::string(257, 'h'), "/", true).has_value());
    EXPECT_TRUE(relayRequestUrl("http://" + std::string(256, 'h'), "/", true).has_value());
    EXPECT_TRUE(relayRequestUrl("https://" + std::string(256, 'h'), "/", false).has_value());
}
