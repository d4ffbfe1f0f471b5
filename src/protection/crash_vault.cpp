#include "protection/crash_vault.h"

#include "protection/protection_os.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace zephyl {

namespace {
namespace fs = std::filesystem;

// A name no other save uses at the same time: same folder (so the replace stays on one volume
// and is a rename), this process, this thread and a per-process sequence number.
fs::path temporaryPathFor(const fs::path& vault) {
    static std::atomic<uint64_t> sequence{0};
    // Relaxed order is enough: callers only need different numbers, and no other data is published
    // through the counter.
    const uint64_t n = sequence.fetch_add(1, std::memory_order_relaxed);
    fs::path temporary = vault;
    temporary += "." + std::to_string(currentProcessId()) + "." + std::to_string(currentThreadId()) + "." +
                 std::to_string(n) + ".tmp";
    return temporary;
}

// A save takes milliseconds: a temporary file of ours older than this was left by a save that was
// cut short (the host died), never by one still running.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

// Removes the vault's temporary files (vault name + "." ... ".tmp") older than a minute.
void removeStaleTemporaries(const fs::path& vault) {
    const std::wstring prefix = vault.filename().wstring() + L".";
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(vault.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::wstring name = it->path().filename().wstring();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, L".tmp") != 0)
            continue;
        std::error_code ignored;
        const auto written = fs::last_write_time(it->path(), ignored);
        if (!ignored && now - written > kStaleTemporaryAge) fs::remove(it->path(), ignored);
    }
}

// The vault's path; a load, and the first save of a process, also clear up after saves cut short.
fs::path vaultInUse(const std::string& productName, bool loading) {
    static std::atomic<bool> swept{false};
    const fs::path vault = vaultFilePath(productName);
    if (!vault.empty() && (loading || !swept.exchange(true))) removeStaleTemporaries(vault);
    return vault;
}

} // namespace

fs::path vaultFilePath(const std::string& productName) {
    if (productName.empty()) return {};
    const fs::path appData = appDataFolder();
    if (appData.empty()) return {};
    const fs::path folder = appData / "OrvaneAudio" / "CrashVault";
    std::error_code ignored;
    // A failure here still returns a path; opening the file then fails and the caller answers
    // false.
    fs::create_directories(folder, ignored);
    // Widened character by character: the product name is plain ASCII.
    fs::path file = folder;
    file /= fs::path(std::wstring(productName.begin(), productName.end()) + L"_session.chnk");
    return file;
}

bool saveToVault(const std::string& productName, const std::string& chunkText) {
    if (productName.empty() || chunkText.empty()) return false;
    const fs::path vault = vaultInUse(productName, false);
    if (vault.empty()) return false;
    const fs::path temporary = temporaryPathFor(vault);
    if (writeFileDurably(temporary, chunkText) && replaceFileAtomically(temporary, vault)) return true;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

bool vaultHasBackup(const std::string& productName) {
    const fs::path vault = vaultFilePath(productName);
    if (vault.empty()) return false;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(vault, error);
    // On failure file_size returns the largest uintmax_t, which would pass the size test, so the
    // error must be checked too.
    return !error && size >= kVaultMinimumBytes;
}

std::string loadFromVault(const std::string& productName) {
    const fs::path vault = vaultInUse(productName, true);
    if (vault.empty()) return {};
    std::string text;
    if (!readFileShared(vault, text)) return {};
    return text;
}

bool PendingVaultSave::save(const std::string& productName, const std::string& chunkText) {
    product_ = productName;
    text_ = chunkText;
    return attempt();
}

bool PendingVaultSave::retry() {
    if (pending()) attempt();
    return !pending();
}

bool PendingVaultSave::attempt() {
    const bool landed = saveToVault(product_, text_);
    // Nothing to wait for once it landed, or when there is nothing or nowhere to save.
    if (landed || product_.empty() || text_.empty() || vaultFilePath(product_).empty()) {
        product_.clear();
        text_.clear();
    }
    return landed;
}

} // namespace zephyl
