// settings.ini section "Updates", the module path and plug-in folder, and the release-URL
// override chain with the developer opt-in, against a temporary APPDATA.
#include "update/update_settings.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace zephyl::update {
namespace {

// Makes appData.root the current folder for each test. The current folder belongs to the whole
// process, so SetUp saves it and TearDown puts it back.
class UpdateSettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(maker());
        // The developer's files have Windows paths; natively they are plain names in the
        // current folder, so the test runs inside its temporary folder.
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(appData.root);
    }
    // GoogleTest calls TearDown before it destroys the fixture's members, so the process has left
    // appData.root by the time appData goes.
    void TearDown() override { std::filesystem::current_path(previousFolder); }

    std::filesystem::path maker() const { return appData.root / "OrvaneAudio"; }
    // Opening the stream truncates the file, so each call replaces the earlier settings as a
    // whole; the temporary stream closes before the next statement reads them.
    void settings(const std::string& text) { std::ofstream(maker() / "settings.ini") << text; }
    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    TempAppData appData;
    testing_support::ScopedServices services;
    std::filesystem::path previousFolder;
};

TEST_F(UpdateSettingsTest, AutoCheckIsOffOnlyForZero) {
    // The value is read as a number: -3 and 12abc are non-zero and leave the check on. The last
    // row shows that a zero in another section has no effect.
    const struct {
        const char* settings;
        bool on;
    } cases[] = {
        {"", true},
        {"[Updates]\nAutoCheck=0\n", false},
        {"[Updates]\nAutoCheck=1\n", true},
        {"[Updates]\nAutoCheck=-3\n", true},
        {"[Updates]\nAutoCheck=12abc\n", true},
        {"[Updates]\nAutoCheck=off\n", false}, // reads as 0
        {"[Feedback]\nAutoCheck=0\n", true},
    };
    for (const auto& c : cases) {
        settings(c.settings);
        EXPECT_EQ(readAutoCheck(), c.on) << c.settings;
    }
    // The stored value is 0 here, so a true result can only come from the missing APPDATA.
    settings("[Updates]\nAutoCheck=0\n");
    unsetenv("APPDATA");
    EXPECT_TRUE(readAutoCheck()) << "no application-data folder keeps the default";
}

TEST_F(UpdateSettingsTest, ModulePathFromTheModuleElseFromVstDir) {
    services.os.modulePath = "C:\\Hosts\\Plugins\\OrvaneZephyl.dll";
    // VstDir names an existing folder, yet the path reported by the OS wins.
    settings("[Updates]\nVstDir=" + appData.root.string() + "\n");
    EXPECT_EQ(resolveModulePath(), "C:\\Hosts\\Plugins\\OrvaneZephyl.dll");

    services.os.modulePath.clear();
    EXPECT_EQ(resolveModulePath(), appData.root.string() + "\\OrvaneZephyl.dll");
    // A VstDir that does not exist is treated like an absent one, so both remaining cases end at
    // the built-in path.
    settings("[Updates]\nVstDir=" + (appData.root / "missing").string() + "\n");
    EXPECT_EQ(resolveModulePath(), "C:\\Program Files\\VstPlugins\\OrvaneZephyl.dll");
    settings("");
    EXPECT_EQ(resolveModulePath(), "C:\\Program Files\\VstPlugins\\OrvaneZephyl.dll");
}

