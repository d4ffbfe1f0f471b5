// The update control panel's scale rule, input table and painting.
#include "update/update_panel.h"
#include "update/update_settings.h"

#include "graphics/recording_target.h"
#include "support/fake_services.h"
#include "support/recording_host.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zephyl::update {
namespace {

using OrvaneUpdateShield::UpdateState;
using test::countLines;
using test::findLine;

TEST(UpdatePanelScale, FitAndDpiRule) {
    // The dpi asks for a scale, 144 / 96 = 1.5, and the screen limits it. At 640 px and 480 dpi
    // the dpi alone would give 5, but 640 * 0.94 / 500 = 1.2032 is what fits the 500-unit panel.
    // The 300 px screen and the 72 dpi row stay at 1.0, and 288 dpi ends at 2.25 instead of 3.
    const struct {
        int w, h, dpi;
        float scale;
    } cases[] = {
        {1920, 1080, 144, 1.5f}, {1920, 1080, 96, 1.15f},  {1366, 768, 96, 1.0f},    {1024, 768, 120, 1.25f},
        {800, 600, 192, 1.504f}, {300, 200, 96, 1.0f},     {3840, 2160, 288, 2.25f}, {1366, 768, 110, 1.15f},
        {1024, 768, 72, 1.0f},   {640, 480, 480, 1.2032f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(panelScaleFrom(c.w, c.h, c.dpi), c.scale, 1e-4) << c.w << "x" << c.h << " @" << c.dpi;
}

TEST(UpdatePanelScale, OneAndAHalfGivesTheSizeAndTheCloseButtonInLayoutUnits) {
    // The panel is 500 by 326 layout units, which 1.5 turns into 750 by 489 pixels.
    EXPECT_EQ(panelPixels(kPanelWidth, 1.5f), 750);
    EXPECT_EQ(panelPixels(kPanelHeight, 1.5f), 489);
    // Window pixels are divided by the scale and cut to whole units before the hit test: pixel
    // 660,420 becomes 440,280, which lies on the close button.
    const float x = static_cast<float>(static_cast<int>(660 / 1.5f));
    const float y = static_cast<float>(static_cast<int>(420 / 1.5f));
    EXPECT_EQ(x, 440);
    EXPECT_EQ(y, 280);
    EXPECT_EQ(panelPressAt(x, y), PanelPress::Cancel);
}

TEST(UpdatePanelInput, HoverAndPressTable) {
    // Points on the edges count as inside: the buttons end at y 306, and 307 hits nothing. x 238
    // falls into the gap between the first two buttons. The title bar moves the window down to y
    // 43, except from x 462 on, where the close box takes the press. Hover reports nothing for the
    // bar itself.
    const struct {
        float x, y;
        PanelHover hover;
        PanelPress press;
    } cases[] = {
        {462, 10, PanelHover::CloseBox, PanelPress::Cancel},
        {490, 34, PanelHover::CloseBox, PanelPress::Cancel},
        {20, 270, PanelHover::MainButton, PanelPress::Yes},
        {232, 306, PanelHover::MainButton, PanelPress::Yes},
        {244, 288, PanelHover::PortalButton, PanelPress::No},
        {380, 288, PanelHover::PortalButton, PanelPress::No},
        {392, 288, PanelHover::CloseButton, PanelPress::Cancel},
        {480, 306, PanelHover::CloseButton, PanelPress::Cancel},
        {238, 288, PanelHover::None, PanelPress::None},
        {100, 307, PanelHover::None, PanelPress::None},
        {200, 43, PanelHover::None, PanelPress::MoveWindow},
        {461, 20, PanelHover::None, PanelPress::MoveWindow},
        {200, 44, PanelHover::None, PanelPress::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelHoverAt(c.x, c.y), c.hover) << c.x << "," << c.y;
        EXPECT_EQ(panelPressAt(c.x, c.y), c.press) << c.x << "," << c.y;
    }
}

// Fills in the installed side and leaves the remote fields at their defaults, which is the case of
// a manifest without an entry; a test adds the remote fields it needs.
UpdatePanelParams params(UpdateState state) {
    UpdatePanelParams p;
    p.state = state;
    p.record.productName = "OrvaneZephyl";
    p.record.installedVersion = "3.2.0";
    p.record.installedBuild = 20261224;
    return p;
}

TEST(UpdatePanelPainting, StatusCardsNotesAndButtonsFollowTheState) {
    UpdatePanelParams available = params(UpdateState::UpdateAvailable);
    available.record.remoteVersion = "3.3.0";
    available.record.remoteBuild = 20270101;
    // The stored text really contains backslashes before its quotes. The notes are painted as they
    // are, so the same backslashes are expected in the recorded line.
    available.record.remoteNotes = "Gate \\\"swing\\\" fixed";
    available.hover = PanelHover::MainButton;
    RecordingTarget g;
    paintUpdatePanel(g, available);
    EXPECT_NE(findLine(g.lines(), "fillEllipse (18,17,10,10)").find("#FFEAB308"), std::string::npos);
    EXPECT_NE(
        findLine(g.lines(), "\"OrvaneZephyl  \u2022  New Update Ready\"").find("15 bold (20,56,460,24)"),
        std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"v3.2.0  (20261224)\"").find("Consolas 12.5 bold (30,110,204,20)"),
              std::string::npos);
    EXPECT_NE(findLine(g.lines(), "\"v3.3.0  (20270101)\"").find("#FFEAB308"), std::string::npos);
    EXPECT_EQ(countLines(g.lines(), "drawText \"Gate \\\"swing\\\" fixed\""), 1);
    EXPECT_EQ(countLines(g.lines(), "\"SYNC & UPDATE ALL 15\""), 1);
    // The painted rectangle matches the input table: 20 + 212 = 232 and 270 + 36 = 306. If one is
    // moved, the other has to follow.
    EXPECT_EQ(countLines(g.lines(), "fillRect (20,270,212,36) solid #FF163E34"), 1) << "hovered primary";
    EXPECT_EQ(countLines(g.lines(), "fillRect (244,270,136,36) solid #FF12171F"), 1);

    // Without this the second half would also find lines of the first painting.
    g.clearLines();
    paintUpdatePanel(g, params(UpdateState::UpToDate));
    EXPECT_EQ(countLines(g.lines(), "\"OrvaneZephyl  \u2022  Up to Date\""), 1);
    // The x position 266 picks the right-hand card, since the installed version is printed on the
    // left one as well.
    EXPECT_NE(findLine(g.lines(), "\"v3.2.0  (20261224)\" font Consolas 12.5 bold (266").find("#FF2DB987"),
              std::string::npos)
        << "no remote entry: the installed one";
    EXPECT_EQ(countLines(g.lines(), "\"Your installed binary matches the latest release manifest."), 1);
    EXPECT_EQ(countLines(g.lines(), "\"VERIFY ALL 15 PLUGINS\""), 1);
}

TEST(UpdatePanelPainting, ScaledTargetScalesGeometryPensAndFonts) {
    RecordingTarget inner;
    auto g = scaledTarget(inner, 1.5f);
    paintUpdatePanel(*g, params(UpdateState::UpToDate));
    // Paints through the scaling wrapper while the inner target records the result, so the
    // expected numbers are layout values times 1.5: the inset 0.75 becomes 1.125 and the pen 1.5
    // becomes 2.25. The close button's 392,270,88,36 becomes 588,405,132,54, and its font grows
    // from 11 to 16.5.
    EXPECT_EQ(findLine(inner.lines(), "fillRect (0,0,"), "fillRect (0,0,750,489) solid #FF080A0F");
    EXPECT_NE(findLine(inner.lines(), "drawRect (1.125,1.125,747.75,486.75)").find("pen 2.25"),
              std::string::npos);
    EXPECT_NE(findLine(inner.lines(), "\"CLOSE\"").find("Segoe UI 16.5 bold (588,405,132,54)"),
              std::string::npos);
}

TEST(UpdatePanelPainting, ManifestTextsAreWidenedByteByByte) {
    EXPECT_EQ(widenBytes("v3.3"), "v3.3");
    // Each byte becomes the character with the same number: E9 turns into U+00E9, which is C3 A9
    // in UTF-8. Text that is already UTF-8 would therefore be widened to one character per byte.
    EXPECT_EQ(widenBytes("\xE9\x01"), "\xC3\xA9\x01");
}

} // namespace
} // namespace zephyl::update
