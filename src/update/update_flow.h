#pragma once
// The update flow behind the badge and the banner, as a small state machine kept in the update
// client (its FlowPhase) and driven from the user-interface thread, which never waits on the
// network: a press starts a worker that checks the manifest within kCheckDeadline; the editor's
// timer polls the flow, shows the update control panel (or a message box when it cannot be made)
// once the check ended, and on Yes starts a second worker that finds, downloads, copies and
// verifies the updater within kPrepareDeadline; a later tick launches what it prepared. A worker
// that overruns its deadline is given up on by the timer (its outcome: timed out), and closing
// the editor or destroying the client cancels (OrvaneUpdateClient::cancelWork, destructor).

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

// How long past a worker's own deadline the timer waits before giving up on it (a wait the
// network layer cannot cut short, such as headers arriving a byte at a time).
constexpr std::chrono::milliseconds kGiveUpGrace{1000};

// A press on the badge or the banner: starts the flow's manifest check on a worker (the badge
// shows checking), unless a flow is under way. False when nothing was started. User-interface
// thread.
bool startUpdateFlow(OrvaneUpdateShield::OrvaneUpdateClient& client);

// The editor's timer: moves the flow on. Gives up on a worker past its deadline and grace; once
// the check ended shows the panel owned by `owner` and acts on the answer (Yes starts the
// preparing worker, No opens the portal page); once the updater was prepared launches it (or
// opens the repository page when none was). Returns at once unless it shows the panel, which
// runs its own message loop. User-interface thread.
void pollUpdateFlow(OrvaneUpdateShield::OrvaneUpdateClient& client, void* owner, const UpdatePanelWindow& window);

} // namespace zephyl::update
