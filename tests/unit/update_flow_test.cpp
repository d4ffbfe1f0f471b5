// The update flow as the editor drives it: a press starts the check on a worker (std::thread
// behind the fake OS services), the timer's polls return at once while the network is slow, show
// the panel once the check ended, start the preparing worker on Yes and launch what it prepared.
// Slow servers are the fake HTTP client dripping its body; the deadline, the give-up of a worker
// that ignores it, the cancel on editor close and the client's destruction are all exercised
// with real threads.
#include "update/manifest.h"
#include "update/update_flow.h"
#include "update/update_settings.h"
#include "update/updater_launch.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <thread>

namespace zephyl::update {
namespace {

using OrvaneUpdateShield::CheckFailure;
using OrvaneUpdateShield::FlowPhase;
using OrvaneUpdateShield::OrvaneUpdateClient;
using OrvaneUpdateShield::UpdateState;
using Clock = std::chrono::steady_clock;

const std::string kManifestUrl = "https://releases.test/tarnwick/orvane-release/main/version_manifest.json";
const std::string kNewer = "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"3.3.0\",\"url\":\"x\",\"build\":20270101}}}";

// What the panel was shown with.
struct Shown {
    int count = 0;
    UpdateState state = UpdateState::Idle;
    float scale = 0;
    std::string remote;
    CheckFailure failure = CheckFailure::None;
};

// Holds every request until released, then hands it to the client behind it.
class HeldHttpClient : public HttpClient {
  public:
    explicit HeldHttpClient(HttpClient& behind) : inner(behind) {}
    HttpResponse send(const HttpRequest& request, const BodySink& sink, size_t a, size_t b) override {
        {
            std::unique_lock<std::mutex> hold(lock);
            entered = true;
            changed.notify_all();
            changed.wait(hold, [this] { return open; });
        }
        return inner.send(request, sink, a, b);
    }
    void waitEntered() {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait_for(hold, std::chrono::seconds(10), [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }

  private:
    HttpClient& inner;
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, open = false;
};

class UpdateFlowTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini")
            << "[Updates]\nReleaseHost=releases.test\nPortalPage=https://portal.test/releases\n"
               "RepositoryPage=https://repo.test/orvane-release\n";
        services.http.answers[kManifestUrl] = {HttpError::None, 200, kNewer};
        services.os.modulePath = (appData.root / "plug").string() + "\\OrvaneZephyl.dll";
        std::lock_guard<std::mutex> hold(client.mutex); // made before the fake knew the module
        client.data.modulePath = services.os.modulePath;
        shown = Shown();
        panelAnswer = -1;
    }
    void TearDown() override { EXPECT_TRUE(threadsDone()); }

