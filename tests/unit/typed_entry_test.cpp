/*
 * Follows a typed knob value from single keys to the stored parameter. typedEntryChar edits the
 * text of a TypedEntry and answers with a result code; commitTypedEntry takes that code and, on a
 * commit, writes the parameter, saves the vault and clears the text. Later tests reach the same
 * entry through window virtual keys and through the VST2 dispatcher, and the last one runs the
 * number parser alone under a comma locale.
 */
#include "formats/vst2/vst2_keys.h"
#include "editor/knobs.h"
#include "editor/typed_entry.h"

#include "editor/vault_link.h"
#include "formats/vst2/host_interface.h"
#include "core/parameters.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

using namespace zephyl;
using zephyl::test::RecordingHost;
using zephyl::test::VaultSaveCounter;

namespace {

class TypedEntryTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& instance = slot.editorSession();
    RecordingHost host;
    VaultSaveCounter vaultSaves;
    // Milliseconds, passed in place of a real clock. type() adds one per key, so a text does not
    // reach the eight second limit while it is being typed.
    uint64_t now = 50'000;

    TypedEntry& entry() { return instance.editor.typedEntry; }
    float value(int p) const { return instance.core.paramValues[static_cast<size_t>(p)].load(); }
    // Types the characters one by one; Return is '\r'. Answers the last result.
    int type(const std::string& keys) {
        int code = 0;
        for (char c : keys) {
            code = typedEntryChar(entry(), c, ++now);
            commitTypedEntry(instance, code, &host);
        }
        return code;
    }
};

} // namespace

TEST_F(TypedEntryTest, CharactersBuildTheText) {
    struct Case {
        std::string keys;
        std::string text;
        int last;
    };
    // The text holds at most ten characters, sign included, and a key that finds no room is still
    // consumed. A sign goes to the front wherever it is typed and replaces an earlier one: "-12"
    // then "+" gives "+12". Backspace, Escape and Return on an empty text are not handled.
    const Case cases[] = {
        {".", "0.", kTypedConsumed},
        {"-.", "-0.", kTypedConsumed},
        {"-12+", "+12", kTypedConsumed},
        {"12-", "-12", kTypedConsumed},
        {"1.2.", "1.2", kTypedConsumed},               // a second "." is ignored
        {"12345678901", "1234567890", kTypedConsumed}, // the 11th digit too
        {"1234567890-", "1234567890", kTypedConsumed}, // no room for a sign in front
        {"-234567890.", "-234567890", kTypedConsumed},
        {"12\b", "1", kTypedConsumed},
        {"\b", "", kTypedNotHandled},
        {"a", "", kTypedNotHandled},
        {"5\x1b", "", kTypedCancelled},
        {"\x1b", "", kTypedNotHandled},
        {"\r", "", kTypedNotHandled},
    };
    for (const Case& c : cases) {
        entry() = {param::Drive, "", 0};
        int code = 0;
        for (char k : c.keys)
            code = typedEntryChar(entry(), k, ++now);
        EXPECT_EQ(entry().text, c.text) << c.keys;
        EXPECT_EQ(code, c.last) << c.keys;
    }
    // Target -1 stands for no chosen parameter; even a digit is then refused.
    entry() = {-1, "", 0};
    EXPECT_EQ(typedEntryChar(entry(), '5', now), kTypedNotHandled) << "no target";
    EXPECT_TRUE(entry().text.empty());
}

TEST_F(TypedEntryTest, ReturnCommitsTheValueSavesAndKeepsTheTarget) {
    struct Case {
        int parameter;
        std::string keys;
        float start;
        float want;
    };
    // Color maps -5 to 0.5 - 5 / 200 = 0.475. Numbers out of range are clamped: 150 for DryWet
    // ends at 1 and -3 at 0. P_Freq is logarithmic: 1100 gives ln(1100 / 50) / ln(11000 / 50) =
    // 0.573. P_Mode keeps its start value although Return still answers kTypedCommit.
    const Case cases[] = {
        {param::Color, "-5\r", 0.5f, 0.475f}, // WARM -5
        {param::Color, "-\r", 0.5f, 0.5f},    // a lone sign commits nothing
        {param::Color, "0.\r", 0.9f, 0.5f},
        {param::DryWet, "150\r", 0.2f, 1.0f},
        {param::DryWet, "-3\r", 0.2f, 0.0f},
        {param::P_Freq, "1100\r", 0.0f, 0.5730916f}, // ln 22 / ln 220
        {param::P_Rate, "20\r", 0.0f, 1.0f},
        {param::F_Dly, "12.5\r", 0.0f, 1.0f},
        {param::OutGain, "0\r", 0.0f, 0.6666667f},
        {param::InGain, "+6\r", 0.0f, 0.625f},
        {param::Gt_Rate, "0.05\r", 0.5f, 0.0f},
        {param::P_Mode, "3\r", 0.4f, 0.4f}, // no typed mapping
    };
    for (const Case& c : cases) {
        instance.core.setParameter(c.parameter, c.start);
        entry() = {c.parameter, "", 0};
        VaultSaveCounter::saves = 0;
        const int invalidations = host.invalidations;
        EXPECT_EQ(type(c.keys), kTypedCommit) << c.keys;
        EXPECT_NEAR(value(c.parameter), c.want, 1e-6f) << c.parameter << " " << c.keys;
        // Asks with a dummy number whether the parameter has a typed mapping at all. The lone sign
        // is excluded by hand: Color has a mapping, but "-" is no number, so nothing is written or
        // saved.
        const bool changed = typedTextToValue(c.parameter, 0, 0).has_value() && c.keys != "-\r";
        EXPECT_EQ(VaultSaveCounter::saves, changed ? 1 : 0) << c.keys;
        EXPECT_TRUE(entry().text.empty());
        EXPECT_EQ(entry().lastKeyTimeMs, 0u);
        EXPECT_EQ(entry().target, c.parameter);
        // One repaint per key, Return included, even where nothing was stored: "-\r" counts two.
        EXPECT_EQ(host.invalidations - invalidations, static_cast<int>(c.keys.size()));
    }
}

