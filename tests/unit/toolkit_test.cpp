/*
 * Drives the toolkit's drawing functions against a RecordingTarget, which turns each drawing call
 * into one text line instead of pixels. A test draws a widget, then compares the recorded lines,
 * so geometry, colours, pens, fonts and painting order are all checked as strings. Numbers in the
 * expected strings are therefore exact: a change of half a pixel or of one alpha step fails a
 * test. Where the order of painting matters the lines are read by index, elsewhere they are
 * searched or counted. Text positions rest on the recorder's own text measure, not on a real font.
 */
#include "graphics/recording_target.h"
#include "graphics/toolkit.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;

// The corner diameter is 2 x 8 = 16, but the box is only 12 high, so it is capped at 12. The
// right-hand arcs start at 10 + 100 - 12 = 98, and all four arcs share y 20 because one diameter
// fills the whole height.
TEST(RoundedBox, ShortBoxGetsCapsuleCornersOfItsHeight) {
    RecordingTarget g;
    drawRoundedBox(g, 10, 20, 100, 12, 8, Fill::solid(0xFF112233), std::nullopt);
    ASSERT_EQ(g.lines().size(), 1u);
    EXPECT_EQ(g.lines()[0], "fillPath {arc(10,20,12,12) 180+90 arc(98,20,12,12) 270+90 arc(98,20,12,12) 0+90 "
                            "arc(10,20,12,12) 90+90 close} solid #FF112233");
}

// The diameter is the smallest of twice the radius, the width and the height; at 0.5 or less the
// outline becomes a plain rectangle. The last row gets there by its width: min(16, 0.4, 40) = 0.4.
TEST(RoundedBox, CornerDiameterFollowsRadiusWidthAndHeight) {
    struct Case {
        float w, h, radius;
        const char* firstElement;
    };
    const Case cases[] = {
        {100, 40, 4, "arc(0,0,8,8) 180+90"},    // 2 radius
        {6, 40, 8, "arc(0,0,6,6) 180+90"},      // narrow: the width
        {100, 40, 0.26f, "arc(0,0,0.52,0.52)"}, // just above the plain-rectangle limit
        {100, 40, 0.25f, "rect(0,0,100,40)"},   // d = 0.5: plain rectangle
        {100, 40, 0, "rect(0,0,100,40)"},
        {0.4f, 40, 8, "rect(0,0,0.4,40)"}, // a sliver is a plain rectangle too
    };
    for (const Case& c : cases) {
        RecordingTarget g;
        drawRoundedBox(g, 0, 0, c.w, c.h, c.radius, std::nullopt, Pen::solid(0xFF000000, 1));
        ASSERT_EQ(g.lines().size(), 1u);
        // Gluing the opening brace to the expected element makes it the first one in the path, so
        // the search cannot match a later corner.
        EXPECT_NE(g.lines()[0].find(std::string("drawPath {") + c.firstElement), std::string::npos)
            << c.w << "x" << c.h << " r " << c.radius << ": " << g.lines()[0];
    }
}

TEST(RoundedBox, FillsBeforeStrokingAndDrawsNothingWithoutEither) {
    RecordingTarget g;
    drawRoundedBox(g, 0, 0, 10, 10, 2, Fill::solid(0xFF000001), Pen::solid(0xFF000002, 1));
    ASSERT_EQ(g.lines().size(), 2u);
    // rfind with position 0 can match only at the start of the string, so this is a starts-with
    // check. The fill has to come first, or it would cover the inner half of the stroke.
    EXPECT_EQ(g.lines()[0].rfind("fillPath", 0), 0u);
    EXPECT_EQ(g.lines()[1].rfind("drawPath", 0), 0u);
    RecordingTarget none;
    drawRoundedBox(none, 0, 0, 10, 10, 2, std::nullopt, std::nullopt);
    EXPECT_TRUE(none.lines().empty());
}

