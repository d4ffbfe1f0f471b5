#pragma once
// The short notice of a diagnostic report to the feedback relay: the 12-hour cooldown per
// machine, the anonymous machine id, the job handed to the send thread and the request it sends.
// The cooldown and the job's fields are worked out on the user-interface thread; the send runs
// on a thread of its own and touches nothing but its job.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zephyl {

constexpr int64_t kFeedbackCooldownSeconds = 43200; // one notice per machine every 12 hours
constexpr size_t kRelayMessageChars = 900;
constexpr const char* kRelayPath = "/v1/feedback";
constexpr const char* kDashboardUrl = "http://127.0.0.1:7865";
constexpr const char* kDashboardPath = "/api/submit";
constexpr const char* kRelayUserAgent = "OrvaneAudioSuite/1.0";

struct CooldownAnswer {
    bool allowed = true;
    int64_t remainingSeconds = 0; // only when blocked
};

// The cooldown as of nowSeconds (seconds since 1970, UTC), kept in
// appData/OrvaneAudio/feedback_cooldown.dat. An allowed click writes now into the file, whether
// or not anything is then sent; a blocked one leaves it. A missing or unreadable file, a time in
// the future (the clock went back) and 12 hours or more since the last send all allow. Empty
// appData: allowed, nothing written. User-interface thread.
CooldownAnswer checkFeedbackCooldown(const std::filesystem::path& appData, int64_t nowSeconds);

// The machine id from what identifies the machine: the salt, the MachineGuid text when it could
// be read and "|%08lX" of the volume serial of C: when it could be read, hashed twice (FNV-1a 64
// and a golden-ratio mix, each through the SplitMix64 finaliser) into 24 lowercase hex digits.
struct MachineIdentity {
    std::string machineGuid; // empty when unreadable
    bool haveVolumeSerial = false;
    uint32_t volumeSerial = 0;
};
std::string machineIdFrom(const MachineIdentity& identity);
// The id of this machine, from the registry and volume reads of the OS services.
// User-interface thread.
std::string machineId();

// The relay URL: key RelayUrl of section Feedback in settings.ini, at most 511 characters; empty
// when unset or when the application-data folder cannot be determined. User-interface thread.
std::string readRelayUrl();

// What the send thread owns: copies of every text it sends.
struct FeedbackJob {
    std::string pluginName;
    std::string version;
    std::string hostLabel;
    std::string relayUrl; // may be empty: no relay
    std::string machineId;
    std::string reportId;
    std::string logTail; // escaped for JSON
    bool developerInbox = false;
    bool developerMode = false; // plain http allowed for the relay
    bool sendAllowed = false;
};

// "In-Plugin Diagnostic Snapshot | Shield: " + the escaped tail, cut to its first 900 characters,
// or 899 where the cut would split an escape pair and leave the body's string unterminated.
std::string relayMessage(const FeedbackJob& job);
// The request body: one line of JSON without spaces.
std::string relayBody(const FeedbackJob& job);

// The URL a notice is posted to: scheme, host and port of baseUrl (its own path, query and
// fragment ignored) followed by path. Nothing for a URL whose scheme is not https (or http in
// developer mode), whose host is empty or longer than 256 characters, or whose port is not
// 1..65535.
std::optional<std::string> relayRequestUrl(const std::string& baseUrl, const std::string& path,
                                           bool developerMode);

class HttpClient;
// Posts the notice of job to path on the host of baseUrl through the HTTP seam, with the relay's
// user agent, headers and time-outs; the answer is ignored and nothing is retried. Blocks up to
// the time-outs; the send thread only.
void postFeedback(HttpClient& http, const FeedbackJob& job, const std::string& baseUrl,
                  const std::string& path);

// The send thread's body; takes ownership of its FeedbackJob (allocated with new). Posts to the
// relay when the cooldown allowed it and a URL is set, and to the local dashboard service in
// developer inbox mode.
void feedbackSendThread(void* job);

// Starts a send thread on a copy of job, holding a reference on the plug-in's module until the
// thread has left its code. False (nothing left behind) when no thread could be started.
// User-interface thread.
bool startFeedbackJob(const FeedbackJob& job);

} // namespace zephyl
