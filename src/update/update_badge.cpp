#include "update/update_badge.h"

#include "graphics/toolkit.h"
#include "zephyl_version.h"

#include <algorithm>

namespace zephyl {

namespace update {

namespace {

using OrvaneUpdateShield::UpdateState;

struct BadgeLook {
    std::string text;
    Argb fill;
    Argb border;
    float borderWidth;
    Argb dot;
    Argb textColour;
};

BadgeLook badgeLook(UpdateState state, OrvaneUpdateShield::FlowPhase phase, const std::string& installedVersion,
                    bool hover) {
    // The updater being found, downloaded and verified: the check's look, its own word.
    if (phase == OrvaneUpdateShield::FlowPhase::Preparing)
        return {"PREPARING", 0xFF0E1822, 0xFF44C6F8, 1.2f, 0xFF44C6F8, 0xFFCEE8F8};
    switch (state) {
    case UpdateState::Checking:
        return {"CHECKING", 0xFF0E1822, 0xFF44C6F8, 1.2f, 0xFF44C6F8, 0xFFCEE8F8};
    case UpdateState::UpdateAvailable:
        return {"UPDATE AVAIL", hover ? 0xFF2A1E0Eu : 0xFF1C140Au, 0xFFEAB308, 1.4f, 0xFFEAB308, 0xFFFAD660};
    case UpdateState::UpToDate:
        return {installedVersion.empty() ? "v" ZEPHYL_VERSION_STRING : "v" + installedVersion,
                hover ? 0xFF101E1Au : 0xFF0B1412u,
                0xFF2DB987,
                1.0f,
                0xFF2DB987,
                0xFFB4E4CE};
    case UpdateState::Idle:
    case UpdateState::CheckFailed:
        break;
    }
    return {installedVersion.empty() ? "UPDATE" : "v" + installedVersion,
            hover ? 0xFF161D28u : 0xFF0D1118u,
            hover ? 0xFF44C6F8u : 0xFF242E3Eu,
            1.0f,
            0xFF6EC3E4,
            hover ? 0xFFECF0F5u : 0xFFC4D0E0u};
}

} // namespace

void paintBadge(GraphicsTarget& g, RectF r, const OrvaneUpdateShield::OrvaneUpdateClient& client,
                bool hover) {
    const std::string installed = client.record().installedVersion;
    const BadgeLook look = badgeLook(client.currentState(), client.currentFlowPhase(), installed, hover);
    g.fillRectangle(r, Fill::solid(look.fill));
    g.drawLine({r.x + 1, r.y + 1}, {r.x + r.w - 1, r.y + 1}, Pen::solid(0x18D2E6FF, 1.0f));
    g.drawRectangle(r, Pen::solid(look.border, look.borderWidth));
    float offset = 0;
    if (r.w >= 56) {
        g.fillEllipse({r.x + 7, r.y + (r.h - 5) / 2, 5, 5}, Fill::solid(look.dot));
        offset = 11;
    }
    const float sizePx = r.h >= 24 ? 10.0f : 9.2f;
    g.drawText(look.text, makeFont(kEditorFont, sizePx, FontStyle::Bold),
               {r.x + offset, r.y, std::max(r.w - offset - 2, 10.0f), r.h}, TextFormat::centred(),
               look.textColour);
}

void paintBanner(GraphicsTarget& g, float w, const std::string& remoteVersion, bool hover) {
    g.fillRectangle({0, kBannerTop, w, kBannerHeight}, Fill::solid(hover ? 0xFF181D26 : 0xFF0E1219));
    const Pen gold = Pen::solid(0xFFEAB308, 1.0f);
    g.drawLine({0, kBannerTop}, {w, kBannerTop}, gold);
    g.drawLine({0, kBannerTop + kBannerHeight}, {w, kBannerTop + kBannerHeight}, gold);
    g.drawText("UPDATE AVAILABLE (v" + remoteVersion + ")  \u2022  CLICK TO SYNC & UPDATE ALL 14 PLUGINS",
               makeFont(kEditorFont, 10.5f, FontStyle::Bold), {0, kBannerTop, w, kBannerHeight},
               TextFormat::centred(), 0xFFF5C444);
}

} // namespace update

} // namespace zephyl
