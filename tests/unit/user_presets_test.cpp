// User presets as real files in a temporary folder: save, list, load, rename and delete round
// trips, hostile files beside good ones, hostile names, the folders on both platforms and a
// folder that cannot be written.

#include "editor/user_presets.h"

#include "core/plugin_core.h"
#include "services/os_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace zephyl;
namespace fs = std::filesystem;

namespace {

// Gives each test its own root folder and helpers for raw file access, so files can be damaged or
// compared without going through the preset functions.
class UserPresetsTest : public ::testing::Test {
  protected:
    fs::path root;
    fs::path folder;

    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so it needs a changeable buffer
        // and not a constant string.
        std::string pattern = (fs::temp_directory_path() / "zephyl-presets-XXXXXX").string();
        root = mkdtemp(pattern.data());
        // The path is only named, not created, so the first save in a test also has to make the
        // whole chain of folders.
        folder = root / "Orvane" / "Zephyl" / "Presets";
    }
    // The order matters: while the immutable flag is set, neither the permissions nor the entries
    // of the folder can be changed. A test that never made the folder ends here without an
    // exception, because the error codes are ignored.
    void TearDown() override {
        setImmutable(folder, false);
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The immutable flag keeps even the superuser from making files in the folder.
    static bool setImmutable(const fs::path& p, bool on) {
        // O_DIRECTORY makes the open fail for anything but a folder.
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The current flags are read first and only one bit is changed, so the folder's other
        // flags survive. Setting the bit needs a special privilege and a file system that supports
        // it; without them the result is false.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    // A new core for each call keeps one program's settings from reaching the next state.
    std::string stateOf(int program) {
        PluginCore core;
        core.setProgram(program);
        return core.saveState();
    }
};

} // namespace

TEST_F(UserPresetsTest, SaveListLoadRenameAndDeleteRoundTrip) {
    const std::string pad = stateOf(42), lead = stateOf(7);
    fs::path padFile;
    ASSERT_EQ(saveUserPreset(folder, "Warm Pad", "Ambient", "Mara", pad, false, &padFile), PresetWrite::Saved);
    EXPECT_EQ(padFile, folder / "Warm Pad.zphpreset");
    ASSERT_EQ(saveUserPreset(folder, "acid lead", "Lead", "", lead, false), PresetWrite::Saved);
    // The false argument forbids replacing. The comparison below then finds the first category,
    // author and state still in the file.
    EXPECT_EQ(saveUserPreset(folder, "Warm Pad", "x", "y", lead, false), PresetWrite::Exists);
    EXPECT_EQ(read(padFile), "ZEPHYL PRESET 1\nName: Warm Pad\nCategory: Ambient\nAuthor: Mara\n" + pad + "\nEND\n");

    auto list = listUserPresets(folder);
    ASSERT_EQ(list.size(), 2u);
    // Plain byte order would put "Warm Pad" first, since W is 0x57 and a is 0x61.
    EXPECT_EQ(list[0].name, "acid lead") << "sorted without regard to case";
    EXPECT_EQ(list[1].name, "Warm Pad");
    EXPECT_EQ(list[1].category, "Ambient");
    EXPECT_EQ(list[1].author, "Mara");
    ASSERT_TRUE(list[1].readable);
    // What loads is the state that was saved.
    PluginCore core;
    // Loading into a new core and saving again must give the same text, which compares the sound
    // state and not just the stored string.
    ASSERT_TRUE(core.loadState(list[1].state.data(), list[1].state.size()));
    EXPECT_EQ(core.saveState(), pad);

    fs::path renamed;
    ASSERT_EQ(renameUserPreset(folder, padFile, "Wide Pad", &renamed), PresetWrite::Saved);
    EXPECT_FALSE(fs::exists(padFile));
    list = listUserPresets(folder);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "Wide Pad");
    EXPECT_EQ(list[1].file, renamed);
    EXPECT_EQ(list[1].state, pad);
    EXPECT_EQ(list[1].author, "Mara") << "a rename keeps category and author";
    // The target name belongs to another preset, and a rename has no option to replace it.
    EXPECT_EQ(renameUserPreset(folder, renamed, "acid lead", nullptr), PresetWrite::Exists);
    EXPECT_EQ(renameUserPreset(folder, renamed, "WIDE pad", &renamed), PresetWrite::Saved)
        << "the same file name: only the header changes";
    // Still two entries, so the change of case did not leave a second file behind.
    EXPECT_EQ(listUserPresets(folder).size(), 2u);

    // Saving over a preset on purpose replaces it in one step.
    ASSERT_EQ(saveUserPreset(folder, "acid lead", "Lead", "", pad, true), PresetWrite::Saved);
    EXPECT_EQ(listUserPresets(folder)[0].state, pad);

