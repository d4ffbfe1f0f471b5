// Hosts load and unload a plug-in on every scan of their plug-in folders, hundreds of times in
// one process. Whatever the DLL takes from the process while loaded (TLS slots, GDI objects,
// handles, its editor's window class) must be back when it is unloaded.

#include "host_window.h"
#include "process_resources.h"
#include "plugin_fixture.h"
#include "shield_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace zephyl::testhost;
using shieldtest::TempAppData;

namespace {

// What a scanning host does with each plug-in: load, build a slot, ask a little, process a
// block, close the slot, unload.
void scanOnce() {
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    PluginSlot* slot = host.openSlot();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->text(vst2::kGetEffectName).text, "OrvaneZephyl");
    slot->dispatch(vst2::kSetSampleRate, 0, 0, nullptr, 48000.0f);
    StereoBlock block(64, 0.25f, -0.25f);
    slot->process(block);
}

// Automatic update checks off: an editor opened here starts no background thread that would
// keep the module loaded.
void writeSettingsWithoutChecks(const TempAppData& appData) {
    std::filesystem::create_directories(appData.root / "OrvaneAudio");
    std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << "[Updates]\r\nAutoCheck=0\r\n";
}

} // namespace

TEST(Unload, AThousandLoadsLeaveTlsSlotsGdiObjectsAndHandlesWhereTheyWere) {
    TempAppData appData;
    // The first loads bring in the system libraries the DLL imports, which stay loaded.
    for (int i = 0; i < 3; ++i)
        scanOnce();
    const ProcessResources before = measure();
    ASSERT_GT(before.tlsSlots, 0);
    for (int i = 0; i < 1000 && !testing::Test::HasFailure(); ++i)
        scanOnce();
    const ProcessResources after = measure();
    std::printf("after 1000 loads: free TLS slots %d -> %d, GDI objects %lu -> %lu, user objects %lu -> %lu, "
                "handles %d -> %d\n",
                before.tlsSlots, after.tlsSlots, before.gdiObjects, after.gdiObjects, before.userObjects,
                after.userObjects, before.handles, after.handles);
    EXPECT_EQ(after.tlsSlots, before.tlsSlots);
    EXPECT_EQ(after.gdiObjects, before.gdiObjects);
    EXPECT_EQ(after.userObjects, before.userObjects);
    EXPECT_EQ(after.handles, before.handles);
}

TEST(Unload, TheEditorsWindowClassGoesWithTheModule) {
    TempAppData appData;
    writeSettingsWithoutChecks(appData);
    HMODULE module = nullptr;
    {
        TestHost host;
        ASSERT_TRUE(host.loaded()) << host.loadError();
        PluginSlot* slot = host.openSlot();
        ASSERT_NE(slot, nullptr);
        ParentWindow parent;
        ASSERT_EQ(slot->dispatch(vst2::kEditOpen, 0, 0, parent.handle()), 1);
        pumpPendingMessages();
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           static_cast<const char*>(host.exportedEntry("VSTPluginMain")), &module);
        ASSERT_NE(module, nullptr);
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetClassInfoExW(module, L"OrvaneZephylEditorWndClass", &info))
            << "no editor class to check";
        slot->dispatch(vst2::kEditClose);
        slot->close();
        pumpPendingMessages();
    }
    const std::string path = defaultPluginPath();
    ASSERT_EQ(GetModuleHandleA(path.substr(path.find_last_of("\\/") + 1).c_str()), nullptr)
        << "the library is still loaded";
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetClassInfoExW(module, L"OrvaneZephylEditorWndClass", &info))
        << "the editor's window class outlived its module";
}
