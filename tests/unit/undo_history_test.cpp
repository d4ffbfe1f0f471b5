// Undo and redo of the editor's gestures and the A/B compare: the history itself, then whole
// gestures through the window-host seam (knob drags, EQ node drags, painted gate steps, program
// steps, the wheel, keys and buttons), then the sound around an A/B switch.

#include "editor/undo_history.h"

#include "editor/ab_compare.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "editor/typed_entry.h"
#include "graphics/recording_target.h"
#include "panels/eq_editor.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "support/automation_log.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace zephyl;
using zephyl::test::RecordingHost;
using zephyl::test::VaultSaveCounter;

TEST(UndoHistory, StepsUndoRedoAndANewEditForgetsTheUndoneOnes) {
    // Each op: 'r' records (before, after), 'u' undoes, 'd' redoes; want is the state handed back
    // ("" for none) and the counts after it.
    struct Op {
        char op;
        const char* before;
        const char* after;
        const char* want;
        size_t undos, redos;
    };
    const std::vector<Op> ops = {
        {'u', "", "", "", 0, 0},      {'r', "s0", "s1", "", 1, 0},  {'r', "s1", "s1", "", 1, 0},
        {'r', "s1", "s2", "", 2, 0},  {'u', "", "", "s1", 1, 1},    {'u', "", "", "s0", 0, 2},
        {'u', "", "", "", 0, 2},      {'d', "", "", "s1", 1, 1},    {'r', "s1", "s9", "", 2, 0},
        {'d', "", "", "", 2, 0},      {'u', "", "", "s1", 1, 1},    {'d', "", "", "s9", 2, 0},
    };
    UndoHistory h;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& o = ops[i];
        const std::string* got = nullptr;
        if (o.op == 'r') h.record(o.before, o.after);
        if (o.op == 'u') got = h.undo();
        if (o.op == 'd') got = h.redo();
        EXPECT_EQ(got ? *got : std::string(), o.want) << "op " << i;
        EXPECT_EQ(h.undoCount(), o.undos) << "op " << i;
        EXPECT_EQ(h.redoCount(), o.redos) << "op " << i;
    }
}

TEST(UndoHistory, KeepsTheNewestStepsBeyondItsCapacity) {
    UndoHistory h;
    const int n = static_cast<int>(UndoHistory::kCapacity) + 40;
    for (int i = 0; i < n; ++i) h.record("s" + std::to_string(i), "s" + std::to_string(i + 1));
    ASSERT_EQ(h.undoCount(), UndoHistory::kCapacity);
    EXPECT_GE(h.undoCount(), 100u);
    const std::string* last = nullptr;
    while (const std::string* s = h.undo()) last = s;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, "s" + std::to_string(n - static_cast<int>(UndoHistory::kCapacity)));
}

namespace {

class UndoTest : public ::testing::Test {
  public:
    PluginInstance slot;
    EditorSession& session = slot.editorSession();
    RecordingHost host;
    vst2::AEffect effect{};
    VaultSaveCounter vaultSaves;

    void SetUp() override {
        zephyl::test::gAutomation.clear();
        slot.hostCallback = zephyl::test::recordAutomation;
        slot.effect = &effect;
        host.nowNs = 1'000'000'000;
        host.tickMs = 100'000;
    }
    float value(int p) const { return session.core.paramValues[static_cast<size_t>(p)].load(); }
    void click(float x, float y) {
        editorLeftButtonDown(session, host, x, y);
        editorLeftButtonUp(session, host, x, y);
    }
    void drag(float x, float y0, const std::vector<PointF>& path) {
        editorLeftButtonDown(session, host, x, y0);
        for (const PointF& p : path) editorMouseMove(session, host, p.x, p.y);
        editorLeftButtonUp(session, host, path.back().x, path.back().y);
    }
    void ctrlKey(int vk, bool shift) {
        host.control = true;
        host.shift = shift;
        EXPECT_TRUE(editorKeyDown(session, host, vk));
        host.control = host.shift = false;
    }
};

} // namespace

