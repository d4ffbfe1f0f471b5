#include "services/os_services.h"

#include <atomic>

namespace zephyl {

namespace {
std::atomic<OsServices*> gInstalled{nullptr};
} // namespace

OsServices& osServices() {
    OsServices* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : platformOsServices();
}

OsServices* installOsServices(OsServices* services) {
    return gInstalled.exchange(services, std::memory_order_acq_rel);
}

std::filesystem::path makerDataFolder() {
    const std::filesystem::path appData = osServices().appDataFolder();
    // Without this check the result would be a relative path, resolved against the current
    // directory.
    if (appData.empty()) return {};
    return appData / L"OrvaneAudio"; // wide: no code-page conversion on Windows
}

std::filesystem::path settingsFilePath() {
    const std::filesystem::path folder = makerDataFolder();
    if (folder.empty()) return {};
    return folder / L"settings.ini";
}

std::string findProgramOnPath(const std::string& pathList, char separator, const std::string& fileName) {
    size_t start = 0;
    while (start <= pathList.size()) {
        size_t end = pathList.find(separator, start);
        if (end == std::string::npos) end = pathList.size();
        std::string entry = pathList.substr(start, end - start);
        start = end + 1;
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        const std::filesystem::path folder(std::u8string(entry.begin(), entry.end()));
        if (entry.empty() || !folder.is_absolute()) continue;
        const std::filesystem::path candidate = folder / std::u8string(fileName.begin(), fileName.end());
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            const std::u8string text = candidate.u8string();
            return std::string(text.begin(), text.end());
        }
    }
    return {};
}

bool developerModeEnabled() {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return false;
    // A missing file, section or key yields the fallback 0, hence off.
    return osServices().profileInt(settings, "Developer", "DeveloperMode", 0) == 1;
}

} // namespace zephyl
