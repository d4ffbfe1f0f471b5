/*
 * Checks that a plug-in state text saved to a per-product file comes back byte for byte, and that
 * a failed, interrupted or competing save never damages the copy already there. The first tests
 * call the save and load functions directly, some from forked processes that are limited, killed
 * or run side by side. Later ones drive whole plug-in instances through the editor session and the
 * dispatcher, using the same file. Each test creates its TempAppData first, because the file's
 * location is derived from the APPDATA environment variable. The tests at the end cover saves that
 * wait for a retry, and the removal of stale temporaries during a load.
 */
#include "formats/vst2/host_interface.h"
#include "editor/editor_platform.h"
#include "formats/vst2/plugin_instance.h"
#include "core/state_chunk.h"
#include "editor/vault_link.h"
#include "protection/crash_vault.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {

// The direct tests pass this name themselves. Tests that go through plug-in instances use
// kProductName instead, because restoreFromVault takes no name and looks under that one.
constexpr const char* kProduct = "OrvaneZephyl";

// Representative chunk texts: the current form, an older one, and raw float bytes.
const std::string kChunkV2 =
    "ORVANEZEPHYL_V2:3:0.200000,0.450000,0.700000,0.350000,0.000000,1.000000,:1.0000,0.5000,:4:"
    "0,1000.0,0.00,1.000,0,1,6,1.000,0.500,0;3,120.0,-3.50,0.707,1,0,4,2.500,0.250,2;:1,0:";
