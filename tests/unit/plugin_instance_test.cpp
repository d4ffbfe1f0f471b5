/*
 * Checks program switching and parameter edits through the state they leave behind. The program
 * tests build instances directly and compare parameters, gate steps and flags after setProgram.
 * The parameter test goes through a host descriptor, with recordAutomation filling the shared
 * gAutomation log, which must be cleared before its entries are counted.
 */
#include "plugin/plugin_instance.h"

#include "plugin/host_interface.h"
#include "support/automation_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zephyl;
using zephyl::test::gAutomation;
using zephyl::test::recordAutomation;

namespace {
// Loads every element into a plain float, so the result compares with == and stays fixed as a
// snapshot while the instance changes.
std::vector<float> values(const PluginInstance& p) {
    std::vector<float> v;
    for (const auto& x : p.paramValues) v.push_back(x.load());
    return v;
}

} // namespace

TEST(Programs, NewInstanceLoadsPresetZero) {
    auto p = std::make_unique<PluginInstance>();
    EXPECT_EQ(p->currentProgram, 0);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(p->paramValues[i].load(), parameterTable()[i].defaultValue) << i;
    for (int j = 0; j < 16; ++j) EXPECT_EQ(p->engine.gateStepLevel(j), 1.0f);
    EXPECT_EQ(p->programNames[108], "Velvet Formant Choir");
    EXPECT_EQ(p->selectedEqBand.load(), 1);
    EXPECT_TRUE(p->eqCurveDirty);
}

TEST(Programs, LastThenFirstEqualsAFreshInstance) {
    auto fresh = std::make_unique<PluginInstance>();
    auto p = std::make_unique<PluginInstance>();
    // Visiting 159 first exposes any parameter that preset 0 fails to restore.
    setProgram(*p, 159);
    setProgram(*p, 0);
    EXPECT_EQ(values(*p), values(*fresh));
}

TEST(Programs, OutOfRangeIndexChangesNothingAndMarksNoSave) {
    auto p = std::make_unique<PluginInstance>();
    setProgram(*p, 6);
    // A valid switch sets this flag, so it must be cleared for the final check to mean anything.
    p->vaultSavePending = false;
    const auto before = values(*p);
    // 160 is one past the last preset, 159; -1 is just below the first.
    for (int bad : {160, -1, 100000}) setProgram(*p, bad);
    EXPECT_EQ(p->currentProgram, 6);
    EXPECT_EQ(values(*p), before);
    EXPECT_FALSE(p->vaultSavePending);
}

TEST(Programs, AllOnesPresetAfterAGatePresetResetsTheSteps) {
    auto p = std::make_unique<PluginInstance>();
    setProgram(*p, 30);
    // Proves preset 30 altered the steps; otherwise the all-ones loop could pass on untouched
    // defaults.
    EXPECT_EQ(p->engine.gateStepLevel(1), 0.0f);
    EXPECT_EQ(p->paramValues[param::Gt_En].load(), 1.0f);
    setProgram(*p, 6);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(p->engine.gateStepLevel(j), 1.0f);
    EXPECT_TRUE(p->vaultSavePending);
    EXPECT_EQ(p->engine.params.P_Mode.load(), 4); // "BARB+"
}

TEST(Parameters, EditorWritesNotifyTheHostAndMarkASave) {
    gAutomation.clear();
    vst2::AEffect* e = createPluginDescriptor(recordAutomation);
    PluginInstance& p = *instanceOf(e);
    p.vaultSavePending = false;
    // 1.7 is clamped to 1.0 in both the notification and the stored value.
    setParameterFromEditor(p, param::DryWet, 1.7f);
    ASSERT_EQ(gAutomation.size(), 1u);
    EXPECT_EQ(gAutomation[0].index, param::DryWet);
    EXPECT_EQ(gAutomation[0].value, 1.0f);
    EXPECT_EQ(p.paramValues[param::DryWet].load(), 1.0f);
    EXPECT_TRUE(p.vaultSavePending);
    EXPECT_GT(p.lastEditTime, 0);
    setParameterFromEditor(p, 48, 0.5f); // ignored
    EXPECT_EQ(gAutomation.size(), 1u);

    // The host's own writes neither echo back nor mark a save.
    p.vaultSavePending = false;
    e->setParameter(e, param::DryWet, -2.0f);
    EXPECT_EQ(e->getParameter(e, param::DryWet), 0.0f);
    EXPECT_EQ(gAutomation.size(), 1u);
    EXPECT_FALSE(p.vaultSavePending);
    // Close is dispatched through e, so it has to precede the delete.
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
    delete e;
}
