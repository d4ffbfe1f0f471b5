/*
 * Exercises the preset browser overlay through its press, wheel, hover, toggle and paint
 * functions: client coordinates go in, and browser state, the loaded program, the saved vault text
 * or recorded drawing lines come out. Drawing is checked as text, so colours, fonts and positions
 * in the lines identify the elements. One fixture covers the factory bank with a private crash
 * vault, the other adds a private user preset folder. User presets are listed when the browser
 * opens, so tests that change files behind its back must open it again.
 */
#include "panels/preset_browser.h"

#include "editor/editor_frame.h"
#include "editor/interaction.h"
#include "editor/typed_entry.h"
#include "editor/user_presets.h"
#include "graphics/recording_target.h"
#include "formats/vst2/plugin_instance.h"
#include "core/state_chunk.h"
#include "protection/crash_vault.h"
#include "support/recording_host.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::findLine;
using zephyl::test::RecordingHost;

namespace {

// Starts each test with a new plug-in instance and the browser already open at its default
// category and scroll.
class PresetBrowserTest : public ::testing::Test {
  protected:
    // Must stay the first member: members are built in order and destroyed in reverse, so the
    // private folder is there before the instance exists and outlives it.
    TempAppData appData; // the real crash vault, in a private folder
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingHost host;

    void SetUp() override {
        // Drops a save that may still be pending after construction, so the flag shows only what
        // the test itself does.
        instance.vaultSavePending = false;
        togglePresetBrowser(instance);
    }
    PresetBrowserState& state() { return instance.editor.presetBrowser; }
    std::string vaultText() { return loadFromVault(kProductName); }
    // Painting is not free of side effects: it clamps the scroll in the state, which the thumb
    // test relies on.
    std::vector<std::string> paint() {
        RecordingTarget g;
        paintPresetBrowser(g, instance);
        return g.lines();
    }
    // Sends separate wheel messages at a point inside the row list. The number of messages, not
    // the notches, decides how far the list moves.
    void wheel(float notches, int times = 1) {
        for (int i = 0; i < times; ++i)
            presetBrowserWheel(instance, 700, 300, notches);
    }
};

// Client y of the middle of visible row j and of category button i.
float rowY(int j) {
    // Rows are 30 high and start every 33 pixels from 119, so 15 more is the middle: row 4 gives
    // 119 + 132 + 15 = 266.
    return 119.0f + 33.0f * static_cast<float>(j) + 15.0f;
}
float categoryY(int i) {
    // The buttons have a pitch of 34, not the rows' 33: category 5 gives 119 + 170 + 15 = 304.
    return 119.0f + 34.0f * static_cast<float>(i) + 15.0f;
}

} // namespace

TEST(PresetCategories, FixedIndexRangesPartitionTheBankAndMatchTheirLabels) {
    struct Case {
        int category;
        int count;
        std::vector<int> some; // first entries, then the last ones
        int last;
    };
    // Some categories are a block plus stragglers further on. Category 3, for example, is 20 to 29
    // plus 53 and 55, which makes 12. The last two cases are indices outside the categories, and
    // they fall back to the whole bank.
    const Case cases[] = {
        {0, 160, {0, 1, 2}, 159},  {1, 13, {0, 9, 50, 51}, 52}, {2, 10, {10, 11}, 19},
        {3, 12, {20, 29, 53}, 55}, {4, 11, {30, 39}, 54},       {5, 10, {40}, 49},
        {6, 24, {56}, 79},         {7, 28, {80}, 107},          {8, 26, {108}, 133},
        {9, 26, {134}, 159},       {-1, 160, {0}, 159},         {10, 160, {0}, 159},
    };
    for (const Case& c : cases) {
        PresetList list{};
        // The list has a fixed size; the returned count says how many leading entries are valid,
        // so the checks below stop at n.
        const int n = presetCategoryList(c.category, list);
        ASSERT_EQ(n, c.count) << c.category;
        for (int v : c.some)
            EXPECT_NE(std::find(list.begin(), list.begin() + n, v), list.begin() + n) << v;
        EXPECT_EQ(list[static_cast<size_t>(n - 1)], c.last) << c.category;
        EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + n)) << c.category;
        const std::string label = presetCategoryLabel(c.category);
        EXPECT_NE(label.find("(" + std::to_string(n) + ")"), std::string::npos) << label;
    }
    // insert returns false in second for a preset seen before. No repeats together with a total of
    // 160 makes categories 1 to 9 a partition of the bank.
    std::set<int> seen;
    for (int category = 1; category < kPresetCategories; ++category) {
        PresetList list{};
        const int n = presetCategoryList(category, list);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(seen.insert(list[static_cast<size_t>(i)]).second);
    }
    EXPECT_EQ(seen.size(), 160u); // categories 1..9 hold every preset exactly once
}