TEST(PillButton, LooksFollowActiveGoldAndHover) {
    struct Case {
        bool active, gold, hover;
        const char* fill;
        const char* border;
        const char* text;
        const char* weight;
    };
    // Gold counts only while the button is active: the third row has gold set, yet expects the
    // same colours as the plain hovered row above it. Active also thickens the border from 1 to
    // 1.25 and makes the text bold.
    const Case cases[] = {
        {false, false, false, "solid #FF0E131D", "pen 1 solid #AF2A384E", "#FF8C9CB4", "regular"},
        {false, false, true, "solid #FF151D2B", "pen 1 solid #AF567698", "#FFE4ECF8", "regular"},
        {false, true, true, "solid #FF151D2B", "pen 1 solid #AF567698", "#FFE4ECF8", "regular"},
        {true, true, false, "solid #2AE2BC7A", "pen 1.25 solid #DCE2BC7A", "#FFF6DAA2", "bold"},
        {true, false, false, "solid #2A6EC4E8", "pen 1.25 solid #DC6EC4E8", "#FFA2E0F8", "bold"},
    };
    for (const Case& c : cases) {
        RecordingTarget g;
        drawPillButton(g, 10, 20, 60, 22, "BBD", c.active, c.gold, c.hover, 8.5f, 4);
        // The indices below rely on this order: fill, border, text.
        ASSERT_EQ(g.lines().size(), 3u);
        const std::string where = std::to_string(c.active) + std::to_string(c.gold) + std::to_string(c.hover);
        EXPECT_NE(g.lines()[0].find(c.fill), std::string::npos) << where << g.lines()[0];
        EXPECT_NE(g.lines()[1].find(c.border), std::string::npos) << where << g.lines()[1];
        EXPECT_NE(g.lines()[2].find(std::string(c.weight) + " "), std::string::npos) << where << g.lines()[2];
        EXPECT_NE(g.lines()[2].find(c.text), std::string::npos) << where << g.lines()[2];
    }
}

TEST(PillButton, ActiveAndHoveredLooksExactlyActive) {
    for (bool gold : {false, true}) {
        RecordingTarget active;
        RecordingTarget activeHovered;
        drawPillButton(active, 5, 5, 80, 20, "CHOP", true, gold, false, 8.5f, 4);
        drawPillButton(activeHovered, 5, 5, 80, 20, "CHOP", true, gold, true, 8.5f, 4);
        // Comparing whole recordings also catches hover leaking into geometry or font, not just
        // into the colours, for both the gold and the blue look.
        EXPECT_EQ(active.lines(), activeHovered.lines());
    }
}

// The inset applies to the sides only: x is 10 + 2 = 12 and the width 60 - 2 x 2 = 56, while y and
// height stay those of the button.
TEST(PillButton, TextIsCentredOnOneLineWithEllipsisInsetTwoPixels) {
    RecordingTarget g;
    drawPillButton(g, 10, 20, 60, 22, "A VERY LONG LABEL THAT DOES NOT FIT", false, false, false, 9, 4);
    const std::string text = findLine(g.lines(), "drawText");
    EXPECT_NE(text.find("font Segoe UI 9 regular (12,20,56,22) centre/centre ellipsis nowrap"),
              std::string::npos)
        << text;
}

// The arrow U+2192 is not among the marks drawn as paths, so it stays in the string and the
// recording equals that of a direct drawText call.
TEST(MarkedText, TextWithoutMarksIsOneDrawTextCall) {
    RecordingTarget marked;
    RecordingTarget plain;
    const FontSpec font = makeFont(kEditorFont, 9, FontStyle::Bold);
    const TextFormat format = TextFormat::centred();
    drawMarkedText(marked, "A \u2192 B", font, {10, 20, 60, 22}, format, Fill::solid(0xFF102030));
    plain.drawText("A \u2192 B", font, {10, 20, 60, 22}, format, 0xFF102030);
    EXPECT_EQ(marked.lines(), plain.lines());
}

