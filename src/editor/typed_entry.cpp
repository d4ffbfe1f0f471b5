/*
 * Turns key presses into a short numeric text, and that text into a normalised parameter value.
 * Window virtual keys are first mapped to characters, host characters arrive directly, and both go
 * through typedEntryChar, which edits the text and returns a result code. That code has to be
 * passed on to commitTypedEntry, because editing the text neither repaints nor sets a parameter.
 * Text, target and last edit time sit in the session's typed entry; the target is only read here.
 */
#include "editor/typed_entry.h"

#include "dsp/parameter_laws.h"
#include "editor/editor_frame.h"
#include "editor/knobs.h"
#include "editor/vault_link.h"
#include "core/parameters.h"
#include "editor/editor_platform.h"
#include "editor/editor_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zephyl {

namespace {

bool hasSign(const std::string& text) {
    return !text.empty() && (text[0] == '+' || text[0] == '-');
}

void stamp(TypedEntry& entry, uint64_t nowMs) {
    entry.lastKeyTimeMs = nowMs;
}

// A stale text is dropped before the next key acts on it, even if the timer has not run yet.
void expire(TypedEntry& entry, uint64_t nowMs) {
    // An empty text has nothing to expire, so its time stamp is not looked at.
    if (!entry.text.empty() && nowMs - entry.lastKeyTimeMs > kTypedEntryTimeoutMs) {
        entry.text.clear();
        entry.lastKeyTimeMs = 0;
    }
}

int appendDigit(TypedEntry& entry, char digit, uint64_t nowMs) {
    // A full text swallows the digit without a new time stamp, so ignored keys do not prolong the
    // entry.
    if (entry.text.size() >= kTypedEntryMaxChars) return kTypedConsumed; // ignored
    entry.text.push_back(digit);
    stamp(entry, nowMs);
    return kTypedConsumed;
}

// The sign can be typed at any moment and always lands in front: "5" then '-' gives "-5", and '+'
// after that gives "+5". A repeated '-' keeps the minus instead of toggling it. Replacing a sign
// works even in a full text, as the length stays the same.
int applySign(TypedEntry& entry, char sign, uint64_t nowMs) {
    if (entry.text.empty())
        entry.text.assign(1, sign);
    else if (hasSign(entry.text))
        entry.text[0] = sign;
    else if (entry.text.size() < kTypedEntryMaxChars)
        entry.text.insert(entry.text.begin(), sign);
    else
        return kTypedConsumed; // ignored
    stamp(entry, nowMs);
    return kTypedConsumed;
}

int appendPoint(TypedEntry& entry, uint64_t nowMs) {
    if (entry.text.find('.') != std::string::npos || entry.text.size() >= kTypedEntryMaxChars)
        return kTypedConsumed; // ignored
    // A point with no digit before it gets a zero, so "." becomes "0." and "-" becomes "-0.". The
    // text holds at most one character here, so the two additions stay within the length limit.
    if (entry.text.empty() || (entry.text.size() == 1 && hasSign(entry.text))) entry.text.push_back('0');
    entry.text.push_back('.');
    stamp(entry, nowMs);
    return kTypedConsumed;
}

// Clamps to 0..1: with a top of 200, 50 gives 0.25, 300 gives 1 and a negative number gives 0.
float percent(double n, double top) {
    return n > top ? 1.0f : static_cast<float>(std::max(n, 0.0) / top);
}

// Position of n between lo and hi after clamping: -12 in -24..24 gives 12 / 48 = 0.25.
float span(double n, double lo, double hi) {
    return static_cast<float>((std::clamp(n, lo, hi) - lo) / (hi - lo));
}

// A null host means the key did not come through the window, so the platform hook repaints if one
// is set.
void repaint(EditorSession& session, WindowHost* host) {
    session.editor.animating = true;
    if (host)
        host->invalidate();
    else if (platformHooks().repaintEditor)
        platformHooks().repaintEditor(session);
}

} // namespace

int typedEntryChar(TypedEntry& entry, int c, uint64_t nowMs) {
    if (entry.target < 0) return kTypedNotHandled;
    // Expiry runs before Return is looked at, so a stale text is dropped rather than committed.
    expire(entry, nowMs);
    // With an empty text, Return, Escape and Backspace are reported as not handled, which leaves
    // them free for the caller's other uses.
    if (c == '\r' || c == '\n') return entry.text.empty() ? kTypedNotHandled : kTypedCommit;
    if (c == 27) {
        if (entry.text.empty()) return kTypedNotHandled;
        entry.text.clear();
        entry.lastKeyTimeMs = 0;
        return kTypedCancelled;
    }
    if (c == 8) {
        if (entry.text.empty()) return kTypedNotHandled;
        entry.text.pop_back();
        stamp(entry, nowMs);
        return kTypedConsumed;
    }
    if (c >= '0' && c <= '9') return appendDigit(entry, static_cast<char>(c), nowMs);
    if (c == '+' || c == '-') return applySign(entry, static_cast<char>(c), nowMs);
    if (c == '.') return appendPoint(entry, nowMs);
    return kTypedNotHandled;
}

