/*
 * Turns one press of the feedback button into texts and files: an id is built from a local time,
 * reserved on disk, and then carried through a ReportContent into the JSON report, the log row and
 * the clipboard summary. Reserving has to come before writing, because the reservation is an empty
 * report file that writeTextFile later replaces. The user's message is built separately from a
 * CaptureOutcome, so it depends on how the steps went and not on the report's contents. The
 * functions share no state; everything passes through arguments, return values and the report
 * folder.
 */
#include "feedback/feedback_report.h"

#include "services/os_services.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zephyl {

namespace {

std::string formatTime(const std::tm& localTime, const char* format) {
    char buffer[64];
    // strftime returns 0 when the result does not fit, leaving the buffer unspecified; building
    // the string from n then gives an empty string. The two formats used here need 15 and 19
    // characters.
    const size_t n = std::strftime(buffer, sizeof buffer, format, &localTime);
    return std::string(buffer, n);
}

std::string lastCharacters(const std::string& text, size_t count) {
    // The size test comes first so that the unsigned subtraction cannot wrap. With 300 characters
    // and a count of 240, the copy starts at 60.
    return text.size() <= count ? text : text.substr(text.size() - count);
}

// Writes size bytes to path opened with mode (plus out); false unless all of them arrived.
bool writeFile(const std::filesystem::path& path, const char* data, size_t size, std::ios::openmode mode) {
    std::ofstream file(path, std::ios::out | mode);
    if (!file) return false;
    file.write(data, static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so a full disk may only show up here. Testing the
    // stream before the close would miss that.
    file.close();
    return !file.fail();
}

constexpr const char* kTick = "\u2713 ";
constexpr const char* kBullet = "\u2022 ";

} // namespace

ReportIdentity makeReportIdentity(const std::string& pluginName, const std::tm& localTime) {
    // The plug-in name goes into the id unchanged and the id becomes a file name, so it must hold
    // only characters a file name allows.
    return {pluginName + "_" + formatTime(localTime, "%Y%m%d_%H%M%S"),
            formatTime(localTime, "%Y-%m-%d %H:%M:%S")};
}

std::string reserveReportId(const std::filesystem::path& feedbackFolder, const std::string& id) {
    constexpr int kMaxCandidates = 1000000;
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::string candidate = n == 1 ? id : id + "_" + std::to_string(n);
        std::error_code error;
        // The error_code overload does not throw. If the check itself fails it answers false, and
        // creating the JSON file below decides instead.
        if (std::filesystem::exists(feedbackFolder / "screenshots" / (candidate + ".bmp"), error)) continue;
        switch (createNewFile(feedbackFolder / "reports" / (candidate + ".json"), {})) {
        case NewFile::Written:
            return candidate;
        case NewFile::Exists:
            continue;
        case NewFile::Failed:
            // Gives up at once, since a folder that refuses one new file would otherwise be tried
            // for up to a million names.
            return {};
        }
    }
    return {};
}

std::string escapeJsonText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Quote and backslash lie inside the printable range, so they must be tested before it or
        // they would pass unescaped. No input byte yields more than two characters, and an escape
        // is always a pair, which is what relayMessage's cut counts on.
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "  ";
        else if (c >= 0x20 && c <= 0x7E)
            out += ch;
        // Carriage returns, other control bytes and every non-ASCII byte are dropped.
    }
    return out;
}

