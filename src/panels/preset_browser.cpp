/*
 * Lists factory and user presets by category and search text, and turns presses, keys and the
 * wheel into loads, saves, renames, deletions and favourite marks. The shared state is
 * session.editor.presetBrowser: browserEntries derives the rows from it, and painting, scroll
 * clamping and row presses each derive them anew instead of keeping a list. User presets are known
 * by their position in userPresets, which refreshUserPresets replaces from the folder, so
 * positions and pointers taken before that call must not be used after it. The component class at
 * the end passes the editor's events on to these functions.
 */
#include "panels/preset_browser.h"

#include "graphics/toolkit.h"
#include "editor/interaction.h"
#include "editor/typed_entry.h"
#include "editor/vault_link.h"
#include "core/parameters.h"
#include "editor/editor_session.h"

#include "editor/knobs.h"
#include "editor/typed_entry.h"
#include "editor/user_presets.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace zephyl {

namespace {

// Both ends are inclusive. A range whose first is above its last, such as {1, 0}, holds no index
// and fills an unused slot.
struct IndexRange {
    int first;
    int last;
};

// Membership is fixed by preset index, not by the category text each preset carries.
struct CategoryRow {
    const char* label;
    IndexRange ranges[3];
};

// The row number is the category number, and row 0 covers all. Rows 1 to 9 split the indices 0 to
// 159 without overlap, so the counts written in their labels add up to 160: row 3, for example,
// has 10 + 1 + 1 = 12. Moving a preset means changing the ranges and both labels.
constexpr CategoryRow kCategories[kPresetCategories] = {
    {"00 // ALL PRESETS (160)", {{0, 159}, {1, 0}, {1, 0}}},
    {"01 // VINTAGE PHASER (13)", {{0, 9}, {50, 52}, {1, 0}}},
    {"02 // THRU-ZERO & FLANGE (10)", {{10, 19}, {1, 0}, {1, 0}}},
    {"03 // HYBRID & CROSS-MOD (12)", {{20, 29}, {53, 53}, {55, 55}}},
    {"04 // RHYTHMIC & GATE (11)", {{30, 39}, {54, 54}, {1, 0}}},
    {"05 // AMBIENT & SPATIAL (10)", {{40, 49}, {1, 0}, {1, 0}}},
    {"06 // CHORUS & ENSEMBLE (24)", {{56, 79}, {1, 0}, {1, 0}}},
    {"07 // PRODUCER SHOWCASE (28)", {{80, 107}, {1, 0}, {1, 0}}},
    {"08 // VOCAL & FORMANT (26)", {{108, 133}, {1, 0}, {1, 0}}},
    {"09 // MIX & BASS GLUE (26)", {{134, 159}, {1, 0}, {1, 0}}},
};

// A category outside the table falls back to row 0, all presets, so the index into kCategories
// stays valid for whatever number comes in.
const CategoryRow& categoryRow(int category) {
    return kCategories[category >= 1 && category < kPresetCategories ? category : 0];
}

// Hit areas in client pixels; "trunc" toward zero, so y 108 to 117 still gives index 0.
bool overClose(float x, float y) {
    return x >= 988 && x <= 1066 && y >= 65 && y <= 89;
}
bool insidePanel(float x, float y) {
    return x >= 200 && x <= 1080 && y >= 56 && y <= 560;
}
// Rows are 34 pixels apart from y 118: y 190 gives 72 / 34 = 2.1, row 2. The column reaches down
// to 548, so the index is checked against the row count as well.
int categoryAt(float x, float y) {
    if (x < 214 || x > 460 || y < 108 || y > 548) return -1;
    const int index = static_cast<int>((y - 118) / 34);
    return index >= 0 && index < kBrowserCategoryRows ? index : -1;
}
// The favourite mark at the end of a row, and the user-preset buttons below the rows.
bool overFavouriteMark(float x) {
    // Only x is tested, as the caller has already found the row from y. The area reaches 4 pixels
    // left and 6 pixels right of the 10-pixel mark that paintRows draws at x 1032.
    return x >= 1028 && x <= 1048;
}
// Shared by the hit test and paintUserButtons; the distance between them is the 24-pixel height
// the buttons are drawn with.
constexpr float kButtonsTop = 519, kButtonsBottom = 543;
// Returns 0 for SAVE, 1 for RENAME and 2 for DELETE. The buttons cover x 480 to 550, 556 to 626
// and 632 to 702, and the 6-pixel gaps between them give -1. paintUserButtons repeats these
// positions as plain numbers.
int userButtonAt(float x, float y) {
    if (y < kButtonsTop || y > kButtonsBottom) return -1;
    for (int i = 0; i < 3; ++i)
        if (x >= 480 + 76.0f * static_cast<float>(i) && x <= 550 + 76.0f * static_cast<float>(i)) return i;
    return -1;
}

std::string upper(std::string text) {
    // std::toupper is undefined for negative values other than EOF, which a plain char above 127
    // can be; the cast to unsigned char keeps the argument in range.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The user presets and the favourites have no row in kCategories, so their labels are given here
// before the table is asked.
const char* browserCategoryLabel(int category) {
    if (category == kUserPresetsCategory) return "10 // USER PRESETS";
    if (category == kFavouritesCategory) return "11 // FAVOURITES";
    return presetCategoryLabel(category);
}

// The user's name for the author line, as the system knows it.
std::string authorName() {
    // The first variable that is set and not empty wins. With none, the author stays empty, and
    // paintRows shows such an author as "-".
    for (const char* var : {"USERNAME", "USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return {};
}

// The text for done is the caller's, as save and rename share the failure texts. Failed leaves the
// switch and ends at the last return, as would a value not listed.
std::string noticeFor(PresetWrite w, const char* done) {
    switch (w) {
    case PresetWrite::Saved: return done;
    case PresetWrite::InvalidName: return "TYPE A NAME FIRST";
    case PresetWrite::Exists: return "THAT NAME IS TAKEN";
    case PresetWrite::Failed: break;
    }
    return "COULD NOT WRITE THE PRESET FOLDER";
}
// Gives the row's place on the screen, not its place in the list: y 190 gives 72 / 33 = 2.2, row
// 2, and the caller adds state.scroll. The row may lie past the last entry, so the caller must
// check that too.
int visibleRowAt(float x, float y) {
    if (x < 472 || x > 1066 || y < 108 || y > 548) return -1;
    const int row = static_cast<int>((y - 118) / 33);
    return row >= 0 && row < kBrowserVisibleRows ? row : -1;
}

// The greatest scroll still fills the last visible row. A list that fits gives 0 instead of a
// negative limit, which std::clamp could not take as its upper bound.
int maxScroll(int count) {
    return std::max(0, count - kBrowserVisibleRows);
}

// The delay mode a preset stores, for the right-hand text of its row.
const char* delayModeName(const FactoryPreset& preset) {
    const auto names = choiceNames(ChoiceList::DelayModes);
    // Read from the preset's own stored values, so the row tells what the preset holds and not
    // what the engine is set to now.
    const int mode = parameterChoice(param::F_Mode, preset.values[param::F_Mode]);
    return names[static_cast<size_t>(mode)];
}

TextFormat leftLine() {
    return TextFormat{TextAlign::Near, TextAlign::Centre, false, true};
}

void paintFrame(GraphicsTarget& g, const PresetBrowserState& state) {
    // The shadow goes first, shifted by 6 and 8 pixels, and the panel covers most of it. Its far
    // corner at 1086, 568 is what sets the component's bounds.
    drawRoundedBox(g, 206, 64, 880, 504, 10, Fill::solid(0x7D020408), std::nullopt);
    drawRoundedBox(g, 200, 56, 880, 504, 10, Fill::solid(0xF60A0E16), Pen::solid(0xD24A94C6, 1.4f));
    drawRoundedBox(g, 201, 57, 878, 42, 9, Fill::solid(0xFF101621), std::nullopt);
    g.drawLine({208, 98}, {1072, 98}, Pen::solid(0x73385678, 1.0f));
    char title[96];
    std::snprintf(title, sizeof title, "ZEPHYL VAULT // %d STUDIO PRESETS (PHASER + FLANGER + CHORUS)",
                  kNumPresets);
    g.drawText(title, makeFont(kEditorFont, 12.0f, FontStyle::Bold), {216, 64, 560, 26}, leftLine(),
               palette::kCyanLight);
    drawRoundedBox(g, 716, 65, 264, 24, 4.5f, Fill::solid(0xFF0D131E), Pen::solid(0x8C3A6A94, 1.0f));
    // The underscore after the search text stands for the caret; an empty search shows the prompt
    // instead. The same text serves as the filter and as the name for SAVE and RENAME.
    g.drawText(state.search.empty() ? std::string("TYPE: NAME / SEARCH") : state.search + "_",
               makeFont(kEditorFont, 10.0f, FontStyle::Bold), {726, 65, 248, 24}, leftLine(),
               state.search.empty() ? palette::kMutedText : palette::kGoldLight);
    drawPillButton(g, 988, 65, 78, 24, "CLOSE", false, false, state.closeHover, 8.8f, 4.5f);
    const Fill columnFill = Fill::solid(0xEB0D121C);
    const Pen columnBorder = Pen::solid(0x5F304662, 1.0f);
    drawRoundedBox(g, 214, 108, 246, 440, 7, columnFill, columnBorder);
    drawRoundedBox(g, 472, 108, 594, 440, 7, columnFill, columnBorder);
}

void paintCategories(GraphicsTarget& g, const PresetBrowserState& state) {
    for (int i = 0; i < kBrowserCategoryRows; ++i) {
        // Each box is 31 pixels high and starts one pixel into its 34-pixel hit band: row 2 is
        // drawn from 187 to 218 and hit from 186 to 220.
        const float y = 119.0f + 34.0f * static_cast<float>(i);
        const bool selected = i == state.category;
        if (selected || i == state.hoverCategory)
            drawRoundedBox(g, 220, y, 234, 31, 4.5f, Fill::solid(selected ? 0xBE1C4E76 : 0x5F243852),
                           std::nullopt);
        g.drawText(browserCategoryLabel(i), makeFont(kEditorFont, 11.0f, FontStyle::Bold), {228, y, 222, 31},
                   leftLine(), selected ? palette::kCyanLight : palette::kBrightText);
    }
    g.drawText("UP/DOWN: AUDITION  \u2022  ESC: CLOSE", makeFont(kEditorFont, 10.5f, FontStyle::Regular),
               {224, 528, 226, 18}, TextFormat{}, palette::kMutedText);
}

// The entries must come from browserEntries with the present state, since their user indices go
// straight into userPresets without a range check. The loop ends at the last visible row or the
// last entry, whichever comes first.
void paintRows(GraphicsTarget& g, const EditorSession& session, const std::vector<BrowserEntry>& entries) {
    const PresetBrowserState& state = session.editor.presetBrowser;
    TextFormat right = leftLine();
    right.align = TextAlign::Far;
    const int count = static_cast<int>(entries.size());
    for (int j = 0; j < kBrowserVisibleRows && state.scroll + j < count; ++j) {
        const BrowserEntry e = entries[static_cast<size_t>(state.scroll + j)];
        const float y = 119.0f + 33.0f * static_cast<float>(j);
        char left[128];
        char detail[128];
        bool current = false;
        bool unreadable = false;
        if (e.user) {
            const UserPreset& p = state.userPresets[static_cast<size_t>(e.index)];
            current = e.index == state.selectedUser;
            unreadable = !p.readable;
            std::snprintf(left, sizeof left, "USER  %s", p.name.c_str());
            if (unreadable)
                std::snprintf(detail, sizeof detail, "UNREADABLE FILE");
            else
                std::snprintf(detail, sizeof detail, "%s  \u2022  %s", p.category.c_str(),
                              p.author.empty() ? "-" : p.author.c_str());
        } else {
            const FactoryPreset& preset = factoryPreset(e.index);
            // A factory row counts as current only while no user preset is chosen. The engine
            // still has a current program after a user preset is loaded, and without the second
            // test two rows would be lit.
            current = e.index == session.core.currentProgram() && state.selectedUser < 0;
            // The number shown starts at 1, so index 0 reads 001, while favourite keys and loads
            // use the index itself.
            std::snprintf(left, sizeof left, "%03d   %s", e.index + 1, preset.name);
            std::snprintf(detail, sizeof detail, "%s  \u2022  %s", preset.category, delayModeName(preset));
        }
        // The current row's colour wins over the hover colour. The hover is compared with the
        // screen row j, so after scrolling it stays at the same height and lights another entry.
        const Argb fill = current ? 0xB2164C72 : j == state.hoverRow ? 0x6E20324A : 0x41121926;
        drawRoundedBox(g, 480, y, 568, 30, 4.5f, Fill::solid(fill),
                       current ? std::optional<Pen>(Pen::solid(0xD25AD2FF, 1.0f)) : std::nullopt);
        g.drawText(cutToCharacters(left, 60), makeFont(kEditorFont, 12.0f, FontStyle::Bold), {490, y, 330, 30},
                   leftLine(), current ? palette::kCyanLight : unreadable ? palette::kMutedText : palette::kBrightText);
        g.drawText(cutToCharacters(detail, 60), makeFont(kEditorFont, 10.5f, FontStyle::Regular),
                   {812, y, 210, 30}, right, unreadable ? palette::kRedDot : palette::kMutedText);
        // The favourite mark: a gold dot when marked, a ring to press when not.
        const RectF mark{1032, y + 10, 10, 10};
        if (state.favourites.count(favouriteKey(session, e)))
            g.fillEllipse(mark, Fill::solid(palette::kGoldLight));
        else
            g.drawEllipse(mark, Pen::solid(0x8C5A7090, 1.0f));
    }
}

// RENAME and DELETE follow whether a user preset is chosen, while SAVE needs none. The DELETE
// label changes to CONFIRM? while deleteArmed is set, as the next press then deletes.
void paintUserButtons(GraphicsTarget& g, const PresetBrowserState& state) {
    const bool chosen = state.selectedUser >= 0;
    drawPillButton(g, 480, kButtonsTop, 70, 24, "SAVE", true, true, false, 8.8f, 4.5f);
    drawPillButton(g, 556, kButtonsTop, 70, 24, "RENAME", chosen, false, false, 8.8f, 4.5f);
    drawPillButton(g, 632, kButtonsTop, 70, 24, state.deleteArmed ? "CONFIRM?" : "DELETE", chosen, state.deleteArmed,
                   false, 8.8f, 4.5f);
    g.drawText(state.notice, makeFont(kEditorFont, 10.0f, FontStyle::Bold), {712, kButtonsTop, 340, 24}, leftLine(),
               palette::kGoldLight);
}

// The bar only shows the position; a click on it is a click on the row at that height.
void paintScrollBar(GraphicsTarget& g, int scroll, int count) {
    // This return also keeps the division below from reaching zero, which it would when count
    // equals the visible rows.
    if (count <= kBrowserVisibleRows) return;
    drawRoundedBox(g, 1055, 120, 5, 390, 2.5f, Fill::solid(0x5A1A2434), std::nullopt);
    const float n = static_cast<float>(count);
    // The thumb's share of the 390-pixel track is the share of rows in view, but at least 24
    // pixels so that it stays visible in long lists.
    const float h = std::max(24.0f, static_cast<float>(kBrowserVisibleRows) / n * 390.0f);
    // The thumb travels over what the track leaves free: scroll 0 puts its top at 120, and the
    // greatest scroll puts it at 510 - h, so that its lower end meets the track's end at 510.
    const float y = 120.0f + static_cast<float>(scroll) / (n - kBrowserVisibleRows) * (390.0f - h);
    drawRoundedBox(g, 1055, y, 5, h, 2.5f, Fill::solid(0xD252B4E1), std::nullopt);
}

} // namespace

const char* presetCategoryLabel(int category) {
    return categoryRow(category).label;
}

// Fills the list with preset indices in ascending order and returns how many are valid; entries
// beyond that count are left untouched. Category 3 gives 20 to 29, then 53 and 55, and returns 12.
// An unknown category lists all presets.
int presetCategoryList(int category, PresetList& list) {
    const CategoryRow& row = categoryRow(category);
    int count = 0;
    for (int p = 0; p < kNumPresets; ++p) {
        for (const IndexRange& r : row.ranges) {
            if (p >= r.first && p <= r.last) {
                list[static_cast<size_t>(count++)] = p;
                // One matching range is enough; going on would list a preset twice if ranges ever
                // overlapped.
                break;
            }
        }
    }
    return count;
}

// Builds the whole filtered list just to count it. Call it after a change to the scroll, the
// category, the search or the presets, as each can leave the scroll past the end.
void clampPresetBrowserScroll(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    state.scroll = std::clamp(state.scroll, 0, maxScroll(static_cast<int>(browserEntries(session).size())));
}

// Names an entry in a way that outlasts a refresh: factory index 12 becomes "factory:12", and a
// user preset goes by its file name, because its position shifts as files come and go. A user
// index out of range gives an empty key, which toggleFavourite ignores.
std::string favouriteKey(const EditorSession& session, BrowserEntry entry) {
    if (!entry.user) return "factory:" + std::to_string(entry.index);
    const auto& users = session.editor.presetBrowser.userPresets;
    if (entry.index < 0 || entry.index >= static_cast<int>(users.size())) return {};
    const std::u8string file = users[static_cast<size_t>(entry.index)].file.filename().u8string();
    // u8string yields char8_t elements in C++20, which do not convert to std::string by
    // themselves, so the UTF-8 bytes are copied one by one.
    return "user:" + std::string(file.begin(), file.end());
}

// Builds the rows in display order, factory presets before user presets, each by index. Category 0
// and the favourites draw on both kinds, the user category on user presets alone, and the others
// on factory presets alone. The search then narrows the result further, and it may come out empty.
std::vector<BrowserEntry> browserEntries(const EditorSession& session) {
    const PresetBrowserState& state = session.editor.presetBrowser;
    const std::string needle = upper(state.search);
    // Both sides are put in upper case, so case does not matter. A match anywhere in the name or
    // in the category text is enough, and an empty search matches all.
    const auto matches = [&](const std::string& name, const std::string& category) {
        return needle.empty() || upper(name).find(needle) != std::string::npos ||
               upper(category).find(needle) != std::string::npos;
    };
    const bool favouritesOnly = state.category == kFavouritesCategory;
    std::vector<BrowserEntry> rows;
    if (state.category != kUserPresetsCategory) {
        PresetList list;
        // Favourites can come from the whole factory bank, so category 0 is listed and the marks
        // do the filtering.
        const int n = presetCategoryList(favouritesOnly ? 0 : state.category, list);
        for (int i = 0; i < n; ++i) {
            const BrowserEntry e{false, list[static_cast<size_t>(i)]};
            const FactoryPreset& p = factoryPreset(e.index);
            if ((!favouritesOnly || state.favourites.count(favouriteKey(session, e))) && matches(p.name, p.category))
                rows.push_back(e);
        }
    }
    if (state.category == 0 || state.category == kUserPresetsCategory || favouritesOnly) {
        for (size_t i = 0; i < state.userPresets.size(); ++i) {
            const BrowserEntry e{true, static_cast<int>(i)};
            const UserPreset& p = state.userPresets[i];
            if ((!favouritesOnly || state.favourites.count(favouriteKey(session, e))) && matches(p.name, p.category))
                rows.push_back(e);
        }
    }
    return rows;
}

// Rereads presets and favourites from the folder and carries the choice over by file path, since a
// new or missing file shifts positions: the preset at 3 may come back at 4. If its file is gone,
// nothing is chosen. An empty folder path gives empty lists. A pending deletion is disarmed, as
// the list it was armed for has been replaced.
void refreshUserPresets(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    const std::filesystem::path folder = userPresetFolder();
    std::filesystem::path chosen;
    if (state.selectedUser >= 0 && state.selectedUser < static_cast<int>(state.userPresets.size()))
        chosen = state.userPresets[static_cast<size_t>(state.selectedUser)].file;
    state.userPresets = folder.empty() ? std::vector<UserPreset>{} : listUserPresets(folder);
    state.favourites = folder.empty() ? std::set<std::string>{} : loadFavourites(folder);
    state.selectedUser = -1;
    for (size_t i = 0; i < state.userPresets.size(); ++i)
        if (!chosen.empty() && state.userPresets[i].file == chosen) state.selectedUser = static_cast<int>(i);
    state.deleteArmed = false;
}

namespace {

// Chooses the user preset of a file after a write, so that the next rename or delete acts on it.
void chooseUserFile(EditorSession& session, const std::filesystem::path& file) {
    PresetBrowserState& state = session.editor.presetBrowser;
    // Cleared first so that the refresh does not bring back the earlier choice; if the file is not
    // in the new list, nothing stays chosen.
    state.selectedUser = -1;
    refreshUserPresets(session);
    for (size_t i = 0; i < state.userPresets.size(); ++i)
        if (state.userPresets[i].file == file) state.selectedUser = static_cast<int>(i);
}

// The pointer leads into userPresets and is void once refreshUserPresets has run; callers take
// what they need from it before that.
const UserPreset* chosenUserPreset(const EditorSession& session) {
    const PresetBrowserState& state = session.editor.presetBrowser;
    if (state.selectedUser < 0 || state.selectedUser >= static_cast<int>(state.userPresets.size())) return nullptr;
    return &state.userPresets[static_cast<size_t>(state.selectedUser)];
}

// The chosen user preset, or null with the notice asking for one.
const UserPreset* chosenOrAsk(EditorSession& session) {
    const UserPreset* chosen = chosenUserPreset(session);
    if (!chosen) session.editor.presetBrowser.notice = "CHOOSE A USER PRESET FIRST";
    return chosen;
}

void loadUserPresetRow(EditorSession& session, WindowHost& host, int index) {
    PresetBrowserState& state = session.editor.presetBrowser;
    if (index < 0 || index >= static_cast<int>(state.userPresets.size())) return;
    const UserPreset& p = state.userPresets[static_cast<size_t>(index)];
    // The row is chosen before its data is checked, so an unreadable file can still be renamed or
    // deleted.
    state.selectedUser = index;
    state.deleteArmed = false;
    // The first test keeps loadState from being called for a file that could not be read. The
    // vault is saved only after a load that succeeded.
    if (!p.readable || !session.core.loadState(p.state.data(), p.state.size())) {
        state.notice = "UNREADABLE FILE: NOTHING LOADED";
    } else {
        state.notice.clear();
        saveVaultNow(session);
    }
    host.invalidate();
}

void toggleFavourite(EditorSession& session, BrowserEntry e) {
    PresetBrowserState& state = session.editor.presetBrowser;
    const std::string key = favouriteKey(session, e);
    if (key.empty()) return;
    // erase returns the number of keys removed, so 0 means the entry was unmarked and is to be
    // marked now. The set in memory keeps the change even if writing it fails, and the notice then
    // says so.
    if (!state.favourites.erase(key)) state.favourites.insert(key);
    if (!saveFavourites(userPresetFolder(), state.favourites)) state.notice = "COULD NOT SAVE THE FAVOURITES";
}

} // namespace

void saveBrowserUserPreset(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    std::string name = state.search;
    // With four user presets the proposed name is USER PRESET 5. It goes through the same checks
    // as a typed one, so if it is taken already the save is refused.
    if (name.empty()) name = "USER PRESET " + std::to_string(state.userPresets.size() + 1);
    const UserPreset* chosen = chosenUserPreset(session);
    // Saving under the chosen preset's own name updates it; any other taken name is refused.
    const bool replace = chosen && presetFileStem(chosen->name) == presetFileStem(name);
    // An update keeps the preset's category, while a new preset gets USER. The text is copied
    // because chosen points into the list that chooseUserFile replaces below.
    const std::string category = chosen && replace ? chosen->category : "USER";
    std::filesystem::path written;
    const PresetWrite w = saveUserPreset(userPresetFolder(), name, category, authorName(), session.core.saveState(),
                                         replace, &written);
    if (w == PresetWrite::Saved) chooseUserFile(session, written);
    state.notice = noticeFor(w, "SAVED");
}

void renameBrowserUserPreset(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    const UserPreset* chosen = chosenOrAsk(session);
    if (!chosen) return;
    std::filesystem::path written;
    // The search text becomes the new name. chosen->file is last used here, before chooseUserFile
    // rereads the folder and voids the pointer.
    const PresetWrite w = renameUserPreset(userPresetFolder(), chosen->file, state.search, &written);
    if (w == PresetWrite::Saved) chooseUserFile(session, written);
    state.notice = noticeFor(w, "RENAMED");
}

// Takes two presses: the first only arms and asks, the second deletes. SAVE, RENAME, loading a row
// and each refresh disarm it, so loading another preset in between means asking again.
void deleteBrowserUserPreset(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    const UserPreset* chosen = chosenOrAsk(session);
    if (!chosen) return;
    if (!state.deleteArmed) {
        state.deleteArmed = true;
        state.notice = "PRESS AGAIN TO DELETE";
        return;
    }
    const bool deleted = deleteUserPreset(userPresetFolder(), chosen->file);
    // The choice is dropped before the refresh, so nothing is chosen afterwards, whether or not
    // the deletion worked.
    state.selectedUser = -1;
    refreshUserPresets(session);
    // Set last, as the outcome replaces the request to press again.
    state.notice = deleted ? "DELETED" : "COULD NOT DELETE THE FILE";
}

// Returns true for a key that belongs to the field, even when it changes nothing, such as
// backspace on an empty text or a letter at the length limit. On false the state is untouched and
// the caller can pass the key on.
bool presetBrowserKey(EditorSession& session, int vk) {
    std::string& text = session.editor.presetBrowser.search;
    if (vk == winkey::kBack) {
        if (!text.empty()) text.pop_back();
    } else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == ' ') {
        if (text.size() < kMaxPresetNameChars) text += static_cast<char>(vk);
    } else if (vk == winkey::kOemMinus || vk == winkey::kSubtract) {
        if (text.size() < kMaxPresetNameChars) text += '-';
    } else {
        return false;
    }
    // The filter may have changed, so the list starts from its top again.
    session.editor.presetBrowser.scroll = 0;
    clampPresetBrowserScroll(session);
    return true;
}

// Clears the hovers along with the open flag. Category, search and scroll are kept, so the browser
// opens again where it was left.
void closePresetBrowser(EditorSession& session) {
    EditorWindow& ed = session.editor;
    ed.presetBrowserOpen = false;
    ed.presetBrowser.hoverCategory = -1;
    ed.presetBrowser.hoverRow = -1;
    ed.presetBrowser.closeHover = false;
}

// Leaves selectedUser alone; a row press resets it first, as the loaded factory row would
// otherwise not be shown as current.
void loadBrowserPreset(EditorSession& session, WindowHost& host, int index) {
    if (index < 0 || index >= kNumPresets) return;
    session.core.chooseProgram(index);
    saveVaultNow(session);
    host.invalidate();
}

void paintPresetBrowser(GraphicsTarget& g, EditorSession& session) {
    const PresetBrowserState& state = session.editor.presetBrowser;
    paintFrame(g, state);
    paintCategories(g, state);
    // The clamp comes before the rows are built and painted, and state refers to the same object,
    // so both the rows and the scroll bar use the corrected value. This is why the session is not
    // const here.
    clampPresetBrowserScroll(session);
    const std::vector<BrowserEntry> entries = browserEntries(session);
    paintRows(g, session, entries);
    paintScrollBar(g, state.scroll, static_cast<int>(entries.size()));
    paintUserButtons(g, state);
}

void togglePresetBrowser(EditorSession& session) {
    EditorWindow& ed = session.editor;
    // Read before closePresetBrowser, which sets the flag to false; read after it, the browser
    // could only ever open.
    const bool open = !ed.presetBrowserOpen;
    closePresetBrowser(session); // every toggle starts without hovers, the CLOSE button's included
    ed.presetBrowserOpen = open;
    if (open) {
        // The folder is read on each opening, so files added or removed while the browser was
        // closed show up.
        refreshUserPresets(session);
        ed.presetBrowser.notice.clear();
    }
    clampPresetBrowserScroll(session);
}

void presetBrowserPress(EditorSession& session, WindowHost& host, float x, float y) {
    EditorWindow& ed = session.editor;
    if (!ed.presetBrowserOpen) return;
    // A press outside the panel closes it, and its shadow counts as outside. At y 48 or above lies
    // the header, where a press neither closes the browser nor meets one of the areas tested
    // below.
    if (overClose(x, y) || (!insidePanel(x, y) && y > 48)) {
        closePresetBrowser(session);
        host.invalidate();
        return;
    }
    PresetBrowserState& state = ed.presetBrowser;
    if (const int category = categoryAt(x, y); category >= 0) {
        state.category = category;
        state.scroll = 0;
        host.invalidate();
        return;
    }
    if (const int button = userButtonAt(x, y); button >= 0) {
        // Another button breaks off a pending deletion; DELETE itself must find the flag still set
        // to confirm it.
        if (button != 2) state.deleteArmed = false;
        if (button == 0) saveBrowserUserPreset(session);
        if (button == 1) renameBrowserUserPreset(session);
        if (button == 2) deleteBrowserUserPreset(session);
        host.invalidate();
        return;
    }
    if (const int row = visibleRowAt(x, y); row >= 0) {
        const std::vector<BrowserEntry> entries = browserEntries(session);
        // A short list leaves blank rows: with scroll 0 and 4 entries, a press on row 4 or lower
        // does nothing.
        if (state.scroll + row >= static_cast<int>(entries.size())) return;
        const BrowserEntry e = entries[static_cast<size_t>(state.scroll + row)];
        // Tested before the load, so that pressing the mark changes only the favourite and leaves
        // the sound as it is.
        if (overFavouriteMark(x)) {
            toggleFavourite(session, e);
            host.invalidate();
        } else if (e.user) {
            loadUserPresetRow(session, host, e.index);
        } else {
            state.selectedUser = -1;
            state.deleteArmed = false;
            loadBrowserPreset(session, host, e.index);
        }
    }
}

// Stores all three hovers and tells whether one changed, so that moves within the same row need no
// repaint. Outside the areas the indices become -1, which clears the highlight.
bool presetBrowserHover(EditorSession& session, float x, float y) {
    PresetBrowserState& state = session.editor.presetBrowser;
    const int category = categoryAt(x, y);
    const int row = visibleRowAt(x, y);
    const bool close = overClose(x, y);
    const bool changed =
        category != state.hoverCategory || row != state.hoverRow || close != state.closeHover;
    state.hoverCategory = category;
    state.hoverRow = row;
    state.closeHover = close;
    return changed;
}

void presetBrowserWheel(EditorSession& session, float x, float y, float notches) {
    if (!session.editor.presetBrowserOpen || !insidePanel(x, y)) return;
    // Only the sign counts: an event of 1 notch and one of 2 both move three rows. The clamp below
    // then holds the list within its ends.
    session.editor.presetBrowser.scroll += notches > 0 ? -3 : 3; // toward the user (or none) scrolls down
    clampPresetBrowserScroll(session);
}

namespace {

class PresetBrowserComponent final : public EditorComponent {
  public:
    ComponentPlace place() const override { return ComponentPlace::Overlay; }
    bool shown(const EditorSession& session) const override { return session.editor.presetBrowserOpen; }
    RectF bounds() const override { return {200, 56, 886, 512}; } // the panel with its shadow
    void paint(GraphicsTarget& g, EditorSession& session) override { paintPresetBrowser(g, session); }
    // The header's preset display opens and closes it; while open it is modal below the header.
    bool hitTest(const EditorSession& session, float x, float y) const override {
        return kPresetDisplayHit.contains(x, y) || (session.editor.presetBrowserOpen && y > 48.0f);
    }
    void press(EditorSession& session, WindowHost& host, float x, float y) override {
        // The header display is tested first because it toggles in both states; only other presses
        // go on to presetBrowserPress, which does nothing while the browser is closed.
        if (kPresetDisplayHit.contains(x, y))
            togglePresetBrowser(session);
        else
            presetBrowserPress(session, host, x, y);
    }
    bool hover(EditorSession& session, float x, float y) override {
        return presetBrowserHover(session, x, y);
    }
    // Its panel covers what lies below: double clicks and right presses there do nothing.
    bool doubleClick(EditorSession&, WindowHost&, float x, float y) override { return insidePanel(x, y); }
    bool rightPress(EditorSession&, WindowHost&, float x, float y) override { return insidePanel(x, y); }
    bool wheel(EditorSession& session, WindowHost& host, float x, float y, float notches, bool) override {
        // Outside the panel the wheel is not taken, and false lets the caller go on with it.
        if (!insidePanel(x, y)) return false;
        presetBrowserWheel(session, x, y, notches);
        host.invalidate();
        return true;
    }
    // Escape and the arrows are handled before the text field sees the key. A key that none of
    // them takes returns false without a repaint.
    bool key(EditorSession& session, WindowHost& host, int vk) override {
        if (vk == winkey::kEscape)
            session.editor.presetBrowserOpen = false;
        else if (vk == winkey::kUp || vk == winkey::kDown)
            stepProgram(session, vk == winkey::kUp ? -1 : 1);
        else if (!presetBrowserKey(session, vk)) // the name / search field
            return false;
        host.invalidate();
        return true;
    }
};

} // namespace

std::unique_ptr<EditorComponent> makePresetBrowser() {
    return std::make_unique<PresetBrowserComponent>();
}

} // namespace zephyl
