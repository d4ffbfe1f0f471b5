/*
 * Checks the text and bytes that a feedback capture produces: report names, escaped text, the log
 * tail, the JSON report, the Markdown log row and summary, the BMP file and the message shown
 * afterwards. Most tests build a ReportContent through one helper with a fixed identity and time,
 * so the expected strings can be written out in full. The log and naming tests use a TempAppData
 * folder instead, because those functions read or create real files. The outcome tests set flags
 * in a CaptureOutcome and compare the wording, without running a capture.
 */
#include "feedback/feedback_report.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {

// Takes calendar values as people write them and converts to what std::tm stores: years since 1900
// and months from 0, so 2026 and 1 become 126 and 0. The fields not set here stay zero.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A report as a capture builds it, with the state and log a test chooses.
ReportContent content(const std::string& stateText, const std::string& logTail = "None (Zero Faults)") {
    ReportContent c;
    c.identity = {"OrvaneZephyl", "3.2.0"};
    c.report = makeReportIdentity("OrvaneZephyl", localTime(2026, 1, 31, 23, 59, 59));
    c.logTail = logTail;
    c.stateText = stateText;
    // The report path ends in the same id the report carries, as the summary test expects this
    // exact text with its single backslashes.
    c.reportPath = "C:\\Users\\u\\AppData\\Roaming\\OrvaneAudio\\Feedback\\reports\\" + c.report.id + ".json";
    return c;
}

// Binary mode keeps "\r\n" and byte counts exactly as given, which the tail test depends on. The
// stream is a temporary, so the file is flushed and closed before this returns and a following
// read sees the whole text.
void writeShieldLog(const TempAppData& appData, const std::string& text) {
    // An output file stream does not create missing folders, so the parent has to exist first.
    std::filesystem::create_directories(appData.shieldLog().parent_path());
    std::ofstream(appData.shieldLog(), std::ios::binary) << text;
}

// 5000 bytes whose every position can be told apart: position i holds 'a' + i % 26, with a line
// feed every 80 bytes.
std::string numberedLog(size_t bytes) {
    std::string log;
    // The pattern as a whole repeats after 1040 bytes, the least common multiple of 26 and 80, so
    // a shifted cut of the log does not compare equal to the wanted one.
    for (size_t i = 0; i < bytes; ++i)
        log += (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
    return log;
}

// Holds no quote, backslash or control character, so it appears unchanged inside the JSON as well
// as in the Markdown. The JSON test also relies on its first and last characters.
const std::string kState =
    "ORVANEZEPHYL_V2:3:0.200000,0.450000,:1.0000,:1:0,1000.0,0.00,1.000,0,1,6,1.000,0.500,0;"
    ":1,0:";

} // namespace

TEST(FeedbackReport, IdentityFormatsLocalTime) {
    const ReportIdentity r = makeReportIdentity("OrvaneZephyl", localTime(2026, 1, 31, 23, 59, 59));
    EXPECT_EQ(r.id, "OrvaneZephyl_20260131_235959");
    EXPECT_EQ(r.timestamp, "2026-01-31 23:59:59");
    // Single-digit month, day, hour, minute and second must be padded to two digits, or the ids
    // would vary in length and no longer sort by time.
    const ReportIdentity early = makeReportIdentity("OrvaneZephyl", localTime(2027, 3, 4, 5, 6, 7));
    EXPECT_EQ(early.id, "OrvaneZephyl_20270304_050607");
    EXPECT_EQ(early.timestamp, "2027-03-04 05:06:07");
}

