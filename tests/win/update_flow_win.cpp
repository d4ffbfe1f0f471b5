// The update flow's Windows layer under wine with its real parts: WinVerifyTrust on updaters
// signed for the test (see sign_fixtures.sh), WinHTTP downloads from a loopback server, real
// files in a temporary APPDATA, in the prefix's fixed folders and on its drive D:, and the
// control panel window answered by real messages. Only the shell and the message box are recorded instead of
// run.

#include "loopback_server.h"
#include "shield_support.h"
#include "test_host.h"

#include "platform/win32/update_panel_win32.h"
#include "services/os_services.h"
#include "update/manifest.h"
#include "update/update_flow.h"
#include "update/update_settings.h"
#include "update/updater_launch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

// One recorded shell request. `bytes` is a snapshot taken during the call, so a test can still
// compare it after the file has changed or gone; it is empty when `file` names nothing on disk, as
// with a web address.
struct ShellCall {
    std::string verb, file, parameters, bytes;
};

// The platform's own services, with the shell and the message box recorded instead of run.
class RecordingShell : public OsServices {
  public:
    std::filesystem::path appDataFolder() override { return real().appDataFolder(); }
    std::string profileString(const std::filesystem::path& f, const std::string& s, const std::string& k,
                              const std::string& d, size_t n) override {
        return real().profileString(f, s, k, d, n);
    }
    int profileInt(const std::filesystem::path& f, const std::string& s, const std::string& k,
                   int d) override {
        return real().profileInt(f, s, k, d);
    }
    TrustVerdict verifyTrust(const std::filesystem::path& file) override { return real().verifyTrust(file); }
    FileHold holdFile(const std::filesystem::path& file) override { return real().holdFile(file); }
    void releaseFileHold(FileHold hold) override { real().releaseFileHold(hold); }
    // Answered from the field instead of the real module, so the flow takes the plug-in to live in
    // the test's temporary folder and looks for an updater beside it there.
    std::string pluginModulePath() override { return modulePath; }
    std::string hostProgramPath() override { return real().hostProgramPath(); }
    bool startThread(void (*body)(void*), void* argument, ModuleReference module) override {
        return real().startThread(body, argument, module);
    }
    // Answers Cancel without opening a window, so no test can hang on a box; the counter lets a
    // test prove that none was asked for.
    int messageBox(void*, const std::string&, const std::string&, unsigned) override {
        ++messageBoxes;
        return msgbox::kAnswerCancel;
    }
    // Records the call and the bytes the file holds at that moment: what would run.
    bool shellExecute(void*, const std::string& verb, const std::string& file,
                      const std::string& p) override {
        shell.push_back({verb, file, p, std::filesystem::exists(file) ? shieldtest::readAll(file) : ""});
        return true;
    }
    // Goes straight to the platform's services. During a test the installed services are this very
    // object, so forwarding to the installed ones would call back into itself without end.
    static OsServices& real() { return platformOsServices(); }

    std::string modulePath;
    std::vector<ShellCall> shell;
    int messageBoxes = 0;
};

std::filesystem::path fixture(const char* name) {
    const char* dir = std::getenv("ZEPHYL_SIGNING_DIR");
    return std::filesystem::path(testhost::toWindowsPath(dir ? dir : ".")) / name;
}

std::string bytesOf(const std::filesystem::path& file) {
    return shieldtest::readAll(file);
}

const update::PublisherIdentity kMaker{update::kDefaultPublisherName, update::kDefaultPublisherSubject};

