// The editor's input through real window messages under the test host: drags, the wheel,
// double-click reset and keys reach the plug-in's parameters and the host's automate callback,
// and the crash vault is written on button release; the host's key-down opcode types values.

#include "editor_fixture.h"
#include "host_window.h"
#include "shield_support.h"
#include "test_host.h"

#include "core/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

// Drives the open editor with synchronous window messages and checks three outcomes: the parameter
// read back from the slot, the automate calls the host recorded, and the vault file on disk.
// SendMessageW returns only after the window procedure has run, so each result can be read on the
// next line without pumping messages. Records gather in the host until cleared, so a test clears
// them wherever it needs to know which action caused a call.
class EditorInputTest : public OpenEditorTest {
  protected:
    // The base opens the editor first; clearing afterwards keeps calls made during opening out of
    // the tests' counts.
    void SetUp() override {
        OpenEditorTest::SetUp();
        host.clearRecords();
    }

    // Leaves the button down, so a test can look at the state in mid-drag and must send
    // WM_LBUTTONUP itself. From 498 to 418 the moves land on 458 and then 418.
    void drag(int x, int y0, int y1) {
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y0));
        SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, (y0 + y1) / 2));
        SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, y1));
    }
    std::string vaultText() const {
        return shieldtest::readAll(appData.vaultFolder() / "OrvaneZephyl_session.chnk");
    }
};

} // namespace

// 80 px upwards adds 0.5, so the full range takes 160 px.
TEST_F(EditorInputTest, KnobDragAutomatesTheHostAndSavesTheVaultOnRelease) {
    slot->setParameter(param::DryWet, 0.25f);
    drag(1120, 498, 418); // DRY / WET MIX, 80 px up
    EXPECT_EQ(GetCapture(), editor) << "the drag captures the mouse";
    EXPECT_NEAR(slot->getParameter(param::DryWet), 0.75f, 1e-6f);
    const auto calls = host.automateCalls();
    // One call for each of the two moves: neither setParameter nor the press itself may report
    // automation.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().index, param::DryWet);
    EXPECT_NEAR(calls.back().value, 0.75f, 1e-6f);
    EXPECT_EQ(calls.back().raw, 0);
    EXPECT_TRUE(vaultText().empty()) << "nothing saved while the button is held";

    SendMessageW(editor, WM_LBUTTONUP, 0, at(1120, 418));
    EXPECT_EQ(GetCapture(), nullptr);
    const std::string saved = vaultText();
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(saved.rfind("ORVANEZEPHYL_V2:", 0), 0u) << saved.substr(0, 40);
    char* chunk = nullptr;
    // The call returns the byte count and stores the chunk's address in `chunk`; the string is
    // built from that length, not up to a terminator.
    const intptr_t size = slot->dispatch(vst2::kGetChunk, 0, 0, &chunk);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(saved, std::string(chunk, static_cast<size_t>(size)))
        << "the vault holds what the host would store";
}

TEST_F(EditorInputTest, WheelDoubleClickMeterAndPillsThroughMessages) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        int x, y;
        int parameter;
        float before, after;
    };
    // One wheel notch is worth 0.025, so two notches take 0.5 to 0.55 and one down gives 0.475.
    // The delta is the signed high word of wParam, hence the WORD cast of the negative value.
    const Case cases[] = {
        {"wheel up two notches", WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), 160, 516, param::Drive, 0.5f,
         0.55f},
        {"wheel down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 160, 516, param::Drive,
         0.5f, 0.475f},
        {"double click resets", WM_LBUTTONDBLCLK, MK_LBUTTON, 1120, 498, param::DryWet, 0.9f, 0.5f},
        {"meter press jumps", WM_LBUTTONDOWN, MK_LBUTTON, 30, 106, param::InGain, 0.5f, 1.0f},
        {"phaser mode pill", WM_LBUTTONDOWN, MK_LBUTTON, 200, 100, param::P_Mode, 0.0f, 0.4f},
    };
    for (const Case& c : cases) {
        // Set before the records are cleared, so that a call found below comes from the message
        // alone.
        slot->setParameter(c.parameter, c.before);
        host.clearRecords();
        LPARAM position = at(c.x, c.y);
        if (c.message == WM_MOUSEWHEEL) { // the wheel reports screen coordinates
            POINT p{c.x, c.y};
            ClientToScreen(editor, &p);
            position = at(p.x, p.y);
        }
        SendMessageW(editor, c.message, c.wParam, position);
        // Ends the press that the last three rows begin, so no held button carries over into the
        // next row.
        SendMessageW(editor, WM_LBUTTONUP, 0, at(c.x, c.y));
        EXPECT_NEAR(slot->getParameter(c.parameter), c.after, 1e-6f) << c.what;
        const auto calls = host.automateCalls();
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(calls.back().index, c.parameter) << c.what;
    }
    EXPECT_FALSE(vaultText().empty());
}

