#pragma once
// Command line of zephyl-render: what to render, with which settings, and every way the line
// can be wrong. Parsing never touches the file system; main() checks the files.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zephyl::render {

struct Options {
    std::string inputPath;  // empty: the built-in demo signal
    bool demoAsked = false; // --demo given, so an existing output may be replaced
    std::string outputPath;
    std::optional<int> preset;                     // program index (0 is the browser's 001)
    std::vector<std::pair<int, float>> parameters; // index, normalised value, in command-line order
    std::string chunkPath;
    std::string saveChunkPath;
    double tempoBpm = 120.0;
    int blockSize = 512;
    double tailSeconds = 0.0;
    bool force = false; // --force: a read-only output may be replaced
    bool help = false;
    bool version = false;
    bool listPresets = false;
    bool listParameters = false;
};

struct ParseResult {
    Options options;
    std::string error; // empty on success
};

ParseResult parseCommandLine(const std::vector<std::string>& args);

// Program index for "012", "12" (both the browser's 012, program 11), "Jet Airliner Takeoff"
// or "jet airliner takeoff"; empty if none.
std::optional<int> findPreset(const std::string& text);
// "001" for program 0: the number the editor's preset browser shows.
std::string presetNumberText(int program);
// Up to three preset names closest to text (edit distance, case folded).
std::vector<std::string> closestPresetNames(const std::string& text);

std::string usageText();

} // namespace zephyl::render
