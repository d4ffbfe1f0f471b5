#pragma once
// A test with the real DLL's editor open in a host window: a temporary APPDATA set before the DLL
// loads (so vault and report files land there), the test host, one slot and its editor window.

#include "host_window.h"
#include "shield_support.h"
#include "test_host.h"

#include "formats/vst2/vst2_abi.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace zephyl::testhost {

class OpenEditorTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        slot = host.openSlot();
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(parent.handle(), nullptr);
        editor = static_cast<HWND>(openEditorIn(*slot, parent));
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        if (slot) slot->dispatch(vst2::kEditClose);
    }

    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }

    shieldtest::TempAppData appData; // first: the DLL reads APPDATA as it loads
    TestHost host;
    PluginSlot* slot = nullptr;
    ParentWindow parent;
    HWND editor = nullptr;
};

} // namespace zephyl::testhost