// Quotes and backslashes gain a backslash, a line feed becomes the two characters \n, and a tab
// becomes two spaces. Carriage returns, other control bytes and bytes from 0x7F up are dropped, so
// the output is plain ASCII.
TEST(FeedbackReport, EscapeJsonText) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text 0123 ~!", "plain text 0123 ~!"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\Temp\\x", "C:\\\\Temp\\\\x"},
        {"a\tb", "a  b"},
        {"line1\r\nline2\n", "line1\\nline2\\n"},
        {"caf\xC3\xA9 na\xC3\xAFve", "caf nave"}, // UTF-8 accented letters vanish
        {"\x01\x1F\x7F"
         "x\xFF",
         "x"}, // other control bytes and DEL too
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeJsonText(c.in), c.out) << c.in;
}

TEST(FeedbackReport, ShieldLogTailIsTheLast1200BytesOrANamedNone) {
    TempAppData appData;
    // An empty root path gives a different text from an existing root without a log, so a reader
    // can tell the two situations apart.
    EXPECT_EQ(readShieldLogTail({}), "None");
    EXPECT_EQ(readShieldLogTail(appData.root), "None (Zero Faults)");
    writeShieldLog(appData, "");
    // An empty log file counts the same as a missing one.
    EXPECT_EQ(readShieldLogTail(appData.root), "None (Zero Faults)");
    writeShieldLog(appData, "short\r\nlog\r\n");
    // A log shorter than the limit comes back whole and unescaped; escaping happens later, when
    // the JSON is built.
    EXPECT_EQ(readShieldLogTail(appData.root), "short\r\nlog\r\n");

    const std::string log = numberedLog(5000);
    writeShieldLog(appData, log);
    const std::string tail = readShieldLogTail(appData.root);
    // 5000 - 1200 = 3800, so the tail starts at that byte, even in the middle of a line.
    EXPECT_EQ(tail, log.substr(3800));

    // The summary carries the last 240 characters of that tail.
    const std::string summary = clipboardSummary(content(kState, tail));
    EXPECT_NE(summary.find("- **Host Shield Log**: `" + log.substr(4760) + "`\n\n"), std::string::npos);
    // One character more, starting at 4759, must be absent; this pins the cut at exactly 240
    // instead of at least 240.
    EXPECT_EQ(summary.find(log.substr(4759, 241)), std::string::npos);
}

TEST(FeedbackReport, JsonParsesWithTheStateAsAStringAndEscapedLog) {
    const std::string log = "[2026] \"Fault\" at C:\\x\tcode\r\nnext caf\xC3\xA9\r\n";
    // The states are a real chunk, an empty one, and one full of characters that would break the
    // JSON if it were inserted without escaping.
    for (const std::string& state : {kState, std::string(), std::string("weird \"state\"\\ {}\n")}) {
        ReportContent c = content(state, log);
        c.screenshot = "screenshots/" + c.report.id + ".bmp";
        const std::string text = reportJson(c);
        const nlohmann::json j = nlohmann::json::parse(text); // throws on invalid JSON
        EXPECT_EQ(j["id"], "OrvaneZephyl_20260131_235959");
        EXPECT_EQ(j["timestamp"], "2026-01-31 23:59:59");
        EXPECT_EQ(j["plugin"], "OrvaneZephyl");
        EXPECT_EQ(j["version"], "3.2.0");
        EXPECT_EQ(j["category"], "BUG REPORT");
        EXPECT_EQ(j["host"], "VST2 Host");
        EXPECT_EQ(j["message"], "Diagnostics snapshot captured from in-plugin FEEDBACK button");
        EXPECT_EQ(j["screenshot"], "screenshots/OrvaneZephyl_20260131_235959.bmp");
        // After parsing, the log has lost its carriage returns and the accented letter, and its
        // tab is two spaces. That loss comes from escapeJsonText, not from the parser.
        EXPECT_EQ(j["host_shield_log"], "[2026] \"Fault\" at C:\\x  code\nnext caf\n");
        EXPECT_EQ(j["state"], state); // quotes, backslashes and line feeds survive the round trip
        // The ten keys checked above are the complete set, so a new field in the report has to be
        // added here too.
        EXPECT_EQ(j.size(), 10u);
    }
    const std::string text = reportJson(content(kState));
    // The raw text is compared here because parsing would hide the indentation and the order of
    // the keys.
    EXPECT_TRUE(text.starts_with("{\n  \"id\": \"OrvaneZephyl_20260131_235959\",\n  \"timestamp\""));
    EXPECT_EQ(nlohmann::json::parse(text)["state"], kState); // a real chunk comes back unchanged
    EXPECT_NE(text.find("\",\n  \"state\": \"ORVANEZEPHYL_V2:"), std::string::npos);
    // The state is the last member, and the file ends with a line feed.
    EXPECT_TRUE(text.ends_with(";:1,0:\"\n}\n"));
}

