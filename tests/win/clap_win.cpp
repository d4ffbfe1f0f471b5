// The CLAP DLL under wine, what only Windows has: the editor embedded through the gui extension
// in a real host window, and a scanning host's load / unload loop that leaves the process's TLS
// slots, GDI and user objects and handles where they were.

#include "../unit/clap_test_host.h"

#include "host_window.h"
#include "process_resources.h"
#include "shield_support.h"

#include <clap/ext/gui.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace zephyl::claptest;
using zephyl::testhost::measure;
using zephyl::testhost::ParentWindow;
using zephyl::testhost::ProcessResources;
using zephyl::testhost::pumpPendingMessages;

namespace {

// Automatic update checks off: an editor opened here starts no background thread.
void writeSettingsWithoutChecks(const shieldtest::TempAppData& appData) {
    std::filesystem::create_directories(appData.root / "OrvaneAudio");
    std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << "[Updates]\r\nAutoCheck=0\r\n";
}

// One scan, each step in the host's state: the usual one, or with FP exceptions unmasked.
void scanOnce(zephyl::hostile::HostFp& fp) { ASSERT_TRUE(scanInHostState(fp, clapFilePath(), 64)) << clapFilePath(); }
} // namespace

TEST(ClapWindows, TheEditorEmbedsInTheHostsWindow) {
    shieldtest::TempAppData appData;
    writeSettingsWithoutChecks(appData);
    ClapLibrary library(clapFilePath());
    ASSERT_NE(library.entry, nullptr) << clapFilePath();
    TestHost host;
    Plugin plugin(library, host);
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin.plugin->get_extension(plugin.plugin, CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    const clap_plugin_t* p = plugin.plugin;
    EXPECT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(p, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_WIN32, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui->get_size(p, &w, &h));
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 760u);
    EXPECT_FALSE(gui->can_resize(p));
    EXPECT_FALSE(gui->set_scale(p, 2.0)); // one drawing size for now

    ParentWindow parent;
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent.handle();
    ASSERT_TRUE(gui->set_parent(p, &window));
    ASSERT_TRUE(gui->show(p));
    pumpPendingMessages();
    HWND editor = static_cast<HWND>(parent.firstChild());
    ASSERT_NE(editor, nullptr);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 760);
    // Hidden and shown again in the same parent; destroyed, the window goes with it.
    ASSERT_TRUE(gui->hide(p));
    pumpPendingMessages();
    EXPECT_EQ(parent.firstChild(), nullptr);
    ASSERT_TRUE(gui->show(p));
    pumpPendingMessages();
    EXPECT_NE(parent.firstChild(), nullptr);
    gui->destroy(p);
    pumpPendingMessages();
    EXPECT_EQ(parent.firstChild(), nullptr);
    // A null window or one of another system is refused.
    ASSERT_TRUE(gui->create(p, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->set_parent(p, nullptr));
    window.api = CLAP_WINDOW_API_X11;
    EXPECT_FALSE(gui->set_parent(p, &window));
    gui->destroy(p);
}

// Scanning hosts of both kinds take turns: every load, call and unload gives the host its
// floating-point state back, and 300 rounds leave the process's resources where they were.
TEST(ClapWindows, LoadsAndUnloadsLeaveTheProcessAsItWas) {
    shieldtest::TempAppData appData;
    zephyl::hostile::HostFp usual(false), unmasked(true);
    for (int i = 0; i < 3; ++i) scanOnce(usual); // the system libraries the DLL imports stay loaded
    const ProcessResources before = measure();
    for (int i = 0; i < 300 && !testing::Test::HasFailure(); ++i) scanOnce(i % 2 ? unmasked : usual);
    const ProcessResources after = measure();
    std::printf("after 300 loads: free TLS slots %d -> %d, GDI %lu -> %lu, user %lu -> %lu, handles %d -> %d\n",
                before.tlsSlots, after.tlsSlots, before.gdiObjects, after.gdiObjects, before.userObjects,
                after.userObjects, before.handles, after.handles);
    EXPECT_EQ(after, before);
    EXPECT_EQ(GetModuleHandleA("OrvaneZephyl.clap"), nullptr) << "the library is still loaded";
    EXPECT_EQ(usual.changed + unmasked.changed, 0) << "of " << usual.calls + unmasked.calls << " calls";
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldtest::readAll(appData.shieldLog());
}
