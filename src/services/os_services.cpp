/*
 * Chooses the process-wide services object and derives the settings location and the developer
 * switch through it. One atomic pointer holds the installed services; while it is null, the
 * platform's own answer, so an installed replacement also redirects the paths below.
 */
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

bool developerModeEnabled() {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return false;
    // A missing file, section or key yields the fallback 0, hence off.
    return osServices().profileInt(settings, "Developer", "DeveloperMode", 0) == 1;
}

} // namespace zephyl