const std::string kChunkV1 = "ORVANEZEPHYL_V1:12:0.5,0.25,0.125";
const std::string kRawFloats = [] {
    // The size is given explicitly and the comparisons use std::string, so all 192 bytes count
    // even though the first one is NUL.
    std::string raw(192, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>(i * 37 % 256); // NULs, \r, \n, 0x1A
    return raw;
}();

// A large, recognisable state: every byte of it names which state it is.
std::string bigState(char tag, size_t bytes) {
    std::string text = "ORVANEZEPHYL_V2:" + std::string(bytes, tag);
    text += ':';
    return text;
}

// Runs f in a child process and returns its exit status (f's answer as 0 or 1).
int inChild(const std::function<bool()>& f) {
    const pid_t child = fork();
    if (child == 0) _exit(f() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives bare names in no particular order, without descending into subfolders. The folder must
// exist, since this directory_iterator constructor throws otherwise.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename());
    return files;
}

} // namespace

TEST(CrashVault, FilePathLivesInTheMakersFolderWhichItCreates) {
    TempAppData appData;
    EXPECT_EQ(vaultFilePath(kProduct), appData.vaultFolder() / "OrvaneZephyl_session.chnk");
    EXPECT_TRUE(std::filesystem::is_directory(appData.vaultFolder()));
    EXPECT_TRUE(vaultFilePath("").empty());
}

TEST(CrashVault, RoundTripKeepsTheBytesExactly) {
    TempAppData appData;
    for (const std::string& text : {kChunkV2, kChunkV1, kRawFloats}) {
        ASSERT_TRUE(saveToVault(kProduct, text));
        EXPECT_EQ(loadFromVault(kProduct), text);
        // Reading the file directly as well shows that it holds the plain text with nothing added.
        // A round trip alone would not notice a header that load strips again.
        EXPECT_EQ(TempAppData::readAll(vaultFilePath(kProduct)), text);
        EXPECT_TRUE(vaultHasBackup(kProduct));
    }
    EXPECT_EQ(filesIn(appData.vaultFolder()).size(), 1u) << "no temporary file stays behind";
}

TEST(CrashVault, SixteenBytesOrLessIsNoBackup) {
    TempAppData appData;
    EXPECT_FALSE(vaultHasBackup(kProduct)); // no file
    const std::pair<size_t, bool> cases[] = {{10, false}, {16, false}, {17, true}};
    for (const auto& [bytes, expected] : cases) {
        // The file is written without saveToVault to get exact sizes. The stream is a temporary,
        // so it is flushed and closed at the end of this statement, before the size is checked.
        std::ofstream(vaultFilePath(kProduct), std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
        EXPECT_EQ(vaultHasBackup(kProduct), expected) << bytes;
    }
}

TEST(CrashVault, EmptyInputsSaveNothingAndKeepThePreviousFile) {
    TempAppData appData;
    ASSERT_TRUE(saveToVault(kProduct, kChunkV2));
    EXPECT_FALSE(saveToVault(kProduct, ""));
    EXPECT_FALSE(saveToVault("", kChunkV1));
    EXPECT_EQ(loadFromVault(kProduct), kChunkV2);
}

TEST(CrashVault, WithoutAppDataEverythingFailsSilently) {
    TempAppData appData;
    // This has to follow the TempAppData constructor, so that the variable is gone when the calls
    // below look for it.
    unsetenv("APPDATA");
    EXPECT_TRUE(vaultFilePath(kProduct).empty());
    EXPECT_FALSE(saveToVault(kProduct, kChunkV2));
    EXPECT_FALSE(vaultHasBackup(kProduct));
    EXPECT_EQ(loadFromVault(kProduct), "");
    EXPECT_FALSE(std::filesystem::exists(appData.root / "OrvaneAudio"));
}

TEST(CrashVault, AnUnwritableFolderFailsSilently) {
    TempAppData appData;
    std::filesystem::create_directories(appData.root / "OrvaneAudio");
    // A plain file in the folder's place makes creating the folder fail for any user, whereas
    // permission bits would not stop a test run as root.
    std::ofstream(appData.vaultFolder()) << "a file where the folder belongs";
    EXPECT_FALSE(saveToVault(kProduct, kChunkV2));
    EXPECT_FALSE(vaultHasBackup(kProduct));
    EXPECT_EQ(loadFromVault(kProduct), "");
}

TEST(CrashVault, InstancesSavingInTurnLeaveTheLastState) {
    TempAppData appData;
    // The lengths go down and up again (317, 217, 267 bytes). If a save wrote over the old file
    // without truncating it, the tail of the 317-byte state would still follow the last one.
    const std::string states[] = {bigState('a', 300), bigState('b', 200), bigState('c', 250)};
    for (const std::string& state : states)
        ASSERT_TRUE(saveToVault(kProduct, state));
    EXPECT_EQ(loadFromVault(kProduct), states[2]);
}

TEST(CrashVault, AFailedWriteLeavesThePreviousFileWhole) {
    TempAppData appData;
    ASSERT_TRUE(saveToVault(kProduct, kChunkV2));
    // The disk fills up mid-save: the child may write no file beyond 4 KiB.
    const int status = inChild([] {
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignoring it makes the write fail with an error instead, which is the path under test.
        // Both the signal setting and the limit stay confined to the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        return !saveToVault(kProduct, bigState('z', 64 * 1024)); // the save must report failure
    });
    // Zero means saveToVault returned false in the child; 1 would mean it claimed success, and -1
    // that the child was killed.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(loadFromVault(kProduct), kChunkV2);
    EXPECT_EQ(filesIn(appData.vaultFolder()).size(), 1u) << "the failed temporary file is removed";
}

TEST(CrashVault, AHostKilledDuringSavesLeavesOneCompleteState) {
    TempAppData appData;
    // Megabyte-sized states make each save take longer, so the kill has a better chance of landing
    // in the middle of one. The sizes also differ, so a mixture would show.
    const std::string a = bigState('a', 2 << 20);
    const std::string b = bigState('b', 1 << 20);
    // Gives the vault a complete state up front, so a child killed before its first save finishes
    // still leaves something valid to load.
    ASSERT_TRUE(saveToVault(kProduct, a));
    for (int round = 0; round < 4; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // The loop has no exit, so the child can only end by the signal and never runs on into
            // the parent's part of the test.
            for (;;) {
                saveToVault(kProduct, b);
                saveToVault(kProduct, a);
            }
        }
        // Let the child get well into its loop, then kill it wherever it is.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it is gone before the vault is read. The number
        // of files is not checked here, because a killed save has no chance to remove its
        // temporary.
        waitpid(child, nullptr, 0);
        const std::string left = loadFromVault(kProduct);
        EXPECT_TRUE(left == a || left == b) << "round " << round << ": " << left.size() << " bytes";
    }
}

TEST(CrashVault, ConcurrentProcessesNeverMixTheirStates) {
    TempAppData appData;
    const std::string states[] = {bigState('p', 700000), bigState('q', 500000), bigState('r', 900000)};
    // Saved before the writers start, so the reading loop below never meets a missing file.
    ASSERT_TRUE(saveToVault(kProduct, states[0]));
    std::vector<pid_t> writers;
    for (const std::string& state : states) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0; i < 30; ++i)
                saveToVault(kProduct, state);
            _exit(0);
        }
        writers.push_back(child);
    }
    std::set<std::string> seen;
    bool allWhole = true;
    for (int i = 0; i < 60; ++i) {
        const std::string now = loadFromVault(kProduct);
        const bool whole = now == states[0] || now == states[1] || now == states[2];
        // Failures are collected rather than asserted on the spot, so the test always goes on to
        // wait for its three writers.
        allWhole = allWhole && whole;
        if (whole) seen.insert(now.substr(16, 1));
    }
    for (pid_t writer : writers)
        waitpid(writer, nullptr, 0);
    EXPECT_TRUE(allWhole);
    const std::string last = loadFromVault(kProduct);
    EXPECT_TRUE(last == states[0] || last == states[1] || last == states[2]);
    // Counted only after the writers have exited, when no save can still have a temporary in use.
    EXPECT_EQ(filesIn(appData.vaultFolder()).size(), 1u);
}

