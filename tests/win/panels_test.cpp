// The editor's panels in a real parent window under the test host, driven by real window
// messages: the preset browser (open, category, row click, wheel, keys, reopened editor), the
// gate step editor (a drag whose steps reach the crash vault and the chunk) and the spectral
// waterfall. Frames are captured with WM_PRINTCLIENT, checked pixel by pixel and kept as PNGs.

#include "editor_capture.h"
#include "editor_fixture.h"
#include "editor_png.h"
#include "host_window.h"
#include "plugin_fixture.h"
#include "shield_support.h"
#include "test_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

constexpr float kRowHeight = 33.0f;

// Middle of visible browser row j and of category button i, in client pixels.
int rowY(int j) {
    return static_cast<int>(119 + kRowHeight * j + 15);
}
int categoryY(int i) {
    return 119 + 34 * i + 15;
}

// The chunk's fields between colons; field 3 holds the 16 gate steps.
std::vector<std::string> chunkFields(const std::string& chunk) {
    std::vector<std::string> fields;
    std::istringstream in(chunk);
    for (std::string f; std::getline(in, f, ':');)
        fields.push_back(f);
    return fields;
}
std::vector<std::string> gateSteps(const std::string& chunk) {
    std::vector<std::string> steps;
    const auto fields = chunkFields(chunk);
    if (fields.size() < 4) return steps;
    std::istringstream in(fields[3]);
    for (std::string s; std::getline(in, s, ',');)
        steps.push_back(s);
    return steps;
}

class PanelsTest : public OpenEditorTest {
  protected:
    HWND open() { return static_cast<HWND>(openEditorIn(*slot, parent)); }
    void click(int x, int y) {
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        SendMessageW(editor, WM_LBUTTONUP, 0, at(x, y));
        pumpPendingMessages();
    }
    // The wheel reports screen coordinates; delta in multiples of 120, negative towards the user.
    void wheel(int x, int y, int delta) {
        POINT p{x, y};
        ClientToScreen(editor, &p);
        SendMessageW(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                     MAKELPARAM(p.x, p.y));
    }
    void key(WPARAM vk) {
        SendMessageW(editor, WM_KEYDOWN, vk, 1);
        pumpPendingMessages();
    }
    Frame frame(const char* pngName) {
        const Frame f = capture(editor);
        CreateDirectoryA(artifactsDir().c_str(), nullptr);
        const std::string png = artifactsDir() + "\\" + pngName;
        EXPECT_TRUE(writePng(png, f.pixels.data(), f.w, f.h)) << png;
        return f;
    }
    int program() const { return static_cast<int>(slot->dispatch(vst2::kGetProgram)); }
    std::string vault() const {
        return shieldtest::readAll(appData.vaultFolder() / "OrvaneZephyl_session.chnk");
    }
    std::string chunk() const {
        const char* text = nullptr;
        const intptr_t size = slot->dispatch(vst2::kGetChunk, 0, 0, &text);
        return text && size > 0 ? std::string(text, static_cast<size_t>(size)) : std::string();
    }
};

bool bluish(Rgb c) {
    return c.b > 70 && c.b > c.r + 40;
}

} // namespace

TEST_F(PanelsTest, PresetBrowserOpensFromTheHeaderAndARowClickLoadsAndSavesThatProgram) {
    const Frame closed = frame("panels_closed.png");
    click(550, 24); // the preset display
    const Frame opened = frame("preset_browser.png");
    const Rgb selected = opened.at(450, categoryY(0)); // category 0's highlight, right of its label
    EXPECT_TRUE(bluish(selected)) << describe(selected);
    const Rgb margin = opened.at(429, 300); // the overlay over the gap between sections 01 and 02
    EXPECT_LE(margin.r, 16) << describe(margin);
    EXPECT_NE(describe(margin), describe(closed.at(429, 300)));

    click(300, categoryY(2)); // THRU-ZERO & FLANGE: presets 10 to 19
    click(700, rowY(3));
    EXPECT_EQ(program(), 13);
    EXPECT_EQ(vault().rfind("ORVANEZEPHYL_V2:13:", 0), 0u) << vault();
    const Frame loaded = frame("preset_browser_loaded.png");
    EXPECT_TRUE(bluish(loaded.at(1040, rowY(3)))) << describe(loaded.at(1040, rowY(3))); // the current row
    EXPECT_FALSE(bluish(loaded.at(1040, rowY(4)))) << describe(loaded.at(1040, rowY(4)));

    click(640, 52); // between the header and the panel: closes
    const Frame after = frame("preset_browser_closed.png");
    EXPECT_EQ(describe(after.at(429, 300)), describe(closed.at(429, 300)));
}

