#include "panels/preset_browser.h"

#include "graphics/toolkit.h"
#include "editor/interaction.h"
#include "editor/typed_entry.h"
#include "editor/vault_link.h"
#include "core/parameters.h"
#include "editor/editor_session.h"

#include <algorithm>
#include <cstdio>

namespace zephyl {

namespace {

struct IndexRange {
    int first;
    int last;
};

// Membership is fixed by preset index, not by the category text each preset carries.
struct CategoryRow {
    const char* label;
    IndexRange ranges[3];
};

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
int categoryAt(float x, float y) {
    if (x < 214 || x > 460 || y < 108 || y > 548) return -1;
    const int index = static_cast<int>((y - 118) / 34);
    return index >= 0 && index < kPresetCategories ? index : -1;
}
int visibleRowAt(float x, float y) {
    if (x < 472 || x > 1066 || y < 108 || y > 548) return -1;
    const int row = static_cast<int>((y - 118) / 33);
    return row >= 0 && row < kBrowserVisibleRows ? row : -1;
}

int maxScroll(int count) {
    return std::max(0, count - kBrowserVisibleRows);
}

// The delay mode a preset stores, for the right-hand text of its row.
const char* delayModeName(const FactoryPreset& preset) {
    const auto names = choiceNames(ChoiceList::DelayModes);
    const int mode = parameterChoice(param::F_Mode, preset.values[param::F_Mode]);
    return names[static_cast<size_t>(mode)];
}

TextFormat leftLine() {
    return TextFormat{TextAlign::Near, TextAlign::Centre, false, true};
}

void paintFrame(GraphicsTarget& g, const PresetBrowserState& state) {
    drawRoundedBox(g, 206, 64, 880, 504, 10, Fill::solid(0x7D020408), std::nullopt);
    drawRoundedBox(g, 200, 56, 880, 504, 10, Fill::solid(0xF60A0E16), Pen::solid(0xD24A94C6, 1.4f));
    drawRoundedBox(g, 201, 57, 878, 42, 9, Fill::solid(0xFF101621), std::nullopt);
    g.drawLine({208, 98}, {1072, 98}, Pen::solid(0x73385678, 1.0f));
    char title[96];
    std::snprintf(title, sizeof title, "ZEPHYL VAULT // %d STUDIO PRESETS (PHASER + FLANGER + CHORUS)",
                  kNumPresets);
    g.drawText(title, makeFont(kEditorFont, 12.0f, FontStyle::Bold), {216, 64, 560, 26}, leftLine(),
               palette::kCyanLight);
    drawPillButton(g, 988, 65, 78, 24, "CLOSE", false, false, state.closeHover, 8.8f, 4.5f);
    const Fill columnFill = Fill::solid(0xEB0D121C);
    const Pen columnBorder = Pen::solid(0x5F304662, 1.0f);
    drawRoundedBox(g, 214, 108, 246, 440, 7, columnFill, columnBorder);
    drawRoundedBox(g, 472, 108, 594, 440, 7, columnFill, columnBorder);
}

void paintCategories(GraphicsTarget& g, const PresetBrowserState& state) {
    for (int i = 0; i < kPresetCategories; ++i) {
        const float y = 119.0f + 34.0f * static_cast<float>(i);
        const bool selected = i == state.category;
        if (selected || i == state.hoverCategory)
            drawRoundedBox(g, 220, y, 234, 31, 4.5f, Fill::solid(selected ? 0xBE1C4E76 : 0x5F243852),
                           std::nullopt);
        g.drawText(kCategories[i].label, makeFont(kEditorFont, 11.0f, FontStyle::Bold), {228, y, 222, 31},
                   leftLine(), selected ? palette::kCyanLight : palette::kBrightText);
    }
    g.drawText("UP/DOWN: AUDITION  \u2022  ESC: CLOSE", makeFont(kEditorFont, 10.5f, FontStyle::Regular),
               {224, 518, 226, 22}, TextFormat{}, palette::kMutedText);
}

void paintRows(GraphicsTarget& g, const PresetBrowserState& state, int currentProgram, const PresetList& list,
               int count) {
    TextFormat right = leftLine();
    right.align = TextAlign::Far;
    for (int j = 0; j < kBrowserVisibleRows && state.scroll + j < count; ++j) {
        const int p = list[static_cast<size_t>(state.scroll + j)];
        const FactoryPreset& preset = factoryPreset(p);
        const float y = 119.0f + 33.0f * static_cast<float>(j);
        const bool current = p == currentProgram;
        const Argb fill = current ? 0xB2164C72 : j == state.hoverRow ? 0x6E20324A : 0x41121926;
        drawRoundedBox(g, 480, y, 568, 30, 4.5f, Fill::solid(fill),
                       current ? std::optional<Pen>(Pen::solid(0xD25AD2FF, 1.0f)) : std::nullopt);
        char left[96];
        std::snprintf(left, sizeof left, "%03d   %s", p + 1, preset.name);
        g.drawText(left, makeFont(kEditorFont, 12.0f, FontStyle::Bold), {490, y, 340, 30}, leftLine(),
                   current ? palette::kCyanLight : palette::kBrightText);
        char detail[96];
        std::snprintf(detail, sizeof detail, "%s  \u2022  %s", preset.category, delayModeName(preset));
        g.drawText(detail, makeFont(kEditorFont, 10.5f, FontStyle::Regular), {822, y, 210, 30}, right,
                   palette::kMutedText);
    }
}

// The bar only shows the position; a click on it is a click on the row at that height.
void paintScrollBar(GraphicsTarget& g, int scroll, int count) {
    if (count <= kBrowserVisibleRows) return;
    drawRoundedBox(g, 1055, 120, 5, 390, 2.5f, Fill::solid(0x5A1A2434), std::nullopt);
    const float n = static_cast<float>(count);
    const float h = std::max(24.0f, static_cast<float>(kBrowserVisibleRows) / n * 390.0f);
    const float y = 120.0f + static_cast<float>(scroll) / (n - kBrowserVisibleRows) * (390.0f - h);
    drawRoundedBox(g, 1055, y, 5, h, 2.5f, Fill::solid(0xD252B4E1), std::nullopt);
}

} // namespace

const char* presetCategoryLabel(int category) {
    return categoryRow(category).label;
}

int presetCategoryList(int category, PresetList& list) {
    const CategoryRow& row = categoryRow(category);
    int count = 0;
    for (int p = 0; p < kNumPresets; ++p) {
        for (const IndexRange& r : row.ranges) {
            if (p >= r.first && p <= r.last) {
                list[static_cast<size_t>(count++)] = p;
                break;
            }
        }
    }
    return count;
}

void clampPresetBrowserScroll(EditorSession& session) {
    PresetBrowserState& state = session.editor.presetBrowser;
    PresetList list;
    state.scroll = std::clamp(state.scroll, 0, maxScroll(presetCategoryList(state.category, list)));
}

void closePresetBrowser(EditorSession& session) {
    EditorWindow& ed = session.editor;
    ed.presetBrowserOpen = false;
    ed.presetBrowser.hoverCategory = -1;
    ed.presetBrowser.hoverRow = -1;
    ed.presetBrowser.closeHover = false;
}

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
    clampPresetBrowserScroll(session);
    PresetList list;
    const int count = presetCategoryList(state.category, list);
    paintRows(g, state, session.core.currentProgram(), list, count);
    paintScrollBar(g, state.scroll, count);
}

void togglePresetBrowser(EditorSession& session) {
    EditorWindow& ed = session.editor;
    const bool open = !ed.presetBrowserOpen;
    closePresetBrowser(session); // every toggle starts without hovers, the CLOSE button's included
    ed.presetBrowserOpen = open;
    clampPresetBrowserScroll(session);
}

void presetBrowserPress(EditorSession& session, WindowHost& host, float x, float y) {
    EditorWindow& ed = session.editor;
    if (!ed.presetBrowserOpen) return;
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
    if (const int row = visibleRowAt(x, y); row >= 0) {
        PresetList list;
        const int count = presetCategoryList(state.category, list);
        if (state.scroll + row < count)
            loadBrowserPreset(session, host, list[static_cast<size_t>(state.scroll + row)]);
    }
}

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
        if (!insidePanel(x, y)) return false;
        presetBrowserWheel(session, x, y, notches);
        host.invalidate();
        return true;
    }
    bool key(EditorSession& session, WindowHost& host, int vk) override {
        if (vk == winkey::kEscape)
            session.editor.presetBrowserOpen = false;
        else if (vk == winkey::kUp || vk == winkey::kDown)
            stepProgram(session, vk == winkey::kUp ? -1 : 1);
        else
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