// Only translates: digit row and numeric pad give the same characters, for example 0x35 and 0x65
// both give '5'. The target is checked first, so without one every key is left to the caller.
int typedEntryKey(TypedEntry& entry, int vk, uint64_t nowMs) {
    using namespace winkey;
    if (entry.target < 0) return kTypedNotHandled;
    int c = 0;
    if (vk == kBack)
        c = 8;
    else if (vk == kReturn)
        c = '\r';
    else if (vk == kEscape)
        c = 27;
    else if (vk >= kDigit0 && vk <= kDigit0 + 9)
        c = '0' + (vk - kDigit0);
    else if (vk >= kNumpad0 && vk <= kNumpad0 + 9)
        c = '0' + (vk - kNumpad0);
    else if (vk == kAdd || vk == kOemPlus)
        c = '+';
    else if (vk == kSubtract || vk == kOemMinus)
        c = '-';
    else if (vk == kDecimal || vk == kOemPeriod)
        c = '.';
    else
        return kTypedNotHandled;
    return typedEntryChar(entry, c, nowMs);
}

std::optional<double> parseTypedNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    bool negative = false;
    // One sign is taken off by hand, because from_chars refuses a leading '+'. A second sign, or a
    // sign with nothing after it, yields no number.
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars reads "12", "12." and "0.5" the same in every locale; it takes no sign of its own.
    if (first == last || *first == '+' || *first == '-') return std::nullopt;
    double n = 0.0;
    // The fixed format stops at an exponent, so "1e5" leaves end short of last and is refused, as
    // is any other trailing text.
    const auto [end, error] = std::from_chars(first, last, n, std::chars_format::fixed);
    if (error != std::errc{} || end != last || !std::isfinite(n)) return std::nullopt;
    return negative ? -n : n;
}

// Numbers beyond a linear control's range are clamped, not refused: 20 for OutGain gives 1.0.
// Stepped controls are typed by index, so P_Div 3 gives 3 / 15 = 0.2. Only F_Dly looks at
// delayMode.
std::optional<float> typedTextToValue(int parameter, double n, int delayMode) {
    using namespace param;
    switch (parameter) {
    case P_Freq:
        return static_cast<float>(sweepPositionFromHz(n));
    case P_Dpth:
    case P_Feed:
    case F_Dpth:
    case F_Feed:
    case Drive:
    case Gt_Dpth:
    case DryWet:
    case Fatness:
    case Gt_Wet:
    case Formant:
    case Prism3D:
        return percent(n, 100.0);
    case P_Rate:
    case F_Rate:
    case Gt_Rate:
        return normalisedFromRate(parameterTable()[static_cast<size_t>(parameter)], n);
    case P_Div:
    case F_Div:
        return percent(n, 15.0);
    case P_Sprd:
    case F_Sprd:
        return percent(n, 180.0);
    case F_Dly:
        return static_cast<float>(delayPositionFromMs(delayMode, n));
    case Color:
        return span(n, -100.0, 100.0);
    case Width:
        return percent(n, 200.0);
    case Gt_Tgt:
        return span(n, 0.0, 2.0);
    case Gt_Div:
        return span(n, 0.0, 8.0);
    case Gt_Smth:
        return span(n, 0.5, 40.5);
    case OutGain:
        return span(n, -24.0, 12.0);
    case InGain:
        return span(n, -24.0, 24.0);
    default:
        return std::nullopt;
    }
}

bool commitTypedEntry(EditorSession& session, int code, WindowHost* host) {
    if (code == kTypedNotHandled) return false;
    TypedEntry& entry = session.editor.typedEntry;
    if (code == kTypedCommit) {
        const std::string& t = entry.text;
        if (t != "-" && t != "+" && t != ".") {
            const std::optional<double> n = parseTypedNumber(t);
            // The delay mode is read at commit time, so milliseconds are judged by the mode in
            // force when Return is pressed.
            const int delayMode = parameterChoice(param::F_Mode, parameterValue(session, param::F_Mode));
            const std::optional<float> v = n ? typedTextToValue(entry.target, *n, delayMode) : std::nullopt;
            if (v) {
                // The vault is saved after the parameter is set, so that the save follows the
                // change.
                setParameterFromEditor(session, entry.target, *v);
                saveVaultNow(session);
            }
        }
        // Runs for refused texts too, so a bad entry vanishes without changing the value. It must
        // come last, as t refers to this same string.
        entry.text.clear();
        entry.lastKeyTimeMs = 0;
    }
    repaint(session, host);
    return true;
}

bool editorHostCharacter(EditorSession& session, int character) {
    EditorWindow& ed = session.editor;
    // An open preset browser takes Escape first, and a half-typed number stays as it was.
    if (ed.presetBrowserOpen && character == 27) {
        ed.presetBrowserOpen = false;
        if (platformHooks().repaintEditor) platformHooks().repaintEditor(session);
        return true;
    }
    if (character < 1 || character > 127) return false;
    // Without a platform tick count, the steady clock's nanoseconds are divided down to
    // milliseconds, the unit the expiry compares in.
    const uint64_t nowMs = platformHooks().tickCountMs ? platformHooks().tickCountMs()
                                                       : static_cast<uint64_t>(steadyNowNs() / 1'000'000);
    return commitTypedEntry(session, typedEntryChar(ed.typedEntry, character, nowMs), nullptr);
}

} // namespace zephyl
