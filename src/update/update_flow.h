#pragma once
// The update flow behind the badge and the banner: wait briefly for a running background check,
// check again right here, show the update control panel (or a message box when it cannot be
// made) and act on the answer. User-interface thread; blocks up to the network time-outs.

#include "update/update_client.h"
#include "update/update_panel.h"

namespace zephyl::update {

// What the flow needs from the window system: the panel's scale for an owner window, and the
// modal panel itself (its result, or -1 when the window cannot be made).
struct UpdatePanelWindow {
    float (*scaleFor)(void* owner) = nullptr;
    int (*show)(void* owner, UpdatePanelParams& params) = nullptr;
};

// The message box shown instead of the panel.
constexpr const char* kFallbackTitle = "Orvane Audio Suite - Auto-Updater";
std::string fallbackMessageText(const OrvaneUpdateShield::UpdateRecord& record);

// The whole flow for `client`, owned by `owner` (a platform window, already resolved).
void runUpdateFlow(OrvaneUpdateShield::OrvaneUpdateClient& client, void* owner,
                   const UpdatePanelWindow& window);

} // namespace zephyl::update
