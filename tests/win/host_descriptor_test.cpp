// The descriptor a host receives from the real DLL, the DLL's two entry names, and slots that
// live side by side in one process.

#include "plugin_fixture.h"
#include "zephyl_version.h"

using namespace zephyl::testhost;

namespace {
// Adds nothing to PluginTest: the derived name only puts these tests in a suite of their own. They
// use the inherited `host` and `slot`, and find the slot already open.
class Descriptor : public PluginTest {};
} // namespace

TEST_F(Descriptor, FieldsAreTheAdvertisedOnes) {
    const vst2::AEffect* e = slot->descriptor();
    EXPECT_EQ(e->magic, 0x56737450);    // 'VstP', first character in the most significant byte
    EXPECT_EQ(e->uniqueID, 0x4F5A504C); // 'OZPL'
    EXPECT_EQ(e->version, ZEPHYL_VERSION_VST2); // 3200 for 3.2.0
    EXPECT_EQ(slot->dispatch(vst2::kGetVendorVersion), e->version);
    EXPECT_EQ(e->flags, 0x31); // editor | replacing | program chunks
    EXPECT_EQ(e->numParams, 48);
    EXPECT_EQ(e->numPrograms, 160);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->realQualities, 0);
    EXPECT_EQ(e->offQualities, 0);
    EXPECT_EQ(e->ioRatio, 0.0f);
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(e->process, e->processReplacing);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_NE(e->object, nullptr);
    EXPECT_EQ(e->object, e->user);
    for (char c : e->future)
        EXPECT_EQ(c, 0) << "reserved bytes must be zero-filled";
}

TEST_F(Descriptor, MainIsTheSameEntryAsVstPluginMain) {
    void* vstMain = host.exportedEntry("VSTPluginMain");
    void* legacyMain = host.exportedEntry("main");
    ASSERT_NE(vstMain, nullptr);
    // Equal addresses mean one function under two export names; the null check before it keeps two
    // missing exports from passing as equal.
    EXPECT_EQ(legacyMain, vstMain);

    PluginSlot* viaMain = host.openSlot("main");
    ASSERT_NE(viaMain, nullptr);
    EXPECT_EQ(viaMain->descriptor()->magic, 0x56737450);
    EXPECT_NE(viaMain->descriptor(), slot->descriptor());
}

TEST_F(Descriptor, EveryCallCreatesAnIndependentSlot) {
    PluginSlot* second = host.openSlot();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->descriptor()->user, slot->descriptor()->user);

    // The same parameter gets different values: if the slots shared storage, the later write of
    // 0.1 would show up in the first slot.
    slot->setParameter(2, 0.9f);
    second->setParameter(2, 0.1f);
    EXPECT_FLOAT_EQ(slot->getParameter(2), 0.9f);
    EXPECT_FLOAT_EQ(second->getParameter(2), 0.1f);

    slot->dispatch(vst2::kSetProgram, 0, 7);
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 7);
    EXPECT_EQ(second->dispatch(vst2::kGetProgram), 0);
    EXPECT_FLOAT_EQ(second->getParameter(2), 0.1f);

    // Closing one slot leaves the other working.
    slot->close();
    EXPECT_FLOAT_EQ(second->getParameter(2), 0.1f);
    EXPECT_EQ(second->dispatch(vst2::kGetProgram), 0);
}

TEST_F(Descriptor, SlotWithoutHostCallbackStillProcesses) {
    // The entry returns a bare descriptor here, so it is checked before PluginSlot wraps it, and
    // the test closes this slot itself.
    vst2::AEffect* e = host.callEntry(nullptr);
    ASSERT_NE(e, nullptr);
    PluginSlot orphan(e);
    const Rendered r = renderTestSignal(orphan, 4);
    EXPECT_TRUE(allFinite(r.left));
    EXPECT_TRUE(allFinite(r.right));
    EXPECT_EQ(orphan.close(), 1);
}