    EXPECT_TRUE(deleteUserPreset(folder, renamed));
    // The first call removed the file, so the second has nothing to delete and reports false.
    EXPECT_FALSE(deleteUserPreset(folder, renamed));
    EXPECT_FALSE(deleteUserPreset(folder, root / "elsewhere.zphpreset"));
    list = listUserPresets(folder);
    ASSERT_EQ(list.size(), 1u);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().extension(), ".zphpreset") << "no temporary file is left: " << e.path();
}

TEST_F(UserPresetsTest, HostileFilesListAsUnreadableAndLoadNothing) {
    const std::string good = stateOf(3);
    ASSERT_EQ(saveUserPreset(folder, "Good", "c", "a", good, false), PresetWrite::Saved);
    // The damaged variants are cut from or built on this valid text, so each differs from a good
    // preset in one respect.
    const std::string whole = read(folder / "Good.zphpreset");
    struct Hostile {
        const char* file;
        std::string bytes;
    };
    // The binary case gives its length explicitly, 4 bytes + 16 for the header line = 20, because
    // its first byte is zero and would otherwise end the string at once. The huge case starts with
    // a complete valid preset, so its size is what sets it apart.
    const Hostile files[] = {
        {"truncated.zphpreset", whole.substr(0, whole.size() / 2)},
        {"header only.zphpreset", whole.substr(0, whole.find("ORVANE"))},
        {"binary.zphpreset", std::string("\x00\xff\xfe\x01ZEPHYL PRESET 1\n", 20) + std::string(300, '\x9c')},
        {"foreign.zphpreset", "[Preset]\nname=Something else\nvalue=1\n"},
        {"no name.zphpreset", "ZEPHYL PRESET 1\nName: \nCategory: c\nAuthor: a\n" + good + "\nEND\n"},
        {"later version.zphpreset", "ZEPHYL PRESET 1\nName: L\nCategory: c\nAuthor: a\nORVANEZEPHYL_V99:0:\nEND\n"},
        {"two states.zphpreset", "ZEPHYL PRESET 1\nName: T\nCategory: c\nAuthor: a\n" + good + "\n" + good + "\nEND\n"},
        {"huge.zphpreset", whole + std::string(10 * 1024 * 1024, ' ')},
        {"empty.zphpreset", ""},
    };
    for (const Hostile& h : files) write(folder / h.file, h.bytes);
    // Neither this folder nor the text file may be listed: 9 bad files and Good make the expected
    // 10.
    fs::create_directory(folder / "a folder.zphpreset");
    write(folder / "notes.txt", whole); // another extension is not a preset

    const auto list = listUserPresets(folder);
    ASSERT_EQ(list.size(), std::size(files) + 1);
    int readable = 0;
    for (const UserPreset& p : list) {
        if (p.readable) {
            ++readable;
            EXPECT_EQ(p.name, "Good");
            EXPECT_EQ(p.state, good);
            continue;
        }
        EXPECT_TRUE(p.state.empty()) << p.file;
        EXPECT_EQ(p.name, p.file.stem().string()) << "shown by its file name";
    }
    EXPECT_EQ(readable, 1);
    // Listing must not trim or rewrite a file it cannot use.
    EXPECT_EQ(read(folder / "huge.zphpreset").size(), whole.size() + 10 * 1024 * 1024) << "left as it was";
    // Renaming an unreadable file is refused and removes nothing.
    EXPECT_EQ(renameUserPreset(folder, folder / "truncated.zphpreset", "Fixed", nullptr), PresetWrite::Failed);
    EXPECT_TRUE(fs::exists(folder / "truncated.zphpreset"));
}

TEST_F(UserPresetsTest, NamesNeverChooseAnotherPath) {
    struct Case {
        const char* name;
        const char* stem; // "" for refused
    };
    // Separators turn into underscores and dots at the start are dropped: "../../evil" passes
    // through ".._.._evil" to "_.._evil". Control characters become spaces, and reserved device
    // names get an underscore in front, even with an extension, while Com10 is not reserved. The
    // literal "a\x01" "b\nc" is split because b is a hex digit and would otherwise join the
    // escape.
    const Case cases[] = {
        {"../../evil", "_.._evil"}, {"..\\..\\evil", "_.._evil"}, {"/etc/passwd", "_etc_passwd"},
        {"C:\\Windows\\x", "C__Windows_x"}, {"a\x01" "b\nc", "a b c"},  {"  . .. ", ""},
        {"CON", "_CON"},          {"nul.txt", "_nul.txt"},        {"com1", "_com1"},
        {"Com10", "Com10"},       {"what?*<>|\"", "what______"},  {"Caf\xC3\xA9 \xE2\x98\x85", "Caf\xC3\xA9 \xE2\x98\x85"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presetFileStem(c.name), c.stem) << c.name;
        // Replacing is allowed because different names can share a stem: the first two cases both
        // give "_.._evil", and the second would otherwise return Exists.
        const PresetWrite w = saveUserPreset(folder, c.name, "c", "a", stateOf(0), true);
        EXPECT_EQ(w, *c.stem ? PresetWrite::Saved : PresetWrite::InvalidName) << c.name;
    }
    EXPECT_EQ(presetFileStem(std::string(200, 'x')).size(), kMaxPresetNameChars);
    // Everything written lies in the folder itself.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) EXPECT_EQ(e.path().parent_path(), folder) << e.path();
    EXPECT_FALSE(fs::exists(root / "evil.zphpreset"));
    // Two levels up from Presets is Orvane, so this is where "../../evil" would land if it were
    // used as a path.
    EXPECT_FALSE(fs::exists(root / "Orvane" / "evil.zphpreset"));
}

