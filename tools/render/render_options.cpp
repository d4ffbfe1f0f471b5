/*
 * Turns the renderer's command line into options or one error message, and finds presets and
 * parameters by what the user typed. The parser walks the arguments once, filling the options as
 * it goes; the first mistake ends the walk with its message, so the options count only when the
 * error is empty. Preset lookup folds case and accepts a browser number or a name; when it finds
 * nothing, a ranking by edit distance supplies suggestions for the message. The checks on how many
 * files were named come after the walk, since options and file names may be mixed in any order.
 */
#include "render_options.h"

#include "core/factory_presets.h"
#include "core/parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zephyl::render {

namespace {
// Lowercases byte by byte. The cast to unsigned char matters: a plain char may be negative for
// bytes above 127, and passing such a value to tolower is undefined.
std::string folded(const std::string& s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Succeeds only if the whole text is a finite number, whatever the locale: "0.3" passes, while
// "440 Hz", "+1", " 1", "nan" and the empty text do not. The value may be overwritten even when
// the result is false, as with "440 Hz", so callers must look at the result first.
bool parseNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// The same whole-text rule for integers: "007" gives 7, while "12x", "1.5" and a number too large
// for int are refused.
bool parseInteger(const std::string& text, int& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last;
}

// Levenshtein distance held in a single row: after pass i, row[j] is the cost of turning the first
// i characters of a into the first j of b. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1,
// so the distance is 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs the previous pass's
            // value as its diagonal.
            const size_t above = row[j];
            // The cheapest of dropping a character of a, inserting one of b, or replacing one,
            // which is free when the two are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<int> findParameter(const std::string& name) {
    const auto& table = parameterTable();
    for (int i = 0; i < kNumParams; ++i)
        if (folded(table[static_cast<size_t>(i)].name) == folded(name)) return i;
    return std::nullopt;
}
} // namespace

// Presets are numbered as the editor's browser shows them, from 001; leading zeros are
// optional, so "1", "01" and "001" are the same preset.
std::optional<int> findPreset(const std::string& text) {
    // Text that reads as an integer is settled here and is not tried as a name, so "0" finds
    // nothing even if a preset's name were "0".
    int number = 0;
    if (parseInteger(text, number)) {
        if (number >= 1 && number <= kNumPresets) return number - 1;
        return std::nullopt;
    }
    for (int i = 0; i < kNumPresets; ++i)
        if (folded(factoryPreset(i).name) == folded(text)) return i;
    return std::nullopt;
}

// Program 11 gives "012", the inverse of the number lookup in findPreset.
std::string presetNumberText(int program) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", program + 1);
    return text;
}

// Ranks every preset against the folded text and returns the names of the best three, or fewer if
// there are fewer presets.
std::vector<std::string> closestPresetNames(const std::string& text) {
    std::vector<std::pair<size_t, int>> ranked;
    const std::string wanted = folded(text);
    for (int i = 0; i < kNumPresets; ++i) {
        const std::string name = folded(factoryPreset(i).name);
        // A name that contains the text outright ranks first.
        const size_t distance = name.find(wanted) != std::string::npos ? 0 : editDistance(wanted, name);
        ranked.emplace_back(distance, i);
    }
    // Stable, so presets at equal distance keep their program order and the suggestions are the
    // same on each run.
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (size_t k = 0; k < 3 && k < ranked.size(); ++k)
        names.emplace_back(factoryPreset(ranked[k].second).name);
    return names;
}

// The ranges and defaults are written out by hand here; a change to a limit in parseCommandLine or
// to a default in Options must be repeated in this text.
std::string usageText() {
    return "Usage: zephyl-render IN OUT [options]\n"
           "       zephyl-render --demo OUT [options]\n"
           "       zephyl-render --list-presets | --list-params | --version | --help\n"
           "\n"
           "Renders an audio file (WAV, AIFF, FLAC, Ogg, MP3 and the other types libsndfile reads)\n"
           "through the OrvaneZephyl engine at 8 kHz to 768 kHz. A mono input feeds both channels;\n"
           "the output is stereo, of the type OUT's extension names (.wav, .aif/.aiff, .flac, .ogg,\n"
           ".mp3, .caf, .w64, ...; without an extension, the input's). Without IN a built-in demo\n"
           "(chords and drums) is rendered.\n"
           "\n"
           "Options:\n"
           "  --preset NAME|NUMBER   factory preset by name (any case) or by its number in the\n"
           "                         editor's browser, 001..160 (\"1\" is 001; default 001)\n"
           "  --param NAME=VALUE     set a parameter to a normalised value 0..1, e.g. --param DryWet=0.3,\n"
           "                         or to what the editor shows: --param P_Mode=8-STG, AutoGn=On,\n"
           "                         \"OutGain=-6 dB\"; may be repeated, applied after the preset and chunk\n"
           "  --chunk FILE           load a saved state chunk (as the host stores it in a project);\n"
           "                         it sets every parameter, so it replaces --preset\n"
           "  --save-chunk FILE      write the state used for the render as a chunk\n"
           "  --tempo BPM            host tempo for synced LFOs and the gate, 20..400 (default 120)\n"
           "  --block N              frames per processing block, 1..8192 (default 512)\n"
           "  --tail SECONDS         render this much silence after the input, 0..60 (default 0)\n"
           "  --demo                 use the built-in demo signal as input\n"
           "  --force                replace an output file even when it is read-only\n"
           "\n"
           "Samples that are not numbers (NaN) or infinite are rendered as silence, with a warning;\n"
           "a file that ends early (cut short, damaged) is rendered as far as it decodes, with a\n"
           "warning.\n"
           "\n"
           "Exit status: 0 rendered, 2 bad command line or input (nothing is written).\n";
}

