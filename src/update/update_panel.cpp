#include "update/update_panel.h"

#include "graphics/toolkit.h"
#include "services/os_services.h"

#include <algorithm>
#include <cmath>

namespace zephyl::update {

namespace {

using OrvaneUpdateShield::UpdateState;

constexpr Argb kUpdateColour = 0xFFEAB308;
constexpr Argb kCurrentColour = 0xFF2DB987;
constexpr Argb kNeutralColour = 0xFF6EC3E4; // idle or failed: neither good nor bad news
constexpr Argb kTitleText = 0xFFECF0F5;
constexpr Argb kBodyText = 0xFFB0BCCA;

// All four edges count as inside, unlike the usual half-open rectangle.
bool inside(float x, float y, float left, float top, float right, float bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Checking also falls to the neutral colour, as it does to the last text in statusText.
Argb statusColour(UpdateState state) {
    switch (state) {
    case UpdateState::UpdateAvailable:
        return kUpdateColour;
    case UpdateState::UpToDate:
        return kCurrentColour;
    default:
        return kNeutralColour;
    }
}

std::string statusText(UpdateState state, OrvaneUpdateShield::CheckFailure failure) {
    switch (state) {
    case UpdateState::UpdateAvailable:
        return "  \u2022  New Update Ready";
    case UpdateState::UpToDate:
        return "  \u2022  Up to Date";
    case UpdateState::CheckFailed:
        return failure == OrvaneUpdateShield::CheckFailure::TimedOut ? "  \u2022  Release Check Timed Out"
                                                                      : "  \u2022  Release Manifest Unreachable";
    default:
        return "  \u2022  Not Checked Yet";
    }
}

std::string notesText(const UpdatePanelParams& p) {
    // Notes from the manifest win in every state. The record keeps the last accepted entry, so
    // they can still appear after a failed check.
    if (!p.record.remoteNotes.empty()) return widenBytes(p.record.remoteNotes);
    switch (p.state) {
    case UpdateState::UpToDate:
        return "Your installed binary matches the latest release manifest. Launch OrvaneUpdater.exe anytime "
               "to "
               "verify and synchronize all 15 Orvane Audio Suite plugins.";
    case UpdateState::UpdateAvailable:
        return "A newer release is published in the release manifest. Launch OrvaneUpdater.exe to download, "
               "verify "
               "and install it for all 15 Orvane Audio Suite plugins.";
    default:
        return "The release manifest could not be read just now. Launch OrvaneUpdater.exe to check and "
               "synchronize "
               "all 15 Orvane Audio Suite plugins, or try again later.";
    }
}

void button(GraphicsTarget& g, RectF r, const char* text, bool primary, bool hover) {
    Argb fill, border;
    if (primary) {
        fill = hover ? 0xFF163E34 : 0xFF102C24;
        border = hover ? 0xFF44DCA0 : 0xFF2DB987;
    } else {
        fill = hover ? 0xFF1C2430 : 0xFF12171F;
        border = hover ? 0xFF44C6F8 : 0xFF2A3444;
    }
    g.fillRectangle(r, Fill::solid(fill));
    g.drawRectangle(r, Pen::solid(border, 1.2f));
    g.drawText(text, makeFont(kEditorFont, 11.0f, FontStyle::Bold), r, TextFormat::centred(), kTitleText);
}

void card(GraphicsTarget& g, RectF r) {
    g.fillRectangle(r, Fill::solid(0xFF0D1118));
    g.drawRectangle(r, Pen::solid(0xFF222B3A, 1.0f));
}

// Version "3.2.0" with build 320 gives "v3.2.0  (320)".
std::string versionAndBuild(const std::string& version, uint32_t build) {
    return "v" + version + "  (" + std::to_string(build) + ")";
}

} // namespace

// Starting as cancel means that a panel closed without another answer makes the flow do nothing.
UpdatePanelParams::UpdatePanelParams() : result(msgbox::kAnswerCancel) {}

// Takes the smaller of what fits the work area and what the DPI asks for. For 1920 x 1040 at 96
// DPI, the fit is min(3.61, 2.87), clamped to 2.25; the DPI factor 1.0 is lifted to 1.15 because
// the area is at least 1600 wide, so the result is 1.15. With the 640 x 480 floor the fit is at
// least about 1.2, so results lie between 1.0 and 2.25.
float panelScaleFrom(int workWidth, int workHeight, int dpi) {
    const float width = static_cast<float>(std::max(workWidth, 640));
    const float height = static_cast<float>(std::max(workHeight, 480));
    const float fit =
        std::clamp(std::min(width * 0.94f / kPanelWidth, height * 0.9f / kPanelHeight), 0.65f, 2.25f);
    float s = static_cast<float>(dpi) / 96.0f;
    if (width >= 1600 && s < 1.15f) s = 1.15f;
    // Rounds to steps of 0.05 and never goes below 1: 110 DPI gives 1.146, times 20 is 22.9,
    // rounded to 23, so 1.15.
    s = std::max(std::round(s * 20.0f) / 20.0f, 1.0f);
    return std::clamp(std::min(fit, s), 0.65f, 2.25f);
}

// At scale 1.15 the panel height of 326 becomes 374.9, so 375 pixels.
int panelPixels(float layoutLength, float scale) {
    return static_cast<int>(std::lround(layoutLength * scale));
}

// The button ranges are the painted rectangles with their edges: 20 + 212 = 232 and 270 + 36 =
// 306. The close box reacts slightly beyond its painted 464 to 488 by 11 to 33. The gaps between
// buttons belong to none.
PanelHover panelHoverAt(float x, float y) {
    if (inside(x, y, 462, 10, 490, 34)) return PanelHover::CloseBox;
    if (y >= 270 && y <= 306) {
        if (x >= 20 && x <= 232) return PanelHover::MainButton;
        if (x >= 244 && x <= 380) return PanelHover::PortalButton;
        if (x >= 392 && x <= 480) return PanelHover::CloseButton;
    }
    return PanelHover::None;
}

PanelPress panelPressAt(float x, float y) {
    // Going through the hover table keeps a press in step with the highlighted control.
    switch (panelHoverAt(x, y)) {
    case PanelHover::CloseBox:
    case PanelHover::CloseButton:
        return PanelPress::Cancel;
    case PanelHover::MainButton:
        return PanelPress::Yes;
    case PanelHover::PortalButton:
        return PanelPress::No;
    case PanelHover::None:
        break;
    }
    // Reached only when no control was hit, so the title strip drags the window everywhere but on
    // the close box.
    return y <= 43 ? PanelPress::MoveWindow : PanelPress::None;
}

void paintUpdatePanel(GraphicsTarget& g, const UpdatePanelParams& p) {
    const Argb status = statusColour(p.state);
    const OrvaneUpdateShield::UpdateRecord& r = p.record;

    g.fillRectangle({0, 0, kPanelWidth, kPanelHeight}, Fill::solid(0xFF080A0F));
    g.drawRectangle({0.75f, 0.75f, 498.5f, 324.5f}, Pen::solid(0xFF2A3444, 1.5f));

    g.fillRectangle({1, 1, 498, 44}, Fill::solid(0xFF10141B));
    g.drawLine({1, 45}, {499, 45}, Pen::solid(0xFF202834, 1.0f));
    g.fillEllipse({18, 17, 10, 10}, Fill::solid(status));

    TextFormat leftCentred;
    leftCentred.lineAlign = TextAlign::Centre;
    g.drawText("ORVANE AUDIO SUITE // UPDATE CONTROL", makeFont(kEditorFont, 12.5f, FontStyle::Bold),
               {36, 10, 410, 26}, leftCentred, kTitleText);

    g.fillRectangle({464, 11, 24, 22},
                    Fill::solid(p.hover == PanelHover::CloseBox ? 0xFF3C191E : 0xFF161B24));
    g.drawText("\u2715", makeFont(kEditorFont, 11.0f, FontStyle::Bold), {464, 11, 24, 22},
               TextFormat::centred(), kBodyText);

    g.drawText(widenBytes(r.productName) + statusText(p.state, r.failure), makeFont(kEditorFont, 15.0f, FontStyle::Bold),
               {20, 56, 460, 24}, leftCentred, status);

    card(g, {20, 88, 224, 48});
    card(g, {256, 88, 224, 48});
    const FontSpec label = makeFont(kEditorFont, 9.5f, FontStyle::Bold);
    g.drawText("INSTALLED BUILD", label, {30, 94, 200, 14}, TextFormat{}, 0xFF7E8A98);
    g.drawText("LIVE MANIFEST", label, {266, 94, 200, 14}, TextFormat{}, 0xFF7E8A98);
    const FontSpec value = makeFont("Consolas", 12.5f, FontStyle::Bold);
    g.drawText(versionAndBuild(r.installedVersion, r.installedBuild), value, {30, 110, 204, 20}, TextFormat{},
               kTitleText);
    g.drawText(versionAndBuild(widenBytes(r.remoteVersion.empty() ? r.installedVersion : r.remoteVersion),
                               r.remoteBuild == 0 ? r.installedBuild : r.remoteBuild),
               value, {266, 110, 204, 20}, TextFormat{}, status);

    g.fillRectangle({20, 148, 460, 108}, Fill::solid(0xFF06080C));
    g.drawRectangle({20, 148, 460, 108}, Pen::solid(0xFF222B3A, 1.0f));
    g.drawText(notesText(p), makeFont(kEditorFont, 11.5f, FontStyle::Regular), {30, 156, 440, 92},
               TextFormat{}, kBodyText);

    const bool update = p.state == UpdateState::UpdateAvailable;
    button(g, {20, 270, 212, 36}, update ? "SYNC & UPDATE ALL 15" : "VERIFY ALL 15 PLUGINS", true,
           p.hover == PanelHover::MainButton);
    button(g, {244, 270, 136, 36}, "RELEASE PORTAL", false, p.hover == PanelHover::PortalButton);
    button(g, {392, 270, 88, 36}, "CLOSE", false, p.hover == PanelHover::CloseButton);
}

// Treats each byte as a code point from 0 to 255 and writes it as UTF-8: 0xE9 becomes 0xC3 0xA9.
// Text that is already UTF-8 beyond ASCII would be encoded a second time, so pass each text
// through once.
std::string widenBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and take
    // the ASCII branch.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace zephyl::update
