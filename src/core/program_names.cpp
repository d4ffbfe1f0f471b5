#include "core/program_names.h"

#include <vector>

namespace zephyl {

namespace {

constexpr std::string_view kEllipsis = "...";

std::vector<std::string_view> wordsOf(std::string_view name) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < name.size()) {
        const size_t start = name.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(name.find(' ', start), name.size());
        words.push_back(name.substr(start, end - start));
        at = end;
    }
    return words;
}

// A word with no letter or digit ("&", "+", "-") says nothing on its own beside an ellipsis.
bool isJoiner(std::string_view word) {
    for (char c : word)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The first `count` words and the ellipsis, a trailing joiner left out with the rest.
std::string headWithEllipsis(const std::vector<std::string_view>& words, size_t count) {
    while (count > 1 && isJoiner(words[count - 1]))
        --count;
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += words[i];
    }
    return out += kEllipsis;
}

// The first word cut to fit, never inside a UTF-8 sequence.
std::string cutFirstWord(std::string_view word, size_t maxChars) {
    if (maxChars <= kEllipsis.size()) return std::string(word.substr(0, maxChars));
    size_t keep = maxChars - kEllipsis.size();
    while (keep > 0 && (static_cast<unsigned char>(word[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(word.substr(0, keep)) + std::string(kEllipsis);
}

} // namespace

std::string abbreviateProgramName(std::string_view name, size_t maxChars) {
    if (name.size() <= maxChars) return std::string(name);
    const std::vector<std::string_view> words = wordsOf(name);
    if (words.empty()) return std::string(name.substr(0, maxChars)); // spaces only
    if (words.size() == 1 && words[0].size() <= maxChars) return std::string(words[0]);
    // The leading words name the family ("Drum Bus", "Trance Gate"), the last one the kind of
    // effect ("Flange", "Chopper"): keep both and leave out words just before the last, one
    // at a time, until the name fits.
    for (size_t head = words.size() >= 2 ? words.size() - 2 : 0; head >= 1; --head) {
        const std::string candidate = headWithEllipsis(words, head) + " " + std::string(words.back());
        if (candidate.size() <= maxChars) return candidate;
    }
    // The last word does not fit beside the first: leading words only.
    for (size_t head = words.size() - 1; head >= 1; --head) {
        std::string candidate = headWithEllipsis(words, head);
        if (candidate.size() <= maxChars) return candidate;
    }
    return cutFirstWord(words[0], maxChars);
}

} // namespace zephyl
