// The background manifest check of the real DLL under the test host, against loopback servers:
// the badge and banner in the editor's captured frames for each outcome, AutoCheck 0, a server
// that never answers (the editor stays responsive, the check fails within its time-outs), and
// the instance destroyed and the DLL freed while its check waits on the network. The update
// flow from a badge press against a server that drips a byte every 1.5 s: the editor keeps
// painting and ticking while the check runs, its deadline ends it, and closing the editor or
// the instance cancels it.

#include "host_window.h"
#include "loopback_server.h"
#include "shield_support.h"
#include "test_host.h"

#include "formats/vst2/vst2_abi.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

struct Rgb {
    int r, g, b;
    bool matches(uint32_t argb, int tolerance = 3) const {
        return std::abs(r - int((argb >> 16) & 255)) <= tolerance &&
               std::abs(g - int((argb >> 8) & 255)) <= tolerance &&
               std::abs(b - int(argb & 255)) <= tolerance;
    }
    bool gold() const { return r > 140 && g > 90 && b < 90; }
};

// The editor's frame as it paints it now (WM_PRINTCLIENT into a memory DIB, as a host or a
// screenshot tool asks), read at the given points.
std::vector<Rgb> paintedPixels(HWND editor, const std::vector<POINT>& points) {
    RECT client{};
    GetClientRect(editor, &client);
    HDC screen = GetDC(editor);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(editor, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<Rgb> out;
    for (const POINT& p : points) {
        const COLORREF c = GetPixel(dc, p.x, p.y);
        out.push_back({GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(editor, screen);
    return out;
}

constexpr POINT kBadgeFill{1160, 30};
constexpr POINT kBadgeDot{1061, 23};
// The banner's gold lower edge (y 74; anti-aliasing may put it on the row above).
constexpr POINT kBannerEdge{20, 74};
constexpr POINT kBannerEdgeAbove{20, 73};

struct BadgeLook {
    uint32_t fill;
    uint32_t dot;
};
constexpr BadgeLook kIdleOrFailed{0xFF0D1118, 0xFF6EC3E4};
constexpr BadgeLook kChecking{0xFF0E1822, 0xFF44C6F8};
constexpr BadgeLook kUpToDate{0xFF0B1412, 0xFF2DB987};
constexpr BadgeLook kUpdateAvailable{0xFF1C140A, 0xFFEAB308};

std::string manifest(const std::string& version, uint32_t build) {
    return "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"" + version +
           "\",\"url\":\"x\",\"build\":" + std::to_string(build) + "}}}";
}

class UpdateCheckTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }

    // The loopback server speaks plain http, which a tunnel may use only in developer mode.
    void settings(const std::string& extra, bool developerMode = true) {
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini")
            << (developerMode ? "[Developer]\r\nDeveloperMode=1\r\n" : "") << "[Updates]\r\nTunnelUrl="
            << server.baseUrl() << "\r\n"
            << extra;
    }

    // The manifest request is read and never answered.
    void scriptSilentServer() {
        ScriptedResponse silent;
        silent.neverAnswer = true;
        server.script("/version_manifest.json", silent);
        settings("");
    }

    // Loads the DLL, opens a slot and its editor in the parent window (into host, slot, editor).
    void openPluginEditor() {
        host.reset(); // one test host at a time
        host = std::make_unique<TestHost>();
        ASSERT_TRUE(host->loaded()) << host->loadError();
        slot = host->openSlot();
        ASSERT_NE(slot, nullptr);
        slot->dispatch(vst2::kEditOpen, 0, 0, parent.handle());
        editor = static_cast<HWND>(parent.firstChild());
        ASSERT_NE(editor, nullptr);
    }

    // Pumps messages until the editor shows the badge look (and the banner, or not), at most
    // maxWaitMs; true when it did.
    testing::AssertionResult waitForBadge(HWND editor, BadgeLook look, bool banner, int maxWaitMs = 15000) {
        std::vector<Rgb> px;
        for (int waited = 0; waited <= maxWaitMs; waited += 100) {
            pumpMessagesFor(100);
            px = paintedPixels(editor, {kBadgeFill, kBadgeDot, kBannerEdge, kBannerEdgeAbove});
            if (px[0].matches(look.fill) && px[1].matches(look.dot, 40) &&
                (px[2].gold() || px[3].gold()) == banner)
                return testing::AssertionSuccess();
        }
        testing::AssertionResult failure = testing::AssertionFailure() << "painted:";
        for (const Rgb& c : px)
            failure << " (" << c.r << "," << c.g << "," << c.b << ")";
        return failure;
    }

    shieldtest::TempAppData appData;
    LoopbackServer server;
    ParentWindow parent;
    std::unique_ptr<TestHost> host;
    PluginSlot* slot = nullptr;
    HWND editor = nullptr;
};

TEST_F(UpdateCheckTest, EachOutcomeReachesTheBadgeAndBanner) {
    ScriptedResponse endless;
    endless.endlessBody = true;
    const struct {
        const char* name;
        ScriptedResponse response;
        BadgeLook look;
        bool banner;
    } cases[] = {
        {"up to date", {200, {}, manifest("3.2.0", 20261224)}, kUpToDate, false},
        {"newer build", {200, {}, manifest("3.1.9", 20261225)}, kUpdateAvailable, true},
        {"newer version", {200, {}, manifest("v3.2.1", 20261101)}, kUpdateAvailable, true},
        {"not found", {404, {}, manifest("3.3.0", 20270101)}, kIdleOrFailed, false},
        {"endless body", endless, kIdleOrFailed, false},
        {"build as text",
         {200,
          {},
          "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"3.3.0\",\"url\":\"x\","
          "\"build\":\"20270101\"}}}"},
         kIdleOrFailed,
         false},
    };
    settings("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("/version_manifest.json", c.response);
        const size_t before = server.requestCount();
        ASSERT_NO_FATAL_FAILURE(openPluginEditor());
        EXPECT_TRUE(waitForBadge(editor, c.look, c.banner));
        ASSERT_TRUE(server.waitForRequests(before + 1, 5000));
        const ReceivedRequest request = server.requests()[before];
        EXPECT_EQ(request.path(), "/version_manifest.json");
        EXPECT_EQ(request.target.rfind("/version_manifest.json?t=", 0), 0u) << request.target;
        EXPECT_EQ(request.header("User-Agent"), "OrvaneAudioSuite/1.0");
        slot->dispatch(vst2::kEditClose);
    }
}

TEST_F(UpdateCheckTest, AutoCheckOffSendsNothing) {
    settings("AutoCheck=0\r\n");
    server.script("/version_manifest.json", {200, {}, manifest("3.3.0", 20270101)});
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    EXPECT_TRUE(waitForBadge(editor, kIdleOrFailed, false, 1000));
    pumpMessagesFor(500);
    EXPECT_EQ(server.requestCount(), 0u);
    slot->dispatch(vst2::kEditClose);
}

TEST_F(UpdateCheckTest, APlainHttpTunnelIsNeverAskedOutsideDeveloperMode) {
    settings("", false);
    server.script("/version_manifest.json", {200, {}, manifest("3.3.0", 20270101)});
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    EXPECT_TRUE(waitForBadge(editor, kIdleOrFailed, false, 3000));
    pumpMessagesFor(500);
    EXPECT_EQ(server.requestCount(), 0u);
    slot->dispatch(vst2::kEditClose);
}

TEST_F(UpdateCheckTest, SilentServerLeavesTheEditorResponsiveAndFails) {
    scriptSilentServer();
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(editor, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0)
        << "the editor's thread is not held by the check";
    EXPECT_TRUE(waitForBadge(editor, kIdleOrFailed, false, 15000)) << "failed within the time-outs";
    slot->dispatch(vst2::kEditClose);
}

TEST_F(UpdateCheckTest, InstanceDestroyedAndLibraryFreedWhileTheCheckWaits) {
    scriptSilentServer();
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    const std::string path = toWindowsPath(host->dllPath());
    const std::string dllName = path.substr(path.find_last_of("\\/") + 1);
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    slot->dispatch(vst2::kEditClose);
    slot->close(); // the instance goes at once
    host.reset();  // FreeLibrary while the check still waits on the network
    EXPECT_NE(GetModuleHandleA(dllName.c_str()), nullptr) << "the waiting check keeps the module loaded";
    // The check ends within its time-outs, finds its client gone and releases the module.
    bool unloaded = false;
    for (int i = 0; i < 300 && !unloaded; ++i) {
        Sleep(50);
        unloaded = GetModuleHandleA(dllName.c_str()) == nullptr;
    }
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Closes the update panel with Escape once it appears (bounded wait); whether it appeared.
class PanelCloser {
  public:
    explicit PanelCloser(int maxWaitMs = 10000)
        : thread_([this, maxWaitMs] {
              for (int i = 0; i < maxWaitMs / 25; ++i) {
                  if (HWND panel = FindWindowW(L"OrvaneUpdatePanelModalCls", nullptr)) {
                      seen = true;
                      PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
                      return;
                  }
                  Sleep(25);
              }
          }) {}
    ~PanelCloser() { thread_.join(); }
    std::atomic<bool> seen{false};

  private:
    std::thread thread_;
};

TEST_F(UpdateCheckTest, BadgeAndBannerPressesRunTheFlowWithItsPanel) {
    server.script("/version_manifest.json", {200, {}, manifest("3.3.0", 20270101)});
    settings("");
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    ASSERT_TRUE(waitForBadge(editor, kUpdateAvailable, true));
    const struct {
        const char* name;
        POINT at;
    } presses[] = {{"badge", {1100, 24}}, {"banner", {300, 60}}};
    for (const auto& press : presses) {
        const size_t before = server.requestCount();
        {
            PanelCloser closer;
            PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.at.x, press.at.y));
            PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(press.at.x, press.at.y));
            pumpMessagesFor(300);
            for (int i = 0; i < 100 && !closer.seen; ++i)
                pumpMessagesFor(50);
            EXPECT_TRUE(closer.seen) << press.name;
        }
        pumpMessagesFor(200);
        EXPECT_EQ(server.requestCount(), before + 1) << press.name << ": the flow checks again";
        EXPECT_EQ(FindWindowW(L"OrvaneUpdatePanelModalCls", nullptr), nullptr) << press.name;
    }
    slot->dispatch(vst2::kEditClose);
}

