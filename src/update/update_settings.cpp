#include "update/update_settings.h"

#include "services/http_client.h"
#include "services/os_services.h"

#include <fstream>
#include <system_error>

namespace zephyl::update {

namespace {

constexpr const char* kSection = "Updates";

std::string settingString(const char* key, const std::string& fallback, size_t maxChars) {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return fallback;
    return osServices().profileString(settings, kSection, key, fallback, maxChars);
}

bool pathExists(const std::filesystem::path& path) {
    // The error_code overload reports a failed query as false instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

} // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
    // Going through u8string makes the path read the bytes as UTF-8; a plain string would be taken
    // in the platform's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool readAutoCheck() {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return true;
    return osServices().profileInt(settings, kSection, "AutoCheck", 1) != 0;
}

std::string resolveModulePath() {
    std::string path = osServices().pluginModulePath();
    if (!path.empty()) return path;
    std::string folder = settingString("VstDir", "", 259);
    // A configured folder counts only if it exists. The default that replaces it is not tested, so
    // the returned path may name no file.
    if (folder.empty() || !pathExists(pathFromUtf8(folder))) folder = kDefaultVstFolder;
    return folder + "\\" + kProductName + ".dll";
}

std::string pluginFolder(const std::string& modulePath) {
    const size_t cut = modulePath.find_last_of("\\/");
    // "D:\Vst\A.dll" gives "D:\Vst"; a name without a separator comes back unchanged.
    return cut == std::string::npos ? modulePath : modulePath.substr(0, cut);
}

std::string firstLineOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    char buffer[511];
    // A short file sets the stream's fail state, but gcount still tells how much was read. A first
    // line beyond 511 bytes is cut there. "abc \r\nxyz" gives "abc".
    in.read(buffer, sizeof(buffer));
    std::string line(buffer, static_cast<size_t>(in.gcount()));
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::string releaseUrlOverride() {
    const bool developer = developerModeEnabled();
    const std::filesystem::path folder = makerDataFolder();
    if (!folder.empty()) {
        std::string tunnel = settingString("TunnelUrl", "", 511);
        if (transportAllowed(tunnel, developer)) return tunnel;
        std::string fromFile = firstLineOf(folder / "release_url.txt");
        if (transportAllowed(fromFile, developer)) return fromFile;
    }
    if (developer) return firstLineOf(pathFromUtf8(kDeveloperUrlFile));
    return {};
}

ReleaseSettings readReleaseSettings() {
    ReleaseSettings s;
    s.releaseHost = settingString("ReleaseHost", "", 255);
    s.portalPage = settingString("PortalPage", "", 1023);
    s.repositoryPage = settingString("RepositoryPage", "", 1023);
    s.publisherName = settingString("PublisherName", kDefaultPublisherName, 255);
    s.publisherSubject = settingString("PublisherSubject", kDefaultPublisherSubject, 1023);
    return s;
}

} // namespace zephyl::update
