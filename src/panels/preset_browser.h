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