TEST_F(PresetBrowserTest, AllPresetsScrollZeroToOneHundredFortyEightInStepsOfThree) {
    wheel(-1.0f);
    EXPECT_EQ(state().scroll, 3);
    wheel(0.0f); // no delta counts as downwards
    EXPECT_EQ(state().scroll, 6);
    wheel(-4.0f); // a message moves three rows whatever its notches
    EXPECT_EQ(state().scroll, 9);
    wheel(-1.0f, 60);
    // Twelve rows are visible, so the last scroll position is 160 - 12 = 148. Sixty messages would
    // reach 9 + 180 = 189 without the clamp.
    EXPECT_EQ(state().scroll, 148);
    wheel(1.0f);
    // Steps count from the clamped position, so 148 goes to 145 and not back to a multiple of
    // three.
    EXPECT_EQ(state().scroll, 145);
    wheel(0.5f, 60);
    EXPECT_EQ(state().scroll, 0);
    presetBrowserWheel(instance, 150, 300, -1.0f); // outside the panel
    EXPECT_EQ(state().scroll, 0);
}

TEST_F(PresetBrowserTest, ShortCategoryNeverScrollsAndShowsNoScrollBar) {
    // Category 2 holds 10 presets, fewer than the 12 visible rows, so its largest scroll is 0.
    presetBrowserPress(instance, host, 300, categoryY(2));
    wheel(-1.0f, 5);
    EXPECT_EQ(state().scroll, 0);
    const auto lines = paint();
    EXPECT_EQ(countLines(lines, "#5A1A2434"), 0);  // track
    EXPECT_EQ(countLines(lines, "#D252B4E1"), 0);  // thumb
    // Program 0 is loaded and lies outside this category, so no row is drawn as the current one
    // and all ten count as plain.
    EXPECT_EQ(countLines(lines, "#41121926"), 10); // one plain row per preset
}

TEST_F(PresetBrowserTest, ThumbIsTwentyNinePointTwoFivePixelsAndFollowsTheScroll) {
    // Corner arcs of diameter 5: the top arc sits at the thumb's y, the bottom one at y + h - 5.
    struct Case {
        int scroll;
        const char* top;
        const char* bottom;
    };
    // The thumb runs between y 120 and 510. Its height is the visible share of that: 390 * 12 /
    // 160 = 29.25. At the top the lower arc is at 120 + 29.25 - 5 = 144.25, and at the bottom the
    // thumb starts at 510 - 29.25 = 480.75.
    const Case cases[] = {
        {0, "arc(1055,120,5,5)", "arc(1055,144.25,5,5)"},
        {148, "arc(1055,480.75,5,5)", "arc(1055,505,5,5)"},
        {500, "arc(1055,480.75,5,5)", "arc(1055,505,5,5)"}, // the painter clamps first
    };
    for (const Case& c : cases) {
        // Set directly, past the wheel's own clamp, so that 500 reaches the painter as it is.
        state().scroll = c.scroll;
        const std::string thumb = findLine(paint(), "#D252B4E1");
        EXPECT_NE(thumb.find(c.top), std::string::npos) << thumb;
        EXPECT_NE(thumb.find(c.bottom), std::string::npos) << thumb;
    }
    // The painter writes the clamped value back to the state and does not merely draw with it.
    EXPECT_EQ(state().scroll, 148);
}