// A manifest that arrives a byte every 1.5 s: no single wait ever times out.
ScriptedResponse drippingManifest() {
    ScriptedResponse drip{200, {}, manifest("3.3.0", 20270101)};
    drip.dripMs = 1500;
    return drip;
}

void pressBadge(HWND editor) {
    PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1100, 24));
    PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(1100, 24));
}

TEST_F(UpdateCheckTest, DrippingServerWhileTheEditorKeepsPainting) {
    using Clock = std::chrono::steady_clock;
    settings("AutoCheck=0\r\n");
    server.script("/version_manifest.json", drippingManifest());
    ASSERT_NO_FATAL_FAILURE(openPluginEditor());
    PanelCloser closer(20000);
    const Clock::time_point pressed = Clock::now();
    pressBadge(editor);
    EXPECT_TRUE(waitForBadge(editor, kChecking, false, 2000)) << "the badge shows the check";
    ASSERT_TRUE(server.waitForRequests(1, 3000));

    // The editor's thread, while the check runs: every round repaints the editor synchronously
    // (WM_PAINT through UpdateWindow) and handles what is queued (its 25 ms timer among them).
    Clock::duration longestRound{};
    int rounds = 0;
    Clock::time_point panelSeenAt{};
    while (Clock::now() - pressed < std::chrono::seconds(14)) {
        const Clock::time_point start = Clock::now();
        InvalidateRect(editor, nullptr, FALSE);
        UpdateWindow(editor);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const Clock::time_point end = Clock::now();
        if (closer.seen) {
            panelSeenAt = end;
            break;
        }
        longestRound = std::max(longestRound, end - start);
        ++rounds;
        Sleep(10);
    }
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("dripping check: %d rounds, longest %lld ms, panel after %lld ms\n", rounds,
                static_cast<long long>(ms(longestRound)), static_cast<long long>(ms(panelSeenAt - pressed)));
    EXPECT_TRUE(closer.seen) << "the deadline ended the check and the panel showed its outcome";
    EXPECT_LT(ms(longestRound), 250) << "paint and timer messages were handled throughout";
    EXPECT_GT(rounds, 40);
    EXPECT_GE(ms(panelSeenAt - pressed), 9500);
    EXPECT_LT(ms(panelSeenAt - pressed), 13000);
    pumpMessagesFor(300);
    EXPECT_TRUE(waitForBadge(editor, kIdleOrFailed, false, 2000)) << "the check failed";
    EXPECT_EQ(server.requestCount(), 1u);
    slot->dispatch(vst2::kEditClose);
}