namespace {
// The hook is a plain function pointer and cannot carry state, so the count is static.
// EditorRepaintHook resets it to zero for each test.
struct RepaintCounter {
    static inline int repaints = 0;
    static void repaint(EditorSession&) { ++repaints; }
};

// Installs a repaint hook for one test, as the Windows layer does for an open editor.
class EditorRepaintHook {
  public:
    // The old hook is stored in the initializer, before the body overwrites it, and the destructor
    // puts it back so that later tests don't count into this one.
    EditorRepaintHook() : previous(platformHooks().repaintEditor) {
        RepaintCounter::repaints = 0;
        platformHooks().repaintEditor = RepaintCounter::repaint;
    }
    ~EditorRepaintHook() { platformHooks().repaintEditor = previous; }

  private:
    void (*previous)(EditorSession&);
};

// The dispatcher points text at the chunk and returns its length. Copying by that length keeps any
// NUL bytes and gives the test a string of its own.
std::string chunkOf(PluginInstance& instance) {
    const char* text = nullptr;
    const intptr_t length = dispatcherBody(instance.effect, vst2::kGetChunk, 0, 0, &text, 0);
    return std::string(text, static_cast<size_t>(length));
}

// Members are initialized in declaration order and each depends on one before it: effect, then
// instance, then core and session. Reordering the declarations would read an uninitialized member.
// On destruction the close call needs the descriptor, so it is deleted only afterwards.
struct Slot {
    Slot() : effect(createPluginDescriptor(nullptr)), instance(*instanceOf(effect)), core(instance.core), session(instance.editorSession()) {}
    ~Slot() {
        dispatcherBody(effect, vst2::kClose, 0, 0, nullptr, 0);
        delete effect;
    }
    vst2::AEffect* effect;
    PluginInstance& instance;
    PluginCore& core;
    EditorSession& session;
};
} // namespace

