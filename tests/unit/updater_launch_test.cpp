// Finding, verifying, downloading and launching the updater through the fake OS services: only a
// file whose signature verifies with the configured publisher is ever handed to the shell, a
// failed or unverified download leaves an older updater untouched, and without a verified updater
// the repository page opens instead.
#include "update/update_settings.h"
#include "update/updater_launch.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zephyl::update {
namespace {

TEST(UpdaterCandidates, OrderDevFolderAndDeveloperMode) {
    const auto plain = updaterCandidates("C:\\VST\\Orvane", false);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].string(), "C:\\VST\\Orvane\\OrvaneUpdater.exe");
    EXPECT_EQ(plain[1].string(), "C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe");
    EXPECT_TRUE(plain[2].is_absolute());
    EXPECT_EQ(plain[2].filename().string(), "OrvaneUpdater.exe");
    EXPECT_EQ(plain[3].string(), "C:\\Program Files\\Common Files\\VST3\\OrvaneUpdater.exe");

    for (const char* dev : {"C:\\VST\\Dev", "C:\\VST\\dEV"}) {
        const auto skipped = updaterCandidates(dev, false);
        ASSERT_EQ(skipped.size(), 3u) << dev;
        EXPECT_EQ(skipped[0].string(), "C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe");
    }
    EXPECT_EQ(updaterCandidates("C:\\VST\\Devices", false).size(), 4u);

    const auto developer = updaterCandidates("C:\\VST\\Orvane", true);
    ASSERT_EQ(developer.size(), 5u);
    EXPECT_EQ(developer[2].string(), "d:\\SkyloftScratch\\OrvaneUpdater.exe");
}

TEST(UpdaterCommandLine, EachPartOnlyWhenKnown) {
    EXPECT_EQ(updaterCommandLine("C:\\VST", "C:\\Hosts\\host.exe"),
              " --seed-dir \"C:\\VST\" --relaunch \"C:\\Hosts\\host.exe\"");
    EXPECT_EQ(updaterCommandLine("", "C:\\h.exe"), " --relaunch \"C:\\h.exe\"");
    EXPECT_EQ(updaterCommandLine("C:\\VST", ""), " --seed-dir \"C:\\VST\"");
    EXPECT_EQ(updaterCommandLine("", ""), "");
}

class UpdaterLaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(maker());
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(appData.root);
        settings("");
        services.os.modulePath = (appData.root / "plug").string() + "\\OrvaneZephyl.dll";
        services.os.hostPath = "C:\\Hosts\\host.exe";
    }
    void TearDown() override { std::filesystem::current_path(previousFolder); }

    std::filesystem::path maker() const { return appData.root / "OrvaneAudio"; }
    std::filesystem::path target() const { return maker() / "OrvaneUpdater.exe"; }
    std::filesystem::path nextToPlugin() const {
        return (appData.root / "plug").string() + "\\OrvaneUpdater.exe";
    }
    void settings(const std::string& extra) {
        std::ofstream(maker() / "settings.ini") << "[Updates]\nReleaseHost=releases.test\nRepositoryPage="
                                                   "https://repo.test/r\nTunnelUrl=https://tunnel.test\n"
                                                << extra;
    }
    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void trust(const std::filesystem::path& file, const std::string& signer) {
        services.os.trusted[file.lexically_normal().string()] = signer;
    }
    void serve(const std::string& prefix, int status, const std::string& body) {
        services.http.answers[prefix] = {HttpError::None, status, body};
    }
    std::vector<testing_support::ShellCall> launches() {
        std::vector<testing_support::ShellCall> out;
        for (const auto& c : services.os.shellCalls)
            if (c.verb == "runas" || c.file.find("OrvaneUpdater") != std::string::npos) out.push_back(c);
        return out;
    }
    bool openedRepositoryOnly() {
        return services.os.shellCalls.size() == 1 && services.os.shellCalls[0].verb == "open" &&
               services.os.shellCalls[0].file == "https://repo.test/r";
    }

    TempAppData appData;
    testing_support::ScopedServices services;
    std::filesystem::path previousFolder;
    const std::string updaterBytes = "MZ" + std::string(4000, 'u');
};

TEST_F(UpdaterLaunchTest, VerifiedCandidateLaunchesElevatedWithTheCommandLine) {
    write(nextToPlugin(), updaterBytes);
    trust(nextToPlugin(), "Orvane Audio");
    launchUpdater(nullptr, services.os.modulePath);
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].verb, "runas");
    EXPECT_EQ(services.os.shellCalls[0].file, nextToPlugin().string());
    EXPECT_EQ(services.os.shellCalls[0].parameters,
              " --seed-dir \"" + (appData.root / "plug").string() + "\" --relaunch \"C:\\Hosts\\host.exe\"");
    EXPECT_TRUE(services.http.recorded().empty());
}

