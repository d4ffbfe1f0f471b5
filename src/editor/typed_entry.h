#pragma once
// Click-to-type numeric entry: after a press on a knob or a side meter the user can type a
// value in the unit the control shows and commit it with Return. Keys arrive either as window
// key-downs (Windows virtual keys) or through the host's key-down request (VST 2 virtual keys);
// both end in the same text and the same commit. The text is parsed the same way whatever C
// locale the host has set. User-interface thread.

#include "editor/editor_state.h"

#include <cstdint>
#include <optional>

namespace zephyl {

struct EditorSession;
class WindowHost;

// Windows virtual-key codes the entry and the editor's key path use.
namespace winkey {
constexpr int kBack = 0x08;
constexpr int kReturn = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kUp = 0x26;
constexpr int kDown = 0x28;
constexpr int kDigit0 = 0x30;
constexpr int kKeyY = 0x59;
constexpr int kKeyZ = 0x5A;
constexpr int kNumpad0 = 0x60;
constexpr int kAdd = 0x6B;
constexpr int kSubtract = 0x6D;
constexpr int kDecimal = 0x6E;
constexpr int kOemPlus = 0xBB;
constexpr int kOemMinus = 0xBD;
constexpr int kOemPeriod = 0xBE;
} // namespace winkey

// What a key did to the entry.
enum TypedEntryResult : int {
    kTypedNotHandled = 0,
    kTypedConsumed = 1,
    kTypedCommit = 2,
    kTypedCancelled = 3
};

constexpr size_t kTypedEntryMaxChars = 10;

// One character (ASCII; 13 or 10 commit, 27 cancels, 8 deletes). nowMs is the system tick count,
// used for the 8-second expiry and stamped on edits. 0 while the entry has no target.
int typedEntryChar(TypedEntry& entry, int character, uint64_t nowMs);
// A Windows virtual key.
int typedEntryKey(TypedEntry& entry, int virtualKey, uint64_t nowMs);

// A key the host delivered instead of the window (a format's key request, already turned into
// an ASCII character: 8 deletes, 13 commits, 27 cancels or closes an open preset browser): true
// when the editor used it.
bool editorHostCharacter(EditorSession& session, int character);

// Acts on a result: a commit turns the text into the target's value through
// setParameterFromEditor and saves the crash vault at once, then clears the text (the target
// stays). Any non-zero code repaints (through host, or the platform's repaint when host is null)
// and counts as handled.
bool commitTypedEntry(EditorSession& session, int code, WindowHost* host);

// The normalised value for number n typed in the unit parameter's control shows; empty when the
// parameter takes no typed values. F_Dly's milliseconds follow the current delay mode's range, as
// its knob shows them.
std::optional<float> typedTextToValue(int parameter, double n, int delayMode);

// The entry's text as a number: digits, an optional leading sign and at most one ".".
// Empty when it does not parse completely or is not finite. Locale-independent.
std::optional<double> parseTypedNumber(const std::string& text);

} // namespace zephyl