TEST(CrashVaultRestore, RecoverLoadsTheSavedStateIntoAnotherInstance) {
    TempAppData appData;
    EditorRepaintHook hook;
    Slot edited;
    // The values are 0, 0.625, 0.125 and 0 for the indices 0, 5, 17 and 40. Multiples of 0.125 are
    // exact in binary and short in decimal, so they can pass through text and still compare equal.
    for (int i : {0, 5, 17, 40})
        setParameterFromEditor(edited.session, i, 0.125f * float(i % 8));
    ASSERT_TRUE(saveToVault(kProductName, edited.core.saveState()));

    Slot other;
    ASSERT_TRUE(restoreFromVault(other.session));
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(other.core.paramValues[size_t(i)].load(), edited.core.paramValues[size_t(i)].load())
            << i;
    EXPECT_EQ(other.session.editor.restoredTicks, 120);
    EXPECT_EQ(RepaintCounter::repaints, 1);
    EXPECT_EQ(other.core.saveState(), edited.core.saveState());
}

TEST(CrashVaultRestore, ATenByteVaultRestoresNothing) {
    TempAppData appData;
    EditorRepaintHook hook;
    // Ten bytes is below the 17 that count as a backup, so the restore must refuse and leave the
    // parameters, the tick count and the repaint count untouched.
    std::ofstream(vaultFilePath(kProductName), std::ios::binary) << "ORVANEZEPH";
    Slot slot;
    const std::string before = slot.core.saveState();
    EXPECT_FALSE(restoreFromVault(slot.session));
    EXPECT_EQ(slot.core.saveState(), before);
    EXPECT_EQ(slot.session.editor.restoredTicks, 0);
    EXPECT_EQ(RepaintCounter::repaints, 0);
}

TEST(CrashVaultRestore, AnOlderTextRestoresThroughTheSameReader) {
    TempAppData appData;
    // At 27 characters this text is long enough to count as a backup. It lists only two values,
    // and the 200 in it must not change the current program.
    ASSERT_TRUE(saveToVault(kProductName, "ORVANEZEPHYL_V1:200:0.5,0.5"));
    Slot slot;
    const int program = slot.core.currentProgram();
    EXPECT_TRUE(restoreFromVault(slot.session));
    EXPECT_EQ(slot.core.paramValues[0].load(), 0.5f);
    EXPECT_EQ(slot.core.paramValues[1].load(), 0.5f);
    EXPECT_EQ(slot.core.currentProgram(), program);
    EXPECT_EQ(slot.session.editor.restoredTicks, 120);
}

TEST(CrashVaultRestore, ThreeInstancesEditedInTurnLeaveTheLastOnesState) {
    TempAppData appData;
    Slot slots[3];
    for (int s = 0; s < 3; ++s) {
        // Parameter 2 becomes 0.1, 0.4 and 0.7 in turn. The instances share one vault file, so the
        // 0.7 state is what remains, and restoring brings all three to it.
        setParameterFromEditor(slots[s].session, 2, 0.1f + 0.3f * float(s));
        ASSERT_TRUE(saveToVault(kProductName, slots[s].core.saveState()));
    }
    const std::string last = slots[2].core.saveState();
    EXPECT_EQ(loadFromVault(kProductName), last);
    for (Slot& slot : slots) {
        restoreFromVault(slot.session);
        EXPECT_EQ(slot.core.saveState(), last);
    }
}

TEST(CrashVaultDispatcher, ChunkExchangesSaveTheVaultOnlyWhenTheyWork) {
    TempAppData appData;
    Slot slot;
    const std::string handedOut = chunkOf(slot.instance);
    EXPECT_EQ(loadFromVault(kProductName), handedOut) << "get chunk saves what it hands out";

    Slot other;
    setParameterFromEditor(other.session, 7, 0.9f);
    std::string text = other.core.saveState();
    EXPECT_EQ(dispatcherBody(slot.effect, vst2::kSetChunk, 0, intptr_t(text.size()), text.data(), 0), 1);
    // The vault is compared with the state the receiving instance writes out after loading, not
    // with the text it was handed.
    EXPECT_EQ(loadFromVault(kProductName), slot.core.saveState()) << "a successful load saves";

    const std::string before = loadFromVault(kProductName);
    char junk[] = "not a chunk";
    // Subtracting one leaves out the array's terminating NUL, so 11 bytes are passed.
    EXPECT_EQ(dispatcherBody(slot.effect, vst2::kSetChunk, 0, intptr_t(sizeof junk - 1), junk, 0), 0);
    EXPECT_EQ(loadFromVault(kProductName), before) << "a failed load saves nothing";
}