// Recording measure: 0.6 em per character, a line 1.2 em high; a space counts 0.275 em.
TEST(MarkedText, MarksArePathsBetweenRunsAndTheLineKeepsItsAlignment) {
    struct Case {
        const char* text;
        TextFormat format;
        RectF layout;
        const char* firstRun;
        const char* lastRun;
    };
    const TextFormat near{TextAlign::Near, TextAlign::Near, false, false};
    const TextFormat far{TextAlign::Far, TextAlign::Centre, false, true};
    // In the first row the box has no size, so (100,50) acts as an anchor: the line starts at 100
    // - 26.5 / 2 = 86.75 and "R" at 86.75 + 6 + 2.75 + 9 + 2.75 = 107.25. The second row has no
    // spaces around the arrows, hence no gaps: 16 + 6 + 9 = 31. In the third the two spaces make
    // the 5.5 gap, so the run starts at 100 - 5 - 5.5 - 30 = 59.5; lastRun is null because the
    // mark ends the line.
    const Case cases[] = {
        // "L" 6, gap 2.75, arrows 9, gap 2.75, "R" 6: 26.5 wide, centred on x 100, line top 44.
        {"L \u21C4 R", TextFormat::centred(), {100, 50, 0, 0}, "\"L\" font Segoe UI 10 bold (86.75,44,0,0)",
         "\"R\" font Segoe UI 10 bold (107.25,44,0,0)"},
        {"L\u21C4R Chop", near, {16, 736, 620, 18}, "\"L\" font Segoe UI 10 bold (16,736,0,0)",
         "\"R Chop\" font Segoe UI 10 bold (31,736,0,0)"},
        // Right-aligned: the triangle (5 wide) ends at the box's right edge, the run before it
        // 5.5 further left; centred on the box's height.
        {"VALUE  \u25BE", far, {0, 0, 100, 20}, "\"VALUE\" font Segoe UI 10 bold (59.5,4,0,0)", nullptr},
    };
    for (const Case& c : cases) {
        RecordingTarget g;
        drawMarkedText(g, c.text, makeFont(kEditorFont, 10, FontStyle::Bold), c.layout, c.format,
                       Fill::solid(0xFF8898B0));
        std::vector<std::string> texts;
        for (const std::string& line : g.lines())
            if (line.rfind("drawText", 0) == 0) texts.push_back(line);
        // Stops the test before front() and back() are called on an empty vector.
        ASSERT_FALSE(texts.empty()) << c.text;
        EXPECT_NE(texts.front().find(c.firstRun), std::string::npos) << texts.front();
        if (c.lastRun) EXPECT_NE(texts.back().find(c.lastRun), std::string::npos) << texts.back();
        // The mark characters must not reach drawText at all; they may appear only as filled
        // paths, which the next check looks for.
        EXPECT_EQ(countLines(g.lines(), "\u21C4") + countLines(g.lines(), "\u25BE"), 0) << c.text;
        EXPECT_GE(countLines(g.lines(), "fillPath {line("), 1) << c.text;
        // Runs and marks alike in the text's colour.
        EXPECT_EQ(countLines(g.lines(), "#FF8898B0"), static_cast<int>(g.lines().size())) << c.text;
    }
}

// Only the text run gives way when room is short. It is drawn near/near in a box of its own, whose
// top is 20 + (22 - 12) / 2 = 25, so the line stays centred in the button.
TEST(MarkedText, TooLongALineTrimsItsFirstRunAndKeepsTheMarkInTheBox) {
    RecordingTarget g;
    drawPillButton(g, 10, 20, 60, 22, "A VERY LONG PRESET NAME  \u25BE", false, false, false, 10, 4);
    const std::string run = findLine(g.lines(), "drawText");
    // 56 of room: the 5.5 gap and the 5 wide triangle leave 45.5 for the trimmed run.
    EXPECT_NE(run.find("\"A VERY LONG PRESET NAME\" font Segoe UI 10 regular (12,25,45.5,12) near/near ellipsis "
                       "nowrap"),
              std::string::npos)
        << run;
    // The mark follows the run in the line and is therefore the last thing recorded.
    const std::string mark = g.lines().back();
    EXPECT_EQ(mark.rfind("fillPath {line(", 0), 0u) << mark;
    // The triangle's right corner: 12 + 45.5 + 5.5 + 2.5 + 2.2 = 67.7, inside the box (70).
    EXPECT_NE(mark.find("(67.7,30.12)"), std::string::npos) << mark;
}

TEST(PillButton, EmptyTextDrawsOnlyTheBox) {
    RecordingTarget g;
    drawPillButton(g, 0, 0, 40, 20, "", true, true, false, 9, 4);
    EXPECT_EQ(countLines(g.lines(), "drawText"), 0);
    EXPECT_EQ(g.lines().size(), 2u);
}

