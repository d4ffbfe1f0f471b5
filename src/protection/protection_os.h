#pragma once
// The few operating-system services the host shield and the crash vault need, as plain values.
// Windows implements them in the platform layer; the native build implements them with POSIX
// calls so the shield's and the vault's logic is tested on Linux.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace zephyl {

// Opens APPDATA/OrvaneAudio/CrashReports/host_shield_log.txt for appending in text mode,
// creating both folders first (existing folders are fine). Null when APPDATA is unset, too long,
// or the file cannot be opened. Works from process-wide static path buffers and allocates
// nothing beyond the file stream, so it stays usable after a stack overflow; the caller must
// hold the shield's busy flag. Any thread.
std::FILE* openShieldLog();

// Local wall-clock time for log records. Any thread; no allocation.
std::tm localTimeNow();

// Identifier of the calling thread as the system reports it in fault records. Any thread.
uint32_t currentThreadId();

// Identifier of the calling process. Any thread.
uint32_t currentProcessId();

// The folder the environment variable APPDATA names (read with room for 260 characters), or an
// empty path when it is unset. User-interface thread.
std::filesystem::path appDataFolder();

// Writes bytes into file (created, or emptied first) and pushes them to the disk before it
// closes, so a rename that publishes the file afterwards never publishes a name without its data
// (a power cut otherwise can leave an empty file). False unless every byte was written and
// flushed. Any thread.
bool writeFileDurably(const std::filesystem::path& file, const std::string& bytes);

// The whole file into out, opened so that a writer may replace or delete it meanwhile (delete
// sharing on Windows): a reader never makes another instance's save fail. False when it cannot
// be opened or read. Any thread.
bool readFileShared(const std::filesystem::path& file, std::string& out);

// Replaces target by source in one step: afterwards target is either its previous content or the
// complete content of source, also for a reader in another process and after the writer dies.
// Source and target are in the same folder. False (source left in place) on failure.
bool replaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace zephyl
