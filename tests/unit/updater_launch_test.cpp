// Finding, verifying, downloading and launching the updater through the fake OS services: only a
// file whose signature verifies with the configured publisher (display name and subject) is ever
// handed to the shell, and only as a private copy verified while held; a failed or unverified
// download leaves an older updater untouched, and without a verified updater the repository page
// opens instead.
#include "update/update_settings.h"
#include "update/updater_launch.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zephyl::update {
namespace {

// The index checks make the order part of the contract: the plug-in's own folder first, then the
// two fixed install folders.
TEST(UpdaterCandidates, OrderDevFolderAndDeveloperMode) {
    const auto plain = updaterCandidates("C:\\VST\\Orvane", false);
    ASSERT_EQ(plain.size(), 3u) << "the process's current folder is never a candidate";
    EXPECT_EQ(plain[0].string(), "C:\\VST\\Orvane\\OrvaneUpdater.exe");
    EXPECT_EQ(plain[1].string(), "C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe");
    EXPECT_EQ(plain[2].string(), "C:\\Program Files\\Common Files\\VST3\\OrvaneUpdater.exe");

    // A plug-in folder named Dev drops the first entry, whatever the case of its letters, so the
    // fixed folders move up and index 0 becomes VstPlugins.
    for (const char* dev : {"C:\\VST\\Dev", "C:\\VST\\dEV"}) {
        const auto skipped = updaterCandidates(dev, false);
        ASSERT_EQ(skipped.size(), 2u) << dev;
        EXPECT_EQ(skipped[0].string(), "C:\\Program Files\\VstPlugins\\OrvaneUpdater.exe");
    }
    // The folder name is compared whole: Devices starts with Dev but keeps its own entry, so the
    // count stays 3.
    EXPECT_EQ(updaterCandidates("C:\\VST\\Devices", false).size(), 3u);

    // Developer mode adds one entry, 3 + 1 = 4, and puts it at index 2 rather than at the end.
    const auto developer = updaterCandidates("C:\\VST\\Orvane", true);
    ASSERT_EQ(developer.size(), 4u);
    EXPECT_EQ(developer[2].string(), "d:\\SkyloftScratch\\OrvaneUpdater.exe");
}

// Each part brings its own leading space, so the parts can be joined in any combination and two
// empty inputs give an empty string, not a lone space. The quotes keep a path with spaces in one
// argument.
TEST(UpdaterCommandLine, EachPartOnlyWhenKnown) {
    EXPECT_EQ(updaterCommandLine("C:\\VST", "C:\\Hosts\\host.exe"),
              " --seed-dir \"C:\\VST\" --relaunch \"C:\\Hosts\\host.exe\"");
    EXPECT_EQ(updaterCommandLine("", "C:\\h.exe"), " --relaunch \"C:\\h.exe\"");
    EXPECT_EQ(updaterCommandLine("C:\\VST", ""), " --seed-dir \"C:\\VST\"");
    EXPECT_EQ(updaterCommandLine("", ""), "");
}

// Runs the launcher against real files in a temporary folder while signatures, shell calls, holds
// and web answers come from the fakes. A test places files with write, decides what verifies with
// trust and what downloads with serve, then reads the recorded shell calls.
class UpdaterLaunchTest : public testing::Test {
  protected:
    // The maker folder has to exist before settings runs, because an output stream creates a file
    // but no folder. The old current folder is saved before the change so that TearDown can put it
    // back while the members are still alive.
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
    // The backslash is joined as plain text, as in modulePath. Where it is no separator, as on
    // Linux, the result is one file called "plug\OrvaneUpdater.exe" directly in the root, so no
    // plug folder has to be created.
    std::filesystem::path nextToPlugin() const {
        return (appData.root / "plug").string() + "\\OrvaneUpdater.exe";
    }
    // Each call rewrites the whole file, so a setting from an earlier call does not linger. The
    // extra lines follow the three fixed keys and so belong to [Updates]; the temporary stream
    // closes at the end of the statement, before a launch reads the file.
    void settings(const std::string& extra) {
        std::ofstream(maker() / "settings.ini") << "[Updates]\nReleaseHost=releases.test\nRepositoryPage="
                                                   "https://repo.test/r\nTunnelUrl=https://tunnel.test\n"
                                                << extra;
    }
    // Binary mode keeps the bytes exact, which matters because trust looks them up by content.
    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Files with these bytes verify, signed by `signer` with `subject` (default the maker's).
    void trust(const std::string& bytes, const std::string& signer,
               const std::string& subject = kDefaultPublisherSubject) {
        // The key is the content and not the path, so a private copy verifies just like its
        // source, while a file with other bytes needs an entry of its own. Trusting the same bytes
        // again replaces the signer and subject.
        services.os.trustedBytes[bytes] = {true, signer, subject};
    }
    // The launch ran a private copy of `source`'s bytes, verified while held, its hold let go.
    void expectPrivateCopyLaunched(const std::string& bytes, const char* name) {
        const auto l = launches();
        ASSERT_FALSE(l.empty()) << name;
        const std::filesystem::path file = l[0].file;
        // Going up two levels must reach UpdaterRun, so the copy sits in a subfolder of its own
        // and not directly in UpdaterRun.
        EXPECT_EQ(file.parent_path().parent_path(), maker() / "UpdaterRun") << name << ": " << l[0].file;
        EXPECT_EQ(TempAppData::readAll(file), bytes) << name;
        ASSERT_FALSE(services.os.verified.empty());
        // Candidates may have been verified earlier in the same test, so only the last entry is
        // compared with the launched path. The held flag is read from the last entry as well.
        EXPECT_EQ(services.os.verified.back(), l[0].file) << name << ": the copy is verified last";
        EXPECT_TRUE(services.os.verifiedWhileHeld.back()) << name;
        EXPECT_EQ(services.os.holdsOpen(), 0u) << name;
    }
    // A second call with the same prefix replaces the first answer. The error is None even for a
    // 404: the server did answer, and only the status tells of the failure.
    void serve(const std::string& prefix, int status, const std::string& body) {
        services.http.answers[prefix] = {HttpError::None, status, body};
    }
    // Opening the repository page uses "open" with an address that lacks the updater's name, so it
    // is not counted, while an unelevated retry of the updater is. The result is a copy and stays
    // valid when the call log is cleared.
    std::vector<testing_support::ShellCall> launches() {
        std::vector<testing_support::ShellCall> out;
        for (const auto& c : services.os.shellCalls)
            if (c.verb == "runas" || c.file.find("OrvaneUpdater") != std::string::npos) out.push_back(c);
        return out;
    }
    // The count must be exactly one, so an updater start tried before the page was opened also
    // makes this false.
    bool openedRepositoryOnly() {
        return services.os.shellCalls.size() == 1 && services.os.shellCalls[0].verb == "open" &&
               services.os.shellCalls[0].file == "https://repo.test/r";
    }

    TempAppData appData;
    testing_support::ScopedServices services;
    std::filesystem::path previousFolder;
    // 4002 bytes in all, well above the 1024-byte body that a later case calls too short.
    const std::string updaterBytes = "MZ" + std::string(4000, 'u');
};

TEST_F(UpdaterLaunchTest, VerifiedCandidateLaunchesElevatedWithTheCommandLine) {
    write(nextToPlugin(), updaterBytes);
    trust(updaterBytes, "Orvane Audio");
    launchUpdater(nullptr, services.os.modulePath);
    // One call in total: an accepted elevated start is followed neither by a retry nor by the
    // repository page.
    ASSERT_EQ(services.os.shellCalls.size(), 1u);
    EXPECT_EQ(services.os.shellCalls[0].verb, "runas");
    expectPrivateCopyLaunched(updaterBytes, "next to the plug-in");
    EXPECT_EQ(services.os.shellCalls[0].parameters,
              " --seed-dir \"" + (appData.root / "plug").string() + "\" --relaunch \"C:\\Hosts\\host.exe\"");
    // A verified file on disk is enough, so no request is sent.
    EXPECT_TRUE(services.http.recorded().empty());
}

TEST_F(UpdaterLaunchTest, DeclinedElevationRetriesOnceUnelevated) {
    write(nextToPlugin(), updaterBytes);
    trust(updaterBytes, "Orvane Audio");
    // Refusing "open" as well shows where the attempts end: two calls, with no third try and no
    // repository page after them.
    services.os.refusedVerbs = {"runas", "open"};
    launchUpdater(nullptr, services.os.modulePath);
    ASSERT_EQ(services.os.shellCalls.size(), 2u);
    EXPECT_EQ(services.os.shellCalls[1].verb, "open");
    // The retry starts the same private copy instead of making another, and the hold is let go
    // even though both starts failed.
    EXPECT_EQ(services.os.shellCalls[1].file, services.os.shellCalls[0].file);
    EXPECT_EQ(services.os.holdsOpen(), 0u);
}

TEST_F(UpdaterLaunchTest, UnsignedOrWronglySignedUpdatersAreNeverStarted) {
    write(nextToPlugin(), updaterBytes);
    // The signature itself is valid here; only the signer's name differs from the configured one.
    // The same bytes wait beside the plug-in and on both hosts, so every source must be turned
    // down.
    trust(updaterBytes, "Someone Else");
    serve("https://tunnel.test", 200, updaterBytes);
    serve("https://releases.test", 200, updaterBytes);
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(openedRepositoryOnly());
    EXPECT_EQ(services.http.recorded().size(), 2u) << "override, then the release host";
    EXPECT_FALSE(std::filesystem::exists(target())) << "an unverified download is not kept";
}

TEST_F(UpdaterLaunchTest, VerifiedDownloadReplacesTheTargetAndRuns) {
    // These bytes have no trust entry, so the file already in place cannot be launched and a
    // download is needed.
    write(target(), "older updater");
    // += appends to the name without a separator, giving OrvaneUpdater.exe.download beside the
    // target. That name must be gone once the download has taken the target's place.
    std::filesystem::path partial = target();
    partial += ".download";
    trust(updaterBytes, "Orvane Audio");
    // A 404 from the override must not end the search; the release host is asked next.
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
    expectPrivateCopyLaunched(updaterBytes, "downloaded");
}

TEST_F(UpdaterLaunchTest, FailedOrUnverifiedDownloadLeavesTheOlderUpdaterIntact) {
    // The content differs from updaterBytes, so reading the target back shows which of the two
    // survived.
    const std::string older = "MZ older but signed" + std::string(3000, 'o');
    // updaterBytes is not trusted in this test. The last case therefore arrives with status 200
    // and a length that is accepted elsewhere, and fails at verification.
    const struct {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"404", 404, updaterBytes},
        {"too short", 200, std::string(1024, 'x')},
        {"unsigned", 200, updaterBytes},
    };
    trust(older, "Orvane Audio");
    for (const auto& c : cases) {
        // launches() reads the whole log, so calls from the previous case would break the count of
        // one.
        services.os.shellCalls.clear();
        write(target(), older);
        // Both hosts give the same bad answer, so neither can make up for the other.
        serve("https://tunnel.test", c.status, c.body);
        serve("https://releases.test", c.status, c.body);
        launchUpdater(nullptr, services.os.modulePath);
        EXPECT_EQ(TempAppData::readAll(target()), older) << c.name;
        ASSERT_EQ(launches().size(), 1u) << c.name;
        expectPrivateCopyLaunched(older, c.name); // the older verified file is still used
    }
}

TEST_F(UpdaterLaunchTest, NoUpdaterAndNoNetworkOpensTheRepositoryPage) {
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(openedRepositoryOnly());
}

TEST_F(UpdaterLaunchTest, OnlyHttpsPagesAreOpened) {
    // A local program, a file address, plain http and an https address without a host: each must
    // leave the shell unused, with no other page opened in its place.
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
    trust(updaterBytes, "Orvane Audio");
    // This string hides the fixture's maker() inside the test; settings() still uses the function.
    const std::string maker = kDefaultPublisherSubject;
    // Name and subject must both match in full. "Orvane Audio Ltd" begins with the right name and
    // still fails, and an empty field matches nothing rather than everything.
    const struct {
        const char* name;
        PublisherIdentity identity;
        bool verified;
    } cases[] = {
        {"name and subject", {"Orvane Audio", maker}, true},
        {"other name", {"Orvane Audio Ltd", maker}, false},
        {"other subject", {"Orvane Audio", "O=Someone Else, CN=Orvane Audio"}, false},
        {"empty name", {"", maker}, false},
        {"empty subject", {"Orvane Audio", ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updaterVerified(nextToPlugin(), c.identity), c.verified) << c.name;
    EXPECT_FALSE(updaterVerified(appData.root / "missing.exe", {"Orvane Audio", maker}));

    // Each pass changes one half of the identity, since settings() rewrites the file and drops the
    // previous override. The signed file itself stays the same, so the settings alone cause the
    // refusal.
    for (const char* setting : {"PublisherName=Orvane Audio Ltd\n", "PublisherSubject=O=Else, CN=Orvane Audio\n"}) {
        services.os.shellCalls.clear();
        settings(setting);
        launchUpdater(nullptr, services.os.modulePath);
        EXPECT_TRUE(launches().empty()) << setting;
    }
}

TEST_F(UpdaterLaunchTest, RightDisplayNameUnderAnotherSubjectIsRefused) {
    write(nextToPlugin(), updaterBytes);
    // The subject's CN equals the right display name, so a check of the name alone would accept
    // this file.
    trust(updaterBytes, "Orvane Audio", "O=Someone Else, CN=Orvane Audio");
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(openedRepositoryOnly());
}

TEST_F(UpdaterLaunchTest, SignedUpdaterInTheCurrentFolderIsNeverUsed) {
    // The relative name lands in the temporary root, which SetUp made the current folder.
    write("OrvaneUpdater.exe", updaterBytes); // the host's current folder
    trust(updaterBytes, "Orvane Audio");
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty());
    for (const std::string& asked : services.os.verified)
        EXPECT_NE(std::filesystem::path(asked), std::filesystem::absolute("OrvaneUpdater.exe")) << asked;
}

// The copy that runs is made and verified while held; without a hold nothing is launched, and a
// source replaced after the copy was verified does not change what runs.
TEST_F(UpdaterLaunchTest, OnlyAHeldPrivateCopyThatVerifiedIsLaunched) {
    write(nextToPlugin(), updaterBytes);
    trust(updaterBytes, "Orvane Audio");
    // The signature is good, so the missing hold is the only reason to refuse.
    services.os.holdsAvailable = false;
    launchUpdater(nullptr, services.os.modulePath);
    EXPECT_TRUE(launches().empty()) << "no hold, no launch";
    EXPECT_TRUE(openedRepositoryOnly());

    services.os.shellCalls.clear();
    services.os.holdsAvailable = true;
    // Preparing and launching are split here to open a gap between them. The hold stays open
    // across that gap and is released by launchPrepared.
    PreparedUpdater prepared = prepareUpdater(services.os.modulePath);
    ASSERT_FALSE(prepared.file.empty());
    EXPECT_EQ(services.os.holdsOpen(), 1u);
    // The new bytes have no trust entry and differ from the copy, so the content that runs shows
    // whether the source was read again.
    write(nextToPlugin(), "MZ swapped in after the copy" + std::string(2000, 's'));
    launchPrepared(nullptr, prepared, services.os.modulePath);
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(TempAppData::readAll(launches()[0].file), updaterBytes) << "the verified bytes run";
    EXPECT_EQ(services.os.holdsOpen(), 0u);

    // Earlier copies not in use are cleared when the next one is made.
    services.os.shellCalls.clear();
    // The swapped bytes would not verify, so the good ones are put back before the next launch.
    write(nextToPlugin(), updaterBytes);
    launchUpdater(nullptr, services.os.modulePath);
    size_t copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(maker() / "UpdaterRun")) {
        (void)entry;
        ++copies;
    }
    // The prepared launch above already left a copy, so without the clearing there would be at
    // least two entries.
    EXPECT_EQ(copies, 1u);
}

} // namespace
} // namespace zephyl::update