std::string readShieldLogTail(const std::filesystem::path& appData) {
    if (appData.empty()) return "None";
    // Binary mode keeps file offsets equal to byte counts, which the seek to the tail relies on.
    std::ifstream file(appData / "OrvaneAudio" / "CrashReports" / "host_shield_log.txt", std::ios::binary);
    if (!file) return "None (Zero Faults)";
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Also covers a failed tellg, which answers -1.
    if (size <= 0) return "None (Zero Faults)";
    // A log of 5000 bytes is read from 3800, one of 800 bytes from 0. The start may fall in the
    // middle of a line.
    const std::streamoff start = size > static_cast<std::streamoff>(kShieldLogTailBytes)
                                     ? size - static_cast<std::streamoff>(kShieldLogTailBytes)
                                     : 0;
    file.seekg(start);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string tail((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return tail.empty() ? "None (Zero Faults)" : tail;
}

std::string reportJson(const ReportContent& c) {
    std::string out = "{\n";
    // Writes the value as given, so a caller must escape anything that may hold quotes,
    // backslashes or line feeds. The last field must pass true, because JSON allows no comma
    // before the closing brace.
    const auto field = [&out](const char* name, const std::string& value, bool last = false) {
        out += "  \"";
        out += name;
        out += "\": \"";
        out += value;
        out += last ? "\"\n" : "\",\n";
    };
    field("id", c.report.id);
    field("timestamp", c.report.timestamp);
    field("plugin", c.identity.pluginName);
    field("version", c.identity.version);
    field("category", kFeedbackCategory);
    field("host", kFeedbackHostLabel);
    field("message", "Diagnostics snapshot captured from in-plugin FEEDBACK button");
    field("screenshot", c.screenshot);
    field("host_shield_log", escapeJsonText(c.logTail));
    field("state", escapeJsonText(c.stateText), true);
    out += "}\n";
    return out;
}

std::string feedbackLogRow(const ReportContent& c) {
    // "None" must match the default of ReportContent::screenshot, or a report without a screenshot
    // would get a dead link. The links are relative, so they resolve from the folder that holds
    // reports and screenshots.
    const std::string screenshotLink =
        c.screenshot == "None" ? std::string("None") : "[" + c.screenshot + "](" + c.screenshot + ")";
    return "| " + c.report.timestamp + " | **" + c.identity.pluginName + "** v" + c.identity.version +
           " | `BUG REPORT` | Diagnostics snapshot captured | " + screenshotLink + " | [View JSON](reports/" +
           c.report.id + ".json) |\n";
}

std::string stateExcerpt(const std::string& stateText, const std::string& reportId) {
    if (stateText.size() <= kSummaryStateChars) return stateText;
    return stateText.substr(0, kSummaryStateChars) + "\n... [Full JSON saved in " + reportId + ".json]";
}

std::string clipboardSummary(const ReportContent& c) {
    std::string s;
    s += "### Orvane Audio Diagnostic Report (`" + c.report.id + "`)\n";
    s += "- **Plugin**: " + c.identity.pluginName + " v" + c.identity.version + "\n";
    s += "- **Timestamp**: " + c.report.timestamp + "\n";
    s += std::string("- **Host**: ") + kFeedbackHostLabel + "\n";
    s += "- **Local Report File**: `" + c.reportPath + "`\n";
    // The log tail and state go in raw here, unlike in reportJson, because this text is Markdown
    // and not a JSON string.
    s += "- **Host Shield Log**: `" + lastCharacters(c.logTail, kSummaryLogChars) + "`\n\n";
    s += "**Describe what happened:**\n(Write a brief note here)\n\n";
    // The blank line after the summary tag lets Markdown renderers treat the fenced block as
    // Markdown inside the HTML element.
    s += "<details><summary>Telemetry State Snapshot</summary>\n\n```json\n";
    s += stateExcerpt(c.stateText, c.report.id);
    s += "\n```\n</details>\n";
    return s;
}

bool writeTextFile(const std::filesystem::path& path, const std::string& text) {
    return writeFile(path, text.data(), text.size(), std::ios::trunc);
}

bool appendTextFile(const std::filesystem::path& path, const std::string& text) {
    return writeFile(path, text.data(), text.size(), std::ios::app);
}

size_t bmpRowBytes(int width) {
    // Rounds each row up to a multiple of four bytes, as BMP requires. A width of 5 gives 120
    // bits, (120 + 31) / 32 = 4 words, so 16 bytes: 15 of pixels and one of padding. The guard
    // keeps a negative width from becoming a huge unsigned one.
    return width <= 0 ? 0 : ((24u * static_cast<size_t>(width) + 31u) / 32u) * 4u;
}

std::vector<uint8_t> bmpFileBytes(int width, int height, const std::vector<uint8_t>& rows) {
    // The sizes in the header come from rows alone and are not compared with width and height, so
    // the caller must pass height times bmpRowBytes(width) bytes, and the total must fit in 32
    // bits.
    const auto imageBytes = static_cast<uint32_t>(rows.size());
    std::vector<uint8_t> out;
    out.reserve(54 + rows.size());
    // Emits the low byte first whatever the machine's byte order, so 54 written by u32 becomes 36
    // 00 00 00 in hex.
    const auto u16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(54 + imageBytes);
    u16(0);
    u16(0);
    // The pixels start right after the two headers, 14 + 40 bytes.
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height)); // positive: rows run bottom-up
    u16(1);
    u16(24);
    u32(0); // no compression
    u32(imageBytes);
    for (int i = 0; i < 4; ++i)
        u32(0);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

bool writeBinaryFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // Without binary mode, Windows would put a carriage return before every pixel byte equal to
    // 0x0A and shift the rest of the image.
    return writeFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                     std::ios::trunc | std::ios::binary);
}

