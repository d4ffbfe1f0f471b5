// The FEEDBACK button of the real DLL in a real editor window under wine, with a private APPDATA:
// the report, the BMP screenshot and the log row on disk, the summary on the real clipboard, the
// real message box (read and answered by a watcher thread), the focus back to the host, and the
// relay notice received by a loopback server on 127.0.0.1, rate-limited by the cooldown file.

#include "editor_fixture.h"
#include "host_window.h"
#include "loopback_server.h"
#include "shield_support.h"
#include "test_host.h"
#include "zephyl_version.h"

#include "formats/vst2/vst2_abi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace zephyl;
using namespace zephyl::testhost;
using shieldtest::readAll;

namespace {

// Each press runs a helper thread beside the click, because the click does not return until the
// modal message box has been answered. The test body then checks what that one click left behind:
// files under the private application data folder, clipboard text, the text of the box and the
// request held by the loopback server. Settings and cooldown files are rewritten between presses
// while the editor stays open, so the tests also rely on a click picking up their current
// contents. The server has to be started and its reply scripted before the editor opens.
constexpr int kFeedbackX = 897; // the FEEDBACK button in the header
constexpr int kFeedbackY = 24;

// Converts in two passes: the first call, with no buffer, only measures the UTF-8 length, and the
// second fills a string of that size. The length is passed explicitly, so no terminator is
// counted, and empty input or a failed conversion gives an empty string.
std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// Waits on its own thread for the message box of one click, records its text and owner, and
// answers it with the given button. Gives up after ten seconds.
class MessageBoxWatcher {
  public:
    // The box is found by polling for the dialog class and exact title, 1000 tries with 10 ms
    // between them. If none turns up the thread ends with seen still false, so a missing box
    // becomes a failed expectation and not a hang.
    explicit MessageBoxWatcher(int answer) {
        thread_ = std::thread([this, answer] {
            for (int i = 0; i < 1000; ++i) {
                HWND box = FindWindowW(L"#32770", L"Orvane Feedback Shield");
                if (box) {
                    wchar_t text[4096] = {};
                    GetDlgItemTextW(box, 0xFFFF, text, 4096); // the message's static control
                    // The text and owner must be read before the answer is posted, since the box
                    // and its controls are destroyed once it closes.
                    this->text = narrow(text);
                    owner = GetWindow(box, GW_OWNER);
                    // Posts the command a button press would produce, with the button's id as its
                    // parameter. Posting lets this thread finish without waiting for the box to
                    // close.
                    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
                    seen = true;
                    return;
                }
                Sleep(10);
            }
        });
    }
    ~MessageBoxWatcher() { join(); }
    void join() {
        // Joining twice is harmless: press() joins explicitly, and the destructor then finds
        // nothing left to join. Without a join, destroying a running std::thread would terminate
        // the program.
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<bool> seen{false};
    // This and owner are plain fields written by the watcher thread, so read them only after
    // join().
    std::string text;
    HWND owner = nullptr;

  private:
    std::thread thread_;
};

// Returns an empty string when the clipboard cannot be opened or holds no CF_TEXT. The bytes are
// copied before the clipboard is closed, and the handle is only unlocked, never freed, because the
// clipboard owns it.
std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A folder that does not exist gives an empty list, through the error_code overload. The names are
// sorted because directory order is unspecified and the cooldown test takes the last one as the
// newest.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a little-endian 32-bit value, so the bytes 00 05 00 00 give 1280. Each byte goes through
// uint8_t first to avoid sign extension, and the top one is widened to unsigned so its shift
// cannot reach a sign bit. The caller must make sure four bytes exist at the offset.
uint32_t u32(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

class FeedbackButtonTest : public OpenEditorTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        server.script("/v1/feedback", {200, {}, "ok"});
        OpenEditorTest::SetUp();
    }

    // Replaces the whole file, so a later call drops the settings of an earlier one.
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << text;
    }

    // Presses FEEDBACK through real mouse messages and answers the message box; its text.
    std::string press(int answer = IDNO) {
        // The watcher has to be running before the button goes up, because SendMessageW blocks
        // this thread while the box is open.
        MessageBoxWatcher watcher(answer);
        SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(kFeedbackX, kFeedbackY));
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kFeedbackX, kFeedbackY));
        SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(kFeedbackX, kFeedbackY));
        watcher.join();
        EXPECT_TRUE(watcher.seen) << "no message box appeared";
        EXPECT_EQ(watcher.owner, static_cast<HWND>(parent.handle()));
        return watcher.text;
    }

    std::filesystem::path feedbackFolder() const { return appData.root / "OrvaneAudio" / "Feedback"; }

    LoopbackServer server;
};

} // namespace

