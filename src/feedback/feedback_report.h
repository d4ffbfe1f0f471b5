#pragma once
// The FEEDBACK button's diagnostic report as texts: the report identity, the JSON report, the
// row of FEEDBACK_LOG.md, the clipboard summary, the shield-log tail and the message shown to the
// user. Pure formatting plus the file reads and writes of the report folder; the capture that
// strings them together lives in feedback_capture.h. User-interface thread.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zephyl {

constexpr const char* kFeedbackHostLabel = "VST2 Host";
constexpr const char* kFeedbackCategory = "BUG REPORT";
constexpr size_t kShieldLogTailBytes = 1200;
constexpr size_t kSummaryLogChars = 240;
constexpr size_t kSummaryStateChars = 1400;

// The two identity strings that reports and relay notices carry.
struct FeedbackState {
    std::string pluginName;
    std::string version;
};

// Report id (plug-in name + "_" + "%Y%m%d_%H%M%S") and timestamp ("%Y-%m-%d %H:%M:%S") of one
// local time.
struct ReportIdentity {
    std::string id;
    std::string timestamp;
};
ReportIdentity makeReportIdentity(const std::string& pluginName, const std::tm& localTime);

// Reserves the id of a new report in feedbackFolder: `id` itself, else the first free of
// id + "_2", id + "_3", ..., by creating its JSON report (reports/<id>.json, empty) as a new file,
// so that no report ever replaces another, however many arrive within one second and from however
// many instances. A name whose screenshot exists stays taken too. Empty when no file could be
// made (a folder that takes no files) or a million names are taken.
std::string reserveReportId(const std::filesystem::path& feedbackFolder, const std::string& id);

// Text for a JSON string: '"' -> \", backslash -> two backslashes, line feed -> \n, tab -> two
// spaces, carriage return dropped, every other byte outside 0x20..0x7E dropped.
std::string escapeJsonText(std::string_view text);

// The last 1200 bytes (or all) of appData/OrvaneAudio/CrashReports/host_shield_log.txt;
// "None (Zero Faults)" when the file is missing or empty, "None" when appData is empty.
std::string readShieldLogTail(const std::filesystem::path& appData);

// Everything a report's texts are made from.
struct ReportContent {
    FeedbackState identity;
    ReportIdentity report;
    std::string screenshot = "None"; // "screenshots/<id>.bmp" once the screenshot is saved
    std::string logTail;             // raw, as readShieldLogTail answered
    std::string stateText;           // the state chunk
    std::string reportPath;          // full path of the JSON report, as the summary shows it
};

// The JSON report, one field per line. The state chunk is embedded as a JSON string (escaped like
// the log tail) so that the file stays valid JSON whatever the chunk holds; an empty state is "".
std::string reportJson(const ReportContent& content);

// One Markdown table row for FEEDBACK_LOG.md, ending in a line feed.
std::string feedbackLogRow(const ReportContent& content);

// The state text, or its first 1400 characters and a note naming the full report.
std::string stateExcerpt(const std::string& stateText, const std::string& reportId);

// The ready-to-paste Markdown summary for the clipboard.
std::string clipboardSummary(const ReportContent& content);

// Writes text to path in text mode, replacing the file; false when it cannot be written.
bool writeTextFile(const std::filesystem::path& path, const std::string& text);
// Appends text to path in text mode; false when it cannot be opened or written.
bool appendTextFile(const std::filesystem::path& path, const std::string& text);

// A 24-bit bottom-up BMP file for width x height pixels: the 14-byte file header, the 40-byte
// information header and the rows as given (each rowBytes(width) long, bottom row first).
size_t bmpRowBytes(int width);
std::vector<uint8_t> bmpFileBytes(int width, int height, const std::vector<uint8_t>& rows);
// Writes the bytes as a new file (raw bytes); false when it cannot be written completely.
bool writeBinaryFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// How each step of a capture went, for a message that claims only what happened.
struct CaptureOutcome {
    bool developerInbox = false;
    bool screenshotSaved = false;
    bool reportWritten = false;
    bool clipboardCopied = false;
    bool sendAllowed = true;
    bool relayConfigured = false; // a usable relay URL is set
    bool relayUnusable = false;   // a relay URL is set that names no http or https host
    bool jobStarted = true;       // the send thread is running
    int64_t cooldownRemainingSeconds = 0;
};

// The relay line of the message: a notice being sent, saved locally, or the cooldown's
// remaining whole hours and minutes.
std::string feedbackStatusLine(const CaptureOutcome& outcome);

// The message box text (UTF-8) for a report id.
std::string feedbackMessageText(const CaptureOutcome& outcome, const std::string& reportId);

constexpr const char* kFeedbackMessageTitle = "Orvane Feedback Shield";

} // namespace zephyl
