#include "protection/crash_vault.h"

#include "protection/protection_os.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zephyl {

namespace {
namespace fs = std::filesystem;

// A name no other save uses at the same time: same folder (so the replace stays on one volume
// and is a rename), this process, this thread and a per-process sequence number.
fs::path temporaryPathFor(const fs::path& vault) {
    static std::atomic<uint64_t> sequence{0};
    const uint64_t n = sequence.fetch_add(1, std::memory_order_relaxed);
    fs::path temporary = vault;
    temporary += "." + std::to_string(currentProcessId()) + "." + std::to_string(currentThreadId()) + "." +
                 std::to_string(n) + ".tmp";
    return temporary;
}

bool writeWhole(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    const bool written = out.good();
    out.close();
    return written && !out.fail();
}
} // namespace

fs::path vaultFilePath(const std::string& productName) {
    if (productName.empty()) return {};
    const fs::path appData = appDataFolder();
    if (appData.empty()) return {};
    const fs::path folder = appData / "OrvaneAudio" / "CrashVault";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // Widened character by character: the product name is plain ASCII.
    fs::path file = folder;
    file /= fs::path(std::wstring(productName.begin(), productName.end()) + L"_session.chnk");
    return file;
}

bool saveToVault(const std::string& productName, const std::string& chunkText) {
    if (productName.empty() || chunkText.empty()) return false;
    const fs::path vault = vaultFilePath(productName);
    if (vault.empty()) return false;
    const fs::path temporary = temporaryPathFor(vault);
    if (writeWhole(temporary, chunkText) && replaceFileAtomically(temporary, vault)) return true;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

bool vaultHasBackup(const std::string& productName) {
    const fs::path vault = vaultFilePath(productName);
    if (vault.empty()) return false;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(vault, error);
    return !error && size >= kVaultMinimumBytes;
}

std::string loadFromVault(const std::string& productName) {
    const fs::path vault = vaultFilePath(productName);
    if (vault.empty()) return {};
    std::ifstream in(vault, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace zephyl