// Keeps two questions apart: whether the signature verifies, and whether the signer is the maker.
// signed_other.exe has the right organisation but the wrong common name, signed_impostor.exe the
// reverse; both verify and both must be refused, so only a match on name and subject together is
// accepted.
TEST(UpdaterTrust, WhatWinVerifyTrustReportsForEachFixture) {
    const struct {
        const char* file;
        bool verified;
        const char* signer;
        const char* subject;
        bool accepted;
    } cases[] = {
        {"unsigned.exe", false, "", "", false},
        {"altered.exe", false, "", "", false},
        {"signed_other.exe", true, "Someone Else", "O=Orvane Audio, CN=Someone Else", false},
        {"signed_impostor.exe", true, "Orvane Audio", "O=Someone Else, CN=Orvane Audio", false},
        {"signed_publisher.exe", true, "Orvane Audio", "O=Orvane Audio, CN=Orvane Audio", true},
    };
    for (const auto& c : cases) {
        // A fixture that was not built stops the test here, so that its absence cannot pass for a
        // correct refusal in the rows that expect one.
        ASSERT_TRUE(std::filesystem::exists(fixture(c.file))) << fixture(c.file).string();
        const TrustVerdict v = platformOsServices().verifyTrust(fixture(c.file));
        EXPECT_EQ(v.verified, c.verified) << c.file;
        EXPECT_EQ(v.signerName, c.signer) << c.file;
        EXPECT_EQ(v.signerSubject, c.subject) << c.file;
        EXPECT_EQ(update::updaterVerified(fixture(c.file), kMaker), c.accepted) << c.file;
    }
}

// Gives each test its own APPDATA, loopback server and recording services, with the plug-in
// folder, the maker's folder and the current folder all below the temporary root. Tests put
// updaters in chosen places, call the flow and then read what the shell was asked to run.
class UpdateFlowWinTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.started());
        // The replaced services are kept for TearDown. `os` is a member of the fixture, so it has
        // to be uninstalled before the fixture is destroyed, or the process would keep a pointer
        // to a dead object.
        previous = installOsServices(&os);
        plugin = appData.root / "VstPlugins" / "Orvane";
        std::filesystem::create_directories(plugin);
        // The maker's folder must exist before settings() runs, since an ofstream creates a file
        // but not its parent folders.
        std::filesystem::create_directories(maker());
        os.modulePath = (plugin / "OrvaneZephyl.dll").string();
        wchar_t cwd[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, cwd);
        previousFolder = cwd;
        // Makes the temporary root the current folder, so a file put directly into appData.root
        // stands for an updater found through the working directory.
        SetCurrentDirectoryW(appData.root.c_str());
        settings("");
    }
    void TearDown() override {
        // Leaves the temporary root before appData's destructor deletes it; Windows does not
        // remove a folder that is still a process's current one.
        SetCurrentDirectoryW(previousFolder.c_str());
        std::error_code ignored;
        for (const auto& placed : placedOutside)
            std::filesystem::remove(placed, ignored);
        installOsServices(previous);
    }

    std::filesystem::path maker() const { return appData.root / "OrvaneAudio"; }
    // Where a downloaded updater is kept once it has been accepted. What gets launched is a
    // separate copy under UpdaterRun, not this file.
    std::filesystem::path target() const { return maker() / "OrvaneUpdater.exe"; }
    // The loopback server speaks plain http, which a tunnel may use only in developer mode.
    void settings(const std::string& extra, bool developerMode = true) {
        // Opening the stream truncates the file, so each call replaces all earlier settings. The
        // stream is a temporary, closed at the end of the statement, so the text is on disk before
        // the flow reads it. `extra` lands inside the [Updates] section.
        std::ofstream(maker() / "settings.ini")
            << (developerMode ? "[Developer]\r\nDeveloperMode=1\r\n" : "") << "[Updates]\r\nTunnelUrl="
            << server.baseUrl() << "\r\nRepositoryPage=https://repo.test/r\r\n"
            << extra;
    }
    // An updater fixture at one of the fixed places outside the test's folders (removed after).
    void placeOutside(const char* fixtureName, const std::filesystem::path& where) {
        std::error_code error;
        if (std::filesystem::exists(where, error)) GTEST_SKIP() << where.string() << " exists already";
        std::filesystem::create_directories(where.parent_path(), error);
        std::filesystem::copy_file(fixture(fixtureName), where, error);
        ASSERT_FALSE(error) << where.string();
        // Noted only after the copy succeeded, and a place already occupied is left above, so
        // TearDown deletes just what this method put there.
        placedOutside.push_back(where);
    }
    void serveUpdater(int status, const char* fixtureName) {
        // A null fixture name gives an empty body, which suits an error status such as 404.
        server.script("/precompiled/OrvaneUpdater.exe",
                      {status, {}, fixtureName ? bytesOf(fixture(fixtureName)) : ""});
    }
    std::vector<ShellCall> launches() const {
        std::vector<ShellCall> out;
        // The repository page is opened through the same shell call; filtering on the updater's
        // name separates real launches from that fallback.
        for (const ShellCall& c : os.shell)
            if (c.file.find("OrvaneUpdater") != std::string::npos) out.push_back(c);
        return out;
    }
    // The launch ran a private copy under the maker's folder holding exactly `fixtureName`'s bytes.
    void expectPrivateCopyLaunched(const char* fixtureName) const {
        const auto l = launches();
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(std::filesystem::path(l[0].file).parent_path().parent_path(), maker() / "UpdaterRun") << l[0].file;
        EXPECT_EQ(l[0].bytes, bytesOf(fixture(fixtureName)));
    }
    bool onlyRepositoryOpened() const {
        // The size check matters as much as the address: a launch recorded next to the page would
        // make two entries and fail here. The address is the RepositoryPage value that settings()
        // writes.
        return os.shell.size() == 1 && os.shell[0].verb == "open" &&
               os.shell[0].file == "https://repo.test/r";
    }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // folder and the APPDATA variable outlive everything that may use them.
    shieldtest::TempAppData appData;
    LoopbackServer server;
    RecordingShell os;
    OsServices* previous = nullptr;
    std::filesystem::path plugin;
    std::wstring previousFolder;
    std::vector<std::filesystem::path> placedOutside;
};

