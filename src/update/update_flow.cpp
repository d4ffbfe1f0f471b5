/*
 * Runs the whole answer to a click on the badge or banner: a short wait, a check on the calling
 * thread, the panel or its message box, then the chosen action. The panel works on copies of the
 * record and state taken after the check, so later changes in the client do not reach it.
 */
#include "update/update_flow.h"

#include "services/os_services.h"
#include "update/manifest.h"
#include "update/update_settings.h"
#include "update/updater_launch.h"

#include <chrono>
#include <thread>

namespace zephyl::update {

using OrvaneUpdateShield::UpdateState;

std::string fallbackMessageText(const OrvaneUpdateShield::UpdateRecord& record) {
    return "ORVANE AUDIO SUITE // UPDATE CONTROL\n\n" + record.productName + " v" + record.installedVersion +
           "\n\n[YES] Launch OrvaneUpdater (All 18 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close";
}

void runUpdateFlow(OrvaneUpdateShield::OrvaneUpdateClient& client, void* owner,
                   const UpdatePanelWindow& window) {
    // At most 20 x 50 ms, about one second. If the background check is still running then, the
    // flow goes on and makes its own check beside it.
    for (int i = 0; i < 20 && client.currentState() == UpdateState::Checking; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    bool alive;
    {
        std::lock_guard<std::mutex> life(client.lifeGuard->mutex);
        alive = client.lifeGuard->alive;
    }
    if (alive) {
        std::string productName;
        uint32_t installedBuild;
        {
            // The values are copied out so that neither this mutex nor the token's is held during
            // the check, which can last as long as the network time-outs.
            std::lock_guard<std::mutex> hold(client.mutex);
            productName = client.data.productName;
            installedBuild = client.data.installedBuild;
        }
        runCheck(&client, client.lifeGuard, productName, installedBuild, readReleaseSettings().releaseHost,
                 kManifestPath);
    }

    UpdatePanelParams params;
    params.record = client.record();
    params.state = client.currentState();
    params.scale = window.scaleFor ? window.scaleFor(owner) : 1.0f;
    // A missing callback and a window that could not be made both give -1 and lead to the message
    // box. Panel and box answer with the same codes, so one test below serves both; cancel does
    // nothing.
    int answer = window.show ? window.show(owner, params) : -1;
    if (answer == -1)
        answer = osServices().messageBox(owner, fallbackMessageText(params.record), kFallbackTitle,
                                         msgbox::kYesNoCancel | msgbox::kIconInformation | msgbox::kTopmost);

    if (answer == msgbox::kAnswerYes)
        launchUpdater(owner, params.record.modulePath);
    else if (answer == msgbox::kAnswerNo)
        openWebPage(owner, readReleaseSettings().portalPage);
}

} // namespace zephyl::update