TEST(FeedbackReport, LogRowLinksScreenshotAndReport) {
    // No screenshot path is set at first, which the row must show as None rather than as an empty
    // link.
    ReportContent c = content(kState);
    EXPECT_EQ(feedbackLogRow(c),
              "| 2026-01-31 23:59:59 | **OrvaneZephyl** v3.2.0 | `BUG REPORT` | Diagnostics "
              "snapshot captured | None | [View JSON](reports/OrvaneZephyl_20260131_235959.json) |\n");
    // The path is both the label and the target of the link. It is relative, as is the reports/
    // link beside it.
    c.screenshot = "screenshots/OrvaneZephyl_20260131_235959.bmp";
    EXPECT_EQ(
        feedbackLogRow(c),
        "| 2026-01-31 23:59:59 | **OrvaneZephyl** v3.2.0 | `BUG REPORT` | Diagnostics snapshot captured | "
        "[screenshots/OrvaneZephyl_20260131_235959.bmp](screenshots/OrvaneZephyl_20260131_235959.bmp) | "
        "[View JSON](reports/OrvaneZephyl_20260131_235959.json) |\n");
}

TEST(FeedbackReport, SummaryIsTheReadyToPasteMarkdown) {
    const ReportContent c = content(kState, "tail");
    // The state goes into the fenced block as it is, without JSON escaping, and the local path
    // keeps its backslashes.
    EXPECT_EQ(clipboardSummary(c), "### Orvane Audio Diagnostic Report (`OrvaneZephyl_20260131_235959`)\n"
                                   "- **Plugin**: OrvaneZephyl v3.2.0\n"
                                   "- **Timestamp**: 2026-01-31 23:59:59\n"
                                   "- **Host**: VST2 Host\n"
                                   "- **Local Report File**: `" +
                                       c.reportPath +
                                       "`\n"
                                       "- **Host Shield Log**: `tail`\n\n"
                                       "**Describe what happened:**\n(Write a brief note here)\n\n"
                                       "<details><summary>Telemetry State Snapshot</summary>\n\n```json\n" +
                                       kState + "\n```\n</details>\n");
}

TEST(FeedbackReport, StateExcerptCutsAt1400Characters) {
    // 2000 digits are comfortably past the limit, and the repeating 0 to 9 makes a cut at a wrong
    // position show up.
    std::string state;
    for (int i = 0; i < 2000; ++i)
        state += static_cast<char>('0' + i % 10);
    const std::string id = "OrvaneZephyl_20260131_235959";
    EXPECT_EQ(stateExcerpt(state, id), state.substr(0, 1400) + "\n... [Full JSON saved in " + id + ".json]");
    // Exactly 1400 characters is still within the limit, so no note about the full file is added.
    EXPECT_EQ(stateExcerpt(state.substr(0, 1400), id), state.substr(0, 1400));
    // The summary must use the same excerpt. The id matches because content() builds its report
    // from the same date and time.
    EXPECT_NE(clipboardSummary(content(state)).find("```json\n" + stateExcerpt(state, id) + "\n```"),
              std::string::npos);
}