TEST_F(EditorInputTest, TypedValuesThroughWindowKeysAndTheHostKeyOpcode) {
    // A press without movement picks the control that the typed keys go to; the host's key
    // requests further down rely on the same choice.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(334, 516)); // COLOR TILT
    SendMessageW(editor, WM_LBUTTONUP, 0, at(334, 516));
    EXPECT_EQ(GetFocus(), editor) << "a press takes the keyboard focus";
    EXPECT_EQ(SendMessageW(editor, WM_KEYDOWN, VK_SUBTRACT, 0), 0);
    EXPECT_EQ(SendMessageW(editor, WM_KEYDOWN, '5', 0), 0);
    EXPECT_EQ(SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0), 0);
    // Both typed entries fit (typed + 100) / 200: -5 gives 0.475, and 25 below gives 0.625.
    EXPECT_NEAR(slot->getParameter(param::Color), 0.475f, 1e-6f);

    // The same through the host's key-down request: keypad keys by the host's key codes.
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 0, vst2::kVkeyNumpad0 + 2), 1);
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 0, vst2::kVkeyNumpad0 + 5), 1);
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 0, vst2::kVkeyEnter), 1);
    EXPECT_NEAR(slot->getParameter(param::Color), 0.625f, 1e-6f);
    // A character travels in the index argument and a key code in the value argument; an answer of
    // 0 means the key was not taken.
    EXPECT_EQ(slot->dispatch(vst2::kEditKeyDown, 'q', 0), 0)
        << "keys the entry does not take stay the host's";
    const auto calls = host.automateCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().index, param::Color);
    EXPECT_NE(vaultText().find(":"), std::string::npos);
}

TEST_F(EditorInputTest, SideButtonsAndTheEqSwitchThroughMessagesThenCtrlZUndoesThem) {
    struct Case {
        const char* what;
        int x, y;
        int parameter;
        float before, after;
    };
    // The wave rows cover a step on (0.2 to 0.4) and the wrap from the last wave to the first (1.0
    // to 0.0); the other rows flip a switch, some on and some off.
    const Case cases[] = {
        {"phaser wave", 89, 296, param::P_Wave, 0.2f, 0.4f},
        {"phaser feedback polarity", 405, 178, param::P_FbIv, 0.0f, 1.0f},
        {"phaser sync", 405, 296, param::P_Sync, 0.0f, 1.0f},
        {"delay wave", 875, 296, param::F_Wave, 1.0f, 0.0f},
        {"delay feedback polarity", 1191, 178, param::F_FbIv, 0.0f, 1.0f},
        {"delay sync", 1191, 296, param::F_Sync, 1.0f, 0.0f},
        {"EQ on/off", 607, 76, param::EQ_En, 1.0f, 0.0f},
    };
    // All start values are in place before the first press, so no parameter change from the host
    // falls between the presses undone below.
    for (const Case& c : cases) slot->setParameter(c.parameter, c.before);
    for (const Case& c : cases) {
        host.clearRecords();
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(c.x, c.y));
        SendMessageW(editor, WM_LBUTTONUP, 0, at(c.x, c.y));
        EXPECT_NEAR(slot->getParameter(c.parameter), c.after, 1e-6f) << c.what;
        const auto calls = host.automateCalls();
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(calls.back().index, c.parameter) << c.what;
    }

    // Ctrl+Z takes the presses back newest first; Ctrl+Shift+Z brings the last one back.
    BYTE keys[256];
    // WM_KEYDOWN carries no modifier state, so Ctrl and Shift are set in this thread's key table,
    // where the high bit (0x80) means held.
    ASSERT_TRUE(GetKeyboardState(keys));
    keys[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    // The test comes before the decrement, so the unsigned index runs from 6 down to 0 and the
    // body never sees a wrapped value. The EQ switch returns first, the phaser wave last.
    for (size_t i = std::size(cases); i-- > 0;) {
        SendMessageW(editor, WM_KEYDOWN, 'Z', 0);
        EXPECT_NEAR(slot->getParameter(cases[i].parameter), cases[i].before, 1e-6f) << "undo " << cases[i].what;
    }
    // With all seven presses undone, redo starts from the oldest, so the phaser wave goes back to
    // 0.4.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(editor, WM_KEYDOWN, 'Z', 0);
    // Both keys are released again, or they would still count as held during the button press
    // below and in later tests on this thread.
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_NEAR(slot->getParameter(cases[0].parameter), cases[0].after, 1e-6f) << "redo";
    // The UNDO button does the same.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(523, 746));
    SendMessageW(editor, WM_LBUTTONUP, 0, at(523, 746));
    // The button undoes the redone press, taking the phaser wave from 0.4 to 0.2.
    EXPECT_NEAR(slot->getParameter(cases[0].parameter), cases[0].before, 1e-6f) << "UNDO button";
}