std::string feedbackStatusLine(const CaptureOutcome& o) {
    // The cases run in order and the first match wins: an active cooldown hides every relay state.
    if (!o.sendAllowed) {
        const int64_t remaining = o.cooldownRemainingSeconds > 0 ? o.cooldownRemainingSeconds : 0;
        char buffer[192];
        // Both divisions round down: 43140 seconds shows as 11h 59m, and under a minute as 0h 0m.
        std::snprintf(
            buffer, sizeof buffer,
            "%sRemote Telemetry Cooldown: Active (1 ping / 12h per machine \u2014 next auto-send in "
            "%dh %dm)\n",
            kBullet, static_cast<int>(remaining / 3600), static_cast<int>(remaining % 3600 / 60));
        return buffer;
    }
    // The notice is handed to its own thread before this message shows, so it is announced as
    // being sent, not as delivered.
    if (o.relayConfigured && !o.jobStarted)
        return std::string(kBullet) + "Diagnostic ping not sent: the send could not be started.\n";
    // A failed start has already returned above, so the send thread is running here.
    if (o.relayConfigured)
        return std::string(kBullet) + "Diagnostic ping being sent privately to Orvane Audio Engineering (12h "
                                      "rate-limited).\n";
    if (o.relayUnusable) return std::string(kBullet) + "Relay URL not usable: no diagnostic ping sent.\n";
    // Claims a local save only when both the report and the clipboard copy succeeded; otherwise
    // the line speaks of the relay alone.
    if (o.reportWritten && o.clipboardCopied)
        return std::string(kBullet) + "Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n";
    return std::string(kBullet) + "No relay configured: no diagnostic ping sent.\n";
}

std::string feedbackMessageText(const CaptureOutcome& o, const std::string& reportId) {
    const bool dev = o.developerInbox;
    std::string text = "ORVANE AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n";
    // The report file decides the wording first, and the screenshot only varies it, so the tick
    // never stands beside a report that was not written.
    if (o.reportWritten && o.screenshotSaved)
        text += std::string(kTick) + (dev ? "Plugin state snapshot, telemetry & UI screenshot captured!\n"
                                          : "Full plugin state, telemetry & UI screenshot captured!\n");
    else if (o.reportWritten)
        text +=
            std::string(kTick) + (dev ? "Plugin state snapshot & telemetry captured (screenshot not saved).\n"
                                      : "Full plugin state & telemetry captured (screenshot not saved).\n");
    else
        text += std::string(kBullet) + "Report not written: the report file could not be created" +
                (o.screenshotSaved ? " (screenshot saved).\n" : " (screenshot not saved either).\n");
    if (o.clipboardCopied)
        text += std::string(kTick) + (dev ? "Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n"
                                          : "Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n");
    else
        text += std::string(kBullet) + "Clipboard unavailable: the diagnostic summary was not copied.\n";
    text += feedbackStatusLine(o);
    text += std::string(kBullet) + "Report ID: " + reportId + "\n";
    text += std::string(kBullet) + (o.reportWritten ? "Saved to:  " : "Not saved:  ");
    // Display text only: %APPDATA% stays unexpanded, and the path is shown after "Not saved" as
    // well.
    text += dev ? "feedback_inbox\\reports\\" : "%APPDATA%\\OrvaneAudio\\Feedback\\reports\\";
    text += reportId + ".json\n\n";
    text += dev ? "Open local Reports folder & Dashboard now?\n" : "Open your local Reports folder now?\n";
    // These lines explain the answers, so the box that shows this text needs Yes and No buttons.
    text += std::string(kBullet) + "[YES] : Open Local Reports Folder\n";
    text += std::string(kBullet) + "[NO]  : Return to DAW";
    return text;
}

} // namespace zephyl