TEST(Panel, BodyHighlightTitleAndSubtitle) {
    RecordingTarget g;
    drawPanel(g, 70, 58, 354, 326, "01 // ANALOG PHASER LADDER", false, "74-JFET OPTICAL", 8);
    const auto& l = g.lines();
    // Painting order is body, border, highlight, accent bar, title, subtitle. The highlight runs 8
    // in from both sides, 70 + 8 = 78 to 70 + 354 - 8 = 416, one pixel below the top edge.
    ASSERT_EQ(l.size(), 6u);
    EXPECT_NE(l[0].find("linear (70,58)#FF0D111A->(70,384)#FF090C13"), std::string::npos) << l[0];
    EXPECT_NE(l[1].find("pen 1 solid #B4222E42"), std::string::npos) << l[1];
    EXPECT_EQ(l[2], "drawLine (78,59)(416,59) pen 1 solid #1EB4D6F6");
    EXPECT_EQ(l[3], "fillRect (81,68.5,3,11.5) solid #FF6EC4E8");
    EXPECT_EQ(
        l[4],
        "drawText \"01 // ANALOG PHASER LADDER\" font Segoe UI 10 bold (89,67.5,0,0) near/near #FFCEDAEA");
    EXPECT_EQ(l[5], "drawText \"74-JFET OPTICAL\" font Segoe UI 8.5 bold (80,68,334,14) far/near #FF5C6C84");
}

TEST(Panel, GoldPanelTintsAccentAndSubtitleAndUntitledPanelHasNoText) {
    RecordingTarget gold;
    drawPanel(gold, 0, 0, 100, 100, "T", true, "S", 8);
    EXPECT_EQ(countLines(gold.lines(), "fillRect (11,10.5,3,11.5) solid #FFE2BC7A"), 1);
    EXPECT_NE(findLine(gold.lines(), "\"S\"").find("#FFE2BC7A"), std::string::npos);
    RecordingTarget plain;
    // A null title and an empty subtitle both mean no text. The accent bar belongs to the title
    // and goes with it, even on a gold panel.
    drawPanel(plain, 0, 0, 100, 100, nullptr, true, "", 7);
    EXPECT_EQ(countLines(plain.lines(), "drawText"), 0);
    EXPECT_EQ(countLines(plain.lines(), "fillRect"), 0);
}

TEST(HeaderDot, HaloDimAndRim) {
    RecordingTarget g;
    drawHeaderDot(g, 1204, 24, 5.5f, palette::kPowerDot, true, true);
    ASSERT_EQ(g.lines().size(), 3u);
    // The halo reaches 3 beyond the dot: radius 5.5 + 3 = 8.5, so its box starts at 1204 - 8.5 =
    // 1195.5 and is 17 wide. The rim lies half a pixel inside the dot, with radius 5.
    EXPECT_EQ(g.lines()[0], "fillEllipse (1195.5,15.5,17,17) solid #3C34D399");
    EXPECT_EQ(g.lines()[1], "fillEllipse (1198.5,18.5,11,11) solid #6434D399");
    EXPECT_EQ(g.lines()[2], "drawEllipse (1199,19,10,10) pen 0.7 solid #6EFFFFFF");
    RecordingTarget plain;
    drawHeaderDot(plain, 1224, 24, 5.5f, palette::kAmberDot, false, false);
    // With both flags false the halo is gone and the dot is opaque, but the rim is still drawn.
    ASSERT_EQ(plain.lines().size(), 2u);
    EXPECT_EQ(plain.lines()[0], "fillEllipse (1218.5,18.5,11,11) solid #FFF5B848");
}

TEST(Glow, PathGradientFadesToTransparent) {
    RecordingTarget g;
    drawGlow(g, 1060, 438, 120, 120, 0x1EE2BC7A);
    ASSERT_EQ(g.lines().size(), 1u);
    EXPECT_EQ(g.lines()[0],
              "fillPath {ellipse(1060,438,120,120)} pathGradient centre #1EE2BC7A surround #00000000");
}

