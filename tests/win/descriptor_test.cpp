// The descriptor a host receives from the real DLL, and the DLL's entry points.

#include "test_host.h"

#include <gtest/gtest.h>

using namespace zephyl::testhost;

namespace {
class Descriptor : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no slot is requested from a DLL
    // that did not load.
    void SetUp() override { ASSERT_TRUE(host.loaded()) << host.loadError(); }
    TestHost host;
};
} // namespace

TEST_F(Descriptor, FieldsAreTheAdvertisedOnes) {
    PluginSlot* slot = host.openSlot();
    ASSERT_NE(slot, nullptr);
    const vst2::AEffect* e = slot->descriptor();
    EXPECT_EQ(e->magic, 0x56737450); // 'VstP'
    EXPECT_EQ(e->uniqueID, 0x4F5A504C); // 'OZPL'
    EXPECT_EQ(e->version, 3000);
    EXPECT_EQ(e->flags, 0x31);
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
    // A host calling either entry reaches the same function.
    EXPECT_EQ(e->process, e->processReplacing);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    // Checked before the comparison with user, because two null pointers would also compare equal.
    EXPECT_NE(e->object, nullptr);
    // Both host-visible pointers must lead to the same object.
    EXPECT_EQ(e->object, e->user);
}
