#include "update/manifest.h"

#include "services/http_client.h"
#include "services/os_services.h"
#include "update/update_settings.h"

#include <ctime>
#include <fstream>
#include <system_error>

namespace zephyl::update {

namespace {

using OrvaneUpdateShield::UpdateState;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipSpace(std::string_view text, size_t i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// The end of the value starting at `i`: the index of the "," or "}" that ends it at depth 0
// outside a string, or npos when the walk leaves the text or closes more than it opened.
size_t valueEnd(std::string_view text, size_t i) {
    // Braces and brackets share one depth count, and those inside strings do not count. In
    // {"a":1},"b" the inner "}" brings the depth back to 0 and the comma after it is the end.
    bool inString = false;
    long depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, if any, is skipped by the loop's step
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (depth == 0 && (c == ',' || c == '}')) {
            return i;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth < 0) return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

bool readFileBounded(const std::filesystem::path& file, size_t minBytes, size_t maxBytes, std::string& out) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory. A
    // read that comes up short counts as failure too.
    if (error || size < minBytes || size > maxBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<size_t>(in.gcount()) == size;
}

std::string timeStamp() {
    return std::to_string(static_cast<long long>(std::time(nullptr)));
}

} // namespace

FetchedText fetchText(const std::string& url, const WorkBounds& bounds) {
    HttpRequest request;
    request.url = url;
    request.userAgent = kUserAgent;
    request.timeouts = {2000, 2000, 2000, 2000};
    request.refresh = true;
    request.deadline = bounds.deadline;
    request.cancel = bounds.cancel.get();
    HttpResponse response = sendForText(httpClient(), request, kMaxManifestBytes);
    FetchedText result;
    result.timedOut = response.error == HttpError::TimedOut;
    result.ok = response.ok200() && !response.body.empty();
    if (result.ok) result.body = std::move(response.body);
    return result;
}

// Walks the members of the outermost object only: valueEnd steps over nested values whole, so a
// key of the same name deeper down is not found. Malformed text met on the way gives an empty
// result, while text after the matching member is not examined.
std::string jsonField(std::string_view text, std::string_view key, JsonKind kind) {
    size_t i = skipSpace(text, 0);
    if (i >= text.size() || text[i] != '{') return {};
    ++i;
    for (;;) {
        i = skipSpace(text, i);
        if (i >= text.size() || text[i] != '"') return {};
        const size_t keyStart = i + 1;
        const size_t keyEnd = text.find('"', keyStart);
        if (keyEnd == std::string_view::npos) return {};
        i = skipSpace(text, keyEnd + 1);
        if (i >= text.size() || text[i] != ':') return {};
        const size_t valueStart = skipSpace(text, i + 1);
        const size_t end = valueEnd(text, valueStart);
        if (end == std::string_view::npos || end == valueStart) return {};
        if (text.substr(keyStart, keyEnd - keyStart) != key) {
            // A value ended by "}" was the last member, so the key is absent.
            if (text[end] != ',') return {};
            i = end + 1;
            continue;
        }
        std::string_view value = text.substr(valueStart, end - valueStart);
        // valueEnd stops at the delimiter, so in "12 ," the blank before the comma still belongs
        // to the value.
        while (!value.empty() && isSpace(value.back()))
            value.remove_suffix(1);
        switch (kind) {
        case JsonKind::String:
            if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
            return std::string(value.substr(1, value.size() - 2));
        case JsonKind::Object:
            if (value.size() < 2 || value.front() != '{' || value.back() != '}') return {};
            return std::string(value);
        case JsonKind::Number:
            // Returned unchecked, whatever its kind; parseManifestEntry verifies the digits
            // itself.
            return std::string(value);
        }
        return {};
    }
}

std::optional<ManifestEntry> parseManifestEntry(std::string_view body, std::string_view productName) {
    // A missing level needs no check of its own: jsonField gives empty text for empty text, so the
    // required fields come out empty and the entry is refused below.
    const std::string plugins = jsonField(body, "plugins", JsonKind::Object);
    const std::string entry = jsonField(plugins, productName, JsonKind::Object);
    ManifestEntry result;
    result.version = jsonField(entry, "version", JsonKind::String);
    result.url = jsonField(entry, "url", JsonKind::String);
    const std::string build = jsonField(entry, "build", JsonKind::Number);
    // Ten digits are enough for 4294967295 and keep the sum below far from overflowing 64 bits.
    // Ten digits can still exceed 32 bits, as 9999999999 does, hence the range check after the
    // loop.
    if (result.version.empty() || result.url.empty() || build.empty() || build.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : build) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < 1 || value > 0xFFFFFFFFull) return std::nullopt;
    result.build = static_cast<uint32_t>(value);
    // Notes are optional; an entry without them is still accepted.
    result.notes = jsonField(entry, "notes", JsonKind::String);
    return result;
}

// "v1.10" becomes {1, 10, 0}, and "1.2-beta" becomes {1, 2, 0} because the walk ends at the "-".
VersionNumber parseVersion(std::string_view text) {
    VersionNumber v;
    size_t i = 0;
    while (i < text.size() && (text[i] == 'v' || text[i] == 'V' || text[i] == ' '))
        ++i;
    for (int part = 0; part < 3; ++part) {
        uint64_t value = 0;
        while (i < text.size() && isDigit(text[i])) {
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull; // saturate: still "the newest"
            ++i;
        }
        v.parts[part] = static_cast<uint32_t>(value);
        if (part == 2 || i >= text.size() || text[i] != '.') break;
        ++i;
    }
    return v;
}

int compareVersions(std::string_view a, std::string_view b) {
    const VersionNumber va = parseVersion(a);
    const VersionNumber vb = parseVersion(b);
    // The first differing part decides, compared as numbers: 1.10 is newer than 1.9.
    for (int part = 0; part < 3; ++part)
        if (va.parts[part] != vb.parts[part]) return va.parts[part] < vb.parts[part] ? -1 : 1;
    return 0;
}

bool isUpdateAvailable(uint32_t installedBuild, std::string_view installedVersion, uint32_t remoteBuild,
                       std::string_view remoteVersion) {
    if (installedBuild < remoteBuild) return true;
    // Reached when the remote build is equal or lower, so a higher version is still an update:
    // installed build 7 with 1.2.0 against remote build 5 with 1.3.0 gives true.
    return compareVersions(remoteVersion, installedVersion) > 0;
}

bool applyManifest(OrvaneUpdateClient* client, OrvaneUpdateClient::LifeGuard& guard,
                   std::string_view productName, uint32_t installedBuild, std::string_view body,
                   const WorkBounds& bounds) {
    const std::optional<ManifestEntry> entry = parseManifestEntry(body, productName);
    std::lock_guard<std::mutex> life(guard.mutex);
    if (!workerMayWrite(guard, bounds) || !client) return true;
    std::lock_guard<std::mutex> hold(client->mutex);
    if (!entry) return false;
    OrvaneUpdateShield::UpdateRecord& d = client->data;
    d.remoteVersion = entry->version;
    d.remoteBuild = entry->build;
    d.remoteUrl = entry->url;
    d.remoteNotes = entry->notes;
    d.failure = OrvaneUpdateShield::CheckFailure::None;
    const bool update = isUpdateAvailable(installedBuild, d.installedVersion, entry->build, entry->version);
    client->state.store(update ? UpdateState::UpdateAvailable : UpdateState::UpToDate);
    return true;
}

void runCheck(OrvaneUpdateClient* client, const std::shared_ptr<OrvaneUpdateClient::LifeGuard>& lifeGuard,
              const std::string& productName, uint32_t installedBuild, const std::string& host,
              const std::string& path, const WorkBounds& bounds) {
    if (!lifeGuard) return;
    {
        std::lock_guard<std::mutex> life(lifeGuard->mutex);
        if (!workerMayWrite(*lifeGuard, bounds)) return;
    }
    auto apply = [&](const std::string& body) {
        return applyManifest(client, *lifeGuard, productName, installedBuild, body, bounds);
    };

    if (developerModeEnabled()) {
        std::string copy;
        if (readFileBounded(pathFromUtf8(kDeveloperManifest), 1, 99999, copy) && apply(copy)) return;
    }

    bool timedOut = false;
    const std::string base = releaseUrlOverride();
    if (!base.empty()) {
        const FetchedText fetched = fetchText(base + "/version_manifest.json?t=" + timeStamp(), bounds);
        if (fetched.ok && apply(fetched.body)) return;
        timedOut = fetched.timedOut;
    }

    // No release host configured: the last source fails without a request.
    bool done = false;
    if (!host.empty()) {
        const FetchedText fetched = fetchText("https://" + host + path + "?t=" + timeStamp(), bounds);
        done = fetched.ok && apply(fetched.body);
        timedOut = timedOut || fetched.timedOut;
    }
    if (done) return;
    std::lock_guard<std::mutex> life(lifeGuard->mutex);
    if (!workerMayWrite(*lifeGuard, bounds) || !client) return;
    {
        std::lock_guard<std::mutex> hold(client->mutex);
        client->data.failure = timedOut ? OrvaneUpdateShield::CheckFailure::TimedOut
                                        : OrvaneUpdateShield::CheckFailure::Unreachable;
    }
    client->state.store(UpdateState::CheckFailed);
}

} // namespace zephyl::update
