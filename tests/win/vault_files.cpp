// The crash vault's Windows file calls under wine: wide paths, the atomic replace, a host
// process killed in the middle of its saves, and saves while another process reads the vault.

#include "shield_support.h"

#include "protection/crash_vault.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace zephyl;
using shieldtest::readAll;
using shieldtest::TempAppData;

namespace {

// The name goes into the vault's file name: the wide-path test expects OrvaneZephyl_session.chnk.
constexpr const char* kProduct = "OrvaneZephyl";

// Repeating one tag makes a mix of two saves unequal to either, and the closing colon is lost if
// the end is cut off. The prefix and colon add 17 bytes, so bytes = 100 gives 117.
std::string bigState(char tag, size_t bytes) {
    return "ORVANEZEPHYL_V2:" + std::string(bytes, tag) + ":";
}

// The child half of the kill test: saves two large states in turn until it is terminated.
constexpr const wchar_t* kChildVariable = L"ZEPHYL_VAULT_SAVE_LOOP";

// With no buffer the call returns the size it needs, 2 for "1" with its terminator, and 0 when the
// variable is unset.
bool isSaveLoopChild() {
    return GetEnvironmentVariableW(kChildVariable, nullptr, 0) > 0;
}

// The caller owns both returned handles. If the process can't start, the struct stays zeroed and
// hProcess is null.
PROCESS_INFORMATION startSaveLoopChild() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=VaultChild.SaveLoop";
    SetEnvironmentVariableW(kChildVariable, L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence data() on a local string. The null
    // environment gives the child a copy of this process's own, with the loop variable in it.
    CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // Cleared again, or this process's own VaultChild.SaveLoop would loop forever instead of
    // skipping.
    SetEnvironmentVariableW(kChildVariable, nullptr);
    return process;
}

size_t regularFilesIn(const std::filesystem::path& folder) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file();
    return files;
}

} // namespace

// Runs only as the child of AHostKilledDuringSavesLeavesOneCompleteState.
TEST(VaultChild, SaveLoop) {
    if (!isSaveLoopChild()) GTEST_SKIP() << "runs as a child process only";
    // The lengths differ as well as the tags, so a short state followed by the tail of the long
    // one matches neither.
    const std::string a = bigState('a', 3 << 20);
    const std::string b = bigState('b', 2 << 20);
    for (;;) {
        saveToVault(kProduct, b);
        saveToVault(kProduct, a);
    }
}

TEST(CrashVaultWindows, WidePathsRoundTrip) {
    TempAppData appData;
    // Code page 1252 holds the accented letters but not the two Japanese characters, so a path
    // narrowed to it would lose part of the name.
    const std::filesystem::path wide = appData.root / L"Pr\u00F6j\u00EBct \u65E5\u672C";
    std::filesystem::create_directories(wide);
    SetEnvironmentVariableW(L"APPDATA", wide.c_str());
    const std::string text = "ORVANEZEPHYL_V1:12:0.5,0.25\r\n\x1A\0tail";
    ASSERT_TRUE(saveToVault(kProduct, text));
    EXPECT_EQ(vaultFilePath(kProduct), wide / "OrvaneAudio" / "CrashVault" / "OrvaneZephyl_session.chnk");
    // A text-mode read would also take \x1A as the end of the file.
    EXPECT_EQ(loadFromVault(kProduct), text) << "raw bytes, no line-end translation";
    EXPECT_TRUE(vaultHasBackup(kProduct));
}