    static float scaleFor(void*) { return 1.25f; }
    static int show(void*, UpdatePanelParams& p) {
        ++shown.count;
        shown.state = p.state;
        shown.scale = p.scale;
        shown.remote = p.record.remoteVersion;
        shown.failure = p.record.failure;
        return panelAnswer;
    }
    // The editor's timer: polls every 25 ms until the flow is idle again (at most maxMs), and
    // records the longest poll.
    bool tickUntilIdle(OrvaneUpdateClient& c, int maxMs = 20000) {
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(maxMs);
        while (Clock::now() < until) {
            const Clock::time_point before = Clock::now();
            pollUpdateFlow(c, nullptr, window);
            longestPoll = std::max(longestPoll, Clock::now() - before);
            if (c.currentFlowPhase() == FlowPhase::Idle) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    bool threadsDone(int maxMs = 10000) {
        for (int i = 0; i < maxMs && services.os.references() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return services.os.references() == 0;
    }
    int pollMs() const { return int(std::chrono::duration_cast<std::chrono::milliseconds>(longestPoll).count()); }

    TempAppData appData;
    testing_support::ScopedServices services;
    OrvaneUpdateClient client;
    UpdatePanelWindow window{scaleFor, show};
    Clock::duration longestPoll{};
    static inline Shown shown;
    static inline int panelAnswer;
};

TEST_F(UpdateFlowTest, ChecksAgainThenShowsThePanelWithTheFreshResult) {
    // The check waits at a gate in front of the fake while the badge is looked at, however fast
    // the worker runs.
    HeldHttpClient gate(services.http);
    HttpClient* previous = installHttpClient(&gate);
    panelAnswer = msgbox::kAnswerCancel;
    ASSERT_TRUE(startUpdateFlow(client));
    gate.waitEntered();
    EXPECT_EQ(client.currentState(), UpdateState::Checking) << "the badge shows the flow's check";
    EXPECT_FALSE(startUpdateFlow(client)) << "one flow at a time";
    gate.release();
    ASSERT_TRUE(tickUntilIdle(client));
    installHttpClient(previous);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.state, UpdateState::UpdateAvailable);
    EXPECT_EQ(shown.remote, "3.3.0");
    EXPECT_EQ(shown.scale, 1.25f);
    EXPECT_EQ(services.http.recorded().size(), 1u);
    EXPECT_TRUE(services.os.shellCalls.empty()) << "cancel does nothing";
    EXPECT_TRUE(services.os.messageBoxes.empty());
}

TEST_F(UpdateFlowTest, NoOpensThePortalPage) {
    panelAnswer = msgbox::kAnswerNo;
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].verb, "open");
    EXPECT_EQ(services.os.shellCalls[0].file, "https://portal.test/releases");
}

TEST_F(UpdateFlowTest, PanelFailureFallsBackToTheMessageBox) {
    services.os.messageBoxAnswer = msgbox::kAnswerCancel;
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    ASSERT_EQ(services.os.messageBoxes.size(), 1u);
    const auto& box = services.os.messageBoxes[0];
    EXPECT_EQ(box.title, "Orvane Audio Suite - Auto-Updater");
    EXPECT_EQ(box.text,
              "ORVANE AUDIO SUITE // UPDATE CONTROL\n\nOrvaneZephyl v3.2.0\n\n"
              "[YES] Launch OrvaneUpdater (All 18 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close");
    EXPECT_EQ(box.style, msgbox::kYesNoCancel | msgbox::kIconInformation | msgbox::kTopmost);
    EXPECT_EQ(box.style, 0x40043u);
}

TEST_F(UpdateFlowTest, RunningBackgroundCheckDoesNotHoldTheFlow) {
    client.state = UpdateState::Checking; // a background check that never ends
    panelAnswer = msgbox::kAnswerCancel;
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    EXPECT_EQ(services.http.recorded().size(), 1u) << "checked again at once";
    EXPECT_EQ(shown.state, UpdateState::UpdateAvailable);
}

TEST_F(UpdateFlowTest, YesPreparesOnAWorkerAndTheTimerLaunchesTheVerifiedCopy) {
    const std::string updater = "MZ" + std::string(4000, 'u');
    std::filesystem::create_directories(appData.root / "plug");
    std::ofstream((appData.root / "plug").string() + "\\OrvaneUpdater.exe", std::ios::binary) << updater;
    services.os.trustedBytes[updater] = {true, "Orvane Audio", kDefaultPublisherSubject};
    panelAnswer = msgbox::kAnswerYes;
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].verb, "runas");
    EXPECT_EQ(TempAppData::readAll(services.os.shellCalls[0].file), updater);
    EXPECT_NE(services.os.shellCalls[0].file.find("UpdaterRun"), std::string::npos);
    EXPECT_EQ(services.os.holdsOpen(), 0u);
}

TEST_F(UpdateFlowTest, FailedPreparationOpensTheRepositoryPage) {
    panelAnswer = msgbox::kAnswerYes; // no updater anywhere, nothing to download
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].file, "https://repo.test/orvane-release");
}

// A server that sends a byte every 1.5 s never lets one wait time out; the check's deadline ends
// it with a clear outcome, and the timer's polls never wait meanwhile.
TEST_F(UpdateFlowTest, DrippingServerEndsTheCheckAtItsDeadline) {
    services.http.answers[kManifestUrl] = {HttpError::None, 200, kNewer, 1500, 1};
    panelAnswer = msgbox::kAnswerCancel;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.state, UpdateState::CheckFailed);
    EXPECT_EQ(shown.failure, CheckFailure::TimedOut);
    EXPECT_GE(tookMs, 9900);
    EXPECT_LT(tookMs, 10000 + 1500 + 1000);
    EXPECT_LT(pollMs(), 100) << "the timer's polls returned at once";
}

