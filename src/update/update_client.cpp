#include "update/update_client.h"

#include "services/os_services.h"
#include "update/manifest.h"
#include "update/update_settings.h"

#include <new>

namespace OrvaneUpdateShield {

namespace {

// What a check thread owns: copies of everything it uses, the shared lifetime token, and the
// client's address, which it dereferences only while the token says the client is alive.
struct CheckJob {
    OrvaneUpdateClient* client;
    std::shared_ptr<OrvaneUpdateClient::LifeGuard> lifeGuard;
    std::string productName;
    uint32_t installedBuild;
    std::string host;
    std::string path;
    WorkBounds bounds;
};

void runCheckJob(void* raw) {
    CheckJob* job = static_cast<CheckJob*>(raw);
    zephyl::update::runCheck(job->client, job->lifeGuard, job->productName, job->installedBuild, job->host,
                             job->path, job->bounds);
    delete job; // drops this thread's LifeGuard reference before the module reference goes
}

void raise(const CancelFlag& flag) {
    if (flag) flag->store(true, std::memory_order_release);
}

void releaseHold(PreparedUpdater& prepared) {
    if (prepared.hold) zephyl::osServices().releaseFileHold(prepared.hold);
    prepared = {};
}

} // namespace

OrvaneUpdateClient::OrvaneUpdateClient() {
    autoCheck = zephyl::update::readAutoCheck();
    std::lock_guard<std::mutex> hold(mutex);
    data.productName = zephyl::update::kProductName;
    data.installedVersion = zephyl::update::kInstalledVersion;
    data.installedBuild = zephyl::update::kInstalledBuild;
    data.modulePath = zephyl::update::resolveModulePath();
}

OrvaneUpdateClient::~OrvaneUpdateClient() {
    {
        std::lock_guard<std::mutex> life(lifeGuard->mutex);
        lifeGuard->alive = false;
    }
    raise(checkCancel_);
    raise(flowCancel_);
    releaseHold(prepared); // no worker writes it any more
}

void OrvaneUpdateClient::cancelWork() {
    PreparedUpdater unused;
    {
        std::lock_guard<std::mutex> life(lifeGuard->mutex);
        raise(checkCancel_);
        raise(flowCancel_);
        std::lock_guard<std::mutex> hold(mutex);
        UpdateState checking = UpdateState::Checking;
        state.compare_exchange_strong(checking, UpdateState::Idle);
        flowPhase.store(FlowPhase::Idle);
        unused = prepared;
        prepared = {};
    }
    releaseHold(unused);
}

CancelFlag OrvaneUpdateClient::renewFlowCancel() {
    raise(flowCancel_);
    flowCancel_ = std::make_shared<std::atomic<bool>>(false);
    return flowCancel_;
}

PreparedUpdater OrvaneUpdateClient::takePrepared() {
    std::lock_guard<std::mutex> hold(mutex);
    PreparedUpdater out = prepared;
    prepared = {};
    return out;
}

UpdateRecord OrvaneUpdateClient::record() const {
    std::lock_guard<std::mutex> hold(mutex);
    return data;
}

bool OrvaneUpdateClient::takeStateChange() {
    const UpdateState now = state.load();
    const FlowPhase phase = flowPhase.load();
    if (now == lastSeenState_ && phase == lastSeenPhase_) return false;
    lastSeenState_ = now;
    lastSeenPhase_ = phase;
    return true;
}

void OrvaneUpdateClient::startCheck(const std::string& host, const std::string& path) {
    if (state.load() == UpdateState::Checking) return;
    std::string productName;
    uint32_t installedBuild = 0;
    {
        std::lock_guard<std::mutex> hold(mutex);
        productName = data.productName;
        installedBuild = data.installedBuild;
    }
    state.store(UpdateState::Checking);
    raise(checkCancel_);
    checkCancel_ = std::make_shared<std::atomic<bool>>(false);
    const WorkBounds bounds{std::chrono::steady_clock::now() + kCheckDeadline, checkCancel_};
    zephyl::OsServices& os = zephyl::osServices();
    const zephyl::ModuleReference module = os.acquirePluginModule();
    auto* job = new (std::nothrow) CheckJob{this, lifeGuard, productName, installedBuild, host, path, bounds};
    if (!job || !os.startThread(runCheckJob, job, module)) {
        delete job;
        os.releasePluginModule(module);
        state.store(UpdateState::Idle);
    }
}

} // namespace OrvaneUpdateShield
