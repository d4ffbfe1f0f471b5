#include "plugin/host_interface.h"
#include "plugin/plugin_instance.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zephyl;

TEST(Dispatcher, DescriptorHasTheAdvertisedShape) {
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    EXPECT_EQ(e->magic, vst2::kEffectMagic);
    EXPECT_EQ(e->uniqueID, vst2::fourCC('O', 'Z', 'P', 'L'));
    EXPECT_EQ(e->numParams, 48);
    EXPECT_EQ(e->numPrograms, 160);
    EXPECT_EQ(e->flags, 0x31);
    EXPECT_EQ(e->version, 3000);
    EXPECT_EQ(e->process, e->processReplacing);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    char name[32];
    EXPECT_EQ(e->dispatcher(e, vst2::kGetEffectName, 0, 0, name, 0), 1);
    EXPECT_STREQ(name, "OrvaneZephyl");
    EXPECT_EQ(e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(e->user, nullptr);
    delete e;
}
