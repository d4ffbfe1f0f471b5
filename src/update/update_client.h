#pragma once
// The per-instance update client: the plug-in's identity, the last accepted manifest entry, the
// check state shown in the editor's badge, the phase of the update flow, and the lifetime token
// (LifeGuard) it shares with the workers it starts, so that a worker outliving its instance
// writes nothing. Every worker also carries a cancel flag of its own, raised when the editor
// closes or the client dies, which its network requests read between waits.
//
// Threads: the host's user-interface thread (construction, destruction, startCheck, cancelWork,
// painters, the update flow) and one thread per worker. `state` and `flowPhase` are atomic and
// read without a lock; every other member below the mutex is read and written under `mutex`. A
// writer on a worker first takes the LifeGuard's mutex and checks `alive` and its own cancel
// flag, then `mutex`: always in this order.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace OrvaneUpdateShield {

enum class UpdateState : int { Idle, Checking, UpToDate, UpdateAvailable, CheckFailed };

// Where the update flow is: its manifest check running, the panel waiting for the editor's timer
// to show it (or showing), the updater being found, downloaded, copied and verified, the
// verified updater waiting for the timer to launch it.
enum class FlowPhase : int { Idle, Checking, PanelDue, PanelOpen, Preparing, LaunchDue };

// Why the last check failed, for the panel's status line.
enum class CheckFailure : int { None, Unreachable, TimedOut };

// A cancel flag shared by the client and one worker.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// What bounds one worker's network use: an overall deadline and its cancel flag.
struct WorkBounds {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    CancelFlag cancel;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
};

// A verified updater ready to launch: its private copy, and the hold (an OS-services file hold)
// that keeps anyone from changing, replacing or renaming it until it was launched.
struct PreparedUpdater {
    std::filesystem::path file;
    void* hold = nullptr;
};

// The identity and the last accepted manifest entry, as copied out under the client's mutex.
struct UpdateRecord {
    std::string productName;
    std::string installedVersion;
    uint32_t installedBuild = 0;
    std::string remoteVersion;
    uint32_t remoteBuild = 0;
    std::string remoteUrl;
    std::string remoteNotes;
    std::string modulePath;
    CheckFailure failure = CheckFailure::None; // of the last failed check
};

class OrvaneUpdateClient {
  public:
    struct LifeGuard {
        std::mutex mutex;
        bool alive = true;
    };

    // Reads "AutoCheck" and resolves the module path (settings and module queries through the
    // OS services). User-interface thread.
    OrvaneUpdateClient();
    // Marks the LifeGuard dead, raises every worker's cancel flag, releases a prepared updater's
    // hold and returns at once; a running worker finds it so at its next wait.
    ~OrvaneUpdateClient();
    OrvaneUpdateClient(const OrvaneUpdateClient&) = delete;
    OrvaneUpdateClient& operator=(const OrvaneUpdateClient&) = delete;

    // Starts a background manifest check against the release host and manifest path, bounded
    // by kCheckDeadline, unless one is running. User-interface thread.
    void startCheck(const std::string& host, const std::string& path);

    // The editor closed: raises the cancel flags of the running check and flow, so that their
    // workers stop at their next wait and write nothing; a check in progress leaves the state
    // idle, the flow goes back to idle and a prepared updater is let go. User-interface thread.
    void cancelWork();

    // The flow's side of the client (update_flow.cpp drives it). User-interface thread.
    FlowPhase currentFlowPhase() const { return flowPhase.load(); }
    // A fresh cancel flag for a new flow worker, raising the previous one.
    CancelFlag renewFlowCancel();
    // Takes the prepared updater out of the client (empty when there is none).
    PreparedUpdater takePrepared();

    UpdateState currentState() const { return state.load(); }
    // A copy of the identity and result members, taken under the mutex. Any thread.
    UpdateRecord record() const;
    // The editor's timer: true once for each change of the state or the flow phase since the
    // last call (the first call compares with idle). User-interface thread.
    bool takeStateChange();

    std::atomic<UpdateState> state{UpdateState::Idle};
    std::atomic<FlowPhase> flowPhase{FlowPhase::Idle};
    bool autoCheck = true; // written once in construction
    mutable std::mutex mutex;
    UpdateRecord data;         // under `mutex`
    PreparedUpdater prepared;  // under `mutex`: written by the preparing worker
    std::shared_ptr<LifeGuard> lifeGuard = std::make_shared<LifeGuard>();
    // When the user-interface side gives up on the flow's current worker (user-interface thread).
    std::chrono::steady_clock::time_point flowGiveUp{};

  private:
    UpdateState lastSeenState_ = UpdateState::Idle; // user-interface thread only
    FlowPhase lastSeenPhase_ = FlowPhase::Idle;     // user-interface thread only
    CancelFlag checkCancel_;                        // user-interface thread only
    CancelFlag flowCancel_;                         // user-interface thread only
};

// The overall bound of one manifest check over all its sources.
constexpr std::chrono::milliseconds kCheckDeadline{10000};

// Whether a worker may still write into the client: alive and not cancelled. Call with the
// LifeGuard's mutex held.
inline bool workerMayWrite(const OrvaneUpdateClient::LifeGuard& guard, const WorkBounds& bounds) {
    return guard.alive && !bounds.cancelled();
}

} // namespace OrvaneUpdateShield