TEST_F(UndoTest, EveryKindOfGestureIsOneStepThatUndoAndRedoTakeBackAndForth) {
    // Each gesture changes something the state holds; undo gives back exactly the state before it
    // and redo exactly the state after it.
    struct Gesture {
        const char* what;
        std::function<void(UndoTest&)> run;
    };
    const std::vector<Gesture> gestures = {
        {"knob drag of many moves",
         [](UndoTest& t) { t.drag(136, 178, {{136, 170}, {136, 150}, {136, 120}, {136, 90}}); }},
        {"side button", [](UndoTest& t) { t.click(405, 296); }},
        {"EQ node drag",
         [](UndoTest& t) {
             const PointF node = eqNodePosition(t.session.core.engine.eq.bands[1]);
             t.drag(node.x, node.y, {{node.x + 10, node.y - 5}, {node.x + 40, node.y - 30}});
         }},
        {"gate steps painted in one drag", [](UndoTest& t) { t.drag(460, 680, {{500, 660}, {540, 640}}); }},
        {"next program", [](UndoTest& t) { t.click(729, 24); }},
        {"wheel", [](UndoTest& t) { editorWheel(t.session, t.host, 1120, 498, 2.0f); }},
        {"double-click reset", [](UndoTest& t) { editorDoubleClick(t.session, t.host, 334, 516); }},
        {"typed value",
         [](UndoTest& t) {
             t.click(160, 640);
             for (int vk : {winkey::kDigit0 + 3, winkey::kReturn}) editorKeyDown(t.session, t.host, vk);
         }},
    };
    session.core.setParameter(param::Drive, 0.9f);
    std::vector<std::string> states{session.core.saveState()};
    for (const Gesture& g : gestures) {
        const size_t before = session.undoHistory.undoCount();
        g.run(*this);
        states.push_back(session.core.saveState());
        EXPECT_NE(states.back(), states[states.size() - 2]) << g.what << " changed nothing";
        EXPECT_EQ(session.undoHistory.undoCount(), before + 1) << g.what;
    }
    EXPECT_EQ(session.core.currentProgram(), 1);
    // Back through every step with Ctrl+Z, forward with Ctrl+Shift+Z.
    for (size_t i = gestures.size(); i-- > 0;) {
        ctrlKey(winkey::kKeyZ, false);
        EXPECT_EQ(session.core.saveState(), states[i]) << "undo of " << gestures[i].what;
    }
    EXPECT_EQ(session.core.currentProgram(), 0) << "the program load is undone too";
    ctrlKey(winkey::kKeyZ, false); // nothing left: no change
    EXPECT_EQ(session.core.saveState(), states[0]);
    for (size_t i = 0; i < gestures.size(); ++i) {
        ctrlKey(i % 2 ? winkey::kKeyY : winkey::kKeyZ, i % 2 == 0);
        EXPECT_EQ(session.core.saveState(), states[i + 1]) << "redo of " << gestures[i].what;
    }
    // The buttons do the same, and are lit while there is a step to take.
    click(523, 746);
    EXPECT_EQ(session.core.saveState(), states[gestures.size() - 1]);
    RecordingTarget g;
    drawUndoCompareButtons(g, session);
    EXPECT_NE(zephyl::test::findLine(g.lines(), "\"REDO\"").find("bold"), std::string::npos);
    click(573, 746);
    EXPECT_EQ(session.core.saveState(), states.back());
    EXPECT_EQ(session.undoHistory.redoCount(), 0u) << "the buttons' own presses are no steps";
}

TEST_F(UndoTest, AHundredStepsGoBackToTheStartAndANewEditDropsTheRedoSteps) {
    session.core.setParameter(param::DryWet, 0.0f);
    const std::string start = session.core.saveState();
    for (int i = 0; i < 110; ++i) editorWheel(session, host, 1120, 498, i % 2 ? -0.2f : 1.0f);
    const float end = value(param::DryWet);
    ASSERT_GT(end, 0.5f);
    int undone = 0;
    while (undoEdit(session)) ++undone;
    EXPECT_EQ(undone, 110);
    EXPECT_EQ(session.core.saveState(), start);
    for (int i = 0; i < 5; ++i) redoEdit(session);
    click(160, 640); // a new edit: nothing left to redo
    editorWheel(session, host, 160, 640, 1.0f);
    EXPECT_EQ(session.undoHistory.redoCount(), 0u);
    EXPECT_FALSE(redoEdit(session));
    EXPECT_EQ(session.undoHistory.undoCount(), 6u) << "five redone, the wheel; the click changed nothing";
}

TEST_F(UndoTest, AHostWriteBetweenGesturesIsNotTakenBackByUndo) {
    session.core.setParameter(param::Drive, 0.2f);
    editorWheel(session, host, 1120, 498, 4.0f); // DryWet
    session.core.setParameter(param::Drive, 0.8f); // the host's automation
    editorWheel(session, host, 334, 516, 4.0f); // Color
    undoEdit(session);
    EXPECT_FLOAT_EQ(value(param::Drive), 0.8f) << "the state before the last gesture held the host's value";
}

