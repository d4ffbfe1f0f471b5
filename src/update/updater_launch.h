#pragma once
// Finding, downloading and launching the maker's separate updater. Nothing runs unless its
// Authenticode signature verifies and names the publisher identity of settings.ini; a download
// goes to a temporary file next to its target and replaces the target only once it verified, so
// a failed or unverified download leaves an older updater byte for byte as it was. User-interface
// thread (downloads block up to their time-outs).

#include <filesystem>
#include <string>
#include <vector>

namespace zephyl::update {

// An updater download larger than this is a failed download.
constexpr size_t kMaxUpdaterBytes = size_t(256) << 20;

// The places an updater may already be, in order: next to the plug-in (not when its folder is
// named Dev), the fixed plug-in folder, the developer's folder (developer mode only), the
// process's current folder, the common VST3 folder.
std::vector<std::filesystem::path> updaterCandidates(const std::string& pluginFolder, bool developerMode);

// True when the file exists, its signature verifies and its signer's name is exactly
// `publisherName` (never for an empty name).
bool updaterVerified(const std::filesystem::path& file, const std::string& publisherName);

// One GET (4000 ms to resolve and connect, 10000 ms to send and receive, no refresh request)
// whose body is written into `path`, created or truncated, in pieces of at most 64 KiB. True for
// status 200 with more than 1024 bytes written.
bool downloadFile(const std::string& url, const std::filesystem::path& path);

// Tries the URLs in order, each into a temporary file beside `target` that replaces it only once
// it verified; when all fail, an older `target` that verifies. The updater to run, or empty.
std::filesystem::path downloadVerifiedUpdater(const std::vector<std::string>& urls,
                                              const std::filesystem::path& target,
                                              const std::string& publisherName);

// " --seed-dir \"<folder>\"" when the folder is known, then " --relaunch \"<host>\"" when the host
// program is known.
std::string updaterCommandLine(const std::string& pluginFolder, const std::string& hostProgram);

// Opens a web page with the shell's "open" verb; only https pages, so that a setting can never
// make the shell start a program. False when nothing was opened.
bool openWebPage(void* owner, const std::string& url);

// The updater launch for the plug-in module at modulePath: the first verified candidate, else a
// verified download into the maker's folder, launched with "runas" and, if the shell reports
// failure, with "open"; without a verified updater, the release repository page instead.
void launchUpdater(void* owner, const std::string& modulePath);

} // namespace zephyl::update