TEST(CrashVaultWindows, ReplacingKeepsOneFileAndTheLastState) {
    TempAppData appData;
    for (char tag : {'x', 'y', 'z'})
        ASSERT_TRUE(saveToVault(kProduct, bigState(tag, 100000)));
    EXPECT_EQ(loadFromVault(kProduct), bigState('z', 100000));
    const size_t files = regularFilesIn(appData.vaultFolder());
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

TEST(CrashVaultWindows, WithoutAppDataNothingHappens) {
    TempAppData appData;
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    EXPECT_FALSE(saveToVault(kProduct, bigState('a', 100)));
    EXPECT_FALSE(vaultHasBackup(kProduct));
    EXPECT_EQ(loadFromVault(kProduct), "");
}

TEST(CrashVaultWindows, AHostKilledDuringSavesLeavesOneCompleteState) {
    TempAppData appData;
    const std::string a = bigState('a', 3 << 20);
    const std::string b = bigState('b', 2 << 20);
    // Gives the vault a write time to compare, and a complete state to find should the child die
    // before its first replace.
    ASSERT_TRUE(saveToVault(kProduct, a));
    const std::filesystem::path vault = vaultFilePath(kProduct);
    for (int round = 0; round < 3; ++round) {
        PROCESS_INFORMATION child = startSaveLoopChild();
        ASSERT_NE(child.hProcess, nullptr);
        // Wait until the child has replaced the vault at least once, then let it run a little.
        const auto start = std::filesystem::last_write_time(vault);
        // The second condition ends the wait if the child exits on its own.
        while (std::filesystem::last_write_time(vault) == start &&
               WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT)
            Sleep(1);
        // The pauses are 7, 18 and 29 ms, so the kills don't all come after the same delay.
        Sleep(static_cast<DWORD>(7 + 11 * round));
        TerminateProcess(child.hProcess, 9);
        // TerminateProcess can return before the process is gone, and until then its open files
        // could still affect the load.
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        const std::string left = loadFromVault(kProduct);
        EXPECT_TRUE(left == a || left == b) << "round " << round << ": " << left.size() << " bytes";
    }
}

TEST(CrashVaultWindows, SavesWhileTheVaultIsOpenNeverTearIt) {
    TempAppData appData;
    const std::string first = bigState('r', 200000);
    ASSERT_TRUE(saveToVault(kProduct, first));
    std::ifstream reader(vaultFilePath(kProduct), std::ios::binary); // another instance is reading
    // The save may fail while the reader is open; true must go with the new state and false with
    // the old one intact.
    const bool saved = saveToVault(kProduct, bigState('s', 300000));
    reader.close();
    const std::string now = loadFromVault(kProduct);
    EXPECT_TRUE(saved ? now == bigState('s', 300000) : now == first) << now.size() << " bytes";
    ASSERT_TRUE(saveToVault(kProduct, bigState('t', 1000)));
    EXPECT_EQ(loadFromVault(kProduct), bigState('t', 1000));
}

TEST(CrashVaultWindows, SavesHeldOffByAReaderWaitAndLandOnceItLetsGo) {
    TempAppData appData;
    ASSERT_TRUE(saveToVault(kProduct, bigState('r', 1000)));
    const std::filesystem::path vault = vaultFilePath(kProduct);
    // Another program reads the vault with the usual sharing (no delete sharing): no replace can
    // land while it holds the file.
    const HANDLE reader = CreateFileW(vault.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    PendingVaultSave pending;
    EXPECT_FALSE(pending.save(kProduct, bigState('s', 1000)));
    EXPECT_FALSE(pending.retry()) << "a timer tick while the reader still holds it";
    // 't' takes the place of the waiting 's', so the retry after the reader closes lands 't'.
    EXPECT_FALSE(pending.save(kProduct, bigState('t', 1000)));
    EXPECT_TRUE(pending.pending());
    // The vault's own reader shares delete access, so it works meanwhile and holds nothing off.
    EXPECT_EQ(loadFromVault(kProduct), bigState('r', 1000));
    CloseHandle(reader);

    EXPECT_TRUE(pending.retry());
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(loadFromVault(kProduct), bigState('t', 1000)) << "the newest waiting state landed";
    const size_t files = regularFilesIn(appData.vaultFolder());
    EXPECT_EQ(files, 1u) << "no temporary file of the held-off saves stays";
}

TEST(CrashVaultWindows, TheVaultsOwnReaderNeverHoldsOffASave) {
    TempAppData appData;
    ASSERT_TRUE(saveToVault(kProduct, bigState('a', 1 << 20)));
    std::atomic<bool> stop{false};
    std::thread reading([&] {
        while (!stop.load())
            loadFromVault(kProduct);
    });
    int landed = 0;
    // Tags run from 'b' to 'u' and start over at i = 20, so neighbouring saves differ.
    for (int i = 0; i < 50; ++i)
        landed += saveToVault(kProduct, bigState(static_cast<char>('b' + i % 20), 1 << 20));
    stop = true;
    // The thread uses stop by reference, and destroying a std::thread that is still joinable ends
    // the process, so the loop above has no ASSERT that could return early.
    reading.join();
    EXPECT_EQ(landed, 50);
}
