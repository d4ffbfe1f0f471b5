#pragma once
// CrashVault: a copy of the plug-in's latest state chunk on disk, independent of the host's
// project, for the editor's RECOVER button. One file per user, shared by every instance in every
// host: APPDATA/OrvaneAudio/CrashVault/<product>_session.chnk. The most recent complete save of
// any instance wins.
//
// A save never rewrites the vault in place: it writes a temporary file next to it and then
// replaces the vault in one step, so a host that dies in the middle of a save (the very moment
// the vault exists for) still leaves the previous complete state, and concurrent saves from
// several instances or processes never mix. The temporary file reaches the disk before the
// replace; temporary files a save cut short left behind (older than a minute) are removed at each
// load and at the first save of a process. All functions run on the user-interface thread and fail silently.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zephyl {

constexpr int kRestoredTicks = 120;               // "RESTORED" shown for three seconds of 25 ms editor ticks
constexpr std::uintmax_t kVaultMinimumBytes = 17; // 16 bytes or less counts as no backup

// The vault file for a product name; creates both folder levels when missing. Empty when
// APPDATA is not set or the name is empty.
std::filesystem::path vaultFilePath(const std::string& productName);

// Replaces the vault with the chunk text as raw bytes (no terminator, no line-end translation).
// False when a text is empty, the path is empty or the new file could not be written completely;
// the previous vault file is then left as it was.
bool saveToVault(const std::string& productName, const std::string& chunkText);

// A save that stays until it lands. A save that could not replace the vault (a program holding it
// open without delete sharing, a virus scanner) keeps its text; retry() tries it again, from the
// editor's next timer tick or the host's next chunk call, until it lands. A newer save replaces
// the text waiting. The caller keeps one per editor session. User-interface thread.
class PendingVaultSave {
  public:
    // Saves chunkText now; true when it landed. When it did not, it stays pending (unless there
    // is nothing to save or nowhere to save it: an empty text or name, no APPDATA).
    bool save(const std::string& productName, const std::string& chunkText);
    // Tries the waiting save again; true when nothing is pending afterwards.
    bool retry();
    bool pending() const { return !text_.empty(); }

  private:
    bool attempt();
    std::string product_;
    std::string text_;
};

// True when the vault file exists and holds more than 16 bytes.
bool vaultHasBackup(const std::string& productName);

// The whole vault file as raw bytes; empty when it cannot be read.
std::string loadFromVault(const std::string& productName);

} // namespace zephyl
