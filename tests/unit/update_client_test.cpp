// The update client and its check: the three manifest sources in order, the developer copy only
// on request, the states a check leaves, and the lifetime rules of the background thread (one
// check at a time, a module reference held while it runs, nothing touched after the client died).
// The check threads are real (std::thread behind the fake OS services).
#include "update/manifest.h"
#include "update/update_client.h"
#include "update/update_settings.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <regex>
#include <thread>

#include <unistd.h>

namespace zephyl::update {
namespace {

using OrvaneUpdateShield::OrvaneUpdateClient;
using OrvaneUpdateShield::UpdateState;
using testing_support::ScriptedHttpAnswer;

// Builds the smallest manifest the checks accept, with one product entry. Version and build are
// separate arguments so that a test can let them disagree.
std::string manifest(const std::string& version, uint32_t build) {
    return "{\"plugins\":{\"OrvaneZephyl\":{\"version\":\"" + version +
           "\",\"url\":\"x\",\"build\":" + std::to_string(build) + "}}}";
}

class UpdateCheckTest : public testing::Test {
  protected:
    // The developer manifest is opened by a relative path, so the working folder is moved into the
    // temporary root. The settings folder has to exist first, because ofstream creates files but
    // no folders.
    void SetUp() override {
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(appData.root); // the developer's files, natively
    }
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { std::filesystem::current_path(previousFolder); }