// A repeated option overrides its earlier value, except --param, whose settings are appended in
// order. A mistake anywhere on the line wins over --help and the listings, because those are acted
// on only after the loop.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    std::vector<std::string> positional;
    // Returns a copy of the result with the message set, so each branch can report and leave in
    // one statement.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument whatever it looks like, so a value may begin with a dash;
        // advancing i keeps the loop from reading it again as an option.
        auto next = [&](std::string& value) {
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--list-presets") {
            o.listPresets = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--list-params") {
            o.listParameters = true;
        } else if (a == "--demo") {
            o.demoAsked = true;
        } else if (a == "--preset") {
            if (!next(v)) return fail("--preset needs a name or a number 001..160");
            const auto index = findPreset(v);
            // Only tells which message fits: "161" is answered with the valid range, a misspelt
            // name with the closest names.
            int number = 0;
            if (!index && parseInteger(v, number))
                return fail("no preset " + v + ": presets are numbered 001..160, as in the editor's browser "
                            "(see --list-presets)");
            if (!index) {
                std::string message = "unknown preset \"" + v + "\"; closest: ";
                const auto names = closestPresetNames(v);
                for (size_t k = 0; k < names.size(); ++k)
                    message += (k ? ", \"" : "\"") + names[k] + "\"";
                return fail(message + " (see --list-presets)");
            }
            o.preset = *index;
        } else if (a == "--param") {
            if (!next(v)) return fail("--param needs NAME=VALUE");
            // Split at the first equals sign, so any further one belongs to the value.
            const size_t eq = v.find('=');
            if (eq == std::string::npos) return fail("--param needs NAME=VALUE, got \"" + v + "\"");
            const std::string name = v.substr(0, eq);
            const auto index = findParameter(name);
            if (!index) return fail("unknown parameter \"" + name + "\" (see --list-params)");
            // A plain number is the normalised value; otherwise the text the editor and hosts
            // show: a choice's name, On/Off, or a value with its unit ("440 Hz", "-6 dB").
            const std::string text = v.substr(eq + 1);
            double value = 0.0;
            // A bare number never reaches the text lookup: "OutGain=-6" is refused as outside
            // 0..1, while "OutGain=-6 dB" fails parseNumber and goes on to parameterFromText.
            if (parseNumber(text, value)) {
                if (value < 0.0 || value > 1.0)
                    return fail("value of " + name + " must lie within 0..1 (normalised), got " + text);
                o.parameters.emplace_back(*index, static_cast<float>(value));
            } else if (const std::optional<float> shown = parameterFromText(*index, text, 0)) {
                o.parameters.emplace_back(*index, *shown);
            } else {
                return fail("value of " + name + " is neither 0..1 nor one it can show: \"" + text +
                            "\" (see --list-params)");
            }
        } else if (a == "--chunk") {
            if (!next(o.chunkPath)) return fail("--chunk needs a file");
        } else if (a == "--save-chunk") {
            if (!next(o.saveChunkPath)) return fail("--save-chunk needs a file");
        } else if (a == "--tempo") {
            // The tests run left to right, so the range is checked only once a number has been
            // stored; both limits are allowed.
            if (!next(v) || !parseNumber(v, o.tempoBpm) || o.tempoBpm < 20.0 || o.tempoBpm > 400.0)
                return fail("--tempo needs a number of beats per minute within 20..400");
        } else if (a == "--block") {
            if (!next(v) || !parseInteger(v, o.blockSize) || o.blockSize < 1 || o.blockSize > 8192)
                return fail("--block needs a whole number of frames within 1..8192");
        } else if (a == "--tail") {
            if (!next(v) || !parseNumber(v, o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > 60.0)
                return fail("--tail needs a number of seconds within 0..60");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as a file name.
            return fail("unknown option " + a + " (see --help)");
        } else {
            positional.push_back(a);
        }
    }
    // These requests need no files, so they leave before the file names are counted.
    if (o.help || o.version || o.listPresets || o.listParameters) return r;
    if (positional.size() > 2) return fail("too many files: give IN OUT, or --demo OUT");
    if (positional.empty()) return fail("no output file: give IN OUT, or --demo OUT");
    if (positional.size() == 2) {
        if (o.demoAsked) return fail("--demo takes only an output file");
        o.inputPath = positional[0];
        o.outputPath = positional[1];
    } else {
        // One name is the output, with or without --demo; the input path stays empty, which
        // selects the demo signal.
        o.outputPath = positional[0];
    }
    return r;
}

} // namespace zephyl::render
