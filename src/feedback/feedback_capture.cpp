#include "feedback/feedback_capture.h"

#include "feedback/feedback_relay.h"
#include "services/os_services.h"

#include <ctime>

namespace zephyl {

namespace {

// Both calls fill the caller's own tm instead of the shared buffer of std::localtime, but they
// take their arguments in opposite order.
std::tm toLocalTime(int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

void makeFolder(const std::filesystem::path& folder) {
    std::error_code ignored; // an existing folder is fine, a missing one shows in the steps after
    std::filesystem::create_directory(folder, ignored);
}

} // namespace

// u8string gives UTF-8 on every platform, whereas string() on Windows converts to the narrow code
// page. Its char8_t elements need copying one by one into a std::string.
std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

CaptureResult runFeedbackCapture(const FeedbackCapture& capture) {
    OsServices& os = osServices();
    CaptureResult result;
    CaptureOutcome& outcome = result.outcome;

    ReportContent content;
    content.identity = capture.state;
    content.report = makeReportIdentity(capture.state.pluginName, toLocalTime(capture.nowSeconds));
    content.stateText = capture.stateText;

    // A scratch folder on some drive is not enough to switch to the developer inbox: any local
    // user or a removable disk can supply one. The explicit opt-in must be on as well.
    const std::filesystem::path appData = os.appDataFolder();
    std::error_code error;
    outcome.developerInbox =
        developerModeEnabled() && std::filesystem::is_directory(capture.developerFolder, error);
    const std::filesystem::path maker = appData / "OrvaneAudio";
    const std::filesystem::path folder =
        outcome.developerInbox ? capture.developerFolder / "feedback_inbox" : maker / "Feedback";
    makeFolder(maker);
    makeFolder(folder);
    makeFolder(folder / "reports");
    makeFolder(folder / "screenshots");
    result.feedbackFolder = folder;

    // Ids are unique to the second; a second click within it gets its own id so both survive.
    // Without a reserved name nothing is written: a report never replaces another.
    const std::string reserved = reserveReportId(folder, content.report.id);
    if (!reserved.empty()) content.report.id = reserved;
    const std::string& id = content.report.id;
    result.reportId = id;

    if (!reserved.empty() && capture.saveScreenshot &&
        capture.saveScreenshot(folder / "screenshots" / (id + ".bmp"))) {
        outcome.screenshotSaved = true;
        content.screenshot = "screenshots/" + id + ".bmp";
    }

    content.logTail = readShieldLogTail(appData);
    const std::filesystem::path reportFile = folder / "reports" / (id + ".json");
    content.reportPath = pathText(reportFile);
    outcome.reportWritten = !reserved.empty() && writeTextFile(reportFile, reportJson(content));
    appendTextFile(folder / "FEEDBACK_LOG.md", feedbackLogRow(content));
    outcome.clipboardCopied = os.copyTextToClipboard(capture.ownerWindow, clipboardSummary(content));

    const CooldownAnswer cooldown = checkFeedbackCooldown(appData, capture.nowSeconds);
    outcome.sendAllowed = cooldown.allowed;
    outcome.cooldownRemainingSeconds = cooldown.remainingSeconds;
    FeedbackJob job;
    job.pluginName = capture.state.pluginName;
    job.version = capture.state.version;
    job.hostLabel = kFeedbackHostLabel;
    job.relayUrl = readRelayUrl();
    job.machineId = machineId();
    job.reportId = id;
    job.logTail = escapeJsonText(content.logTail);
    job.developerInbox = outcome.developerInbox;
    job.developerMode = developerModeEnabled();
    job.sendAllowed = cooldown.allowed;
    const bool relayUsable = relayRequestUrl(job.relayUrl, kRelayPath, job.developerMode).has_value();
    outcome.relayConfigured = relayUsable;
    outcome.relayUnusable = !job.relayUrl.empty() && !relayUsable;
    outcome.jobStarted = startFeedbackJob(job); // before the message, which blocks this thread

    const int answer =
        os.messageBox(capture.ownerWindow, feedbackMessageText(outcome, id), kFeedbackMessageTitle,
                      msgbox::kYesNo | msgbox::kIconInformation | msgbox::kTopmost);
    result.answeredYes = answer == msgbox::kAnswerYes;
    if (result.answeredYes) {
        os.shellExecute(capture.ownerWindow, "open", pathText(folder / "reports"), "");
        if (outcome.developerInbox) {
            // By its full path: a bare name would be looked up in the host's working folder first.
            const std::string python = os.findProgram("python.exe");
            if (!python.empty())
                os.startDetachedProcess("\"" + python + "\" \"" +
                                        pathText(capture.developerFolder / "scripts" / "feedback_dashboard.py") +
                                        "\"");
            os.shellExecute(capture.ownerWindow, "open", kDashboardPage, "");
        }
    }
    return result;
}

} // namespace zephyl