TEST_F(PresetBrowserTest, PressesByArea) {
    struct Case {
        const char* what;
        float x, y;
        bool open;
        int category;
        int program;
        // Tells a hit from a miss where nothing else differs: at y 108 the press lands on category
        // 0 or row 0, which are already selected, and only the repaint shows that it was taken.
        bool repaint;
    };
    const Case cases[] = {
        {"CLOSE", 1000, 70, false, 0, 0, true},
        {"between header and panel", 640, 52, false, 0, 0, true},
        {"left of the panel", 100, 300, false, 0, 0, true},
        {"below the panel", 640, 600, false, 0, 0, true},
        {"header row is not the browser's", 100, 40, true, 0, 0, false},
        {"gap between the columns", 466, 300, true, 0, 0, false},
        {"title strip", 500, 80, true, 0, 0, false},
        {"category 5", 300, categoryY(5), true, 5, 0, true},
        {"top edge of the categories", 300, 108, true, 0, 0, true},
        {"below the last category", 300, 540, true, 0, 0, false},
        {"row 4", 700, rowY(4), true, 0, 4, true},
        {"top edge of the rows", 700, 108, true, 0, 0, true},
        {"scroll bar at row 2", 1057, rowY(2), true, 0, 2, true},
    };
    for (const Case& c : cases) {
        instance.editor.presetBrowserOpen = true;
        // Earlier cases change category, program and open state, so each one starts again from the
        // defaults. The repaint count is cleared last because the reset itself might add to it.
        state() = PresetBrowserState{};
        instance.core.setProgram(0);
        host.invalidations = 0;
        presetBrowserPress(instance, host, c.x, c.y);
        EXPECT_EQ(instance.editor.presetBrowserOpen, c.open) << c.what;
        EXPECT_EQ(state().category, c.category) << c.what;
        EXPECT_EQ(instance.core.currentProgram(), c.program) << c.what;
        EXPECT_EQ(host.invalidations > 0, c.repaint) << c.what;
    }
}

TEST_F(PresetBrowserTest, RowClickLoadsThroughTheScrolledListAndSavesTheVaultAtOnce) {
    presetBrowserPress(instance, host, 300, categoryY(3));
    EXPECT_EQ(state().scroll, 0);
    // Rows 0 to 9 of this category are programs 20 to 29, row 10 is 53 and row 11 is 55, so the
    // row number has to go through the category's list.
    presetBrowserPress(instance, host, 700, rowY(11)); // the twelfth hybrid preset
    EXPECT_EQ(instance.core.currentProgram(), 55);
    EXPECT_TRUE(instance.editor.presetBrowserOpen);
    // A click writes the vault itself and does not leave the save to a later moment.
    EXPECT_FALSE(instance.vaultSavePending);
    EXPECT_EQ(vaultText(), instance.core.saveState());
    EXPECT_EQ(vaultText().rfind("ORVANEZEPHYL_V2:55:", 0), 0u);

    presetBrowserPress(instance, host, 300, categoryY(0));
    // Two messages scroll to 6, so the first visible row is now program 6.
    wheel(-1.0f, 2);
    presetBrowserPress(instance, host, 700, rowY(0));
    EXPECT_EQ(instance.core.currentProgram(), 6);
    EXPECT_EQ(vaultText().rfind("ORVANEZEPHYL_V2:6:", 0), 0u);
}

TEST_F(PresetBrowserTest, EmptyRowsOfAShortCategoryDoNothing) {
    presetBrowserPress(instance, host, 300, categoryY(2));
    host.invalidations = 0;
    // The ten presets fill rows 0 to 9. Rows 10 and 11 are inside the list area but have no entry
    // behind them.
    for (int row : {10, 11})
        presetBrowserPress(instance, host, 700, rowY(row));
    EXPECT_EQ(instance.core.currentProgram(), 0);
    EXPECT_EQ(host.invalidations, 0);
    // The vault has no text until something is saved, so an empty string proves that the presses
    // saved nothing.
    EXPECT_TRUE(vaultText().empty());
}