// Either slash counts as a separator. Without one the whole input comes back, and with one at
// index 0 the folder is empty.
TEST(PluginFolder, UpToTheLastSeparator) {
    const struct {
        const char* modulePath;
        const char* folder;
    } cases[] = {
        {"C:\\VST\\Dev\\OrvaneZephyl.dll", "C:\\VST\\Dev"},
        {"C:/VST/OrvaneZephyl.dll", "C:/VST"},
        {"C:\\VST/mixed\\x.dll", "C:\\VST/mixed"},
        {"OrvaneZephyl.dll", "OrvaneZephyl.dll"},
        {"\\x.dll", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pluginFolder(c.modulePath), c.folder) << c.modulePath;
}

// Sources are added from the lowest rank to the highest while the earlier ones stay in place, so
// each changed result proves the rank: TunnelUrl, then release_url.txt, then the developer's file.
TEST_F(UpdateSettingsTest, OverrideChainInOrder) {
    EXPECT_EQ(releaseUrlOverride(), "");

    write(kDeveloperUrlFile, "http://dev.local:8080\r\n");
    EXPECT_EQ(releaseUrlOverride(), "") << "the developer's file needs the opt-in";
    settings("[Developer]\nDeveloperMode=1\n");
    EXPECT_EQ(releaseUrlOverride(), "http://dev.local:8080");

    write(maker() / "release_url.txt", "   \r\nhttp://second.line\n");
    EXPECT_EQ(releaseUrlOverride(), "http://dev.local:8080") << "a first line of spaces counts as absent";
    // Trailing spaces and repeated carriage returns are cut from the first line.
    write(maker() / "release_url.txt", "https://mirror.example/base  \r\r\nignored\n");
    EXPECT_EQ(releaseUrlOverride(), "https://mirror.example/base");

    settings("[Developer]\nDeveloperMode=1\n[Updates]\nTunnelUrl=https://tunnel.example/\n");
    EXPECT_EQ(releaseUrlOverride(), "https://tunnel.example/") << "used unchanged, trailing slash included";

    // The developer's file is still in the current folder, but its opt-in was read from
    // settings.ini under APPDATA.
    unsetenv("APPDATA");
    EXPECT_EQ(releaseUrlOverride(), "") << "without APPDATA there is no opt-in and no maker folder";
}

TEST_F(UpdateSettingsTest, PlainHttpOverridesCountOnlyInDeveloperMode) {
    const struct {
        const char* tunnel;
        const char* file;
        bool developer;
        const char* expected;
    } cases[] = {
        {"http://tunnel.example", "", false, ""},
        {"http://tunnel.example", "https://mirror.example", false, "https://mirror.example"},
        {"HTTPS://tunnel.example", "http://mirror.example", false, "HTTPS://tunnel.example"},
        {"", "http://mirror.example", false, ""},
        {"ftp://tunnel.example", "file:///c:/x", false, ""},
        {"ftp://tunnel.example", "file:///c:/x", true, ""},
        {"http://tunnel.example", "https://mirror.example", true, "http://tunnel.example"},
        {"", "http://mirror.example", true, "http://mirror.example"},
    };
    for (const auto& c : cases) {
        settings(std::string(c.developer ? "[Developer]\nDeveloperMode=1\n" : "") + "[Updates]\nTunnelUrl=" +
                 c.tunnel + "\n");
        write(maker() / "release_url.txt", std::string(c.file) + "\n");
        EXPECT_EQ(releaseUrlOverride(), c.expected) << c.tunnel << " / " << c.file << " / " << c.developer;
    }
}

TEST_F(UpdateSettingsTest, FirstLineIsBoundedTo511Bytes) {
    write("long.txt", std::string(600, 'a') + "\n");
    EXPECT_EQ(firstLineOf("long.txt"), std::string(511, 'a'));
    EXPECT_EQ(firstLineOf("missing.txt"), "");
}

TEST_F(UpdateSettingsTest, ReleaseSettingsDefaultsAndValues) {
    ReleaseSettings defaults = readReleaseSettings();
    EXPECT_EQ(defaults.releaseHost, "");
    EXPECT_EQ(defaults.portalPage, "");
    EXPECT_EQ(defaults.repositoryPage, "");
    EXPECT_EQ(defaults.publisherName, "Orvane Audio");
    EXPECT_EQ(defaults.publisherSubject, "O=Orvane Audio, CN=Orvane Audio");
    settings("[Updates]\nReleaseHost=releases.example\nPortalPage=https://portal.example/\n"
             "RepositoryPage=https://repo.example/r\nPublisherName=Someone Else\n"
             "PublisherSubject=O=Else Ltd, CN=Someone Else\n");
    const ReleaseSettings s = readReleaseSettings();
    EXPECT_EQ(s.releaseHost, "releases.example");
    EXPECT_EQ(s.portalPage, "https://portal.example/");
    EXPECT_EQ(s.repositoryPage, "https://repo.example/r");
    EXPECT_EQ(s.publisherName, "Someone Else");
    EXPECT_EQ(s.publisherSubject, "O=Else Ltd, CN=Someone Else");
}

} // namespace
} // namespace zephyl::update