TEST_F(UpdateCheckTest, ClosingTheEditorOrTheInstanceCancelsTheRunningFlow) {
    const struct {
        const char* name;
        bool closeEditorFirst;
    } cases[] = {{"editor closed, then the instance", true}, {"instance closed with its editor open", false}};
    settings("AutoCheck=0\r\n");
    server.script("/version_manifest.json", drippingManifest());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.requestCount();
        ASSERT_NO_FATAL_FAILURE(openPluginEditor());
        const std::string path = toWindowsPath(host->dllPath());
        const std::string dllName = path.substr(path.find_last_of("\\/") + 1);
        pressBadge(editor);
        for (int i = 0; i < 50 && server.requestCount() == before; ++i)
            pumpMessagesFor(100);
        ASSERT_EQ(server.requestCount(), before + 1);
        pumpMessagesFor(500);
        if (c.closeEditorFirst) {
            slot->dispatch(vst2::kEditClose);
            pumpMessagesFor(200);
        }
        slot->close();
        host.reset(); // FreeLibrary while the flow's worker waits on the dripping server
        // The worker stops at its next wait (a byte comes every 1.5 s) and lets the module go.
        bool unloaded = false;
        for (int i = 0; i < 100 && !unloaded; ++i) {
            pumpMessagesFor(50);
            unloaded = GetModuleHandleA(dllName.c_str()) == nullptr;
        }
        EXPECT_TRUE(unloaded);
        EXPECT_EQ(FindWindowW(L"OrvaneUpdatePanelModalCls", nullptr), nullptr) << "no panel for a cancelled flow";
    }
}

} // namespace