TEST_F(PresetBrowserTest, AuditionWrapsThroughAllPresetsWhateverTheCategory) {
    presetBrowserPress(instance, host, 300, categoryY(2));
    editorKeyDown(instance, host, winkey::kUp);
    // Up from program 0 goes to the last of the whole bank. Were the arrow keys bound to category
    // 2, the result would be 19.
    EXPECT_EQ(instance.core.currentProgram(), 159);
    EXPECT_EQ(vaultText().rfind("ORVANEZEPHYL_V2:159:", 0), 0u);
    editorKeyDown(instance, host, winkey::kDown);
    EXPECT_EQ(instance.core.currentProgram(), 0);
    editorKeyDown(instance, host, winkey::kDown);
    EXPECT_EQ(instance.core.currentProgram(), 1);
    EXPECT_EQ(state().category, 2);
    EXPECT_EQ(state().scroll, 0);
    EXPECT_EQ(countLines(paint(), "#B2164C72"), 0); // the current program is not among the rows shown
}

TEST_F(PresetBrowserTest, RowsShowNumberNameCategoryAndDelayModeWithTheCurrentOneMarked) {
    instance.core.setProgram(2);
    const auto lines = paint();
    // Shown numbers start at 1 and have three digits, so program 0 appears as 001 and program 2 as
    // 003.
    const std::string first = findLine(lines, "\"001   " + std::string(factoryPreset(0).name) + "\"");
    EXPECT_NE(first.find("(490,119,330,30) near/centre nowrap #FFE4ECF8"), std::string::npos) << first;
    const std::string current = findLine(lines, "\"003   ");
    EXPECT_NE(current.find("#FFA2E0F8"), std::string::npos) << current;
    const std::string currentRow = findLine(lines, "#B2164C72");
    EXPECT_NE(currentRow.find("arc(480,185,9,9)"), std::string::npos) << currentRow; // row 2 at y 185
    // The outline is drawn once, for the current row alone, while the bold name font below appears
    // for all 12 visible rows.
    EXPECT_EQ(countLines(lines, "pen 1 solid #D25AD2FF"), 1);
    EXPECT_EQ(countLines(lines, "font Segoe UI 12 bold (490,"), 12);

    const std::string detail = findLine(lines, "(812,119,210,30) far/centre nowrap");
    const std::string delayModes[] = {"BBD", "TZF", "COMB", "ENV", "CHORUS", "ENSEMBLE"};
    // Multiplying by 5.99 and cutting splits 0..1 into six parts: 0.4 gives 2.396, so index 2,
    // COMB, and 1.0 gives 5.99, so index 5 and not 6.
    const int mode = std::clamp(static_cast<int>(factoryPreset(0).values[10] * 5.99f), 0, 5);
    EXPECT_NE(
        detail.find("\"" + std::string(factoryPreset(0).category) + "  \u2022  " + delayModes[mode] + "\""),
        std::string::npos)
        << detail;
    EXPECT_NE(findLine(lines, "\"ZEPHYL VAULT // 160 STUDIO PRESETS (PHASER + FLANGER + CHORUS)\""), "");
    EXPECT_NE(findLine(lines, "\"00 // ALL PRESETS (160)\"").find("#FFA2E0F8"), std::string::npos);
}

