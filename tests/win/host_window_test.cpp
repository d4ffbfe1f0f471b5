// The test host's own window helpers, which the editor tests build on: a real top-level frame
// with the editor's client size, and a message pump that keeps timers running.

#include "host_window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

using namespace zephyl::testhost;

TEST(HostWindow, FrameHasTheRequestedClientArea) {
    ParentWindow frame(1280, 760);
    ASSERT_TRUE(frame.alive());
    HWND w = static_cast<HWND>(frame.handle());
    RECT client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 760);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetParent(w), nullptr) << "the frame is a top-level window";
    EXPECT_EQ(frame.firstChild(), nullptr);
    frame.destroy();
    EXPECT_FALSE(frame.alive());
}

TEST(HostWindow, PumpDeliversTimerMessages) {
    ParentWindow frame(320, 200);
    ASSERT_TRUE(frame.alive());
    HWND w = static_cast<HWND>(frame.handle());
    static int ticks = 0;
    ticks = 0;
    ASSERT_NE(SetTimer(w, 7, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; }), 0u);
    pumpMessagesFor(200);
    KillTimer(w, 7);
    EXPECT_GE(ticks, 2) << "timers did not fire while pumping";
}
