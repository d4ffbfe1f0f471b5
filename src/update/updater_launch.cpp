/*
 * Picks the updater executable to run, or fetches one, and hands it to the shell. launchUpdater
 * drives the rest: it tries the places on disk in order, falls back to a download, and ends at a
 * web page when neither yields a file. Every route to the updater launch passes through
 * updaterVerified with the same publisher name, and an empty path stands for "no updater" from one
 * step to the next.
 */
#include "update/updater_launch.h"

#include "services/http_client.h"
#include "services/os_services.h"
#include "update/update_settings.h"

#include <cctype>
#include <fstream>
#include <system_error>

namespace zephyl::update {

namespace {

// The backslash is part of the four characters compared, so the whole last folder name must be
// Dev: "C:\Plug\DEV" matches, "C:\MyDev" does not, and neither does a path with a trailing
// backslash.
bool endsWithDevFolder(const std::string& folder) {
    // size() is unsigned: for "C:" the subtraction below would wrap and substr would throw.
    if (folder.size() < 4) return false;
    const std::string tail = folder.substr(folder.size() - 4);
    return tail[0] == '\\' && std::tolower(static_cast<unsigned char>(tail[1])) == 'd' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'e' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 'v';
}

// Lowercases text but not prefix, so the prefix must be passed in lower case.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool regularFile(const std::filesystem::path& file) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(file, ignored);
}

} // namespace

std::vector<std::filesystem::path> updaterCandidates(const std::string& pluginFolder, bool developerMode) {
    std::vector<std::filesystem::path> out;
    // An empty folder is skipped because it would give "\OrvaneUpdater.exe", a path at the root of
    // the current drive.
    if (!pluginFolder.empty() && !endsWithDevFolder(pluginFolder))
        out.push_back(pathFromUtf8(pluginFolder + "\\" + kUpdaterFileName));
    out.push_back(pathFromUtf8(std::string(kDefaultVstFolder) + "\\" + kUpdaterFileName));
    if (developerMode) out.push_back(pathFromUtf8(kDeveloperUpdater));
    // Made absolute now, so that the file verified is the file the shell is given (a bare name
    // would be searched for along the system's path).
    std::error_code ignored;
    // If this fails the path is empty, and updaterVerified turns it down as not a regular file.
    out.push_back(std::filesystem::absolute(kUpdaterFileName, ignored));
    out.push_back(pathFromUtf8(std::string("C:\\Program Files\\Common Files\\VST3\\") + kUpdaterFileName));
    return out;
}

bool updaterVerified(const std::filesystem::path& file, const std::string& publisherName) {
    if (publisherName.empty() || !regularFile(file)) return false;
    const TrustVerdict verdict = osServices().verifyTrust(file);
    return verdict.verified && verdict.signerName == publisherName;
}

bool downloadFile(const std::string& url, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    HttpRequest request;
    request.url = url;
    request.userAgent = kUserAgent;
    request.timeouts = {4000, 4000, 10000, 10000};
    size_t written = 0;
    const HttpResponse response = httpClient().send(
        request,
        [&](const char* data, size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
            written += size;
            return static_cast<bool>(out);
        },
        65536, kMaxUpdaterBytes);
    // Closing flushes the last buffered bytes, so a full disk may show up only here; fail() is
    // therefore asked afterwards.
    out.close();
    return response.ok200() && !out.fail() && written > 1024;
}

std::filesystem::path downloadVerifiedUpdater(const std::vector<std::string>& urls,
                                              const std::filesystem::path& target,
                                              const std::string& publisherName) {
    std::filesystem::path partial = target;
    // Appends to the whole name, giving "OrvaneUpdater.exe.download" in the same folder, so the
    // rename stays on one volume.
    partial += ".download";
    std::error_code error;
    for (const std::string& url : urls) {
        const bool good = downloadFile(url, partial) && updaterVerified(partial, publisherName);
        if (good) {
            std::filesystem::rename(partial, target, error);
            if (!error) return target;
        }
        // Reached after a failed download, a failed check or a failed rename, so that the next URL
        // starts without a leftover.
        std::filesystem::remove(partial, error);
    }
    return updaterVerified(target, publisherName) ? target : std::filesystem::path();
}

std::string updaterCommandLine(const std::string& pluginFolder, const std::string& hostProgram) {
    std::string line;
    if (!pluginFolder.empty()) line += " --seed-dir \"" + pluginFolder + "\"";
    if (!hostProgram.empty()) line += " --relaunch \"" + hostProgram + "\"";
    return line;
}

bool openWebPage(void* owner, const std::string& url) {
    if (!startsWithNoCase(url, "https://") || url.size() <= 8) return false;
    return osServices().shellExecute(owner, "open", url, "");
}

void launchUpdater(void* owner, const std::string& modulePath) {
    const ReleaseSettings settings = readReleaseSettings();
    const std::string folder = pluginFolder(modulePath);

    std::filesystem::path updater;
    for (const std::filesystem::path& candidate : updaterCandidates(folder, developerModeEnabled())) {
        if (updaterVerified(candidate, settings.publisherName)) {
            updater = candidate;
            break;
        }
    }

    const std::filesystem::path maker = makerDataFolder();
    if (updater.empty() && !maker.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(maker, ignored);
        std::vector<std::string> urls;
        const std::string base = releaseUrlOverride();
        if (!base.empty()) urls.push_back(base + "/precompiled/" + kUpdaterFileName);
        if (!settings.releaseHost.empty())
            urls.push_back("https://" + settings.releaseHost + kUpdaterDownloadPath);
        // The maker's folder is not itself a candidate, so an updater kept there from an earlier
        // run is used only after the download has been tried again.
        updater = downloadVerifiedUpdater(urls, maker / kUpdaterFileName, settings.publisherName);
    }

    if (updater.empty()) {
        openWebPage(owner, settings.repositoryPage);
        return;
    }
    OsServices& os = osServices();
    const std::string file = utf8Of(updater);
    const std::string parameters = updaterCommandLine(folder, os.hostProgramPath());
    if (!os.shellExecute(owner, "runas", file, parameters)) os.shellExecute(owner, "open", file, parameters);
}

} // namespace zephyl::update