TEST_F(UpdaterLaunchTest, DeclinedElevationRetriesOnceUnelevated) {
    write(nextToPlugin(), updaterBytes);
    trust(nextToPlugin(), "Orvane Audio");
    services.os.refusedVerbs = {"runas", "open"};
    launchUpdater(nullptr, services.os.modulePath);
    ASSERT_EQ(services.os.shellCalls.size(), 2u);
    EXPECT_EQ(services.os.shellCalls[1].verb, "open");
    EXPECT_EQ(services.os.shellCalls[1].file, nextToPlugin().string());
}

TEST_F(UpdaterLaunchTest, UnsignedOrWronglySignedUpdatersAreNeverStarted) {
    write(nextToPlugin(), updaterBytes);
    write("OrvaneUpdater.exe", updaterBytes); // the current folder
    trust("OrvaneUpdater.exe", "Someone Else");
    trust(std::filesystem::absolute("OrvaneUpdater.exe"), "Someone Else");
    serve("https://tunnel.test", 200, updaterBytes);
    serve("https://releases.test", 200, updaterBytes);
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(openedRepositoryOnly());
    EXPECT_EQ(services.http.recorded().size(), 2u) << "override, then the release host";
    EXPECT_FALSE(std::filesystem::exists(target())) << "an unverified download is not kept";
}

TEST_F(UpdaterLaunchTest, VerifiedDownloadReplacesTheTargetAndRuns) {
    write(target(), "older updater");
    std::filesystem::path partial = target();
    partial += ".download";
    trust(partial, "Orvane Audio");
    serve("https://tunnel.test", 404, "");
    serve("https://releases.test", 200, updaterBytes);
    launchUpdater(nullptr, services.os.modulePath);
    const auto requests = services.http.recorded();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "https://tunnel.test/precompiled/OrvaneUpdater.exe");
    EXPECT_EQ(requests[1].url,
              "https://releases.test/tarnwick/orvane-release/main/precompiled/OrvaneUpdater.exe");
    EXPECT_FALSE(requests[1].refresh);
    EXPECT_EQ(requests[1].timeouts.connectMs, 4000);
    EXPECT_EQ(requests[1].timeouts.receiveMs, 10000);
    EXPECT_EQ(TempAppData::readAll(target()), updaterBytes);
    EXPECT_FALSE(std::filesystem::exists(partial));
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(launches()[0].file, target().string());
}

TEST_F(UpdaterLaunchTest, FailedOrUnverifiedDownloadLeavesTheOlderUpdaterIntact) {
    const std::string older = "MZ older but signed" + std::string(3000, 'o');
    const struct {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"404", 404, updaterBytes},
        {"too short", 200, std::string(1024, 'x')},
        {"unsigned", 200, updaterBytes},
    };
    trust(target(), "Orvane Audio");
    for (const auto& c : cases) {
        services.os.shellCalls.clear();
        write(target(), older);
        serve("https://tunnel.test", c.status, c.body);
        serve("https://releases.test", c.status, c.body);
        launchUpdater(nullptr, services.os.modulePath);
        EXPECT_EQ(TempAppData::readAll(target()), older) << c.name;
        ASSERT_EQ(launches().size(), 1u) << c.name;
        EXPECT_EQ(launches()[0].file, target().string()) << "the older verified file is still used";
    }
}

TEST_F(UpdaterLaunchTest, NoUpdaterAndNoNetworkOpensTheRepositoryPage) {
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(openedRepositoryOnly());
}

TEST_F(UpdaterLaunchTest, OnlyHttpsPagesAreOpened) {
    for (const char* page :
         {"C:\\Windows\\System32\\calc.exe", "file:///C:/x.exe", "http://repo.test/r", "https://"}) {
        services.os.shellCalls.clear();
        std::ofstream(maker() / "settings.ini") << "[Updates]\nRepositoryPage=" << page << "\n";
        launchUpdater(nullptr, services.os.modulePath);
        EXPECT_TRUE(services.os.shellCalls.empty()) << page;
    }
}

TEST_F(UpdaterLaunchTest, PublisherIdentityComesFromTheSettings) {
    write(nextToPlugin(), updaterBytes);
    trust(nextToPlugin(), "Orvane Audio");
    EXPECT_TRUE(updaterVerified(nextToPlugin(), "Orvane Audio"));
    EXPECT_FALSE(updaterVerified(nextToPlugin(), "Orvane Audio Ltd"));
    EXPECT_FALSE(updaterVerified(nextToPlugin(), ""));
    EXPECT_FALSE(updaterVerified(appData.root / "missing.exe", "Orvane Audio"));

    settings("PublisherName=Orvane Audio Ltd\n");
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty());
}

} // namespace
} // namespace zephyl::update
