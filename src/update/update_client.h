#pragma once
// The per-instance update client: the plug-in's identity, the last accepted manifest entry, the
// check state shown in the editor's badge, and the lifetime token (LifeGuard) it shares with the
// background checks it starts, so that a check outliving its instance writes nothing.
//
// Threads: the host's user-interface thread (construction, destruction, startCheck, painters,
// the update flow) and one thread per started check. `state` is atomic and read without a lock;
// every other member below the mutex is read and written under `mutex`. A writer on a check
// thread first takes the LifeGuard's mutex and checks `alive`, then `mutex`: always in this order.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace OrvaneUpdateShield {

enum class UpdateState : int { Idle, Checking, UpToDate, UpdateAvailable, CheckFailed };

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
    // Marks the LifeGuard dead and returns at once; a running check finds it so later.
    ~OrvaneUpdateClient();
    OrvaneUpdateClient(const OrvaneUpdateClient&) = delete;
    OrvaneUpdateClient& operator=(const OrvaneUpdateClient&) = delete;

    // Starts a background manifest check against the release host and manifest path, unless one
    // is running. User-interface thread.
    void startCheck(const std::string& host, const std::string& path);

    UpdateState currentState() const { return state.load(); }
    // A copy of the identity and result members, taken under the mutex. Any thread.
    UpdateRecord record() const;
    // The editor's timer: true once for each change of the state since the last call (the first
    // call compares with idle). User-interface thread.
    bool takeStateChange();

    std::atomic<UpdateState> state{UpdateState::Idle};
    bool autoCheck = true; // written once in construction
    mutable std::mutex mutex;
    UpdateRecord data; // under `mutex`
    std::shared_ptr<LifeGuard> lifeGuard = std::make_shared<LifeGuard>();

  private:
    UpdateState lastSeenState_ = UpdateState::Idle; // user-interface thread only
};

} // namespace OrvaneUpdateShield