TEST_F(FeedbackButtonTest, PressWritesReportScreenshotLogClipboardAndSendsTheNotice) {
    // The loopback relay speaks plain http, which only developer mode allows.
    writeSettings("[Developer]\r\nDeveloperMode=1\r\n[Feedback]\r\nRelayUrl=" + server.baseUrl() + "/own/path\r\n");
    std::string log;
    for (int i = 0; log.size() < 5000; ++i)
        log += "[fault " + std::to_string(i) + "] \"EXCEPTION\" at C:\\host\\x.dll\r\n";
    log.resize(5000);
    std::filesystem::create_directories(appData.shieldLog().parent_path());
    std::ofstream(appData.shieldLog(), std::ios::binary) << log;

    const std::string text = press();
    EXPECT_EQ(GetFocus(), static_cast<HWND>(parent.handle())) << "the host's window has the keyboard again";

    const std::vector<std::string> reports = filesIn(feedbackFolder() / "reports");
    ASSERT_EQ(reports.size(), 1u);
    const std::string id = reports[0].substr(0, reports[0].size() - 5);
    EXPECT_TRUE(id.starts_with("OrvaneZephyl_")) << id;

    const nlohmann::json j = nlohmann::json::parse(readAll(feedbackFolder() / "reports" / reports[0]));
    EXPECT_EQ(j["id"], id);
    EXPECT_EQ(j["screenshot"], "screenshots/" + id + ".bmp");
    std::string tail = log.substr(3800); // the last 1200 bytes, without their carriage returns
    std::erase(tail, '\r');
    EXPECT_EQ(j["host_shield_log"], tail);
    const std::string state = j["state"];
    EXPECT_TRUE(state.starts_with("ORVANEZEPHYL_V2:")) << state;

    const std::string bmp = readAll(feedbackFolder() / "screenshots" / (id + ".bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(u32(bmp, 18), 1280u);
    EXPECT_EQ(u32(bmp, 22), 760u);
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    EXPECT_EQ(bmp.size(), 54u + 3840u * 760u);
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    EXPECT_NE(bmp.find_first_not_of(bmp[54], 54), std::string::npos) << "the picture is not one flat colour";

    const std::vector<std::string> rows = shieldtest::lines(readAll(feedbackFolder() / "FEEDBACK_LOG.md"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ends_with("| [screenshots/" + id + ".bmp](screenshots/" + id +
                                  ".bmp) | [View JSON](reports/" + id + ".json) |"))
        << rows[0];

    const std::string summary = clipboardText();
    EXPECT_TRUE(summary.starts_with("### Orvane Audio Diagnostic Report (`" + id + "`)\n")) << summary;
    const std::string reportPath = (feedbackFolder() / "reports" / reports[0]).string();
    EXPECT_NE(summary.find("- **Local Report File**: `" + reportPath + "`\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(log.substr(4760) + "`\n\n"), std::string::npos);

    EXPECT_NE(text.find("\u2713 Full plugin state, telemetry & UI screenshot captured!"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\u2713 Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!"), std::string::npos);
    EXPECT_NE(text.find("Diagnostic ping being sent privately"), std::string::npos);
    EXPECT_NE(text.find("\u2022 Saved to:  %APPDATA%\\OrvaneAudio\\Feedback\\reports\\" + id + ".json"),
              std::string::npos);

    ASSERT_TRUE(server.waitForRequests(1, 15000));
    const ReceivedRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/feedback");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Orvane-Client"), "OrvaneAudioSuite");
    EXPECT_EQ(request.header("User-Agent"), "OrvaneAudioSuite/1.0");
    const nlohmann::json body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["id"], id);
    EXPECT_EQ(body["plugin"], "OrvaneZephyl");
    EXPECT_EQ(body["version"], ZEPHYL_VERSION_STRING);
    EXPECT_EQ(body["category"], "BUG REPORT");
    EXPECT_EQ(body["host"], "VST2 Host");
    const std::string machine = body["machine_id"];
    EXPECT_EQ(machine.size(), 24u);
    const std::string message = body["message"];
    EXPECT_TRUE(message.starts_with("In-Plugin Diagnostic Snapshot | Shield: "));
    // The message as sent, still escaped, is cut to 900 characters; the body is one line.
    const size_t start = request.body.find("\"message\":\"") + 11;
    ASSERT_TRUE(request.body.ends_with("\"}"));
    const size_t sent = request.body.size() - 2 - start;
    EXPECT_GE(sent, 899u);
    EXPECT_LE(sent, 900u);
    EXPECT_EQ(request.body.find_first_of("\r\n"), std::string::npos);
}

TEST_F(FeedbackButtonTest, APlainHttpRelayIsRefusedOutsideDeveloperMode) {
    writeSettings("[Feedback]\r\nRelayUrl=" + server.baseUrl() + "\r\n");
    const std::string text = press();
    EXPECT_NE(text.find("Relay URL not usable: no diagnostic ping sent."), std::string::npos) << text;
    Sleep(500);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FeedbackButtonTest, CooldownAndAnEmptyRelayUrl) {
    // No relay: nothing is sent, but the click starts the 12 hours.
    std::string text = press();
    EXPECT_NE(text.find("Diagnostics saved locally & ready to paste anywhere with Ctrl+V."),
              std::string::npos)
        << text;
    const std::string cooldown = readAll(appData.root / "OrvaneAudio" / "feedback_cooldown.dat");
    EXPECT_GT(std::stoll(cooldown), 1'700'000'000LL) << cooldown;

    // With a relay now, a click half a minute into the 12 hours is blocked and sends nothing.
    writeSettings("[Developer]\r\nDeveloperMode=1\r\n[Feedback]\r\nRelayUrl=" + server.baseUrl() + "\r\n");
    const long long last = std::stoll(cooldown) - 30;
    std::ofstream(appData.root / "OrvaneAudio" / "feedback_cooldown.dat") << last << "\n";
    text = press();
    EXPECT_NE(
        text.find(
            "Remote Telemetry Cooldown: Active (1 ping / 12h per machine \u2014 next auto-send in 11h 59m)"),
        std::string::npos)
        << text;
    EXPECT_EQ(std::stoll(readAll(appData.root / "OrvaneAudio" / "feedback_cooldown.dat")), last);

    // Twelve hours later (the file moved back), the notice goes out, and only this one.
    std::ofstream(appData.root / "OrvaneAudio" / "feedback_cooldown.dat") << (last - 43200) << "\n";
    press();
    ASSERT_TRUE(server.waitForRequests(1, 15000));
    const std::vector<std::string> reports = filesIn(feedbackFolder() / "reports");
    ASSERT_EQ(reports.size(), 3u);
    Sleep(200); // a wrongly sent second notice would have had as long as the third
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string newest = reports.back().substr(0, reports.back().size() - 5);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["id"], newest);
    EXPECT_EQ(shieldtest::lines(readAll(feedbackFolder() / "FEEDBACK_LOG.md")).size(), 3u);
}

TEST_F(FeedbackButtonTest, DeveloperFolderOnDriveDIsUsedOnlyWithTheOptIn) {
    const std::filesystem::path scratch = L"D:\\SkyloftScratch";
    ASSERT_TRUE(std::filesystem::is_directory(L"D:\\")) << "the test prefix maps drive D:";
    // Removes the folder on every way out of the test, including the early return of a failed
    // ASSERT. The error_code overload keeps the destructor from throwing on a failed removal.
    struct RemoveScratch {
        std::filesystem::path folder;
        ~RemoveScratch() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removeScratch{scratch};
    // Leftovers of an interrupted run would make the check that no inbox exists fail.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch / "scripts");

    std::string text = press();
    EXPECT_FALSE(std::filesystem::exists(scratch / "feedback_inbox"));
    EXPECT_EQ(filesIn(feedbackFolder() / "reports").size(), 1u);
    EXPECT_NE(text.find("Saved to:  %APPDATA%\\OrvaneAudio\\Feedback\\reports\\"), std::string::npos) << text;

    writeSettings("[Developer]\r\nDeveloperMode=1\r\n");
    text = press();
    EXPECT_EQ(filesIn(scratch / "feedback_inbox" / "reports").size(), 1u);
    // The count stays at one: with the setting on, the second report goes to the inbox instead of
    // the usual folder, not to both.
    EXPECT_EQ(filesIn(feedbackFolder() / "reports").size(), 1u);
    EXPECT_NE(text.find("\u2713 Plugin state snapshot, telemetry & UI screenshot captured!"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Saved to:  feedback_inbox\\reports\\"), std::string::npos) << text;
}
