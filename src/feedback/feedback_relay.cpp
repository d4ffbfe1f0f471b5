#include "feedback/feedback_relay.h"

#include "services/http_client.h"
#include "services/os_services.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>

namespace zephyl {

namespace {

// Mixed into every machine id so that the id cannot be matched against a hash of the bare
// MachineGuid; 32 ASCII characters ending in "|".
constexpr std::string_view kMachineSalt = "OrvaneZephyl.Feedback.MachineId|";
// The salt feeds every machine id, so changing even one character would give each machine a new
// id. The assertion catches an accidental edit of its length or its final separator.
static_assert(kMachineSalt.size() == 32 && kMachineSalt.back() == '|');

// Each xor-shift and odd multiplication can be undone, so different inputs keep different 64-bit
// results while every input bit spreads over the whole word.
uint64_t splitMix64Finalise(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

} // namespace

CooldownAnswer checkFeedbackCooldown(const std::filesystem::path& appData, int64_t nowSeconds) {
    if (appData.empty()) return {};
    const std::filesystem::path folder = appData / "OrvaneAudio";
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    const std::filesystem::path file = folder / "feedback_cooldown.dat";

    // Zero stands for no earlier send. The inner block closes the reader before the same file is
    // opened for writing below.
    long long last = 0;
    {
        std::ifstream in(file);
        if (!(in >> last)) last = 0;
    }
    // With last = 1000, a click at 44199 is 43199 seconds later and is blocked with 1 second
    // remaining; at 44200 the difference is 43200 and it is allowed. A stamp later than now also
    // allows, so a clock set back cannot block for longer than the period.
    if (last <= 0 || nowSeconds < last || nowSeconds - last > kFeedbackCooldownSeconds - 1) {
        std::ofstream out(file, std::ios::out | std::ios::trunc);
        char line[32];
        // snprintf writes plain digits, free of any thousands separators that the global C++
        // locale could add to stream output.
        std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(nowSeconds));
        out << line;
        return {true, 0};
    }
    return {false, last - nowSeconds + kFeedbackCooldownSeconds};
}

std::string machineIdFrom(const MachineIdentity& identity) {
    std::string text(kMachineSalt);
    // At most 127 characters of the text count; a shorter or empty one is taken whole. This cap,
    // the separator and the order of the parts all shape the id, so changing one changes existing
    // ids.
    text += identity.machineGuid.substr(0, 127);
    if (identity.haveVolumeSerial) {
        char serial[16];
        std::snprintf(serial, sizeof serial, "|%08lX", static_cast<unsigned long>(identity.volumeSerial));
        text += serial;
    }
    uint64_t h1 = 0xcbf29ce484222325ull;
    uint64_t h2 = 0x9e3779b97f4a7c15ull;
    // Both hashes run over the same bytes. The unsigned cast keeps bytes above 127 from being
    // sign-extended, which would make the result depend on the platform's char.
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        h1 = (h1 ^ c) * 0x100000001b3ull;
        h2 ^= (h2 << 6) + (h2 >> 2) + c + 0x9e3779b97f4a7c15ull;
    }
    char out[32];
    // 16 digits from h1 and 8 from the low half of h2 make the 24. The mask matters where unsigned
    // long has 64 bits, since %08lx sets only a minimum width.
    std::snprintf(out, sizeof out, "%016llx%08lx", static_cast<unsigned long long>(splitMix64Finalise(h1)),
                  static_cast<unsigned long>(splitMix64Finalise(h2) & 0xFFFFFFFFu));
    return out;
}

std::string relayMessage(const FeedbackJob& job) {
    // The fixed opening takes 40 characters, which leaves 860 of the 900 for the tail.
    std::string message = "In-Plugin Diagnostic Snapshot | Shield: " + job.logTail;
    if (message.size() <= kRelayMessageChars) return message;
    message.resize(kRelayMessageChars);
    // A cut through an escape pair would leave a lone backslash that swallows the closing quote
    // of the JSON string; drop it so the body stays valid JSON.
    size_t backslashes = 0;
    while (backslashes < message.size() && message[message.size() - 1 - backslashes] == '\\')
        ++backslashes;
    // An even run consists of whole pairs and stays. Three backslashes are one pair and half of
    // the next, so one is dropped. Removing a single character is enough because escapeJsonText
    // produces only two-character escapes.
    if (backslashes % 2 == 1) message.pop_back();
    return message;
}