TEST_F(PresetBrowserTest, HoverReportsOnlyChangesAndIsDrawn) {
    struct Step {
        float x, y;
        bool changed;
        int category, row;
        bool close;
    };
    // The steps run in sequence and changed is relative to the step before. Moving inside the same
    // button or inside CLOSE reports false, and leaving for an empty spot reports true because the
    // old hover has to be erased.
    const Step steps[] = {
        {300, categoryY(4), true, 4, -1, false}, {310, categoryY(4) + 3, false, 4, -1, false},
        {700, rowY(3), true, -1, 3, false},      {1000, 70, true, -1, -1, true},
        {1001, 71, false, -1, -1, true},         {640, 52, true, -1, -1, false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(presetBrowserHover(instance, s.x, s.y), s.changed) << s.x << "," << s.y;
        EXPECT_EQ(state().hoverCategory, s.category);
        EXPECT_EQ(state().hoverRow, s.row);
        EXPECT_EQ(state().closeHover, s.close);
    }
    presetBrowserHover(instance, 300, categoryY(4));
    EXPECT_EQ(countLines(paint(), "#5F243852"), 1);
    presetBrowserHover(instance, 700, rowY(3));
    EXPECT_EQ(countLines(paint(), "#6E20324A"), 1);
}

TEST_F(PresetBrowserTest, CategoryAndScrollSurviveClosingAndReopening) {
    presetBrowserPress(instance, host, 300, categoryY(6));
    wheel(-1.0f, 2);
    presetBrowserHover(instance, 700, rowY(1));
    presetBrowserPress(instance, host, 1000, 70); // CLOSE
    EXPECT_FALSE(instance.editor.presetBrowserOpen);
    togglePresetBrowser(instance);
    EXPECT_TRUE(instance.editor.presetBrowserOpen);
    EXPECT_EQ(state().category, 6);
    // Category 6 has 24 presets and so scrolls up to 12; the 6 from two wheel messages is within
    // range and survives.
    EXPECT_EQ(state().scroll, 6);
    // Hover marks are dropped on reopening, since the pointer may be elsewhere by then.
    EXPECT_EQ(state().hoverRow, -1);
    EXPECT_FALSE(state().closeHover);
    togglePresetBrowser(instance);
    EXPECT_FALSE(instance.editor.presetBrowserOpen);
}

TEST_F(PresetBrowserTest, OverlayIsDrawnLastOverTheWholeFrame) {
    paintEditor(host, instance, nullptr, {0, 0, 0, 0});
    // The lines are in drawing order, so a higher index means painted later and therefore on top.
    const auto& lines = host.back.lines;
    size_t status = 0;
    size_t title = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("\"Route: ") != std::string::npos) status = i;
        if (lines[i].find("\"ZEPHYL VAULT // ") != std::string::npos) title = i;
    }
    EXPECT_GT(title, status);
    // Zero doubles as "not found" for both indices. This check makes the comparison above
    // meaningful, because a missing status line would otherwise pass it.
    EXPECT_GT(status, 0u);
    instance.editor.presetBrowserOpen = false;
    // Emptied so that the count below sees only the lines of the second paint.
    host.back.lines.clear();
    paintEditor(host, instance, nullptr, {0, 0, 0, 0});
    EXPECT_EQ(countLines(host.back.lines, "ZEPHYL VAULT"), 0);
}

namespace {

// The browser with the user's preset folder in a private temporary folder.
class UserPresetBrowserTest : public ::testing::Test {
  protected:
    TempAppData appData;
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingHost host;
    std::filesystem::path folder;