// A delay time typed in milliseconds lands where the knob shows it in every delay mode: the chorus
// and ensemble centres span 7-24 and 9-29 ms, not the single tap's 0.2-12.5 ms.
TEST_F(TypedEntryTest, DelayTimeIsTypedInTheMillisecondsOfTheCurrentMode) {
    struct Case {
        float mode; // F_Mode as stored: k / 5
        std::string keys;
        float want;
        const char* knob;
    };
    // The middle of a range must land on 0.5: (0.2 + 12.5) / 2 = 6.35, (7 + 24) / 2 = 15.5, (9 +
    // 29) / 2 = 19. Numbers outside stop at the ends, so 30 becomes 12.50 ms in the first mode and
    // 3 becomes 7.0 ms at 0.8.
    const Case cases[] = {
        {0.0f, "6.35\r", 0.5f, "6.35 ms"}, {0.0f, "30\r", 1.0f, "12.50 ms"}, {0.4f, "1.6\r", 0.5f, "1.60 ms"},
        {0.8f, "15.5\r", 0.5f, "15.5 ms"}, {0.8f, "3\r", 0.0f, "7.0 ms"},    {1.0f, "19\r", 0.5f, "19.0 ms"},
        {1.0f, "29\r", 1.0f, "29.0 ms"},
    };
    for (const Case& c : cases) {
        instance.core.setParameter(param::F_Mode, c.mode);
        instance.core.setParameter(param::F_Dly, 0.25f);
        entry() = {param::F_Dly, "", 0};
        EXPECT_EQ(type(c.keys), kTypedCommit) << c.keys;
        EXPECT_NEAR(value(param::F_Dly), c.want, 1e-6f) << c.mode << " " << c.keys;
        EXPECT_EQ(formatKnobValue(param::F_Dly, value(param::F_Dly), false, false,
                                  parameterChoice(param::F_Mode, c.mode)),
                  c.knob)
            << c.mode << " " << c.keys;
    }
}

TEST_F(TypedEntryTest, ATextOlderThanEightSecondsIsDroppedBeforeTheNextKey) {
    // 9000 - 1000 is exactly 8000 ms, which still counts as fresh, so the 3 is appended. 17001 is
    // 8001 ms after that key, one too many.
    entry() = {param::Drive, "12", 1000};
    EXPECT_EQ(typedEntryChar(entry(), '3', 9000), kTypedConsumed);
    EXPECT_EQ(entry().text, "123");
    EXPECT_EQ(typedEntryChar(entry(), '\r', 17001), kTypedNotHandled)
        << "expired first, then nothing to commit";
    EXPECT_TRUE(entry().text.empty());
}

