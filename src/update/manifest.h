#pragma once
// The release manifest: fetching it (fetchText), the tolerant field extractor (jsonField), this
// plug-in's entry (parseManifestEntry), the version comparison, storing an accepted entry in the
// update client (applyManifest) and the whole check over its three sources (runCheck). The
// manifest is outside input: every reader stays inside the text it was given.

#include "update/update_client.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zephyl::update {

// A manifest body larger than this is a failed fetch.
constexpr size_t kMaxManifestBytes = size_t(1) << 20;

struct FetchedText {
    bool ok = false;       // status 200 and a non-empty body within the bound
    bool timedOut = false; // the bounds' deadline ended the request
    std::string body;
};

using OrvaneUpdateShield::WorkBounds;

// One GET with the manifest's user agent, the default proxy, 2000 ms time-outs, a request to
// caches to refresh, and the bounds' deadline and cancel flag. Blocks up to the time-outs and
// the deadline; any thread.
FetchedText fetchText(const std::string& url, const WorkBounds& bounds = {});

enum class JsonKind { String, Object, Number };

// The raw text of the first member named `key` of the JSON object `text`: a string's contents
// with its escapes as written, an object with its braces, or a number's text; empty when absent
// or of another kind.
std::string jsonField(std::string_view text, std::string_view key, JsonKind kind);

struct ManifestEntry {
    std::string version;
    uint32_t build = 0;
    std::string url;
    std::string notes;
};

// The entry of `productName` under "plugins", when its version and url are non-empty and its
// build is 1 to 10 decimal digits worth 1..4294967295.
std::optional<ManifestEntry> parseManifestEntry(std::string_view body, std::string_view productName);

// A dotted version as three numbers: leading "v", "V" and spaces skipped, missing parts 0,
// anything after the third part (or after a character that is neither digit nor separating dot)
// ignored.
struct VersionNumber {
    uint32_t parts[3] = {0, 0, 0};
};
VersionNumber parseVersion(std::string_view text);
// Negative, zero or positive as a is older than, equal to or newer than b.
int compareVersions(std::string_view a, std::string_view b);

// A higher remote build is an update; otherwise the versions decide.
bool isUpdateAvailable(uint32_t installedBuild, std::string_view installedVersion, uint32_t remoteBuild,
                       std::string_view remoteVersion);

using OrvaneUpdateShield::OrvaneUpdateClient;

// Parses `body` for `productName`; if the client is still alive and the bounds not cancelled,
// stores an accepted entry and the new state. True when the entry was stored or the client is
// gone or cancelled (nothing more to do); false when parsing failed (the stored result stays).
// `client` is dereferenced only while the guard says it is alive. Any thread.
bool applyManifest(OrvaneUpdateClient* client, OrvaneUpdateClient::LifeGuard& guard,
                   std::string_view productName, uint32_t installedBuild, std::string_view body,
                   const WorkBounds& bounds = {});

// The whole check: the developer copy (developer mode only), the release-URL override, then
// "https://" + host + path, all within the bounds' deadline; when the last source fails, the
// state becomes check failed (timed out when the deadline ended it); a cancelled check writes
// nothing. Works on copies and the shared guard only, so it may outlive the client. Blocks on
// the network up to the deadline; any thread.
void runCheck(OrvaneUpdateClient* client, const std::shared_ptr<OrvaneUpdateClient::LifeGuard>& lifeGuard,
              const std::string& productName, uint32_t installedBuild, const std::string& host,
              const std::string& path, const WorkBounds& bounds = {});

} // namespace zephyl::update
