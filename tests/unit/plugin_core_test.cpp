#include "core/plugin_core.h"

#include "support/host_link_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zephyl;
using zephyl::test::HostLinkLog;

namespace {
std::vector<float> values(const PluginCore& p) {
    std::vector<float> v;
    for (const auto& x : p.paramValues) v.push_back(x.load());
    return v;
}

} // namespace

TEST(Programs, NewInstanceLoadsPresetZero) {
    auto p = std::make_unique<PluginCore>();
    EXPECT_EQ(p->currentProgram(), 0);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(p->paramValues[i].load(), parameterTable()[i].defaultValue) << i;
    for (int j = 0; j < 16; ++j) EXPECT_EQ(p->engine.gateStepLevel(j), 1.0f);
    EXPECT_EQ(p->programName(108), "Velvet Formant Choir");
    EXPECT_EQ(p->selectedEqBand.load(), 1);
}

TEST(Programs, LastThenFirstEqualsAFreshInstance) {
    auto fresh = std::make_unique<PluginCore>();
    auto p = std::make_unique<PluginCore>();
    p->setProgram(159);
    p->setProgram(0);
    EXPECT_EQ(values(*p), values(*fresh));
}

TEST(Programs, OutOfRangeIndexChangesNothingAndTellsNobody) {
    HostLinkLog host;
    auto p = std::make_unique<PluginCore>(&host);
    p->setProgram(6);
    host.changes.clear();
    const auto before = values(*p);
    for (int bad : {160, -1, 100000}) {
        p->setProgram(bad);
        p->chooseProgram(bad);
    }
    EXPECT_EQ(p->currentProgram(), 6);
    EXPECT_EQ(values(*p), before);
    EXPECT_TRUE(host.changes.empty());
}

TEST(Programs, AHostLoadAndAnEditorChoiceTellTheHostDifferently) {
    HostLinkLog host;
    PluginCore p(&host);
    host.changes.clear(); // the program a new core loads
    p.setProgram(3);
    EXPECT_EQ(host.changes, std::vector<StateChange>{StateChange::ProgramLoaded});
    host.changes.clear();
    p.chooseProgram(4);
    EXPECT_EQ(host.changes, (std::vector<StateChange>{StateChange::ProgramLoaded, StateChange::ProgramChosen}));
    EXPECT_EQ(p.currentProgram(), 4);
}

TEST(Programs, AllOnesPresetAfterAGatePresetResetsTheSteps) {
    auto p = std::make_unique<PluginCore>();
    p->setProgram(30);
    EXPECT_EQ(p->engine.gateStepLevel(1), 0.0f);
    EXPECT_EQ(p->paramValues[param::Gt_En].load(), 1.0f);
    p->setProgram(6);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(p->engine.gateStepLevel(j), 1.0f);
    EXPECT_EQ(p->engine.params.P_Mode.load(), 4); // "BARB+"
}

TEST(Parameters, EditorWritesTellTheHostAndMarkTheStateChanged) {
    HostLinkLog host;
    PluginCore p(&host);
    host.changes.clear();
    p.editParameter(param::DryWet, 1.7f);
    ASSERT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.edits[0].index, param::DryWet);
    EXPECT_EQ(host.edits[0].value, 1.0f);
    EXPECT_EQ(p.paramValues[param::DryWet].load(), 1.0f);
    EXPECT_EQ(host.changes, std::vector<StateChange>{StateChange::ParameterEdit});
    p.editParameter(48, 0.5f); // ignored
    p.beginEdit(48);
    EXPECT_EQ(host.edits.size(), 1u);
    EXPECT_TRUE(host.begins.empty());
    p.beginEdit(param::Drive);
    p.endEdit(param::Drive);
    EXPECT_EQ(host.begins, std::vector<int>{param::Drive});
    EXPECT_EQ(host.ends, std::vector<int>{param::Drive});

    // The host's own writes neither echo back nor change the state's marks.
    p.setParameter(param::DryWet, -2.0f);
    EXPECT_EQ(p.parameter(param::DryWet), 0.0f);
    EXPECT_EQ(host.edits.size(), 1u);
    EXPECT_EQ(host.changes.size(), 1u);
}