TEST_F(PanelsTest, PresetBrowserWheelKeysAndAReopenedEditorKeepItsState) {
    click(550, 24);
    wheel(700, 300, -120);
    wheel(700, 300, -120);
    click(700, rowY(0)); // scrolled by 2 x 3 rows
    EXPECT_EQ(program(), 6);
    key(VK_UP);
    EXPECT_EQ(program(), 5);
    EXPECT_EQ(vault().rfind("ORVANEZEPHYL_V2:5:", 0), 0u) << vault();
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_EQ(program(), 7);

    // Closing the editor with the browser open: the next editor shows it again, same scroll.
    slot->dispatch(vst2::kEditClose);
    editor = open();
    ASSERT_NE(editor, nullptr);
    const Frame reopened = frame("preset_browser_reopened.png");
    EXPECT_TRUE(bluish(reopened.at(1040, rowY(1)))) << describe(reopened.at(1040, rowY(1))); // preset 7
    key(VK_ESCAPE);
    click(700, rowY(0)); // the browser is closed: section 02 is beneath, no preset loads
    EXPECT_EQ(program(), 7);
}

TEST_F(PanelsTest, GateStepsDrawnByADragReachTheVaultOnReleaseAndTheChunk) {
    const std::vector<std::string> before = gateSteps(chunk());
    ASSERT_EQ(before.size(), 16u);
    DeleteFileW((appData.vaultFolder() / "OrvaneZephyl_session.chnk").c_str()); // get-chunk saved it
    host.clearRecords();

    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(460, 562)); // top of step 1
    for (auto [x, y] : {std::pair{490, 600}, {515, 620}, {560, 640}, {900, 760}})
        SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, y));
    EXPECT_EQ(vault(), ""); // nothing saved while the button is held
    SendMessageW(editor, WM_LBUTTONUP, 0, at(900, 760));
    pumpPendingMessages();

    std::vector<std::string> want = before;
    want[0] = "1.0000";
    want[1] = "0.7031"; // 1 - 38 / 128
    want[2] = "0.5469"; // 1 - 58 / 128
    want[4] = "0.3906"; // 1 - 78 / 128; index 3, skipped between two moves, keeps its level
    want[15] = "0.0000";
    EXPECT_EQ(gateSteps(vault()), want) << vault();
    EXPECT_EQ(gateSteps(chunk()), want);
    EXPECT_TRUE(host.automateCalls().empty()); // steps are no host parameters

    const Frame f = frame("gate_steps.png");
    const Rgb full = f.at(465, 600);  // step 1's bar
    const Rgb empty = f.at(814, 600); // step 16's empty column
    EXPECT_GT(full.b, 70) << describe(full);
    EXPECT_LT(empty.b, 40) << describe(empty);
}

TEST_F(PanelsTest, WaterfallTabShowsTheFlatNewestRowAndTheSweepMarkers) {
    click(688, 76); // "3D WATERFALL"
    pumpMessagesFor(100);
    const Frame f = frame("waterfall.png");
    // A silent new instance: the newest row lies flat on its baseline y 334, 2 px of light cyan.
    int brightest = 0;
    for (int y = 331; y <= 337; ++y)
        brightest = std::max(brightest, f.at(600, y).g);
    EXPECT_GT(brightest, 170);
    EXPECT_LT(f.at(600, 250).g, 60) << describe(f.at(600, 250));
    // Both sweeps rest at 0.5 before any block: their lines at x 640.
    const Rgb marker = f.at(640, 200);
    const Rgb beside = f.at(630, 200);
    EXPECT_GT(marker.r + marker.g + marker.b, beside.r + beside.g + beside.b + 60)
        << describe(marker) << describe(beside);

    // With signal the newest row rises above its baseline.
    StereoBlock block(512);
    for (int b = 0; b < 40; ++b) {
        fillTestSignal(block, b * 512);
        slot->process(block);
    }
    pumpMessagesBounded(100); // the meters keep the editor animating
    const Frame live = frame("waterfall_live.png");
    int raised = 0;
    for (int y = 104; y < 300; ++y)
        for (int x = 454; x <= 798; ++x)
            if (live.at(x, y).g > 170 && live.at(x, y).b > 200) ++raised;
    EXPECT_GT(raised, 20);
}