TEST(FeedbackReport, ReportsInTheSameSecondEachReserveTheirOwnName) {
    TempAppData appData;
    const std::filesystem::path folder = appData.root / "Feedback";
    // Both subfolders have to exist before a name can be reserved; without the folder the result
    // is an empty string, as the next test shows.
    std::filesystem::create_directories(folder / "reports");
    std::filesystem::create_directories(folder / "screenshots");
    const std::string id = "OrvaneZephyl_20260131_235959";
    EXPECT_EQ(reserveReportId(folder, id), id);
    // Reserving creates the report file itself. That file is what makes the next call see the name
    // as taken and move on to _2.
    EXPECT_TRUE(std::filesystem::exists(folder / "reports" / (id + ".json")));
    EXPECT_EQ(reserveReportId(folder, id), id + "_2");
    // A screenshot alone (its report could not be written) also keeps its id taken.
    ASSERT_TRUE(writeBinaryFile(folder / "screenshots" / (id + "_3.bmp"), {1, 2}));
    EXPECT_EQ(reserveReportId(folder, id), id + "_4");

    // Far past the hundredth report of one second, and with instances racing for names: every
    // report gets a name of its own and no file is ever handed out twice.
    std::vector<std::string> names(300);
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            // Thread t takes indices t, t + 3, t + 6 and so on, 100 each, so no two threads share
            // an element.
            for (int i = t; i < 300; i += 3)
                names[i] = reserveReportId(folder, id);
        });
    // The names may be read only after the joins, when the writes of the threads are complete.
    for (std::thread& w : writers)
        w.join();
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 300u);
    EXPECT_EQ(distinct.count(""), 0u);
    // The lone screenshot from above still blocks _3, even after 300 further reservations.
    EXPECT_EQ(distinct.count(id + "_3"), 0u);
}

TEST(FeedbackReport, NoNameIsReservedInAFolderThatTakesNoFiles) {
    TempAppData appData;
    EXPECT_EQ(reserveReportId(appData.root / "missing", "OrvaneZephyl_20260131_235959"), "");
}

TEST(FeedbackReport, BmpHeadersDescribeA24BitBottomUpImage) {
    const struct {
        int width;
        size_t rowBytes;
    } rows[] = {{1, 4}, {3, 12}, {4, 12}, {5, 16}, {1280, 3840}};
    // A row is three bytes per pixel, rounded up to a multiple of 4: width 5 needs 15 bytes and
    // takes 16, while 1280 needs 3840 and gets no padding.
    for (const auto& r : rows)
        EXPECT_EQ(bmpRowBytes(r.width), r.rowBytes) << r.width;

    const std::vector<uint8_t> pixels(bmpRowBytes(5) * 2, 0xAB);
    const std::vector<uint8_t> bmp = bmpFileBytes(5, 2, pixels);
    // 14 bytes of file header and 40 of info header make 54, followed by two padded rows of 16
    // bytes.
    ASSERT_EQ(bmp.size(), 54u + 32u);
    // BMP fields are little-endian and not aligned, so they are put together byte by byte.
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(bmp[at] | bmp[at + 1] << 8); };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 86u);  // file size
    EXPECT_EQ(u32(6), 0u);   // reserved words
    EXPECT_EQ(u32(10), 54u); // pixel offset
    // From here on come the info header fields: its own size, width, height, one plane, 24 bits
    // per pixel, no compression and the size of the pixel data.
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 2u); // positive: bottom-up
    EXPECT_EQ(u16(26), 1u);
    EXPECT_EQ(u16(28), 24u);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 32u);
    // Offsets 38, 42, 46 and 50 hold the two resolutions and the two palette counts, which are
    // left at zero.
    for (size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(u32(at), 0u);
    EXPECT_EQ(bmp[54], 0xAB);
}

