/*
 * Drives a PluginCore directly and checks how it loads programs, takes parameter writes, bypasses
 * and reports latency. Tests about notifications hand a HostLinkLog to the constructor and read
 * what it recorded; building a core already loads a program, so those that compare the change list
 * clear it first. The audio tests push a sine through ToneRun, which keeps the input and output of
 * the whole run, and judge smoothness by the largest difference between neighbouring samples.
 */
#include "core/plugin_core.h"

#include "core/parameters.h"
#include "support/host_link_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace zephyl;
using zephyl::test::HostLinkLog;

namespace {
// Copies the atomics into plain floats so that two cores, or one core at two moments, can be
// compared with ==. The gate step levels live in the engine and are not part of this copy.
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
    // Leaving program 0 first gives the second load something to undo; without it the comparison
    // would hold even if setProgram did nothing.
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
    // 160 is one past the last program. Both entry points get the bad index, since the host's and
    // the editor's route must each refuse it.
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
    // Vector equality also fixes the order: the load is reported before the choice.
    EXPECT_EQ(host.changes, (std::vector<StateChange>{StateChange::ProgramLoaded, StateChange::ProgramChosen}));
    EXPECT_EQ(p.currentProgram(), 4);
}

TEST(Programs, AllOnesPresetAfterAGatePresetResetsTheSteps) {
    auto p = std::make_unique<PluginCore>();
    p->setProgram(30);
    // A closed step here proves that the ones seen after program 6 were written by that load,
    // since a fresh engine starts with all steps at 1.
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
    // 1.7 is clamped to 1.0 before the host is told, so the host and paramValues hold the same
    // number.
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

namespace {
// A 1 kHz tone through a core in blocks of `block`, left and right alike.
struct ToneRun {
    PluginCore& core;
    int block;
    // Kept across blocks and across calls of run, so the tone has no break of its own that a test
    // could mistake for a click.
    double phase = 0.0;
    std::vector<float> in, outL, outR;

    // beforeBlock gets the block index before that block is processed, so a change made at index b
    // takes effect from sample b * block on.
    void run(int blocks, const std::function<void(int)>& beforeBlock = {}) {
        std::vector<float> l(static_cast<size_t>(block)), r(l.size());
        for (int b = 0; b < blocks; ++b) {
            if (beforeBlock) beforeBlock(b);
            std::vector<float> x(l.size());
            for (float& v : x) {
                v = static_cast<float>(0.5 * std::sin(phase));
                // About 0.1425 radians per sample. The 44100 has to match the core's sample rate
                // for the tone to be 1 kHz.
                phase += 2.0 * 3.14159265358979 * 1000.0 / 44100.0;
            }
            core.process(x.data(), x.data(), l.data(), r.data(), block);
            in.insert(in.end(), x.begin(), x.end());
            outL.insert(outL.end(), l.begin(), l.end());
            outR.insert(outR.end(), r.begin(), r.end());
        }
    }
};
// Looks at steps that end on samples from + 1 up to, but not including, to. An end beyond the
// vector is cut to its size, and an empty range gives 0.
float largestStep(const std::vector<float>& v, size_t from, size_t to) {
    float step = 0.0f;
    for (size_t i = from + 1; i < to && i < v.size(); ++i) step = std::max(step, std::fabs(v[i] - v[i - 1]));
    return step;
}
} // namespace

// The user's bypass crossfades: no sample jumps further than the tone itself moves, and once
// the fade is over the output is the input exactly; switched back, the sound returns as smoothly.
TEST(Bypass, CrossfadesToTheExactInputAndBack) {
    for (int block : {64, 512, 4096}) {
        PluginCore core;
        core.setParameter(param::DryWet, 1.0f);
        ToneRun t{core, block};
        // For the three block sizes this is block 128, 16 or 2, so the bypass starts at sample
        // 8192 and ends at sample 24576 in every run.
        const int bypassAt = 8192 / block, back = 3 * 8192 / block;
        t.run(4 * 8192 / block, [&](int b) {
            if (b == bypassAt) core.userBypass = true;
            if (b == back) core.userBypass = false;
        });
        // The fade may take 441 samples, 10 ms at 44.1 kHz, so exact equality is demanded from
        // sample 8192 + 441 + 1 = 8634.
        const size_t fadeEnd = static_cast<size_t>(bypassAt * block) + 441 + 1;
        for (size_t i = fadeEnd; i < static_cast<size_t>(back * block); ++i) {
            ASSERT_EQ(t.outL[i], t.in[i]) << "block " << block << " sample " << i;
            ASSERT_EQ(t.outR[i], t.in[i]);
        }
        // A tone of 0.5 at 1 kHz moves at most 0.072 per sample; a cut would jump by far more.
        const float toneStep = largestStep(t.in, 0, t.in.size());
        EXPECT_LT(largestStep(t.outL, static_cast<size_t>(bypassAt * block) - 64, fadeEnd + 64), 1.5f * toneStep + 0.05f)
            << block;
        EXPECT_LT(largestStep(t.outL, static_cast<size_t>(back * block) - 64, static_cast<size_t>(back * block) + 600),
                  1.5f * toneStep + 0.05f)
            << block;
    }
}

// A program loaded while audio plays fades the old sound out and the new one in: no jump.
TEST(Programs, ALoadWhilePlayingFadesInsteadOfCutting) {
    PluginCore core;
    core.setProgram(0);
    ToneRun t{core, 512};
    t.run(40, [&](int b) {
        if (b == 20) core.setProgram(112);
    });
    const float toneStep = largestStep(t.in, 0, t.in.size());
    // The load happens at sample 20 * 512 = 10240, and the window runs from just before it to 1200
    // samples after. With a tone step near 0.071 the limit is about 0.19.
    EXPECT_LT(largestStep(t.outL, 20 * 512 - 8, 20 * 512 + 1200), 2.0f * toneStep + 0.05f);
    for (float v : t.outL) ASSERT_TRUE(std::isfinite(v));
}

// The thru-zero mode's dry delay is the core's latency, and the host hears of every change.
TEST(Latency, ThruZeroReportsItsDryDelayAndTheHostIsTold) {
    HostLinkLog host;
    PluginCore core(&host);
    EXPECT_EQ(core.latencySamples(), 0);
    core.editParameter(param::F_Mode, choiceValue(1, 6)); // TZF
    ASSERT_GT(core.latencySamples(), 0);
    // 0.0021 * 44100 is 92.61, cut to 92; at 48000 below it is 100.8, cut to 100. The cast
    // truncates, so rounding in the core would fail here.
    EXPECT_EQ(core.latencySamples(), static_cast<int>(0.0021 * 44100.0));
    EXPECT_EQ(host.latencyChanges, 1);
    core.setSampleRate(48000.0);
    EXPECT_EQ(core.latencySamples(), 100);
    EXPECT_EQ(host.latencyChanges, 2);
    core.setParameter(param::F_Mode, 0.0f); // the host's own write, from any thread
    EXPECT_EQ(host.latencyChanges, 2);
    // The host's own write makes no call back; the change waits as a flag instead. Taking it
    // clears it, so the second call returns false.
    EXPECT_TRUE(core.takeLatencyChange());
    EXPECT_FALSE(core.takeLatencyChange());
    EXPECT_EQ(core.latencySamples(), 0);
}