TEST(CrashVault, ASaveThatCouldNotReplaceTheVaultWaitsAndLandsOnRetry) {
    TempAppData appData;
    const std::filesystem::path vault = vaultFilePath(kProduct);
    // Something in the vault's place that no rename can replace (a folder with a file in it)
    // stands for a reader holding the file open.
    std::filesystem::create_directories(vault / "held");
    PendingVaultSave pending;
    // save returns false both when a state is kept for later and when there is nothing to keep;
    // pending() tells the two apart, as the end of this test shows.
    EXPECT_FALSE(pending.save(kProduct, bigState('a', 1000)));
    EXPECT_TRUE(pending.pending());
    EXPECT_FALSE(pending.retry());
    EXPECT_FALSE(pending.save(kProduct, bigState('b', 1000))) << "a newer state replaces the waiting one";
    EXPECT_TRUE(pending.pending());

    std::filesystem::remove_all(vault);
    // Only the newest state was kept, so this retry writes 'b' and the earlier 'a' never reaches
    // the file.
    EXPECT_TRUE(pending.retry());
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(loadFromVault(kProduct), bigState('b', 1000));
    EXPECT_TRUE(pending.retry()) << "nothing left to retry";
    EXPECT_EQ(filesIn(vault.parent_path()).size(), 1u) << "no temporary file of the failed saves stays";

    // Nothing to save, or nowhere to save it: nothing waits.
    EXPECT_FALSE(pending.save(kProduct, ""));
    EXPECT_FALSE(pending.pending());
    unsetenv("APPDATA");
    EXPECT_FALSE(pending.save(kProduct, bigState('c', 100)));
    EXPECT_FALSE(pending.pending());
}

TEST(CrashVault, ALoadRemovesTemporariesOfSavesCutShortAndNothingElse) {
    TempAppData appData;
    ASSERT_TRUE(saveToVault(kProduct, kChunkV2));
    const std::filesystem::path folder = vaultFilePath(kProduct).parent_path();
    // The stream closes at the end of its statement, before the time is set; a write afterwards
    // would make the file look new again.
    const auto write = [&](const char* name, std::chrono::minutes age) {
        std::ofstream(folder / name) << "partial";
        std::filesystem::last_write_time(folder / name, std::filesystem::file_time_type::clock::now() - age);
    };
    write("OrvaneZephyl_session.chnk.4242.17.3.tmp", std::chrono::minutes(90)); // a save cut short
    write("OrvaneZephyl_session.chnk.4243.18.0.tmp", std::chrono::minutes(0));  // a save running now
    write("OtherProduct_session.chnk.1.1.1.tmp", std::chrono::minutes(90));     // not ours
    write("notes.tmp", std::chrono::minutes(90));
    // The load itself does the cleaning and must still return the vault's text. Of the four extra
    // files, only the one that carries this product's name and is 90 minutes old may go.
    EXPECT_EQ(loadFromVault(kProduct), kChunkV2);
    std::vector<std::filesystem::path> left = filesIn(folder);
    // Directory order is unspecified, so the names are sorted to match the list below, where
    // uppercase letters come before lowercase ones.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::filesystem::path>{"OrvaneZephyl_session.chnk",
                                                        "OrvaneZephyl_session.chnk.4243.18.0.tmp",
                                                        "OtherProduct_session.chnk.1.1.1.tmp", "notes.tmp"}));
}