// Values go in as they stand, so each must already be valid inside a JSON string; the capture
// escapes the log tail when it fills the job.
std::string relayBody(const FeedbackJob& job) {
    return "{\"id\":\"" + job.reportId + "\",\"machine_id\":\"" + job.machineId + "\",\"plugin\":\"" +
           job.pluginName + "\",\"version\":\"" + job.version + "\",\"category\":\"BUG REPORT\",\"host\":\"" +
           job.hostLabel + "\",\"message\":\"" + relayMessage(job) + "\"}";
}

std::string machineId() {
    OsServices& os = osServices();
    MachineIdentity identity;
    identity.machineGuid = os.machineGuid();
    identity.haveVolumeSerial = os.systemVolumeSerial(identity.volumeSerial);
    return machineIdFrom(identity);
}

std::string readRelayUrl() {
    const std::filesystem::path settings = settingsFilePath();
    if (settings.empty()) return {};
    return osServices().profileString(settings, "Feedback", "RelayUrl", "", 511);
}

std::optional<std::string> relayRequestUrl(const std::string& baseUrl, const std::string& path,
                                           bool developerMode) {
    if (!transportAllowed(baseUrl, developerMode)) return std::nullopt;
    const size_t schemeEnd = baseUrl.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string scheme = baseUrl.substr(0, schemeEnd);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return std::nullopt;

    const size_t start = schemeEnd + 3;
    const size_t end = baseUrl.find_first_of("/?#", start);
    const std::string authority =
        baseUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The port follows the last colon outside a bracketed IPv6 literal.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    const std::string host = hasPort ? authority.substr(0, colon) : authority;
    if (host.empty() || host.size() > 256) return std::nullopt;
    if (hasPort) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (const char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const long number = std::stol(port);
        if (number < 1 || number > 65535) return std::nullopt;
    }
    return scheme + "://" + authority + path;
}

void postFeedback(HttpClient& http, const FeedbackJob& job, const std::string& baseUrl,
                  const std::string& path) {
    const std::optional<std::string> url = relayRequestUrl(baseUrl, path, job.developerMode || job.developerInbox);
    if (!url) return;
    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.userAgent = kRelayUserAgent;
    request.headers = {{"Content-Type", "application/json"}, {"X-Orvane-Client", "OrvaneAudioSuite"}};
    request.body = relayBody(job);
    request.timeouts = {3000, 3000, 4000, 4000};
    // The relay's answer is not used: read a little of it and let the rest go.
    http.send(
        request, [](const char*, size_t) { return true; }, 4096, 64 * 1024);
}

void feedbackSendThread(void* raw) {
    // The unique_ptr takes over the copy made by startFeedbackJob and frees it on every way out.
    const std::unique_ptr<FeedbackJob> job(static_cast<FeedbackJob*>(raw));
    if (!job) return;
    HttpClient& http = httpClient();
    // The two posts are independent and run one after the other: a click blocked by the cooldown
    // still reaches the dashboard in developer inbox mode.
    if (job->sendAllowed && !job->relayUrl.empty()) postFeedback(http, *job, job->relayUrl, kRelayPath);
    if (job->developerInbox) postFeedback(http, *job, kDashboardUrl, kDashboardPath);
}

bool startFeedbackJob(const FeedbackJob& job) {
    OsServices& os = osServices();
    // The reference is taken before the thread exists, so the module cannot be unloaded beneath a
    // thread that has just started.
    const ModuleReference module = os.acquirePluginModule();
    auto* copy = new (std::nothrow) FeedbackJob(job);
    // Once the thread has started, the copy belongs to it and may already be freed, so it must not
    // be touched here. On failure both the copy and the module reference are given back; deleting
    // a null copy does nothing.
    if (copy && os.startThread(feedbackSendThread, copy, module)) return true;
    delete copy;
    os.releasePluginModule(module);
    return false;
}

} // namespace zephyl