// A network layer that ignores the deadline cannot hold the flow: the timer gives up on the
// worker after its grace, shows the timed-out outcome, and the worker's late answer is dropped.
TEST_F(UpdateFlowTest, WorkerIgnoringItsDeadlineIsGivenUpOn) {
    testing_support::GatedHttpClient stuck(kNewer);
    HttpClient* previous = installHttpClient(&stuck);
    panelAnswer = msgbox::kAnswerCancel;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(startUpdateFlow(client));
    ASSERT_TRUE(tickUntilIdle(client));
    const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(tookMs, 10900);
    EXPECT_LT(tookMs, 12500);
    EXPECT_EQ(shown.state, UpdateState::CheckFailed);
    EXPECT_EQ(shown.failure, CheckFailure::TimedOut);
    stuck.release();
    EXPECT_TRUE(threadsDone());
    EXPECT_EQ(client.currentState(), UpdateState::CheckFailed) << "the late manifest was not applied";
    EXPECT_EQ(client.record().remoteVersion, "");
    installHttpClient(previous);
}

TEST_F(UpdateFlowTest, ClosingTheEditorCancelsTheRunningCheckAndThePreparation) {
    services.http.answers[kManifestUrl] = {HttpError::None, 200, kNewer, 200, 1};
    ASSERT_TRUE(startUpdateFlow(client));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point closed = Clock::now();
    client.cancelWork();
    EXPECT_EQ(client.currentFlowPhase(), FlowPhase::Idle);
    EXPECT_EQ(client.currentState(), UpdateState::Idle);
    ASSERT_TRUE(threadsDone());
    EXPECT_LT(Clock::now() - closed, std::chrono::milliseconds(1000)) << "the worker stopped at its next wait";
    pollUpdateFlow(client, nullptr, window);
    EXPECT_EQ(shown.count, 0) << "no panel for a cancelled flow";
    EXPECT_EQ(client.currentState(), UpdateState::Idle);

    // The preparation: a download dripping slowly, cancelled while it runs; its copy is never held.
    services.http.answers[kManifestUrl] = {HttpError::None, 200, kNewer};
    services.http.answers["https://releases.test/tarnwick/orvane-release/main/precompiled/"] = {
        HttpError::None, 200, "MZ" + std::string(4000, 'u'), 200, 100};
    panelAnswer = msgbox::kAnswerYes;
    ASSERT_TRUE(startUpdateFlow(client));
    for (int i = 0; i < 400 && client.currentFlowPhase() != FlowPhase::Preparing; ++i) {
        pollUpdateFlow(client, nullptr, window);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(client.currentFlowPhase(), FlowPhase::Preparing);
    client.cancelWork();
    ASSERT_TRUE(threadsDone());
    pollUpdateFlow(client, nullptr, window);
    EXPECT_TRUE(services.os.shellCalls.empty());
    EXPECT_EQ(services.os.holdsOpen(), 0u);
}

TEST_F(UpdateFlowTest, ClientDestroyedWithTheFlowRunning) {
    services.http.answers[kManifestUrl] = {HttpError::None, 200, kNewer, 200, 1};
    std::weak_ptr<OrvaneUpdateClient::LifeGuard> guard;
    {
        auto doomed = std::make_unique<OrvaneUpdateClient>();
        guard = doomed->lifeGuard;
        ASSERT_TRUE(startUpdateFlow(*doomed));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } // the instance goes at once; the worker stops at its next wait
    EXPECT_FALSE(guard.expired()) << "the running worker keeps the guard";
    ASSERT_TRUE(threadsDone(2000));
    EXPECT_TRUE(guard.expired());
    EXPECT_EQ(shown.count, 0);
}

TEST_F(UpdateFlowTest, WorkerThatCannotStartLeavesTheStateAsItWas) {
    services.os.threadsAvailable = false;
    client.state = UpdateState::UpToDate;
    EXPECT_FALSE(startUpdateFlow(client));
    EXPECT_EQ(client.currentState(), UpdateState::UpToDate);
    EXPECT_EQ(client.currentFlowPhase(), FlowPhase::Idle);
    EXPECT_EQ(services.os.references(), 0);
}

} // namespace
} // namespace zephyl::update