    void SetUp() override {
        // userPresetFolder takes its root from this variable, so it has to be set before the
        // folder is asked for.
        setenv("XDG_DATA_HOME", appData.root.c_str(), 1);
        folder = userPresetFolder();
        // A fatal check: if the path led anywhere else, the test body would not run and could not
        // write into a real preset folder.
        ASSERT_EQ(folder, appData.root / "Orvane" / "Zephyl" / "Presets");
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    PresetBrowserState& state() { return instance.editor.presetBrowser; }
    void open() {
        // Forcing the closed state first makes the toggle an opening whatever the state was, and
        // opening reads the folder again.
        instance.editor.presetBrowserOpen = false;
        togglePresetBrowser(instance);
    }
    void type(const std::string& text) {
        // Typed text lands in the search field, which also supplies the name for SAVE and RENAME.
        // A failed assertion here leaves only this helper, not the calling test.
        for (char c : text) ASSERT_TRUE(editorKeyDown(instance, host, c));
    }
    void clearText() {
        while (!state().search.empty()) editorKeyDown(instance, host, winkey::kBack);
    }
    void press(float x, float y) { presetBrowserPress(instance, host, x, y); }
    // Picks the lines that draw a row's name by their font and x position, and cuts them before
    // the closing quote. A user row then reads: drawText "USER  DARK PAD.
    std::vector<std::string> rowTexts() {
        RecordingTarget g;
        paintPresetBrowser(g, instance);
        std::vector<std::string> rows;
        for (const std::string& l : g.lines())
            if (l.find("font Segoe UI 12 bold (490,") != std::string::npos) rows.push_back(l.substr(0, l.find("\" font")));
        return rows;
    }
};

} // namespace

TEST_F(UserPresetBrowserTest, SaveSearchFavouriteLoadRenameAndDeleteThroughTheBrowser) {
    // A program other than the default, so the saved sound can be told from the one a new instance
    // has.
    instance.core.setProgram(20);
    const std::string sound = instance.core.saveState();
    open();
    type("DARK PAD");
    press(515, 531); // SAVE
    EXPECT_EQ(state().notice, "SAVED");
    ASSERT_TRUE(std::filesystem::exists(folder / "DARK PAD.zphpreset"));
    EXPECT_EQ(listUserPresets(folder).at(0).state, sound);
    // Has the first lines of a preset but no sound state, so it can be listed by its file name and
    // not loaded.
    std::ofstream(folder / "broken.zphpreset") << "ZEPHYL PRESET 1\nName: half";

    // The user row lists both, the broken one as unreadable; the search narrows every category.
    clearText();
    press(300, categoryY(kUserPresetsCategory));
    open(); // the listing is read on opening
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"drawText \"USER  broken", "drawText \"USER  DARK PAD"}));
    press(300, categoryY(0));
    type("VINT");
    const auto vintage = rowTexts();
    ASSERT_FALSE(vintage.empty());
    for (const std::string& r : vintage) {
        // The text before the number, drawText and a quote, is 10 characters long, so the three
        // digits start at 10. Subtracting 1 turns the shown number into a program index.
        const int index = std::stoi(r.substr(10, 3)) - 1;
        // Typing VINT has to find "Vintage", so case is ignored, and either the name or the
        // category may match.
        EXPECT_TRUE(std::string(factoryPreset(index).name).find("Vintage") != std::string::npos ||
                    std::string(factoryPreset(index).category).find("Vintage") != std::string::npos)
            << r;
    }
    clearText();
    type("DARK PAD");
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"drawText \"USER  DARK PAD"});

    // A favourite mark is kept in its own file and lists under FAVOURITES after a new opening.
    press(1037, rowY(0));
    clearText();
    press(300, categoryY(kFavouritesCategory));
    open();
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"drawText \"USER  DARK PAD"});
    // The entry carries a "user:" prefix and the file name with its extension.
    EXPECT_EQ(loadFavourites(folder), std::set<std::string>{"user:DARK PAD.zphpreset"});
    EXPECT_EQ(instance.core.saveState().find("DARK"), std::string::npos) << "favourites are not in the chunk";

    // Loading: the broken file loads nothing, the good one loads its sound.
    press(300, categoryY(kUserPresetsCategory));
    // Moves away from the saved sound, so that a load that did nothing would show up in both
    // checks below.
    instance.core.setProgram(0);
    const std::string other = instance.core.saveState();
    // "broken" is listed before "DARK PAD", so it has row 0 and the good preset row 1.
    press(700, rowY(0)); // broken
    EXPECT_EQ(instance.core.saveState(), other);
    EXPECT_EQ(state().notice, "UNREADABLE FILE: NOTHING LOADED");
    press(700, rowY(1)); // DARK PAD
    EXPECT_EQ(instance.core.saveState(), sound);

    // Rename the chosen preset to the typed name, then delete it with a confirming press.
    type("NIGHT PAD");
    // Typing the new name has already narrowed the list, yet RENAME still applies to the preset
    // loaded last, not to a visible row.
    press(591, 531);
    EXPECT_EQ(state().notice, "RENAMED");
    EXPECT_FALSE(std::filesystem::exists(folder / "DARK PAD.zphpreset"));
    ASSERT_TRUE(std::filesystem::exists(folder / "NIGHT PAD.zphpreset"));
    press(667, 531);
    EXPECT_TRUE(std::filesystem::exists(folder / "NIGHT PAD.zphpreset")) << "the first press only asks";
    press(667, 531);
    EXPECT_EQ(state().notice, "DELETED");
    EXPECT_FALSE(std::filesystem::exists(folder / "NIGHT PAD.zphpreset"));
    clearText();
    EXPECT_EQ(rowTexts(), std::vector<std::string>{"drawText \"USER  broken"});
}

TEST_F(UserPresetBrowserTest, AFolderThatCannotBeMadeReportsTheFailedSave) {
    // The preset folder's place is taken by a file: nothing can be written there.
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "in the way";
    open();
    type("LOST");
    press(515, 531);
    EXPECT_EQ(state().notice, "COULD NOT WRITE THE PRESET FOLDER");
    EXPECT_TRUE(state().userPresets.empty());
    EXPECT_EQ(TempAppData::readAll(folder), "in the way");
}
