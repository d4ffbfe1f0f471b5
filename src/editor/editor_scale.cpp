/*
 * Chooses, stores and applies the editor's scale factor, and converts between layout units and
 * window pixels. The first decision is cached in the session, so later calls return it without
 * reading settings or screen. A press on the control goes through stepping to a pick, which saves
 * the factor, updates the session and then asks host and window to resize. A host factor clears
 * the cached decision and runs it again, unless a saved pick is already in force.
 */
#include "editor/editor_scale.h"

#include "editor/editor_platform.h"
#include "editor/editor_session.h"
#include "graphics/scaled_target.h"
#include "graphics/toolkit.h"
#include "services/os_services.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zephyl {

namespace {

constexpr const char* kSettingsSection = "Editor";
constexpr const char* kScaleKey = "ScalePercent";

bool fits(float scale, int workWidth, int workHeight) {
    return scaledEditorWidth(scale) <= workWidth && scaledEditorHeight(scale) <= workHeight;
}

int percentOf(float scale) {
    return static_cast<int>(std::lround(scale * 100.0f));
}

} // namespace

float boundedScale(float scale) {
    // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
    // second check.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 1.0f;
    return std::clamp(scale, kMinEditorScale, kMaxEditorScale);
}

int scaledEditorWidth(float scale) {
    return static_cast<int>(std::lround(kEditorWidth * static_cast<double>(scale)));
}

int scaledEditorHeight(float scale) {
    return static_cast<int>(std::lround(kEditorHeight * static_cast<double>(scale)));
}

float fittingScale(int workWidth, int workHeight, float systemScale) {
    const float preferred = boundedScale(systemScale);
    if (workWidth <= 0 || workHeight <= 0 || fits(preferred, workWidth, workHeight)) return preferred;
    // Largest first, skipping entries not below the preferred factor. With a 1920 x 1040 work area
    // and a system factor of 1.5, the height of 1140 is too tall, so 1.25 (1600 x 950) is
    // returned.
    for (auto it = kEditorScales.rbegin(); it != kEditorScales.rend(); ++it)
        if (*it < preferred && fits(*it, workWidth, workHeight)) return *it;
    return kEditorScales.front();
}

float savedEditorScale() {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return 0.0f;
    const int percent = osServices().profileInt(settings, kSettingsSection, kScaleKey, 0);
    const float scale = static_cast<float>(percent) / 100.0f;
    // A missing key reads as 0 percent, falls below the minimum and so also means no pick.
    return scale >= kMinEditorScale && scale <= kMaxEditorScale ? scale : 0.0f;
}

bool saveEditorScale(float scale) {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return false;
    return osServices().writeProfileString(settings, kSettingsSection, kScaleKey,
                                           std::to_string(percentOf(boundedScale(scale))));
}

float decideEditorScale(EditorSession& session) {
    if (session.scaleDecided) return session.scale;
    float scale = savedEditorScale();
    if (scale <= 0.0f) scale = session.hostScale > 0.0f ? boundedScale(session.hostScale) : 0.0f;
    if (scale <= 0.0f) {
        int w = 0, h = 0;
        float system = 0.0f;
        const bool known = platformHooks().screenWorkArea &&
                           platformHooks().screenWorkArea(session.editorWindow, w, h, system);
        scale = known ? fittingScale(w, h, system > 0.0f ? system : 1.0f) : 1.0f;
    }
    session.scale = scale;
    session.scaleDecided = true;
    return scale;
}

bool setHostEditorScale(EditorSession& session, float scale) {
    session.hostScale = boundedScale(scale);
    // An undecided session goes on, because the decision below reads the saved pick itself.
    if (savedEditorScale() > 0.0f && session.scaleDecided) return false; // the user's pick stays
    const float before = session.scale;
    session.scaleDecided = false;
    decideEditorScale(session);
    return session.scale != before;
}

void pickEditorScale(EditorSession& session, float scale) {
    scale = boundedScale(scale);
    saveEditorScale(scale); // a folder that cannot be written still lets this editor resize
    // Set before the two requests, so that code they call already reads the new factor from the
    // session.
    session.scale = scale;
    session.scaleDecided = true;
    if (session.requestHostResize) session.requestHostResize(scaledEditorWidth(scale), scaledEditorHeight(scale));
    if (session.editorWindow && platformHooks().resizeEditor) platformHooks().resizeEditor(session);
}

float steppedScale(float scale, int step) {
    const int n = static_cast<int>(kEditorScales.size());
    // Below the list there is no entry to step from: 0.5 goes up to 0.75 and wraps down to 2.
    if (scale < kEditorScales.front() - 1e-3f) return step > 0 ? kEditorScales.front() : kEditorScales.back();
    // The list's nearest entry at or below the factor (a host's 1.1 steps from 1).
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (kEditorScales[static_cast<size_t>(i)] <= scale + 1e-3f) at = i;
    // Between entries, a step down lands on the lower neighbour instead of skipping it: 1.1 goes
    // down to 1, not 0.75, and up to 1.25.
    const bool onEntry = std::fabs(kEditorScales[static_cast<size_t>(at)] - scale) < 1e-3f;
    int next = at + step;
    if (step < 0 && !onEntry) next = at;
    // The remainder of a negative index is negative in C++, hence the added n: from 0.75 down, -1
    // becomes 5, which is factor 2.
    return kEditorScales[static_cast<size_t>(((next % n) + n) % n)];
}

void paintScaleControl(GraphicsTarget& g, const EditorSession& session) {
    const RectF r = toRectF(kScaleControlArea);
    if (!g.isVisible(r)) return;
    g.fillRectangle(r, Fill::solid(0xFF0D1118));
    g.drawRectangle(r, Pen::solid(0xFF2A3444, 1.0f));
    const std::string text = std::to_string(percentOf(session.scale)) + "%";
    g.drawText(text, makeFont(kEditorFont, 9.0f, FontStyle::Bold), r, TextFormat::centred(), 0xBE6EC4E8);
}

bool scaleControlPress(EditorSession& session, float x, float y, int step) {
    const RectI a = kScaleControlArea;
    if (x < a.x || x > a.x + a.w || y < a.y || y > a.y + a.h) return false;
    pickEditorScale(session, steppedScale(session.scale, step));
    return true;
}

// Rounding recovers the layout size from a rounded window size: at 0.77 the height 760 becomes 585
// pixels, and 585 / 0.77 = 759.7 gives 760 again, where truncation would lose a unit.
int LayoutHost::clientWidth() {
    return static_cast<int>(std::lround(d_.clientWidth() / static_cast<double>(s_)));
}

int LayoutHost::clientHeight() {
    return static_cast<int>(std::lround(d_.clientHeight() / static_cast<double>(s_)));
}

void LayoutHost::invalidateRect(RectI r) {
    // Rounded outward so that pixels only partly covered by the scaled rectangle are repainted
    // too.
    d_.invalidateRect(s_ == 1.0f ? r : scaleOutward(r, s_));
}

} // namespace zephyl
