// Abbreviated program names for hosts with a length limit: all 160 factory names in a VST 2
// name field, and the rules on names made to show each edge.

#include "core/program_names.h"
#include "core/factory_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zephyl;

namespace {

std::vector<std::string> spaceSplit(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// An abbreviation is made of whole words of the name, in their order, with one "..." at the
// end of the word before the left-out run; returns what is wrong, or "".
std::string wholeWordProblem(const std::string& name, const std::string& shown) {
    if (shown == name) return "";
    const size_t dots = shown.find("...");
    if (dots == std::string::npos) return "shortened without an ellipsis";
    if (shown.find("...", dots + 1) != std::string::npos) return "more than one ellipsis";
    if (dots + 3 < shown.size() && shown[dots + 3] != ' ') return "the ellipsis runs into a word";
    std::string plain = shown;
    plain.erase(dots, 3);
    const std::vector<std::string> original = spaceSplit(name);
    size_t next = 0;
    for (const std::string& word : spaceSplit(plain)) {
        while (next < original.size() && original[next] != word)
            ++next;
        if (next == original.size()) return "\"" + word + "\" is not a whole word of the name, in order";
        ++next;
    }
    if (spaceSplit(plain).front() != original.front()) return "the first word is gone";
    return "";
}

} // namespace

TEST(ProgramNames, EveryFactoryNameFitsAVst2NameWholeWordsAndDistinct) {
    constexpr size_t maxChars = kVst2ProgramNameSize - 1; // the terminator takes one byte
    std::set<std::string> shown;
    int abbreviated = 0;
    for (int i = 0; i < kNumPresets; ++i) {
        const std::string name = factoryPreset(i).name;
        const std::string s = abbreviateProgramName(name, maxChars);
        EXPECT_LE(s.size() + 1, kVst2ProgramNameSize) << name << " -> " << s;
        if (name.size() <= maxChars) {
            EXPECT_EQ(s, name) << "a name that fits was changed";
        } else {
            ++abbreviated;
            EXPECT_EQ(wholeWordProblem(name, s), "") << name << " -> " << s;
            // Still recognisable: its first and last words remain.
            EXPECT_EQ(s.rfind(spaceSplit(name).front(), 0), 0u) << name << " -> " << s;
            EXPECT_EQ(spaceSplit(s).back(), spaceSplit(name).back()) << name << " -> " << s;
        }
        EXPECT_TRUE(shown.insert(s).second) << name << " -> " << s << " is shown for another program too";
    }
    EXPECT_EQ(abbreviated, 27); // the factory names of 24 to 26 characters
}

TEST(ProgramNames, WhichWordsGoAndEdges) {
    const struct {
        const char* name;
        size_t maxChars;
        const char* expected;
    } cases[] = {
        {"Trance Gate 16th Chopper", 23, "Trance Gate... Chopper"}, // was "Trance Gate 16th Choppe"
        {"Drum Bus Parallel Flange", 23, "Drum Bus... Flange"},     // family and kind of effect
        {"Phaser Into Velvet Chorus", 23, "Phaser Into... Chorus"},  // words go from before the last
        {"Parallel Phase & Ensemble", 23, "Parallel... Ensemble"},   // no "&" beside the ellipsis
        {"Warm Electric Piano Silk", 11, "Warm..."},                  // the last word cannot fit too
        {"Warm Electric Piano Silk", 15, "Warm... Silk"},
        {"Exactly Twenty-Three Ch", 23, "Exactly Twenty-Three Ch"}, // fits: untouched
        {"Deep Sweep", 4, "D..."},                                   // the first word alone is too long
        {"Supercalifragilistic", 10, "Superca..."},                  // one word longer than the field
        {"\xC3\x89t\xC3\xA9 Chorus Shimmer", 7, "\xC3\x89t..."},   // never inside a UTF-8 character
        {"Wide Stereo Chorus", 3, "Wid"},                            // no room even for the ellipsis
        {"   ", 2, "  "},
    };
    for (const auto& c : cases) {
        const std::string s = abbreviateProgramName(c.name, c.maxChars);
        EXPECT_EQ(s, c.expected) << c.name << " in " << c.maxChars;
        EXPECT_LE(s.size(), c.maxChars) << c.name;
    }
}
