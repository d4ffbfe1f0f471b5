#pragma once
// Program names for hosts that limit their length. A name that does not fit loses whole words,
// never part of one, and shows where with an ASCII "...": VST 2 hosts read names as bytes in
// their own code page, so a UTF-8 ellipsis could show as three stray characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace zephyl {

// The bytes of a VST 2 program name, its terminating zero included.
constexpr size_t kVst2ProgramNameSize = 24;

// name itself when it has at most maxChars characters. Else the leading words and the last
// word with "... " in place of the words between that do not fit ("Drum Bus... Flange"), or,
// when the last word does not fit beside the first, the leading words and "...". Only a first
// word longer than the limit is cut, with "..." after it. Pure; any thread.
std::string abbreviateProgramName(std::string_view name, size_t maxChars);

} // namespace zephyl
