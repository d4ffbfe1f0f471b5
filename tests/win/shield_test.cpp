// The shipped OrvaneZephyl.dll has no fault-injection path: the triggers of the test build are
// ordinary requests to it (an unknown opcode, an out-of-range parameter, an odd sample).

#include "shield_support.h"
#include "test_host.h"
#include "zephyl_version.h"

#include "protection/fault_injection.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zephyl;
using namespace zephyl::testhost;
using shieldtest::readAll;
using shieldtest::TempAppData;

TEST(ShippedShield, IgnoresEveryFaultTrigger) {
    TempAppData appData;
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    ASSERT_EQ(host.dllPath().find("_faults"), std::string::npos);
    PluginSlot* s = host.openSlot();
    ASSERT_NE(s, nullptr);
    for (int32_t kind = 1; kind <= int32_t(FaultKind::releaseShieldLog); ++kind) {
        EXPECT_EQ(s->dispatch(kFaultOpcode, kind), 0);
        s->setParameter(kFaultParameterBase + kind, 0.5f);
        EXPECT_EQ(s->getParameter(kFaultParameterBase + kind), 0.0f);
        StereoBlock b(64, 0.25f, 0.25f);
        const uint32_t bits = kFaultSampleBits + uint32_t(kind);
        std::memcpy(b.inL.data(), &bits, sizeof bits);
        s->process(b);
    }
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << "no fault was raised";
    EXPECT_EQ(s->dispatch(vst2::kGetVendorVersion), ZEPHYL_VERSION_VST2);
}

TEST(ShippedShield, ContainsNoInjectionCode) {
    const std::filesystem::path shipped = defaultPluginPath();
    const std::filesystem::path faults = shipped.parent_path() / "OrvaneZephyl_faults.dll";
    const std::string shippedBytes = readAll(shipped);
    const std::string faultBytes = readAll(faults);
    ASSERT_FALSE(shippedBytes.empty()) << shipped;
    ASSERT_FALSE(faultBytes.empty()) << faults;
    // The message of the injected C++ exception marks the injection code.
    EXPECT_NE(faultBytes.find("injected fault"), std::string::npos);
    EXPECT_EQ(shippedBytes.find("injected fault"), std::string::npos);
}
