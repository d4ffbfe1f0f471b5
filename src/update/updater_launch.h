#pragma once
// Finding, downloading and launching the maker's separate updater. Nothing runs unless its
// Authenticode signature verifies and names the publisher identity of settings.ini (the signer's
// display name and its certificate's whole subject); a download goes to a temporary file next
// to its target and replaces the target only once it verified, so a failed or unverified
// download leaves an older updater byte for byte as it was. The updater that runs is a private
// copy, held open so that nobody can change, replace or rename it, verified while held, and
// launched by that same name: what was verified is what runs.
//
// Threads: prepareUpdater blocks on the network and runs on a worker; launchPrepared runs on the
// user-interface thread (the shell and its elevation prompt).

#include "update/update_client.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace zephyl::update {

using OrvaneUpdateShield::PreparedUpdater;
using OrvaneUpdateShield::WorkBounds;

// An updater download larger than this is a failed download.
constexpr size_t kMaxUpdaterBytes = size_t(256) << 20;
// The overall bound of finding, downloading and verifying the updater.
constexpr std::chrono::milliseconds kPrepareDeadline{120000};

// Whom an updater must be signed by: the certificate's display name and whole subject.
struct PublisherIdentity {
    std::string name;
    std::string subject;
};

// The places an updater may already be, in order: next to the plug-in (not when its folder is
// named Dev), the fixed plug-in folder, the developer's folder (developer mode only), the common
// VST3 folder. All absolute: the process's current folder is never one of them.
std::vector<std::filesystem::path> updaterCandidates(const std::string& pluginFolder, bool developerMode);

// True when the file exists, its signature verifies and its signer's display name and subject
// are exactly the identity's (never for an empty name or subject).
bool updaterVerified(const std::filesystem::path& file, const PublisherIdentity& publisher);

// One GET (4000 ms to resolve and connect, 10000 ms to send and receive, no refresh request,
// the bounds' deadline and cancel flag) whose body is written into `path`, created or truncated,
// in pieces of at most 64 KiB. True for status 200 with more than 1024 bytes written.
bool downloadFile(const std::string& url, const std::filesystem::path& path, const WorkBounds& bounds = {});

// Tries the URLs in order, each into a temporary file beside `target` that replaces it only once
// it verified; when all fail, an older `target` that verifies. The updater found, or empty.
std::filesystem::path downloadVerifiedUpdater(const std::vector<std::string>& urls,
                                              const std::filesystem::path& target,
                                              const PublisherIdentity& publisher, const WorkBounds& bounds = {});

// Copies `source` into a new folder of its own under the maker's "UpdaterRun" folder (earlier
// copies no longer in use are removed), holds the copy and verifies it while held. The held,
// verified copy, or empty (nothing held) when any step fails.
PreparedUpdater privateVerifiedCopy(const std::filesystem::path& source, const PublisherIdentity& publisher);

// The updater for the plug-in module at modulePath: the first verified candidate, else a
// verified download into the maker's folder, as a held private copy. Empty when there is none,
// when the bounds ran out or were cancelled. Any thread.
PreparedUpdater prepareUpdater(const std::string& modulePath, const WorkBounds& bounds = {});

// " --seed-dir \"<folder>\"" when the folder is known, then " --relaunch \"<host>\"" when the host
// program is known.
std::string updaterCommandLine(const std::string& pluginFolder, const std::string& hostProgram);

// Opens a web page with the shell's "open" verb; only https pages, so that a setting can never
// make the shell start a program. False when nothing was opened.
bool openWebPage(void* owner, const std::string& url);

// Launches a prepared updater with "runas" and, if the shell reports failure, with "open", then
// lets its hold go; without one (empty), opens the release repository page instead.
// User-interface thread.
void launchPrepared(void* owner, PreparedUpdater& prepared, const std::string& modulePath);

// prepareUpdater then launchPrepared, on the calling thread.
void launchUpdater(void* owner, const std::string& modulePath);

} // namespace zephyl::update