TEST(Background, GradientGlowHeaderBorderAndScrews) {
    RecordingTarget g;
    drawBackground(g, 1280, 760);
    const auto& l = g.lines();
    EXPECT_EQ(l[0], "fillRect (0,0,1280,760) linear (0,0)#FF070A11->(0,760)#FF04060B");
    // The glow is centred across the window, 192 + 896 / 2 = 640, and starts above the top edge,
    // so only its lower part shows.
    EXPECT_EQ(l[1], "fillPath {ellipse(192,-114,896,418)} pathGradient centre #1248A8DA surround #00000000");
    EXPECT_EQ(l[2], "fillRect (0,0,1280,48) linear (0,0)#FF0D121C->(0,48)#FF080B12");
    EXPECT_EQ(l[3], "drawLine (0,48)(1280,48) pen 1 solid #962A3A52");
    // The half-pixel inset puts the 1 wide pen exactly on the outermost row and column of pixels.
    EXPECT_EQ(l[4], "drawRect (0.5,0.5,1279,759) pen 1 solid #732A384C");
    // Screws sit 9 in from the edges: the bottom-left centre is 5.2 + 3.8 = 9 across and 760 - 9 =
    // 751 down. The slot checked below crosses the bottom-right centre (1271,751) by 2 each way.
    EXPECT_EQ(countLines(l, "fillEllipse (5.2,747.2,7.6,7.6) solid #FF10151E"), 1);
    EXPECT_EQ(countLines(l, "fillEllipse (1267.2,747.2,7.6,7.6) solid #FF10151E"), 1);
    EXPECT_EQ(countLines(l, "drawLine (1269,749)(1273,753) pen 1 solid #8C4E5C70"), 1);
}

TEST(TitleBlock, SecondWordFollowsTheMeasuredFirstWord) {
    RecordingTarget g;
    // Has to be set before drawing, since the second word's position comes from the measured width
    // of the first.
    g.measureWidthPerEm = 0.6f; // each word measures 0.6 x 17.5 x 6 = 63 px
    drawTitleBlock(g, 16, 10, 17.5f);
    EXPECT_EQ(countLines(g.lines(),
                         "drawText \"ORVANE\" font Segoe UI 17.5 bold (29,6.5,0,0) near/near linear "
                         "(28,7)#FFF0F8FF->(128,30)#FF88D0EE"),
              1);
    // x2 = 16 + 13 + 63 - 4 = 88
    EXPECT_EQ(countLines(g.lines(),
                         "drawText \"ZEPHYL\" font Segoe UI 17.5 bold (88,6.5,0,0) near/near linear "
                         "(88,7)#FFEEC484->(155,30)#FFC48452"),
              1);
    // The dot and the label lie 6 and 14 beyond the measured end of the second word, 88 + 63 =
    // 151.
    EXPECT_EQ(countLines(g.lines(), "fillEllipse (157,15,4.2,4.2) solid #FFD69860"), 1);
    EXPECT_EQ(countLines(g.lines(), "\"ANALOG MODULATOR\" font Segoe UI 8 bold (165,12,0,0)"), 1);
    EXPECT_EQ(countLines(g.lines(),
                         "\"HYBRID PHASER  \u2022  THRU-ZERO FLANGER  \u2022  24-BAND EQ\" font Segoe UI "
                         "8.3 regular (29,27.5,0,0)"),
              1);
}

TEST(RecordingTarget, SkipsArcsTooSmallForTheDrawingLibrary) {
    RecordingTarget g;
    g.drawArc({0, 0, 10, 10}, 90, 0.05f, Pen::solid(0xFF000000, 1));
    // The size of the sweep decides, not its sign: a small negative sweep is dropped like a small
    // positive one.
    g.drawArc({0, 0, 10, 10}, 90, -0.09f, Pen::solid(0xFF000000, 1));
    EXPECT_TRUE(g.lines().empty());
    // A sweep of exactly 0.1 degrees is already drawn, so the limit itself belongs to the visible
    // side.
    g.drawArc({0, 0, 10, 10}, 90, 0.1f, Pen::solid(0xFF000000, 1));
    EXPECT_EQ(g.lines().size(), 1u);
}
