#include "update/update_flow.h"

#include "services/os_services.h"
#include "update/manifest.h"
#include "update/update_settings.h"
#include "update/updater_launch.h"

#include <new>

namespace zephyl::update {

using OrvaneUpdateShield::CheckFailure;
using OrvaneUpdateShield::FlowPhase;
using OrvaneUpdateShield::OrvaneUpdateClient;
using OrvaneUpdateShield::UpdateState;
using OrvaneUpdateShield::kCheckDeadline;
using Clock = std::chrono::steady_clock;

namespace {

// What a flow worker owns: copies of everything it uses, the shared lifetime token, its bounds,
// and the client's address, dereferenced only while the token says the client is alive and the
// bounds are not cancelled.
struct FlowJob {
    OrvaneUpdateClient* client;
    std::shared_ptr<OrvaneUpdateClient::LifeGuard> lifeGuard;
    WorkBounds bounds;
    bool prepare; // find and verify the updater; else check the manifest
    std::string productName;
    uint32_t installedBuild;
    std::string releaseHost;
    std::string modulePath;
};

void runFlowJob(void* raw) {
    FlowJob* job = static_cast<FlowJob*>(raw);
    if (!job->prepare) {
        runCheck(job->client, job->lifeGuard, job->productName, job->installedBuild, job->releaseHost,
                 kManifestPath, job->bounds);
        std::lock_guard<std::mutex> life(job->lifeGuard->mutex);
        if (workerMayWrite(*job->lifeGuard, job->bounds)) job->client->flowPhase.store(FlowPhase::PanelDue);
    } else {
        PreparedUpdater prepared = prepareUpdater(job->modulePath, job->bounds);
        bool handedOver = false;
        {
            std::lock_guard<std::mutex> life(job->lifeGuard->mutex);
            if (workerMayWrite(*job->lifeGuard, job->bounds)) {
                {
                    std::lock_guard<std::mutex> hold(job->client->mutex);
                    job->client->prepared = prepared;
                }
                job->client->flowPhase.store(FlowPhase::LaunchDue);
                handedOver = true;
            }
        }
        if (!handedOver && prepared.hold) osServices().releaseFileHold(prepared.hold);
    }
    delete job; // drops this thread's LifeGuard reference before the module reference goes
}

// Starts a flow worker with a fresh cancel flag; the phase is set first, so the worker's own
// write comes after it. False (phase back to idle) when no thread could be started.
bool startFlowJob(OrvaneUpdateClient& client, bool prepare, FlowPhase phase, std::chrono::milliseconds deadline) {
    const OrvaneUpdateShield::UpdateRecord record = client.record();
    const Clock::time_point now = Clock::now();
    const WorkBounds bounds{now + deadline, client.renewFlowCancel()};
    client.flowGiveUp = bounds.deadline + kGiveUpGrace;
    client.flowPhase.store(phase);
    OsServices& os = osServices();
    const ModuleReference module = os.acquirePluginModule();
    auto* job = new (std::nothrow) FlowJob{&client,           client.lifeGuard,      bounds,
                                           prepare,           record.productName,    record.installedBuild,
                                           prepare ? std::string() : readReleaseSettings().releaseHost,
                                           record.modulePath};
    if (job && os.startThread(runFlowJob, job, module)) return true;
    delete job;
    os.releasePluginModule(module);
    client.flowPhase.store(FlowPhase::Idle);
    return false;
}

// The worker overran its deadline and grace: its cancel flag goes up (it writes nothing from now
// on) and the flow goes on as if it had failed within its bounds.
void giveUp(OrvaneUpdateClient& client, FlowPhase phase) {
    std::lock_guard<std::mutex> life(client.lifeGuard->mutex);
    client.renewFlowCancel();
    if (phase == FlowPhase::Checking) {
        {
            std::lock_guard<std::mutex> hold(client.mutex);
            client.data.failure = CheckFailure::TimedOut;
        }
        client.state.store(UpdateState::CheckFailed);
        client.flowPhase.store(FlowPhase::PanelDue);
    } else {
        client.flowPhase.store(FlowPhase::LaunchDue); // nothing prepared: the repository page
    }
}

bool clientAlive(const std::shared_ptr<OrvaneUpdateClient::LifeGuard>& guard) {
    std::lock_guard<std::mutex> life(guard->mutex);
    return guard->alive;
}

void showPanel(OrvaneUpdateClient& client, void* owner, const UpdatePanelWindow& window) {
    client.flowPhase.store(FlowPhase::PanelOpen);
    UpdatePanelParams params;
    params.record = client.record();
    params.state = client.currentState();
    params.scale = window.scaleFor ? window.scaleFor(owner) : 1.0f;
    // The panel's loop dispatches the host's messages too, which may close the editor or even
    // destroy the instance: the guard tells afterwards whether the client may still be touched.
    const std::shared_ptr<OrvaneUpdateClient::LifeGuard> guard = client.lifeGuard;
    int answer = window.show ? window.show(owner, params) : -1;
    if (answer == -1)
        answer = osServices().messageBox(owner, fallbackMessageText(params.record), kFallbackTitle,
                                         msgbox::kYesNoCancel | msgbox::kIconInformation | msgbox::kTopmost);
    if (!clientAlive(guard) || client.currentFlowPhase() != FlowPhase::PanelOpen) return; // cancelled meanwhile

    if (answer == msgbox::kAnswerYes) {
        if (!startFlowJob(client, true, FlowPhase::Preparing, kPrepareDeadline)) {
            PreparedUpdater none;
            launchPrepared(owner, none, params.record.modulePath);
        }
        return;
    }
    client.flowPhase.store(FlowPhase::Idle);
    if (answer == msgbox::kAnswerNo) openWebPage(owner, readReleaseSettings().portalPage);
}

} // namespace

std::string fallbackMessageText(const OrvaneUpdateShield::UpdateRecord& record) {
    return "ORVANE AUDIO SUITE // UPDATE CONTROL\n\n" + record.productName + " v" + record.installedVersion +
           "\n\n[YES] Launch OrvaneUpdater (All 18 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close";
}

bool startUpdateFlow(OrvaneUpdateClient& client) {
    if (client.currentFlowPhase() != FlowPhase::Idle || !clientAlive(client.lifeGuard)) return false;
    const UpdateState before = client.state.exchange(UpdateState::Checking);
    if (startFlowJob(client, false, FlowPhase::Checking, kCheckDeadline)) return true;
    client.state.store(before);
    return false;
}

void pollUpdateFlow(OrvaneUpdateClient& client, void* owner, const UpdatePanelWindow& window) {
    const FlowPhase phase = client.currentFlowPhase();
    switch (phase) {
    case FlowPhase::Checking:
    case FlowPhase::Preparing:
        if (Clock::now() > client.flowGiveUp) giveUp(client, phase);
        return;
    case FlowPhase::PanelDue:
        showPanel(client, owner, window);
        return;
    case FlowPhase::LaunchDue: {
        client.flowPhase.store(FlowPhase::Idle);
        PreparedUpdater prepared = client.takePrepared();
        launchPrepared(owner, prepared, client.record().modulePath);
        return;
    }
    case FlowPhase::Idle:
    case FlowPhase::PanelOpen:
        return;
    }
}

} // namespace zephyl::update
