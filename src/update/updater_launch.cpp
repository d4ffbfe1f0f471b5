#include "update/updater_launch.h"

#include "services/http_client.h"
#include "services/os_services.h"
#include "update/update_settings.h"

#include <cctype>
#include <chrono>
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
    if (!pluginFolder.empty() && !endsWithDevFolder(pluginFolder))
        out.push_back(pathFromUtf8(pluginFolder + "\\" + kUpdaterFileName));
    out.push_back(pathFromUtf8(std::string(kDefaultVstFolder) + "\\" + kUpdaterFileName));
    if (developerMode) out.push_back(pathFromUtf8(kDeveloperUpdater));
    out.push_back(pathFromUtf8(std::string("C:\\Program Files\\Common Files\\VST3\\") + kUpdaterFileName));
    return out;
}

bool updaterVerified(const std::filesystem::path& file, const PublisherIdentity& publisher) {
    if (publisher.name.empty() || publisher.subject.empty() || !regularFile(file)) return false;
    const TrustVerdict verdict = osServices().verifyTrust(file);
    return verdict.verified && verdict.signerName == publisher.name && verdict.signerSubject == publisher.subject;
}

bool downloadFile(const std::string& url, const std::filesystem::path& path, const WorkBounds& bounds) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    HttpRequest request;
    request.url = url;
    request.userAgent = kUserAgent;
    request.timeouts = {4000, 4000, 10000, 10000};
    request.deadline = bounds.deadline;
    request.cancel = bounds.cancel.get();
    size_t written = 0;
    const HttpResponse response = httpClient().send(
        request,
        [&](const char* data, size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
            written += size;
            return static_cast<bool>(out);
        },
        65536, kMaxUpdaterBytes);
    out.close();
    return response.ok200() && !out.fail() && written > 1024;
}

std::filesystem::path downloadVerifiedUpdater(const std::vector<std::string>& urls,
                                              const std::filesystem::path& target,
                                              const PublisherIdentity& publisher, const WorkBounds& bounds) {
    std::filesystem::path partial = target;
    partial += ".download";
    std::error_code error;
    for (const std::string& url : urls) {
        if (bounds.cancelled()) break;
        const bool good = downloadFile(url, partial, bounds) && updaterVerified(partial, publisher);
        if (good) {
            std::filesystem::rename(partial, target, error);
            if (!error) return target;
        }
        std::filesystem::remove(partial, error);
    }
    return updaterVerified(target, publisher) ? target : std::filesystem::path();
}

PreparedUpdater privateVerifiedCopy(const std::filesystem::path& source, const PublisherIdentity& publisher) {
    const std::filesystem::path maker = makerDataFolder();
    if (maker.empty()) return {};
    const std::filesystem::path runs = maker / "UpdaterRun";
    std::error_code error;
    std::filesystem::create_directories(runs, error);
    // Copies an earlier updater still runs from stay (they are in use); the rest go.
    std::vector<std::filesystem::path> earlier;
    for (std::filesystem::directory_iterator it(runs, error), end; !error && it != end; it.increment(error))
        earlier.push_back(it->path());
    for (const std::filesystem::path& old : earlier)
        std::filesystem::remove_all(old, error);

    // A folder name nobody holds yet: made here, so nothing else can have put a file in it.
    std::filesystem::path folder;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
        const std::filesystem::path candidate = runs / (std::to_string(stamp) + "-" + std::to_string(attempt));
        if (std::filesystem::create_directory(candidate, error) && !error) folder = candidate;
    }
    if (folder.empty()) return {};
    const std::filesystem::path copy = folder / kUpdaterFileName;
    OsServices& os = osServices();
    PreparedUpdater prepared;
    if (std::filesystem::copy_file(source, copy, error) && !error) prepared.hold = os.holdFile(copy);
    // Verified only now, while held: the bytes checked are the bytes that will run.
    if (prepared.hold && updaterVerified(copy, publisher)) {
        prepared.file = copy;
        return prepared;
    }
    if (prepared.hold) os.releaseFileHold(prepared.hold);
    std::filesystem::remove_all(folder, error);
    return {};
}

PreparedUpdater prepareUpdater(const std::string& modulePath, const WorkBounds& bounds) {
    const ReleaseSettings settings = readReleaseSettings();
    const PublisherIdentity publisher{settings.publisherName, settings.publisherSubject};
    const std::string folder = pluginFolder(modulePath);

    std::filesystem::path updater;
    for (const std::filesystem::path& candidate : updaterCandidates(folder, developerModeEnabled())) {
        if (updaterVerified(candidate, publisher)) {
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
        updater = downloadVerifiedUpdater(urls, maker / kUpdaterFileName, publisher, bounds);
    }
    if (updater.empty() || bounds.cancelled() || std::chrono::steady_clock::now() >= bounds.deadline) return {};
    return privateVerifiedCopy(updater, publisher);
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

void launchPrepared(void* owner, PreparedUpdater& prepared, const std::string& modulePath) {
    OsServices& os = osServices();
    if (prepared.file.empty() || !prepared.hold) {
        if (prepared.hold) os.releaseFileHold(prepared.hold);
        prepared = {};
        openWebPage(owner, readReleaseSettings().repositoryPage);
        return;
    }
    const std::string file = utf8Of(prepared.file);
    const std::string parameters = updaterCommandLine(pluginFolder(modulePath), os.hostProgramPath());
    if (!os.shellExecute(owner, "runas", file, parameters)) os.shellExecute(owner, "open", file, parameters);
    // The started updater has its image open by now; the copy may go once it ends.
    os.releaseFileHold(prepared.hold);
    prepared = {};
}

void launchUpdater(void* owner, const std::string& modulePath) {
    PreparedUpdater prepared = prepareUpdater(modulePath);
    launchPrepared(owner, prepared, modulePath);
}

} // namespace zephyl::update