    // Replaces the whole file, so sections written earlier are gone. The stream is a temporary
    // that closes at the end of the statement, which puts the text on disk before a check reads
    // it.
    void settings(const std::string& text) {
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << text;
    }
    // Runs the check on the calling thread, so the state is final when this returns and no waiting
    // is needed.
    void check(const std::string& host = "releases.test") {
        runCheck(&client, client.lifeGuard, kProductName, kInstalledBuild, host, kManifestPath);
    }
    std::vector<std::string> urls() {
        std::vector<std::string> out;
        for (const HttpRequest& r : services.http.recorded())
            out.push_back(r.url);
        return out;
    }
    // Waits (bounded) until every module reference the checks took is released.
    bool threadsDone() {
        // A reference count of 0 is the sign that the check threads are finished. The loop gives
        // up after 5000 sleeps of at least 1 ms and then answers false.
        for (int i = 0; i < 5000 && services.os.references() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return services.os.references() == 0;
    }

    // Members are destroyed in reverse order: the client goes first, while the fake services and
    // the temporary folder still exist.
    TempAppData appData;
    testing_support::ScopedServices services;
    std::filesystem::path previousFolder;
    OrvaneUpdateClient client;
};

TEST_F(UpdateCheckTest, SourcesInOrderAndTheLastOneDecidesFailure) {
    const std::string tunnel = "https://tunnel.test";
    const std::string release = "https://releases.test/tarnwick/orvane-release/main/version_manifest.json?t=";
    const struct {
        const char* name;
        ScriptedHttpAnswer tunnelAnswer;
        ScriptedHttpAnswer releaseAnswer;
        UpdateState state;
        int requests;
    } cases[] = {
        {"override wins", {HttpError::None, 200, manifest("3.3.0", 1)}, {}, UpdateState::UpdateAvailable, 1},
        {"override 404",
         {HttpError::None, 404, manifest("3.3.0", 1)},
         {HttpError::None, 200, manifest("3.2.0", 1)},
         UpdateState::UpToDate,
         2},
        {"override unparsable",
         {HttpError::None, 200, "{}"},
         {HttpError::None, 200, manifest("3.2.0", 1)},
         UpdateState::UpToDate,
         2},
        {"override empty body",
         {HttpError::None, 200, ""},
         {HttpError::None, 200, manifest("3.2.0", 1)},
         UpdateState::UpToDate,
         2},
        {"both fail", {HttpError::Network, 0, ""}, {HttpError::None, 500, ""}, UpdateState::CheckFailed, 2},
        {"release too large",
         {HttpError::Network, 0, ""},
         {HttpError::TooLarge, 200, ""},
         UpdateState::CheckFailed,
         2},
    };
    settings("[Updates]\nTunnelUrl=" + tunnel + "\n");
    for (const auto& c : cases) {
        services.http.requests.clear();
        services.http.answers = {{tunnel, c.tunnelAnswer}, {"https://releases.test/", c.releaseAnswer}};
        client.state = UpdateState::Idle;
        check();
        EXPECT_EQ(client.currentState(), c.state) << c.name;
        const auto sent = urls();
        ASSERT_EQ(static_cast<int>(sent.size()), c.requests) << c.name;
        EXPECT_TRUE(
            std::regex_match(sent[0], std::regex("https://tunnel\\.test/version_manifest\\.json\\?t=[0-9]+")))
            << sent[0];
        if (c.requests > 1) {
            EXPECT_EQ(sent[1].substr(0, release.size()), release);
        }
        for (const HttpRequest& r : services.http.recorded()) {
            EXPECT_EQ(r.userAgent, "OrvaneAudioSuite/1.0");
            EXPECT_TRUE(r.refresh);
            EXPECT_EQ(r.timeouts.receiveMs, 2000);
            EXPECT_EQ(r.method, "GET");
        }
    }
}

TEST_F(UpdateCheckTest, NoReleaseHostFailsWithoutARequest) {
    // No settings file is written here, so there is no override address either and no source is
    // left to ask.
    check("");
    EXPECT_EQ(client.currentState(), UpdateState::CheckFailed);
    EXPECT_TRUE(urls().empty());
}

TEST_F(UpdateCheckTest, DeveloperCopyOnlyInDeveloperModeAndWithinItsSize) {
    services.http.answers["https://releases.test/"] = {HttpError::None, 200,
                                                       manifest("3.2.0", kInstalledBuild)};
    // Written before the opt-in, so the first check shows that the file's mere presence changes
    // nothing.
    std::ofstream(kDeveloperManifest) << manifest("3.3.0", 1); // older build, newer version
    check();
    EXPECT_EQ(client.currentState(), UpdateState::UpToDate) << "without the opt-in the copy is not read";
    EXPECT_EQ(urls().size(), 1u);

    settings("[Developer]\nDeveloperMode=1\n");
    check();
    EXPECT_EQ(client.currentState(), UpdateState::UpdateAvailable);
    // The count still includes the first check's request, so staying at 1 means that the second
    // one sent none.
    EXPECT_EQ(urls().size(), 1u) << "the copy wins over the network";

    // An empty file, one of 100000 bytes and one without a product entry are each passed over. The
    // check then falls back to the release answer, which turns the state from UpdateAvailable to
    // UpToDate.
    for (const std::string& bad : {std::string(), std::string(100000, ' '), std::string("{}")}) {
        std::ofstream(kDeveloperManifest, std::ios::trunc) << bad;
        check();
        EXPECT_EQ(client.currentState(), UpdateState::UpToDate) << bad.size();
    }
}

class BackgroundCheckTest : public UpdateCheckTest {
  protected:
    void SetUp() override {
        UpdateCheckTest::SetUp();
        previousHttp = installHttpClient(&gated);
    }
    void TearDown() override {
        gated.release();
        EXPECT_TRUE(threadsDone());
        installHttpClient(previousHttp);
        UpdateCheckTest::TearDown();
    }
    testing_support::GatedHttpClient gated{manifest("3.3.0", 1)};
    HttpClient* previousHttp = nullptr;
};

TEST_F(BackgroundCheckTest, OneCheckAtATimeHoldingTheModule) {
    client.startCheck("releases.test", kManifestPath);
    EXPECT_EQ(client.currentState(), UpdateState::Checking);
    // Makes sure the first check is inside its request, so the second start meets a running check.
    gated.waitEntered(1);
    client.startCheck("releases.test", kManifestPath); // a second editor opening
    EXPECT_EQ(services.os.references(), 1);
    gated.release();
    ASSERT_TRUE(threadsDone());
    EXPECT_EQ(gated.entered, 1);
    EXPECT_EQ(client.currentState(), UpdateState::UpdateAvailable);
    // Reading the change also clears it. The state went from Idle through Checking to
    // UpdateAvailable, yet it is reported once.
    EXPECT_TRUE(client.takeStateChange());
    EXPECT_FALSE(client.takeStateChange());
}

TEST_F(BackgroundCheckTest, ThreadThatCannotStartLeavesIdleAndNoReference) {
    // The start fails after the call was made, so both the Checking state and the module reference
    // have to be undone.
    services.os.threadsAvailable = false;
    client.startCheck("releases.test", kManifestPath);
    EXPECT_EQ(client.currentState(), UpdateState::Idle);
    EXPECT_EQ(services.os.references(), 0);
}

TEST_F(BackgroundCheckTest, ClientDestroyedWhileItsCheckWaits) {
    // A weak pointer watches the guard without keeping it alive, so the test itself does not
    // affect when it expires.
    std::weak_ptr<OrvaneUpdateClient::LifeGuard> guard;
    {
        auto doomed = std::make_unique<OrvaneUpdateClient>();
        guard = doomed->lifeGuard;
        doomed->startCheck("releases.test", kManifestPath);
        gated.waitEntered(1);
    } // destroyed at once, the check still waiting on the network
    EXPECT_FALSE(guard.expired()) << "the waiting check keeps the guard";
    // The answer arrives when the client is already gone, so the check has to notice this through
    // the guard and leave the client's memory alone.
    gated.release();
    ASSERT_TRUE(threadsDone());
    EXPECT_TRUE(guard.expired()) << "the finished check dropped its reference";
}

} // namespace
} // namespace zephyl::update