TEST_F(TypedEntryTest, WindowAndHostVirtualKeysGiveTheSameCharacters) {
    struct Case {
        int windowKey;
        int hostCharacter;
        int hostKey;
        std::string text;
    };
    // In these rows the host sends either a character or a virtual key and leaves the other at 0;
    // vst2EditorCharacter turns the pair into one character.
    const Case cases[] = {
        {winkey::kNumpad0 + 7, 0, vst2::kVkeyNumpad0 + 7, "7"},
        {winkey::kDigit0 + 3, '3', 0, "3"},
        {winkey::kDecimal, 0, vst2::kVkeyDecimal, "0."},
        {winkey::kOemPeriod, '.', 0, "0."},
        {winkey::kSubtract, 0, vst2::kVkeySubtract, "-"},
        {winkey::kOemMinus, '-', 0, "-"},
        {winkey::kAdd, 0, vst2::kVkeyAdd, "+"},
        {winkey::kOemPlus, '+', 0, "+"},
    };
    for (const Case& c : cases) {
        TypedEntry a{param::Drive, "", 0};
        TypedEntry b{param::Drive, "", 0};
        EXPECT_EQ(typedEntryKey(a, c.windowKey, now), kTypedConsumed);
        EXPECT_EQ(typedEntryChar(b, vst2EditorCharacter(c.hostCharacter, c.hostKey), now), kTypedConsumed);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(b.text, c.text);
    }
    TypedEntry e{param::Drive, "12", now};
    EXPECT_EQ(typedEntryKey(e, 0x41, now), kTypedNotHandled); // "A"
    EXPECT_EQ(typedEntryKey(e, winkey::kBack, now), kTypedConsumed);
    EXPECT_EQ(typedEntryChar(e, vst2EditorCharacter(0, vst2::kVkeyBack), now), kTypedConsumed);
    EXPECT_TRUE(e.text.empty());
    e.text = "4";
    // typedEntryChar leaves the text alone on a commit; clearing it is up to commitTypedEntry.
    // That is why three Returns in a row on "4" all answer kTypedCommit, where an empty text would
    // give kTypedNotHandled.
    EXPECT_EQ(typedEntryChar(e, vst2EditorCharacter(0, vst2::kVkeyEnter), now), kTypedCommit);
    EXPECT_EQ(typedEntryChar(e, vst2EditorCharacter(0, vst2::kVkeyReturn), now), kTypedCommit);
    EXPECT_EQ(typedEntryKey(e, winkey::kReturn, now), kTypedCommit);
    EXPECT_EQ(typedEntryChar(e, vst2EditorCharacter(200, 0), now), kTypedNotHandled) << "characters above 127";
    EXPECT_EQ(typedEntryChar(e, vst2EditorCharacter(0, vst2::kVkeyEscape), now), kTypedCancelled);
}

TEST(TypedEntryHostPath, TheDispatcherKeyRequestTypesAndCommits) {
    TempAppData appData; // the commit saves the crash vault
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    auto* instance = static_cast<PluginInstance*>(e->user);
    // The character travels as the dispatcher's index and the virtual key as its value; 1 means
    // the editor used the key, 0 leaves it to the host.
    const auto key = [e](int character, int vkey) {
        return e->dispatcher(e, vst2::kEditKeyDown, character, vkey, nullptr, 0.0f);
    };
    EXPECT_EQ(key('5', 0), 0) << "no target: the host keeps the key";
    instance->editorSession().editor.typedEntry.target = param::Color;
    EXPECT_EQ(key(0, vst2::kVkeySubtract), 1);
    EXPECT_EQ(key(0, vst2::kVkeyNumpad0 + 5), 1);
    EXPECT_EQ(key('q', 0), 0);
    EXPECT_EQ(instance->editorSession().editor.typedEntry.text, "-5");
    EXPECT_EQ(key(0, vst2::kVkeyEnter), 1);
    EXPECT_FLOAT_EQ(instance->core.paramValues[param::Color].load(), 0.475f);
    instance->editorSession().editor.presetBrowserOpen = true;
    // VST2 numbers its numpad digits from 24, so numpad 3 is 27, which is also the Windows code of
    // Escape. Taking the host's number for a window key would close the browser here.
    EXPECT_EQ(key(0, vst2::kVkeyNumpad0 + 3), 1) << "numpad 3 is a digit, not Escape";
    EXPECT_TRUE(instance->editorSession().editor.presetBrowserOpen);
    EXPECT_EQ(key(0, vst2::kVkeyEscape), 1);
    EXPECT_FALSE(instance->editorSession().editor.presetBrowserOpen);
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0.0f);
    delete e;
}

TEST(TypedNumbers, ParseTheSameWithACommaLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the string behind the pointer.
    const std::string restore = previous ? previous : "C";
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    struct Case {
        const char* text;
        double want; // NaN: not a number
    };
    // A comma is refused even where the locale uses it, so "1,5" is no number. "-0." may parse to
    // minus zero, which still compares equal to 0.0.
    const Case cases[] = {{"12.5", 12.5}, {"-0.", 0.0}, {"+12", 12.0}, {"1234567890", 1234567890.0},
                          {"-", NAN},     {".", NAN},   {"+", NAN},    {"", NAN},
                          {"1,5", NAN},   {"--1", NAN}};
    for (const Case& c : cases) {
        const auto n = parseTypedNumber(c.text);
        if (std::isnan(c.want))
            EXPECT_FALSE(n.has_value()) << c.text;
        else
            EXPECT_EQ(n.value_or(-99.0), c.want) << c.text;
    }
    // The locale belongs to the whole process and would otherwise reach tests that run later.
    std::setlocale(LC_ALL, restore.c_str());
    if (!comma) std::printf("no comma locale installed here: parsed in the C locale only\n");
}
