#pragma once
// The FEEDBACK button's capture: report identity, feedback folder, screenshot, shield-log tail,
// JSON report, log row, clipboard summary, the relay job, the message to the user and, on Yes,
// the reports folder opened. Everything goes through the OS-services seam, so the whole sequence
// runs natively against a recording fake; the Windows layer adds the owner window, the bitmap
// copy and the focus. User-interface thread; blocks while the message box is open.

#include "feedback/feedback_report.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zephyl {

// The developer's scratch folder; used only while the developer opt-in in settings.ini is on.
constexpr const char* kDeveloperScratchFolder = "d:\\SkyloftScratch";
constexpr const char* kDashboardPage = "http://127.0.0.1:7865/";

struct FeedbackCapture {
    void* ownerWindow = nullptr; // the message box's owner; already resolved by the caller
    FeedbackState state;
    std::string stateText; // a fresh state chunk
    // Writes the editor's screenshot as a BMP file at the path; empty when there is no bitmap.
    std::function<bool(const std::filesystem::path&)> saveScreenshot;
    int64_t nowSeconds = 0; // system clock, seconds since 1970
    std::filesystem::path developerFolder = kDeveloperScratchFolder;
};

struct CaptureResult {
    CaptureOutcome outcome;
    std::string reportId;
    std::filesystem::path feedbackFolder;
    bool answeredYes = false;
};

// Through the installed OS services (osServices()).
CaptureResult runFeedbackCapture(const FeedbackCapture& capture);

// A path as the UTF-8 text that the OS seam and the report files take.
std::string pathText(const std::filesystem::path& path);

} // namespace zephyl
