// The update badge for each state and hover, the banner while an update is available, and the
// editor timer's repaint of both when a background check changes the state.
#include "update/update_badge.h"

#include "editor/layout.h"
#include "graphics/recording_target.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

namespace zephyl {
namespace {

using OrvaneUpdateShield::UpdateState;
using test::countLines;
using test::findLine;

// RecordingTarget writes drawing calls down as lines of text, so the tests can compare order,
// geometry and colours without a window.
std::vector<std::string> badgeLines(const OrvaneUpdateShield::OrvaneUpdateClient& client, bool hover,
                                    RectF r) {
    RecordingTarget g;
    update::paintBadge(g, r, client, hover);
    return g.lines();
}

TEST(UpdateBadge, LooksFollowTheState) {
    // Hover changes nothing while checking, only the fill when an update is available or the
    // version is current, and fill, border and text colour when idle. A failed check looks the
    // same as idle, so the badge itself does not show the failure.
    const struct {
        UpdateState state;
        bool hover;
        const char* text;
        const char* fill;
        const char* border;
        const char* dot;
        const char* textColour;
    } cases[] = {
        {UpdateState::Checking, false, "CHECKING", "#FF0E1822", "1.2 solid #FF44C6F8", "#FF44C6F8",
         "#FFCEE8F8"},
        {UpdateState::Checking, true, "CHECKING", "#FF0E1822", "1.2 solid #FF44C6F8", "#FF44C6F8",
         "#FFCEE8F8"},
        {UpdateState::UpdateAvailable, false, "UPDATE AVAIL", "#FF1C140A", "1.4 solid #FFEAB308", "#FFEAB308",
         "#FFFAD660"},
        {UpdateState::UpdateAvailable, true, "UPDATE AVAIL", "#FF2A1E0E", "1.4 solid #FFEAB308", "#FFEAB308",
         "#FFFAD660"},
        {UpdateState::UpToDate, false, "v3.2.0", "#FF0B1412", "1 solid #FF2DB987", "#FF2DB987", "#FFB4E4CE"},
        {UpdateState::UpToDate, true, "v3.2.0", "#FF101E1A", "1 solid #FF2DB987", "#FF2DB987", "#FFB4E4CE"},
        {UpdateState::Idle, false, "v3.2.0", "#FF0D1118", "1 solid #FF242E3E", "#FF6EC3E4", "#FFC4D0E0"},
        {UpdateState::Idle, true, "v3.2.0", "#FF161D28", "1 solid #FF44C6F8", "#FF6EC3E4", "#FFECF0F5"},
        {UpdateState::CheckFailed, false, "v3.2.0", "#FF0D1118", "1 solid #FF242E3E", "#FF6EC3E4",
         "#FFC4D0E0"},
    };
    OrvaneUpdateShield::OrvaneUpdateClient client;
    for (const auto& c : cases) {
        client.state = c.state;
        const auto lines = badgeLines(client, c.hover, update::kBadgeRect);
        // Stops the test on a wrong count, as the indexes below could run past the end. The order
        // is fill, top highlight, border, dot, text, because later calls paint over earlier ones.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], std::string("fillRect (1052,11,116,26) solid ") + c.fill);
        EXPECT_NE(lines[1].find("drawLine (1053,12)(1167,12) pen 1 solid #18D2E6FF"), std::string::npos)
            << lines[1];
        EXPECT_NE(lines[2].find(std::string("drawRect (1052,11,116,26) pen ") + c.border), std::string::npos)
            << lines[2];
        // The dot sits 7 from the left edge, centred in height: 1052 + 7 = 1059 and 11 + (26 - 5)
        // / 2 = 21.5. The text starts 11 in and ends 2 short of the right edge: 1052 + 11 = 1063
        // and 116 - 11 - 2 = 103.
        EXPECT_EQ(lines[3], std::string("fillEllipse (1059,21.5,5,5) solid ") + c.dot);
        EXPECT_EQ(lines[4], std::string("drawText \"") + c.text +
                                "\" font Segoe UI 10 bold (1063,11,103,26) " + "centre/centre " +
                                c.textColour);
    }
}

TEST(UpdateBadge, NarrowAndLowBadgesDropTheDotAndShrinkTheText) {
    OrvaneUpdateShield::OrvaneUpdateClient client;
    // Without the dot the text starts at the badge's own left edge and still leaves 2 free on the
    // right: 40 - 2 = 38.
    const auto lines = badgeLines(client, false, {10, 5, 40, 20});
    EXPECT_EQ(countLines(lines, "fillEllipse"), 0);
    EXPECT_NE(findLine(lines, "drawText").find("9.2 bold (10,5,38,20)"), std::string::npos);
    // 8 - 2 leaves 6, which is raised to 10, so the text box is wider than the badge.
    const auto tiny = badgeLines(client, false, {0, 0, 8, 20});
    EXPECT_NE(findLine(tiny, "drawText").find("(0,0,10,20)"), std::string::npos) << "text width at least 10";
}

TEST(UpdateBanner, DrawnOnlyWhileAnUpdateIsAvailableWithTheBadgesHover) {
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingTarget g;
    paintDynamicContent(g, instance, 1280, 760);
    EXPECT_EQ(countLines(g.lines(), "UPDATE AVAILABLE ("), 0);
    EXPECT_FALSE(updateBannerShown(instance));

    instance.updateClient.state = UpdateState::UpdateAvailable;
    instance.updateClient.data.remoteVersion = "3.3.1";
    EXPECT_TRUE(updateBannerShown(instance));
    for (bool hover : {false, true}) {
        // The banner follows the badge's hover flag, so both light up together.
        instance.editor.updateBadgeHover = hover;
        // The target keeps adding lines, so without this the second pass would count each border
        // line twice.
        g.clearLines();
        paintDynamicContent(g, instance, 1280, 760);
        EXPECT_NE(findLine(g.lines(), "fillRect (0,48,1280,26)").find(hover ? "#FF181D26" : "#FF0E1219"),
                  std::string::npos);
        EXPECT_EQ(countLines(g.lines(), "drawLine (0,48)(1280,48) pen 1 solid #FFEAB308"), 1);
        EXPECT_EQ(countLines(g.lines(), "drawLine (0,74)(1280,74) pen 1 solid #FFEAB308"), 1);
        EXPECT_EQ(findLine(g.lines(), "drawText \"UPDATE AVAILABLE"),
                  "drawText \"UPDATE AVAILABLE (v3.3.1)  \u2022  CLICK TO SYNC & UPDATE ALL 14 PLUGINS\" "
                  "font Segoe "
                  "UI 10.5 bold (0,48,1280,26) centre/centre #FFF5C444");
    }
}

class RectRecordingHost : public test::RecordingHost {
  public:
    // Does not call the base method; it only keeps the rectangles in the order they were asked
    // for.
    void invalidateRect(RectI r) override { rects.push_back(r); }
    std::vector<RectI> rects;
};

TEST(UpdateBadge, TimerRepaintsBadgeAndBannerRowOnceWhenTheStateChanges) {
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RectRecordingHost host;
    // The state the timer remembers has to match a fresh client, or this first tick would already
    // ask for a repaint.
    editorTick(instance, host);
    EXPECT_TRUE(host.rects.empty()) << "nothing changed since construction";

    instance.updateClient.state = UpdateState::UpdateAvailable; // as a finished check leaves it
    editorTick(instance, host);
    ASSERT_EQ(host.rects.size(), 2u);
    EXPECT_EQ(host.rects[0].x, 1052);
    EXPECT_EQ(host.rects[0].y, 11);
    EXPECT_EQ(host.rects[0].w, 116);
    EXPECT_EQ(host.rects[0].h, 26);
    EXPECT_EQ(host.rects[1].y, 48);
    EXPECT_EQ(host.rects[1].w, 1280);
    // This tick finds the state the previous one remembered and asks for nothing.
    editorTick(instance, host);
    EXPECT_EQ(host.rects.size(), 2u) << "one repaint per change";
}

} // namespace
} // namespace zephyl