TEST_F(UndoTest, AbSwitchKeepsBothSoundsAndCopyMakesThemEqual) {
    session.core.setParameter(param::Drive, 0.1f);
    const std::string a = session.core.saveState();
    click(656, 746); // B: a copy of A until edited
    EXPECT_EQ(session.compare.active, 1);
    EXPECT_EQ(session.core.saveState(), a);
    editorWheel(session, host, 160, 516, 8.0f); // Drive in B
    const std::string b = session.core.saveState();
    ASSERT_NE(a, b);
    click(628, 746); // A
    EXPECT_EQ(session.core.saveState(), a);
    click(656, 746);
    EXPECT_EQ(session.core.saveState(), b);
    click(698, 746); // A -> B while B plays: B now sounds like A
    EXPECT_EQ(session.core.saveState(), a);
    click(628, 746);
    EXPECT_EQ(session.core.saveState(), a);
    editorWheel(session, host, 160, 516, -2.0f); // A edited
    const std::string a2 = session.core.saveState();
    click(698, 746); // with A playing: B takes A as it is
    EXPECT_EQ(session.compare.slots[1], a2);
    EXPECT_EQ(session.core.saveState(), a2);
    // Switches are not edits, and neither slot is in the chunk.
    EXPECT_EQ(session.undoHistory.undoCount(), 2u);
    EXPECT_EQ(session.core.saveState().find(session.compare.slots[1], 1), std::string::npos);
}

namespace {

// Energy above 5 kHz, from a fourth-order Butterworth high-pass (two RBJ sections).
std::vector<double> highBand(const std::vector<float>& x, double rate) {
    std::vector<double> y(x.begin(), x.end());
    for (const double q : {0.5411961, 1.3065630}) {
        const double w = 2.0 * 3.14159265358979 * 5000.0 / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
        const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out;
            v = out;
        }
    }
    return y;
}

double energy(const std::vector<double>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) e += x[i] * x[i];
    return e / static_cast<double>(to - from);
}

} // namespace

TEST_F(UndoTest, AbSwitchWhilePlayingAddsNoClick) {
    // A: the phaser's default program; B: a much louder, darker, driven sound. A 220 Hz tone in,
    // switched every 8192 samples; the 5 kHz band around each switch is compared with the steady
    // stretches of either sound. A hard cut between the two puts a step into the band at once.
    constexpr int kBlock = 256;
    constexpr double kRate = 44100.0;
    session.core.setParameter(param::Drive, 0.0f);
    click(656, 746); // B
    for (const auto& [p, v] : {std::pair{param::Drive, 1.0f}, {param::OutGain, 1.0f}, {param::DryWet, 0.0f},
                               {param::Color, 0.0f}})
        session.core.setParameter(p, v);
    std::vector<float> out;
    std::vector<size_t> switches;
    double phase = 0.0;
    std::vector<float> x(kBlock), l(kBlock), r(kBlock);
    for (int b = 0; b < 192; ++b) {
        if (b > 0 && b % 32 == 0) {
            switches.push_back(out.size());
            click(session.compare.active == 0 ? 656 : 628, 746);
        }
        for (float& v : x) {
            v = static_cast<float>(0.4 * std::sin(phase));
            phase += 2.0 * 3.14159265358979 * 220.0 / kRate;
        }
        session.core.process(x.data(), x.data(), l.data(), r.data(), kBlock);
        out.insert(out.end(), l.begin(), l.end());
    }
    ASSERT_EQ(switches.size(), 5u);
    const std::vector<double> hf = highBand(out, kRate);
    double steady = 0.0;
    for (size_t s : switches) steady = std::max(steady, energy(hf, s - 4096, s - 1024));
    for (size_t s : switches) {
        const double around = energy(hf, s - 64, s + 2048);
        EXPECT_LT(around, 2.0 * steady + 1e-7) << "switch at " << s << ": " << around << " vs " << steady;
    }

    // The same switch as a cut (the first sound's output up to the switch, the second's from it)
    // does show in the band, so the measure finds the click it is there for.
    PluginCore soundA, soundB;
    soundA.loadState(session.compare.slots[0].data(), session.compare.slots[0].size());
    soundB.loadState(session.compare.slots[1].data(), session.compare.slots[1].size());
    std::vector<float> cut, lB(kBlock);
    phase = 0.0;
    for (int b = 0; b < 64; ++b) {
        for (float& v : x) {
            v = static_cast<float>(0.4 * std::sin(phase));
            phase += 2.0 * 3.14159265358979 * 220.0 / kRate;
        }
        soundA.process(x.data(), x.data(), l.data(), r.data(), kBlock);
        soundB.process(x.data(), x.data(), lB.data(), r.data(), kBlock);
        cut.insert(cut.end(), b < 32 ? l.begin() : lB.begin(), b < 32 ? l.end() : lB.end());
    }
    const std::vector<double> hfCut = highBand(cut, kRate);
    const size_t s = 32 * kBlock;
    EXPECT_GT(energy(hfCut, s - 64, s + 2048), 2.0 * std::max(energy(hfCut, s - 4096, s - 1024),
                                                              energy(hfCut, s + 4096, s + 7168)))
        << "the hard cut is not heard by the measure";
}