TEST_F(UpdateFlowWinTest, UnsignedUpdatersEverywhereAreNeverStarted) {
    std::filesystem::copy_file(fixture("unsigned.exe"), plugin / "OrvaneUpdater.exe");
    std::filesystem::copy_file(fixture("unsigned.exe"), appData.root / "OrvaneUpdater.exe"); // current folder
    placeOutside("unsigned.exe", "C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe");
    placeOutside("altered.exe", "C:\\Program Files\\Common Files\\VST3\\OrvaneUpdater.exe");
    // Served with status 200, so the transfer itself succeeds and only the missing signature can
    // be the reason for refusing the file.
    serveUpdater(200, "unsigned.exe");
    update::launchUpdater(nullptr, os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(onlyRepositoryOpened());
    EXPECT_EQ(server.requestCount(), 1u) << "the download was tried";
    EXPECT_FALSE(std::filesystem::exists(target())) << "an unverified download is not kept";
}

TEST_F(UpdateFlowWinTest, WronglySignedDownloadLeavesTheOlderUpdaterAndRunsIt) {
    // An accepted updater from an earlier download is already in place. Each round below must
    // leave it byte for byte as it was and still launch a copy of it.
    std::filesystem::copy_file(fixture("signed_publisher.exe"), target());
    const std::string older = bytesOf(target());
    // The cast gives all three list elements the type const char*; with a bare nullptr the list's
    // element type could not be deduced. The null entry stands for the 404 round.
    for (const char* served : {"signed_other.exe", "altered.exe", static_cast<const char*>(nullptr)}) {
        // Each round must see its own single launch, so the records of the round before are
        // dropped.
        os.shell.clear();
        serveUpdater(served ? 200 : 404, served);
        update::launchUpdater(nullptr, os.modulePath);
        EXPECT_EQ(bytesOf(target()), older) << (served ? served : "404");
        ASSERT_EQ(launches().size(), 1u);
        EXPECT_EQ(launches()[0].verb, "runas");
        expectPrivateCopyLaunched("signed_publisher.exe");
    }
}

TEST_F(UpdateFlowWinTest, ImpostorWithTheMakersDisplayNameIsRefused) {
    // The same impostor is offered beside the plug-in and as the download. Its signature verifies
    // and its signer name equals the maker's, so the refusal rests on the subject, which names
    // another organisation.
    std::filesystem::copy_file(fixture("signed_impostor.exe"), plugin / "OrvaneUpdater.exe");
    serveUpdater(200, "signed_impostor.exe");
    update::launchUpdater(nullptr, os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(onlyRepositoryOpened());
    EXPECT_FALSE(std::filesystem::exists(target())) << "the impostor download is not kept";
}

TEST_F(UpdateFlowWinTest, SignedUpdaterInTheCurrentFolderIsNeverUsed) {
    // This file would pass the publisher check, so its location alone explains why it is not
    // launched. No response is scripted for a download.
    std::filesystem::copy_file(fixture("signed_publisher.exe"), appData.root / "OrvaneUpdater.exe");
    update::launchUpdater(nullptr, os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(onlyRepositoryOpened());
}

// Between verification and launch the prepared copy cannot be written, replaced, renamed or
// deleted, so the shell is handed the verified bytes; and swapping the file it was copied from
// changes nothing.
TEST_F(UpdateFlowWinTest, SwapBetweenVerificationAndLaunchCannotChangeWhatRuns) {
    std::filesystem::copy_file(fixture("signed_publisher.exe"), plugin / "OrvaneUpdater.exe");
    // Preparing and launching are separate calls here, which opens the gap in which the test tries
    // to change the file.
    update::PreparedUpdater prepared = update::prepareUpdater(os.modulePath);
    ASSERT_FALSE(prepared.file.empty());
    const std::wstring file = prepared.file.wstring();
    const std::string unsignedBytes = bytesOf(fixture("unsigned.exe"));

    // The open offers every sharing mode, so it conflicts with no other handle through its own
    // demands. A failure therefore shows that the holder of the file denies writing.
    const HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    std::filesystem::path aside = prepared.file;
    aside += ".aside";
    EXPECT_FALSE(MoveFileExW(file.c_str(), aside.c_str(), 0)) << "renamed";
    EXPECT_FALSE(DeleteFileW(file.c_str())) << "deleted";
    const std::filesystem::path impostor = appData.root / "impostor.exe";
    std::filesystem::copy_file(fixture("unsigned.exe"), impostor);
    EXPECT_FALSE(MoveFileExW(impostor.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";
    // A second route to the same end: ReplaceFileW swaps contents under an existing name, where
    // MoveFileExW above renames a new file over it.
    EXPECT_FALSE(ReplaceFileW(file.c_str(), impostor.c_str(), nullptr, 0, nullptr, nullptr)) << "replaced";
    std::filesystem::remove(plugin / "OrvaneUpdater.exe");
    // The plug-in folder now holds unsigned bytes under the updater's name. The launch must still
    // show the publisher's bytes, which proves that the source is not read again after
    // preparation.
    std::ofstream(plugin / "OrvaneUpdater.exe", std::ios::binary) << unsignedBytes; // the source swapped

    const std::string held = prepared.file.string();
    update::launchPrepared(nullptr, prepared, os.modulePath);
    expectPrivateCopyLaunched("signed_publisher.exe");
    EXPECT_EQ(launches()[0].file, held) << "the held name itself";
    EXPECT_EQ(prepared.hold, nullptr) << "let go after the launch";
    // The same call failed while the hold was in force. Its success shows that the handle was
    // really closed, not merely that the field was cleared.
    EXPECT_TRUE(DeleteFileW(file.c_str())) << "no longer held";
}

TEST_F(UpdateFlowWinTest, VerifiedDownloadIsLaunchedWithTheCommandLine) {
    serveUpdater(200, "signed_publisher.exe");
    update::launchUpdater(nullptr, os.modulePath);
    EXPECT_EQ(bytesOf(target()), bytesOf(fixture("signed_publisher.exe")));
    expectPrivateCopyLaunched("signed_publisher.exe");
    EXPECT_EQ(launches()[0].verb, "runas");
    // --seed-dir gets the folder of the module path, not the DLL itself:
    // ...\Orvane\OrvaneZephyl.dll gives ...\Orvane. Both paths are quoted because they may contain
    // spaces, and the string starts with a space.
    EXPECT_EQ(launches()[0].parameters, " --seed-dir \"" + plugin.string() + "\" --relaunch \"" +
                                            RecordingShell::real().hostProgramPath() + "\"");
    const auto requests = server.requests();
    // One request in all: calling launchUpdater directly fetches the updater without asking for
    // the manifest.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/precompiled/OrvaneUpdater.exe");
}

// Answers the panel from a second thread, as a user would: finds the window, records its client
// size, then posts the given messages to it.
class PanelUser {
  public:
    struct Input {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The inputs are captured by copy, so the thread does not depend on the caller's vector.
    explicit PanelUser(std::vector<Input> inputs)
        : thread_([this, inputs] {
              HWND panel = nullptr;
              // Looks up to 200 times, 25 ms apart, about 5 seconds in all. If no panel turns up,
              // the thread ends and width and height stay 0.
              for (int i = 0; i < 200 && !panel; ++i) {
                  panel = FindWindowW(win32::kUpdatePanelClass, nullptr);
                  if (!panel) Sleep(25);
              }
              if (!panel) return;
              RECT r{};
              // Measured before anything is posted, because the first message may already close
              // the panel.
              GetClientRect(panel, &r);
              width = r.right;
              height = r.bottom;
              topmost = (GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
              for (const Input& in : inputs)
                  PostMessageW(panel, in.message, in.wParam, in.lParam);
          }) {}
    // The thread writes to this object's members, so it must have ended before they are destroyed.
    ~PanelUser() { thread_.join(); }
    std::atomic<int> width{0}, height{0};
    std::atomic<bool> topmost{false};

  private:
    // Declared last on purpose: members are initialised in declaration order, so the atomics exist
    // before the thread starts and can write to them.
    std::thread thread_;
};

TEST_F(UpdateFlowWinTest, PanelAtOneAndAHalfAnsweredByRealMessages) {
    // Points are client pixels at scale 1.5, so they are one and a half times the unscaled layout:
    // the close box click at (714, 30) is (476, 20) at scale 1. The expected 750 by 489 client
    // area likewise corresponds to 500 by 326.
    const struct {
        const char* name;
        std::vector<PanelUser::Input> inputs;
        int result;
    } cases[] = {
        {"close button",
         {{WM_MOUSEMOVE, 0, MAKELPARAM(660, 420)}, {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(660, 420)}},
         msgbox::kAnswerCancel},
        {"main button", {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 420)}}, msgbox::kAnswerYes},
        {"portal button", {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(450, 420)}}, msgbox::kAnswerNo},
        {"close box", {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(714, 30)}}, msgbox::kAnswerCancel},
        {"enter", {{WM_KEYDOWN, VK_RETURN, 0}}, msgbox::kAnswerYes},
        {"escape", {{WM_KEYDOWN, VK_ESCAPE, 0}}, msgbox::kAnswerCancel},
        {"close request", {{WM_CLOSE, 0, 0}}, msgbox::kAnswerCancel},
    };
    for (const auto& c : cases) {
        update::UpdatePanelParams params;
        params.scale = 1.5f;
        params.state = OrvaneUpdateShield::UpdateState::UpToDate;
        params.record.productName = "OrvaneZephyl";
        params.record.installedVersion = "3.2.0";
        int result = -2;
        {
            // The helper thread has to be running first, since showUpdatePanel returns only when
            // the panel has been answered. The enclosing block joins the thread before the check
            // that the window is gone.
            PanelUser user(c.inputs);
            result = win32::showUpdatePanel(nullptr, params);
            // These values can be read before the join: the thread stored them before posting the
            // messages that ended the panel.
            EXPECT_EQ(user.width.load(), 750) << c.name;
            EXPECT_EQ(user.height.load(), 489) << c.name;
            EXPECT_TRUE(user.topmost.load()) << c.name;
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(FindWindowW(win32::kUpdatePanelClass, nullptr), nullptr) << c.name << ": the panel is gone";
    }
}

TEST_F(UpdateFlowWinTest, WholeFlowFromTheBadgeLaunchesTheVerifiedUpdater) {
    server.script(
        "/version_manifest.json",
        {200,
         {},
         "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"3.3.0\",\"url\":\"x\",\"build\":20270101}}}"});
    std::filesystem::copy_file(fixture("signed_publisher.exe"), plugin / "OrvaneUpdater.exe");
    OrvaneUpdateShield::OrvaneUpdateClient client;
    {
        // Enter answers Yes, the choice that leads on to the launch. The 5-second search for the
        // window starts now, so the manifest check has to finish within that time.
        PanelUser user({{WM_KEYDOWN, VK_RETURN, 0}});
        ASSERT_TRUE(update::startUpdateFlow(client));
        // The editor's timer, as it would tick, until the flow is done (bounded).
        for (int i = 0; i < 800 && client.currentFlowPhase() != OrvaneUpdateShield::FlowPhase::Idle; ++i) {
            update::pollUpdateFlow(client, nullptr,
                                   {[](void* owner) { return win32::updatePanelScale(static_cast<HWND>(owner)); },
                                    [](void* owner, update::UpdatePanelParams& p) {
                                        return win32::showUpdatePanel(static_cast<HWND>(owner), p);
                                    }});
            Sleep(25);
        }
    }
    EXPECT_EQ(client.currentState(), OrvaneUpdateShield::UpdateState::UpdateAvailable);
    EXPECT_EQ(os.messageBoxes, 0);
    expectPrivateCopyLaunched("signed_publisher.exe");
    // The updater beside the plug-in was accepted, so the flow had no reason to contact the server
    // a second time.
    EXPECT_EQ(server.requestCount(), 1u) << "the manifest only; no download was needed";
}

// The developer's scratch folder on drive D: (an empty folder of the build tree in the test
// prefix): its manifest copy, URL file and updater count only with the developer opt-in.
class DeveloperDriveTest : public UpdateFlowWinTest {
  protected:
    void SetUp() override {
        UpdateFlowWinTest::SetUp();
        if (GetDriveTypeW(L"D:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no drive D: in this prefix";
        std::error_code error;
        if (std::filesystem::exists(scratch, error)) GTEST_SKIP() << "D:\\SkyloftScratch exists already";
        std::filesystem::create_directories(scratch / "releases", error);
        ASSERT_FALSE(error);
        // Replaces the file the base SetUp wrote with developer mode on; each test in this class
        // starts without the opt-in.
        settings("", false);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        UpdateFlowWinTest::TearDown();
    }
    // Calls the check directly instead of starting the whole flow, so a test can read the client's
    // state as soon as this returns.
    void check(OrvaneUpdateShield::OrvaneUpdateClient& client) {
        update::runCheck(&client, client.lifeGuard, update::kProductName, update::kInstalledBuild, "",
                         update::kManifestPath);
    }
    const std::filesystem::path scratch = "D:\\SkyloftScratch";
};

TEST_F(DeveloperDriveTest, ScratchFilesCountOnlyInDeveloperMode) {
    server.script(
        "/version_manifest.json",
        {200,
         {},
         "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"3.3.0\",\"url\":\"x\",\"build\":20270101}}}"});
    // The two manifests differ so that the outcome reveals which was read: the scratch copy, 3.1.0
    // with build 1, gives UpToDate, while the server's 3.3.0 would give UpdateAvailable.
    std::ofstream(scratch / "version_manifest.json")
        << "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"3.1.0\",\"url\":\"x\",\"build\":1}}}";
    std::filesystem::copy_file(fixture("unsigned.exe"), scratch / "OrvaneUpdater.exe");

    OrvaneUpdateShield::OrvaneUpdateClient client;
    check(client);
    EXPECT_EQ(client.currentState(), OrvaneUpdateShield::UpdateState::CheckFailed)
        << "the copy is not read, and the plain-http tunnel is not asked either";
    EXPECT_EQ(server.requestCount(), 0u);

    // The same client is used again after only the settings file has changed, so the different
    // result shows that the check reads the settings anew.
    settings("");
    check(client);
    EXPECT_EQ(client.currentState(), OrvaneUpdateShield::UpdateState::UpToDate)
        << "the copy wins, though older";
    // Developer mode would now permit the plain-http tunnel, so a count of 0 shows that the
    // scratch copy is used in place of a request.
    EXPECT_EQ(server.requestCount(), 0u);

    update::launchUpdater(nullptr, os.modulePath);
    EXPECT_TRUE(launches().empty()) << "the unsigned scratch updater is refused";

    // Removed first because copy_file without options reports an error when the destination
    // exists.
    std::filesystem::remove(scratch / "OrvaneUpdater.exe");
    std::filesystem::copy_file(fixture("signed_publisher.exe"), scratch / "OrvaneUpdater.exe");
    os.shell.clear();
    update::launchUpdater(nullptr, os.modulePath);
    expectPrivateCopyLaunched("signed_publisher.exe"); // copied from the developer's folder
}

} // namespace
