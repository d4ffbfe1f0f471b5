#pragma once
// The preset browser: an overlay over the whole editor listing the 160 factory presets in ten
// fixed categories. It has no window of its own: as the editor's overlay component the frame
// draws it last and the interaction routes input to it while it is open. Its state lives in the
// editor state, so it survives closing and reopening the editor. User-interface thread.

#include "editor/editor_component.h"
#include "graphics/graphics_target.h"
#include "core/factory_presets.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace zephyl {

struct EditorSession;
class WindowHost;

constexpr int kPresetCategories = 10;
constexpr int kBrowserVisibleRows = 12;

using PresetList = std::array<int, kNumPresets>;

// The category's button label, with its fixed count; categories outside 1..9 are "all presets".
const char* presetCategoryLabel(int category);

// Fills `list` with the category's preset indexes in ascending order and returns how many.
// Categories outside 1..9 list all 160 presets.
int presetCategoryList(int category, PresetList& list);

// The two rows below the factory categories: the user's presets and the favourites.
constexpr int kUserPresetsCategory = kPresetCategories;
constexpr int kFavouritesCategory = kPresetCategories + 1;
constexpr int kBrowserCategoryRows = kPresetCategories + 2;

// One row of the list: a factory preset (index 0..159) or a user preset (index into the
// browser's user list).
struct BrowserEntry {
    bool user;
    int index;
};
// The rows for the selected category and the typed search: the category's factory presets (all
// for 0, none for the user row), then the user presets (for 0 and the user row); the favourites
// row lists the marked ones of both. The search keeps rows whose name or category holds its text
// without regard to case.
std::vector<BrowserEntry> browserEntries(const EditorSession& session);
// A row's favourite key: "factory:<index>" or "user:<file name>".
std::string favouriteKey(const EditorSession& session, BrowserEntry entry);

// Reads the user's presets and favourites again from their folder.
void refreshUserPresets(EditorSession& session);
// SAVE: the current state as a user preset named by the typed text (or "USER PRESET n"),
// replacing the chosen user preset of that name. RENAME: the chosen user preset to the typed
// text. DELETE: the chosen user preset, on a second press. Each sets the notice to its outcome.
void saveBrowserUserPreset(EditorSession& session);
void renameBrowserUserPreset(EditorSession& session);
void deleteBrowserUserPreset(EditorSession& session);
// A key while the browser is open: letters, digits, space and a few marks type into the name /
// search field, Backspace takes one back; false for other keys.
bool presetBrowserKey(EditorSession& session, int virtualKey);

// Puts the scroll position into 0..max(0, count - 12) for the selected category.
void clampPresetBrowserScroll(EditorSession& session);

// Closes the overlay and forgets its hovers; category and scroll stay for the next opening.
void closePresetBrowser(EditorSession& session);

// Loads a factory preset as the browser does: setProgram, then the state is saved to the crash
// vault at once (a preset change must survive a host that dies right after it), then a repaint.
// Indexes outside 0..159 are ignored.
void loadBrowserPreset(EditorSession& session, WindowHost& host, int index);

// Draws the overlay over the finished frame; corrects an out-of-range scroll position first.
void paintPresetBrowser(GraphicsTarget& g, EditorSession& session);

// Input. Toggle: the header's preset display. Press: a left press while it is open and y > 48
// (outside the panel closes it). Hover while open: true when a hover value changed. Wheel:
// scrolls the list when inside the panel.
void togglePresetBrowser(EditorSession& session);
void presetBrowserPress(EditorSession& session, WindowHost& host, float x, float y);
bool presetBrowserHover(EditorSession& session, float x, float y);
void presetBrowserWheel(EditorSession& session, float x, float y, float notches);

// The browser as the editor's modal overlay, opened and closed by the header's preset display;
// while open, Escape closes it and Up and Down audition the neighbouring presets.
std::unique_ptr<EditorComponent> makePresetBrowser();

} // namespace zephyl
