#pragma once
// The update checker's settings and install location: the identity the update client is built
// with, settings.ini section "Updates", the plug-in's module path and folder, and the release-URL
// override that replaces the release host for the manifest and the updater download. Everything
// is read afresh through the OS services at each call; nothing here is ever written. Any thread.

#include "zephyl_version.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zephyl::update {

constexpr const char* kProductName = "OrvaneZephyl";
constexpr const char* kInstalledVersion = ZEPHYL_VERSION_STRING; // the build's one version
constexpr uint32_t kInstalledBuild = 20261224;

constexpr const char* kManifestPath = "/tarnwick/orvane-release/main/version_manifest.json";
constexpr const char* kUpdaterDownloadPath = "/tarnwick/orvane-release/main/precompiled/OrvaneUpdater.exe";
constexpr const char* kUpdaterFileName = "OrvaneUpdater.exe";
constexpr const char* kUserAgent = "OrvaneAudioSuite/1.0";
constexpr const char* kDefaultVstFolder = "C:\\Program Files\\VstPlugins";
constexpr const char* kDefaultPublisherName = "Orvane Audio";
// The maker's signing certificate's subject, as the OS services spell it (X.500 text in the
// certificate's own order).
constexpr const char* kDefaultPublisherSubject = "O=Orvane Audio, CN=Orvane Audio";

// The developer's scratch folder and the files in it, consulted only in developer mode.
constexpr const char* kDeveloperManifest = "d:\\SkyloftScratch\\version_manifest.json";
constexpr const char* kDeveloperUrlFile = "d:\\SkyloftScratch\\releases\\public_url.txt";
constexpr const char* kDeveloperUpdater = "d:\\SkyloftScratch\\OrvaneUpdater.exe";

// A path from UTF-8 text (paths and settings are UTF-8 throughout).
std::filesystem::path pathFromUtf8(const std::string& text);

// "AutoCheck": false only for a value the profile-integer read gives as 0; on when the
// application-data folder cannot be resolved.
bool readAutoCheck();

// The plug-in's module file: the module found by code address, else "VstDir" (when it names an
// existing file-system object) or "C:\Program Files\VstPlugins", a backslash, "OrvaneZephyl.dll".
std::string resolveModulePath();

// The module path up to, not including, its last backslash or forward slash; taken whole when it
// has neither.
std::string pluginFolder(const std::string& modulePath);

// The first line of a text file, at most 511 bytes, without trailing CR, LF and spaces; empty
// when the file is missing or that leaves nothing.
std::string firstLineOf(const std::filesystem::path& file);

// The release-URL override: "TunnelUrl" unchanged, else the first line of release_url.txt in the
// maker's folder, else (developer mode only) the first line of the developer's URL file; empty
// when none applies. Outside developer mode only an https URL counts: a tunnel or file naming
// plain http (or anything else) is passed over as if it were absent.
std::string releaseUrlOverride();

// Where releases come from and who signs them, section "Updates" of settings.ini: "ReleaseHost"
// (a host name serving the release repository's raw files over HTTPS, default empty: no release
// host), "PortalPage" and "RepositoryPage" (web pages opened in the browser, default empty: none),
// "PublisherName" (the signer's display name an updater must carry, default "Orvane Audio") and
// "PublisherSubject" (the whole subject of that signer's certificate, default the maker's), both
// required, so that a certificate named like the maker but issued to someone else is refused.
struct ReleaseSettings {
    std::string releaseHost;
    std::string portalPage;
    std::string repositoryPage;
    std::string publisherName = kDefaultPublisherName;
    std::string publisherSubject = kDefaultPublisherSubject;
};
ReleaseSettings readReleaseSettings();

} // namespace zephyl::update
