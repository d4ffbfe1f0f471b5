// The portable OS services read settings.ini as the platform's profile functions do, and the
// developer opt-in follows its one key.
#include "services/os_services.h"

#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zephyl {
namespace {

// The test framework builds a new fixture for each test, so settings written by one test do not
// reach the next through this object.
class SettingsFileTest : public testing::Test {
  protected:
    void writeSettings(const std::string& text) {
        // Opening an output stream does not create folders, so the maker folder has to exist
        // first.
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        // Opening truncates, so each call replaces the earlier settings. The temporary stream
        // closes at the end of the statement, which puts the text on disk before anything reads
        // it.
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << text;
    }
    TempAppData appData;
};

TEST_F(SettingsFileTest, MakerFolderFollowsApplicationData) {
    EXPECT_EQ(makerDataFolder(), appData.root / "OrvaneAudio");
    EXPECT_EQ(settingsFilePath(), appData.root / "OrvaneAudio" / "settings.ini");
    // Without the variable there is no base folder. The paths come back empty, and developer mode
    // reads as off.
    unsetenv("APPDATA");
    EXPECT_TRUE(makerDataFolder().empty());
    EXPECT_TRUE(settingsFilePath().empty());
    EXPECT_FALSE(developerModeEnabled());
}

TEST_F(SettingsFileTest, ProfileReadsFollowThePlatformRules) {
    writeSettings("; comment\n[other]\nAutoCheck=7\n[ updates ]\n autocheck = 0 \nVstDir = \"C:\\Plug Ins\"\n"
                  "AutoCheck=5\nCount=12abc\nWord=abc\nLong=abcdefgh\n");
    OsServices& os = osServices();
    const auto file = settingsFilePath();
    EXPECT_EQ(os.profileInt(file, "Updates", "AutoCheck", 1), 0); // first match, any case, trimmed
    EXPECT_EQ(os.profileInt(file, "Updates", "Count", 1), 12);
    // A key that exists but holds no number reads as 0; the default is only for a missing key,
    // section or file.
    EXPECT_EQ(os.profileInt(file, "Updates", "Word", 1), 0);
    EXPECT_EQ(os.profileInt(file, "Updates", "Missing", 1), 1);
    EXPECT_EQ(os.profileInt(file, "Missing", "AutoCheck", 3), 3);
    // The enclosing quotes are removed and the inner space stays.
    EXPECT_EQ(os.profileString(file, "Updates", "VstDir", "", 259), "C:\\Plug Ins");
    // The last argument caps the characters returned.
    EXPECT_EQ(os.profileString(file, "Updates", "Long", "", 4), "abcd");
    EXPECT_EQ(os.profileString(file, "Updates", "Missing", "dflt", 259), "dflt");
    EXPECT_EQ(os.profileString(appData.root / "none.ini", "Updates", "VstDir", "dflt", 259), "dflt");
}

TEST_F(SettingsFileTest, DeveloperModeOnlyWithItsKeySetToOne) {
    const struct {
        const char* settings;
        bool on;
    } cases[] = {
        {"", false},
        {"[Developer]\nDeveloperMode=0\n", false},
        {"[Developer]\nDeveloperMode=2\n", false},
        {"[Updates]\nDeveloperMode=1\n", false},
        {"[Developer]\nDeveloperMode=1\n", true},
        {"[developer]\ndevelopermode = 1\n", true},
    };
    // Has to run before the loop writes the first file.
    EXPECT_FALSE(developerModeEnabled()) << "no settings file";
    for (const auto& c : cases) {
        writeSettings(c.settings);
        EXPECT_EQ(developerModeEnabled(), c.on) << c.settings;
    }
}

} // namespace
} // namespace zephyl