TEST_F(UserPresetsTest, AFolderThatCannotBeWrittenFailsTheSaveAndLosesNothing) {
    const std::string state = stateOf(9);
    ASSERT_EQ(saveUserPreset(folder, "Kept", "c", "a", state, false), PresetWrite::Saved);
    const std::string before = read(folder / "Kept.zphpreset");
    // Removing the write permission stops an ordinary user but not the superuser, which is why the
    // immutable flag is tried as well.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::others_read);
    const bool immutable = setImmutable(folder, true);
    {
        // Tests the lock by really creating a file. If that works the test is skipped, and
        // TearDown still unlocks and removes the folder.
        std::ofstream probe(folder / "probe");
        if (probe) GTEST_SKIP() << "this file system lets the test's user write a read-only folder";
    }
    EXPECT_TRUE(immutable || geteuid() != 0);
    EXPECT_EQ(saveUserPreset(folder, "New", "c", "a", state, false), PresetWrite::Failed);
    // Only the folder is locked; the file itself could still be opened for writing. A save that
    // wrote in place would therefore succeed here and damage the old preset if it stopped halfway.
    EXPECT_EQ(saveUserPreset(folder, "Kept", "c", "a", stateOf(1), true), PresetWrite::Failed);
    EXPECT_EQ(renameUserPreset(folder, folder / "Kept.zphpreset", "Moved", nullptr), PresetWrite::Failed);
    EXPECT_FALSE(deleteUserPreset(folder, folder / "Kept.zphpreset"));
    EXPECT_EQ(read(folder / "Kept.zphpreset"), before);
    // The favourites file lies in the parent folder, which is not locked, so saving may succeed or
    // fail. What is ruled out is a reported success whose entry cannot be read back.
    EXPECT_FALSE(saveFavourites(folder, {"factory:1"}) && loadFavourites(folder).count("factory:1") == 0);
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST_F(UserPresetsTest, FavouritesRoundTripAndIgnoreForeignLines) {
    EXPECT_TRUE(loadFavourites(folder).empty());
    ASSERT_TRUE(saveFavourites(folder, {"factory:12", "user:Warm Pad.zphpreset"}));
    EXPECT_EQ(loadFavourites(folder), (std::set<std::string>{"factory:12", "user:Warm Pad.zphpreset"}));
    // Written by hand to mix line endings: the carriage return after factory:3 must not become
    // part of the entry, and the line without a known prefix is dropped.
    write(folder.parent_path() / "favourites.txt", "factory:3\r\n\x01\x02garbage\nuser:x\n");
    EXPECT_EQ(loadFavourites(folder), (std::set<std::string>{"factory:3", "user:x"}));
}

TEST(UserPresetFolder, FollowsXdgDataHomeElseTheHomeFolder) {
    struct Case {
        const char* xdg; // null: unset
        const char* home;
        const char* want;
    };
    // A relative or empty XDG_DATA_HOME counts as unset, so both fall back to the home folder.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/Orvane/Zephyl/Presets"},
        {nullptr, "/home/me", "/home/me/.local/share/Orvane/Zephyl/Presets"},
        {"relative/dir", "/home/me", "/home/me/.local/share/Orvane/Zephyl/Presets"},
        {"", "/home/me", "/home/me/.local/share/Orvane/Zephyl/Presets"},
    };
    // The values are copied into strings because setenv and unsetenv may invalidate what getenv
    // returned. Afterwards the pointer only tells whether the variable was set.
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string keptXdg = savedXdg ? savedXdg : "";
    const std::string keptHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        // EXPECT and not ASSERT, so a mismatch does not leave the test before the environment is
        // restored for the rest of the process.
        EXPECT_EQ(userPresetFolder(), fs::path(c.want)) << (c.xdg ? c.xdg : "(unset)");
    }
    // A variable that was unset is unset again and not left empty.
    if (savedXdg)
        setenv("XDG_DATA_HOME", keptXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", keptHome.c_str(), 1);
}