TEST(FeedbackReport, StatusLineAndMessageClaimOnlyWhatHappened) {
    CaptureOutcome all;
    all.screenshotSaved = all.reportWritten = all.clipboardCopied = true;
    const std::string id = "OrvaneZephyl_20260131_235959";
    EXPECT_EQ(feedbackMessageText(all, id),
              "ORVANE AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "\u2713 Full plugin state, telemetry & UI screenshot captured!\n"
              "\u2713 Diagnostic summary COPIED TO CLIPBOARD (Ctrl+V ready)!\n"
              "\u2022 Diagnostics saved locally & ready to paste anywhere with Ctrl+V.\n"
              "\u2022 Report ID: " +
                  id + "\n\u2022 Saved to:  %APPDATA%\\OrvaneAudio\\Feedback\\reports\\" + id +
                  ".json\n\nOpen your local Reports folder now?\n"
                  "\u2022 [YES] : Open Local Reports Folder\n\u2022 [NO]  : Return to DAW");
    // With these two flags the wording changes: the saved path points to feedback_inbox, and the
    // line about local saving gives way to one about the ping being sent.
    CaptureOutcome dev = all;
    dev.developerInbox = true;
    dev.relayConfigured = true;
    EXPECT_EQ(feedbackMessageText(dev, id),
              "ORVANE AUDIO // DIAGNOSTICS & FEEDBACK SHIELD\n\n"
              "\u2713 Plugin state snapshot, telemetry & UI screenshot captured!\n"
              "\u2713 Diagnostic summary copied to your Clipboard (Ctrl+V ready)!\n"
              "\u2022 Diagnostic ping being sent privately to Orvane Audio Engineering (12h rate-limited).\n"
              "\u2022 Report ID: " +
                  id + "\n\u2022 Saved to:  feedback_inbox\\reports\\" + id +
                  ".json\n\nOpen local Reports folder & Dashboard now?\n"
                  "\u2022 [YES] : Open Local Reports Folder\n\u2022 [NO]  : Return to DAW");

    // Each failed step is named instead of claimed.
    const struct {
        bool screenshot, report, clipboard;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } failures[] = {
        {false,
         true,
         true,
         {"\u2713 Full plugin state & telemetry captured (screenshot not saved).\n"},
         {"UI screenshot"}},
        {true,
         false,
         true,
         {"Report not written", "(screenshot saved)", "\u2022 Not saved:  "},
         {"captured", "Saved to"}},
        {false, false, true, {"Report not written", "(screenshot not saved either)"}, {"captured"}},
        {true,
         true,
         false,
         {"\u2022 Clipboard unavailable: the diagnostic summary was not copied.\n"},
         {"COPIED", "Ctrl+V"}},
    };
    for (const auto& f : failures) {
        // A fresh outcome for each row keeps flags from an earlier row out of the text.
        CaptureOutcome o;
        o.screenshotSaved = f.screenshot;
        o.reportWritten = f.report;
        o.clipboardCopied = f.clipboard;
        const std::string text = feedbackMessageText(o, id);
        for (const std::string& s : f.present)
            EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        // Checking for absent words matters as much as the present ones: with the clipboard
        // failed, no other line may still suggest pasting with Ctrl+V.
        for (const std::string& s : f.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }

    CaptureOutcome blocked = all;
    blocked.sendAllowed = false;
    blocked.relayConfigured = true;
    const struct {
        int64_t remaining;
        const char* shown;
    } cooldowns[] = {{60, "0h 1m"}, {43200, "12h 0m"}, {3600 + 59 * 60 + 59, "1h 59m"}, {59, "0h 0m"}};
    // Hours and minutes are rounded down: 7199 seconds is 1h 59m, and 59 seconds shows as 0h 0m
    // although the cooldown is still running.
    for (const auto& c : cooldowns) {
        blocked.cooldownRemainingSeconds = c.remaining;
        EXPECT_EQ(feedbackStatusLine(blocked),
                  std::string("\u2022 Remote Telemetry Cooldown: Active (1 ping / 12h "
                              "per machine \u2014 next auto-send in ") +
                      c.shown + ")\n");
    }
}
