#include "core/factory_presets.h"
#include "demo_signal.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#include "dsp/delay_section.h"
#include "dsp/modulation.h"
#include "dsp/routing.h"
#include "support/integrated_loudness.h"
#include "support/tone_spectrum.h"
#include "support/sub_bass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zephyl;
namespace P = zephyl::param;

namespace {

// Returns the stored, normalized number. Neither index is checked here, so callers stay within
// kNumPresets and kNumParams.
float value(int preset, int index) {
    return factoryPreset(preset).values[index];
}
// Turns the normalized value into a list index, using the number of choices the parameter table
// gives for that parameter. It has a meaning only for parameters of kind Choice.
int choiceOf(int preset, int index) {
    return decodeChoice(value(preset, index), parameterTable()[static_cast<size_t>(index)].choices);
}
// Switches are stored as exactly 0 or 1, which the shape test enforces, so the 0.5 threshold only
// has to tell those two apart.
bool on(int preset, int index) {
    return value(preset, index) > 0.5f;
}
std::string nameOf(int preset) {
    return factoryPreset(preset).name;
}
// Scales to hundredths and measures the distance to the nearest whole number: 0.14 gives about 14
// and passes, 0.145 gives 14.5 and fails. The 1e-3 margin absorbs float rounding, since most
// two-decimal numbers have no exact binary form.
bool hasTwoDecimals(float v) {
    return std::fabs(v * 100.0f - std::round(v * 100.0f)) < 1e-3f;
}
// Exact comparison is fine here because 1.0 is exactly representable. All sixteen steps at 1 is
// the neutral pattern that a preset without a gate must carry.
bool allStepsOne(int preset) {
    const auto& s = factoryPreset(preset).steps;
    return std::all_of(std::begin(s), std::end(s), [](float x) { return x == 1.0f; });
}

// The presets whose gate is on. The shared-settings test checks this in both directions, so
// switching a gate on or off in the table means editing this set too.
const std::set<int> kGatePresets = {30, 31, 32, 33, 34,  35,  36,  37,  38,  39, 54,
                                    88, 89, 94, 99, 106, 117, 126, 131, 136, 153};

} // namespace

// ---- The shape of the table. ----

TEST(FactoryPresets, ListedRowsAreKeptExactly) {
    struct Row {
        int index;
        std::vector<float> values;
        std::vector<float> steps;
    };
    const std::vector<float> ones(16, 1.0f);
    const std::vector<Row> rows = {
        {0,
         {0.2f, 0.45f, 0.7f, 0.2f, 0,    0.14f, 0,     0.25f, 0.2f, 0.4f,  0,     0.2f, 0, 0,    0,     0.1f,
          0,    0.25f, 0,    0,    0,    0.18f, 0.52f, 0.5f,  0,    0,     0.25f, 0.2f, 1, 0.5f, 0.67f, 0.5f,
          0.7f, 1,     0,    1,    0.4f, 0.05f, 0.45f, 0,     1,    0.25f, 0,     1,    0, 0,    0,     0},
         ones},
        {6,
         // OutGain 0.59 (not 0.67): the output clipper no longer shaves the level, and on the
         // demo the program plays at the dry input's loudness.
         {0.8f, 0.5f,  0.9f, 0.6f, 0,    0.2f,  0,     0.25f, 0.4f, 0.8f,  0,     0.15f, 0, 0,    0,     0.1f,
          0,    0.25f, 0,    0,    0,    0.12f, 0.5f,  0.7f,  0,    0,     0.25f, 0.2f,  1, 0.5f, 0.59f, 0.5f,
          0.7f, 1,     0,    1,    0.4f, 0.05f, 0.45f, 0,     1,    0.25f, 0,     1,     0, 0,    0,     0},
         ones},
        {30,
         // Width 0.55 and Gt_Wet 0.85 (not 0.65 and 1): the chop leaves the image in phase.
         // Gt_Smth 0.12 (not 0.05): edges that soft keep the chop from thumping below 20 Hz.
         {0.4f, 0.45f, 0.75f, 0.45f, 0, 0.15f, 1,     0.25f, 0.2f, 0.6f,  0,    0.25f,
          0.7f, 0.5f,  0,     0.2f,  1, 0.25f, 0,     0.6f,  0,    0.15f, 0.5f, 0.55f,
          1,    0,     0.35f, 0.12f, 1, 0.6f,  0.67f, 0.5f,  0.7f, 1,     0,    1,
          0.4f, 0.05f, 0.45f, 0,     1, 0.25f, 1,     0.85f, 0,    0,     0,    0},
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        {108,
         {0.4f,  0.48f, 0.72f, 0.42f, 0,     0.14f, 0,     0.4f,  0.2f, 0.65f, 0.8f,  0.42f,
          0.58f, 0.14f, 0,     0.16f, 0,     0.6f,  0,     0.88f, 0,    0.12f, 0.54f, 0.68f,
          0,     0,     0.38f, 0.22f, 0.85f, 0.64f, 0.67f, 0.5f,  0.2f, 1,     0,     1,
          0.4f,  0.05f, 0.45f, 0,     1,     0.25f, 0,     1,     0.2f, 0.68f, 0.62f, 1},
         ones},
    };
    for (const Row& row : rows) {
        const FactoryPreset& p = factoryPreset(row.index);
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(p.values[i], row.values[static_cast<size_t>(i)]) << row.index << " " << i;
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(p.steps[j], row.steps[static_cast<size_t>(j)]) << row.index << " step " << j;
    }
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(value(0, i), parameterTable()[static_cast<size_t>(i)].defaultValue) << i;
}

TEST(FactoryPresets, EveryValueHasTheDocumentedShape) {
    for (int p = 0; p < kNumPresets; ++p) {
        for (int i = 0; i < kNumParams; ++i) {
            const float v = value(p, i);
            const ParamInfo& info = parameterTable()[static_cast<size_t>(i)];
            // Stops the whole test at the first bad value, so the decoding below only ever sees
            // numbers from 0 to 1.
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f && hasTwoDecimals(v))
                << nameOf(p) << " " << info.name << " " << v;
            if (info.kind == ParamKind::Switch) {
                EXPECT_TRUE(v == 0.0f || v == 1.0f) << nameOf(p) << " " << info.name;
            }
            if (info.kind == ParamKind::Choice) {
                // Stored near k / (n - 1) of the index it decodes to, as the editor writes choices.
                const int k = decodeChoice(v, info.choices);
                // With nine choices, index 3 belongs at 3 / 8 = 0.375, so a stored 0.38 passes as
                // long as it decodes to 3. The margin is wider than the 0.005 that rounding to two
                // decimals costs. The divisor n - 1 requires at least two choices.
                EXPECT_NEAR(v, static_cast<float>(k) / static_cast<float>(info.choices - 1), 0.051f)
                    << nameOf(p) << " " << info.name;
            }
        }
        for (float s : factoryPreset(p).steps)
            EXPECT_TRUE(s >= 0.0f && s <= 1.0f && hasTwoDecimals(s)) << nameOf(p);
    }
}

// Pins the EQ modulation settings and gate sync to one value across the table, then ties the gate
// switch to the step patterns: a pattern other than all ones may occur only in a gate preset.
TEST(FactoryPresets, SharedSettingsGateSetAndStepTables) {
    int allOnes = 0;
    for (int p = 0; p < kNumPresets; ++p) {
        EXPECT_EQ(value(p, P::EQ_En), 1.0f) << p;
        EXPECT_EQ(value(p, P::EQ_Lfo), 0.0f) << p;
        EXPECT_EQ(value(p, P::EQ_Sync), 1.0f) << p;
        EXPECT_EQ(value(p, P::EQ_Div), 0.4f) << p;
        EXPECT_EQ(value(p, P::EQ_Rate), 0.05f) << p;
        EXPECT_EQ(value(p, P::EQ_Dpth), 0.45f) << p;
        EXPECT_EQ(value(p, P::EQ_Wave), 0.0f) << p;
        EXPECT_EQ(value(p, P::Gt_Sync), 1.0f) << p;
        EXPECT_EQ(on(p, P::Gt_En), kGatePresets.count(p) == 1) << nameOf(p);
        // A gate preset whose steps are all 1 would be counted here too, so the total below is the
        // number of neutral patterns, not the number of presets without a gate.
        if (allStepsOne(p))
            ++allOnes;
        else
            EXPECT_TRUE(kGatePresets.count(p)) << nameOf(p) << " carries a pattern it never plays";
    }
    EXPECT_EQ(allOnes, 140);
}

// Joins values and steps into one key, so two presets with the same parameters but different step
// patterns still count as different. The set compares exact floats; a difference of 0.01 in one
// value is enough.
TEST(FactoryPresets, NoTwoPresetsAreAlike) {
    std::set<std::vector<float>> seen;
    for (int p = 0; p < kNumPresets; ++p) {
        const FactoryPreset& f = factoryPreset(p);
        std::vector<float> all(f.values, f.values + kNumParams);
        all.insert(all.end(), f.steps, f.steps + 16);
        EXPECT_TRUE(seen.insert(all).second) << nameOf(p) << " repeats another preset";
    }
}

// ---- Names promise sounds: each keyword is checked against what the values decode to. ----

namespace {
// The position of each name is the index that choiceOf returns for P_Mode, so k2Stage is 0 and
// kBarberDown is 5. Reordering either enum would silently change what the name rules test.
enum PhaserMode { k2Stage, k4Stage, k8Stage, k12Stage, kBarberUp, kBarberDown };
enum DelayMode { kBbd, kThruZero, kComb, kEnvelope, kChorus, kEnsemble };
// Indexed directly by the decoded choice, without a bounds check. The phaser and flanger list and
// the gate list differ: index 7 is "1/8D" here but "1/4" in the gate list, so the two can't be
// swapped.
constexpr const char* kLfoDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T",  "1/8",   "1/8D",
                                         "1/4T", "1/4",  "1/4D",  "1/2",  "1 BAR", "2 BAR", "4 BAR", "8 BAR"};
constexpr const char* kGateDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D",
                                          "1/8T", "1/8",  "1/4",   "1/2"};

// Case-sensitive substring search, so short words also match inside longer ones: "2-Stage" is
// found in "12-Stage". Rules that would suffer from this exclude the longer word themselves.
bool contains(const std::string& name, const char* word) {
    return name.find(word) != std::string::npos;
}

// The divisions that some tempo-locked clock of the preset runs at.
std::set<std::string> syncedDivisions(int p) {
    // A clock counts only while it is in use: the gate's when the gate is on, an LFO's when its
    // sync is on. The EQ division is not collected; the shared-settings test holds EQ_Lfo at 0 in
    // every preset. Being a set, it holds a division once even if two clocks share it.
    std::set<std::string> d;
    if (on(p, P::Gt_En)) d.insert(kGateDivisions[choiceOf(p, P::Gt_Div)]);
    if (on(p, P::P_Sync)) d.insert(kLfoDivisions[choiceOf(p, P::P_Div)]);
    if (on(p, P::F_Sync)) d.insert(kLfoDivisions[choiceOf(p, P::F_Div)]);
    return d;
}

// Highest vowel position the formant filter reaches (0 "A" .. 1 "U").
float topVowelPosition(int p) {
    // The weights 0.28 and 0.72 add up to 1, so full depth and full Formant give exactly the top
    // position. With P_Dpth 0.5 and Formant 0.25 the result is 0.28 * 0.675 + 0.18 = 0.369, within
    // the 0.55 limit that the "A-E-I" rule sets.
    return std::min(1.0f, 0.28f * (0.65f * value(p, P::P_Dpth) + 0.35f) + 0.72f * value(p, P::Formant));
}

// A name test paired with a check on the preset's values. The check takes the preset index rather
// than one value, so it can combine several parameters or look at the name again; the description
// only serves the failure message.
struct KeywordRule {
    const char* what;
    std::function<bool(const std::string&)> applies;
    std::function<bool(int)> holds;
};

bool any(const std::string& n, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return contains(n, w); });
}
// Shared by two rules: the ensemble rule uses it to match, the chorus rule to step aside. A name
// holding both "Ensemble" and "Chorus" would otherwise have to be in two delay modes at once.
bool isEnsembleName(const std::string& n) {
    return any(n, {"Ensemble", "3-Voice", "Tri-"});
}

// Rules are independent and their order doesn't matter: a preset must satisfy each rule its name
// matches. Two rules that can match the same name must therefore be able to hold together, which
// is why some of the name tests exclude words.
const std::vector<KeywordRule>& keywordRules() {
    static const std::vector<KeywordRule> rules = {
        {"\"12\" is the 12-stage ladder", [](auto& n) { return contains(n, "12"); },
         [](int p) { return choiceOf(p, P::P_Mode) == k12Stage; }},
        {"rising barber-pole",
         [](auto& n) { return contains(n, "Rising") || (contains(n, "Barber") && contains(n, " Up")); },
         [](int p) { return choiceOf(p, P::P_Mode) == kBarberUp; }},
        {"falling barber-pole",
         [](auto& n) { return contains(n, "Descending") || (contains(n, "Barber") && contains(n, " Down")); },
         [](int p) { return choiceOf(p, P::P_Mode) == kBarberDown; }},
        {"\"8-Stg\" is the 8-stage ladder",
         [](auto& n) {
             return any(n, {"8-Stg", "8-Pole"});
         },
         [](int p) { return choiceOf(p, P::P_Mode) == k8Stage; }},
        {"\"2-Stage\" and \"4-Stage\"",
         [](auto& n) {
             // "12-Stage" contains "2-Stage", so without the exclusion a 12-stage preset would
             // also be required to be a 2-stage one.
             return (contains(n, "2-Stage") && !contains(n, "12-Stage")) || contains(n, "4-Stage");
         },
         [](int p) {
             // Both words share this rule, so the name is searched again to pick the expected
             // mode; a name without "2-Stage" got here through "4-Stage".
             return choiceOf(p, P::P_Mode) == (contains(nameOf(p), "2-Stage") ? k2Stage : k4Stage);
         }},
        {"BBD delay mode", [](auto& n) { return contains(n, "BBD"); },
         [](int p) { return choiceOf(p, P::F_Mode) == kBbd; }},
        {"thru-zero delay mode",
         [](auto& n) {
             return any(n, {"Thru-Zero", "TZF"});
         },
         [](int p) { return choiceOf(p, P::F_Mode) == kThruZero; }},
        {"comb delay mode", [](auto& n) { return contains(n, "Comb"); },
         [](int p) { return choiceOf(p, P::F_Mode) == kComb; }},
        {"envelope delay mode",
         [](auto& n) {
             return any(n, {"Envelope", "Auto-Env"});
         },
         [](int p) { return choiceOf(p, P::F_Mode) == kEnvelope; }},
        {"ensemble delay mode", isEnsembleName, [](int p) { return choiceOf(p, P::F_Mode) == kEnsemble; }},
        {"chorus delay mode", [](auto& n) { return contains(n, "Chorus") && !isEnsembleName(n); },
         [](int p) { return choiceOf(p, P::F_Mode) == kChorus; }},
        {"parallel topology", [](auto& n) { return contains(n, "Parallel"); },
         [](int p) { return choiceOf(p, P::Topolgy) == 2; }},
        {"cross-mod topology", [](auto& n) { return contains(n, "Cross-Mod"); },
         [](int p) { return choiceOf(p, P::Topolgy) == 3; }},
        {"\"A Into B\" is that serial order", [](auto& n) { return contains(n, " Into "); },
         [](int p) { return choiceOf(p, P::Topolgy) == (nameOf(p).rfind("Phaser", 0) == 0 ? 0 : 1); }},
        {"sub-bass mono anchor",
         [](auto& n) {
             return any(n, {"Sub-Safe", "Mono Anchor", "Sub-Locked", "Sub-Anchored"});
         },
         [](int p) { return value(p, P::SubSafe) > 0.5f; }},
        {"vowel and formant names use the formant filter",
         [](auto& n) {
             // Names with "O-U" or "A-E-I" match this rule as well as their own, so the limits add
             // up. For "A-E-I" at full phaser depth the top position is 0.28 + 0.72 * Formant,
             // which leaves Formant between 0.25 and 0.37.
             return any(n, {"Vowel", "Formant", "A-E-I", "O-U", "Talkbox"});
         },
         [](int p) { return value(p, P::Formant) >= 0.25f; }},
        {"\"O-U\" reaches the O and U vowels", [](auto& n) { return contains(n, "O-U"); },
         [](int p) { return value(p, P::Formant) >= 0.9f; }},
        {"\"A-E-I\" stays on A, E and I", [](auto& n) { return contains(n, "A-E-I"); },
         [](int p) { return topVowelPosition(p) <= 0.55f; }},
        {"chop, L-R and alternating use the stereo chop",
         [](auto& n) {
             // Both switches are needed, because the chop setting alone says nothing about whether
             // the gate is on.
             return any(n, {"Chop", "L-R", "Alternating"});
         },
         [](int p) { return on(p, P::Gt_En) && on(p, P::Gt_Chop); }},
        {"\"1/32\" clock", [](auto& n) { return contains(n, "1/32"); },
         [](int p) { return syncedDivisions(p).count("1/32") == 1; }},
        {"\"1/16\" and \"16th\" clock",
         [](auto& n) {
             // The word also occurs in "1/16T" and "1/16D", but the check asks for the exact entry
             // "1/16". A name with a triplet or dotted sixteenth would have to run a plain
             // sixteenth clock too.
             return any(n, {"1/16", "16th"});
         },
         [](int p) { return syncedDivisions(p).count("1/16") == 1; }},
        {"\"1/8\" clock", [](auto& n) { return contains(n, "1/8"); },
         [](int p) { return syncedDivisions(p).count("1/8") == 1; }},
        {"\"1/2\" clock", [](auto& n) { return contains(n, "1/2"); },
         [](int p) { return syncedDivisions(p).count("1/2") == 1; }},
        {"dotted eighth clock", [](auto& n) { return contains(n, "Dotted Eighth"); },
         [](int p) { return syncedDivisions(p).count("1/8D") == 1; }},
        {"gentle: subtle, polish, glue, mastering",
         [](auto& n) {
             return any(n, {"Subtle", "Polish", "Glue", "Mastering"});
         },
         [](int p) {
             // These limits must hold together: a low mix doesn't excuse high feedback, and a gate
             // rules the name out whatever the other values are. The mix-rules test measures
             // gentleness again on the rendered sound.
             return value(p, P::DryWet) <= 0.35f && value(p, P::P_Feed) <= 0.35f &&
                    value(p, P::F_Feed) <= 0.3f && value(p, P::Drive) <= 0.15f && !on(p, P::Gt_En);
         }},
        {"strong feedback: jet, screamer, resonant, laser",
         [](auto& n) {
             // One strong loop is enough, in the phaser or in the flanger, so the larger of the
             // two feedback values is compared.
             return any(n, {"Jet", "Screamer", "Resonant", "Laser"});
         },
         [](int p) { return std::max(value(p, P::P_Feed), value(p, P::F_Feed)) >= 0.7f; }},
        {"\"Negative\" inverts the flanger feedback", [](auto& n) { return contains(n, "Negative"); },
         [](int p) { return on(p, P::F_FbIv); }},
        {"stereo and wide names widen",
         [](auto& n) {
             return any(n, {"Stereo", "Wide", "Widener"});
         },
         [](int p) { return value(p, P::Width) >= 0.6f || value(p, P::Prism3D) >= 0.3f; }},
        {"tape and lo-fi names are driven and dark",
         [](auto& n) {
             return any(n, {"Lo-Fi", "Lofi", "Tape", "Cassette", "Vinyl"});
         },
         [](int p) { return value(p, P::Drive) >= 0.2f && value(p, P::Color) <= 0.46f; }},
        {"\"Gate\" names switch the gate on", [](auto& n) { return contains(n, "Gate"); },
         [](int p) { return on(p, P::Gt_En); }},
        {"\"100\" is fully wet", [](auto& n) { return contains(n, "100"); },
         [](int p) { return value(p, P::DryWet) == 1.0f; }},
    };
    return rules;
}
} // namespace

TEST(FactoryPresets, NamesKeepTheirPromises) {
    for (const KeywordRule& rule : keywordRules()) {
        // Counts the presets a rule applies to. Without the count, a misspelled keyword or a
        // renamed preset would leave a rule that tests nothing and still passes.
        int matched = 0;
        for (int p = 0; p < kNumPresets; ++p) {
            if (!rule.applies(nameOf(p))) continue;
            ++matched;
            EXPECT_TRUE(rule.holds(p)) << rule.what << ": " << p << " \"" << nameOf(p) << "\"";
        }
        EXPECT_GT(matched, 0) << rule.what << " matches no preset";
    }
}

// ---- The loudness meter used below, checked against the standard's own reference levels. ----

namespace {
// Computes the phase from the sample index instead of adding up increments, so rounding errors
// don't build up over long tones. The wave starts at phase 0.
std::vector<float> sineWave(size_t frames, double amplitude, double freqHz, double fs) {
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * freqHz * static_cast<double>(i) / fs));
    return x;
}
} // namespace

TEST(IntegratedLoudness, ReferenceSineLevelsAndGating) {
    for (double fs : {44100.0, 48000.0}) {
        // Amplitude 0.1 has a mean square of 0.005 per channel. Two channels sum to 0.01, which is
        // -20 dB; one channel alone gives 0.005, or -23.01 dB.
        const std::vector<float> tone = sineWave(static_cast<size_t>(5 * fs), 0.1, 997.0, fs);
        const std::vector<float> silence(tone.size(), 0.0f);
        // A 997 Hz sine at -20 dBFS in both channels reads -20 LKFS; in one channel 3 dB less.
        EXPECT_NEAR(loudness::integratedLoudness(tone.data(), tone.data(), tone.size(), fs), -20.0, 0.05)
            << fs;
        EXPECT_NEAR(loudness::integratedLoudness(tone.data(), silence.data(), tone.size(), fs), -23.01, 0.05)
            << fs;
        // Silence before the tone is gated away; only the blocks straddling the onset pull it down.
        std::vector<float> padded(silence);
        // Five seconds of silence precede five of tone, so a plain average would read about -23.
        // With 400 ms blocks every 100 ms, 47 blocks lie wholly in the tone and three hold 25, 50
        // and 75 percent of it: 48.5 / 50 = 0.97, or -0.13 dB, hence the expected -20.1.
        padded.insert(padded.end(), tone.begin(), tone.end());
        EXPECT_NEAR(loudness::integratedLoudness(padded.data(), padded.data(), padded.size(), fs), -20.1, 0.1)
            << fs;
        EXPECT_EQ(loudness::integratedLoudness(silence.data(), silence.data(), silence.size(), fs),
                  loudness::kSilentLkfs);
    }
    // K-weighting: the shelf lifts 8 kHz by about 4 dB (less the 0.691 dB that levels 1 kHz); the
    // high-pass takes 20 Hz down by about 13 dB.
    const double fs = 48000.0;
    // 240000 frames are five seconds at 48 kHz, the same length as the tones above. The 20 Hz
    // reading gets a far wider margin than the 8 kHz one because its expected value is only
    // approximate.
    const std::vector<float> high = sineWave(240000, 0.1, 8000.0, fs), low = sineWave(240000, 0.1, 20.0, fs);
    EXPECT_NEAR(loudness::integratedLoudness(high.data(), high.data(), high.size(), fs), -20.0 + 4.0 - 0.691,
                0.2);
    EXPECT_NEAR(loudness::integratedLoudness(low.data(), low.data(), low.size(), fs), -20.0 - 13.0, 1.5);
}

TEST(IntegratedLoudness, FedInBlocksOfAnySizeItMeasuresWhatOneCallMeasures) {
    // The renderer feeds the meter one processing block at a time; blocks straddle the 100 ms
    // steps and the gate's edges (silence, then a tone) in every way.
    const double fs = 44100.0;
    std::vector<float> signal(static_cast<size_t>(fs), 0.0f);
    const std::vector<float> tone = sineWave(static_cast<size_t>(3 * fs), 0.1, 440.0, fs);
    signal.insert(signal.end(), tone.begin(), tone.end());
    const double whole = loudness::integratedLoudness(signal.data(), signal.data(), signal.size(), fs);
    // At 44.1 kHz a 100 ms step is 4410 frames. Blocks of 4410 line up with the steps, 4411 slips
    // by one frame each time, 1 and 7 split a step into many calls, and 100000 covers many steps
    // at once and leaves a last block of 76400.
    for (size_t block : {1u, 7u, 512u, 4410u, 4411u, 100000u}) {
        loudness::LoudnessMeter meter(fs);
        for (size_t pos = 0; pos < signal.size(); pos += block)
            meter.add(signal.data() + pos, signal.data() + pos, std::min(block, signal.size() - pos));
        // Compared without a tolerance: the meter must carry its state across calls so that the
        // same sums are formed in the same order whatever the block size.
        EXPECT_EQ(meter.integratedLkfs(), whole) << "blocks of " << block;
    }
}

// ---- Listening test: every preset through the engine on a chord with drums. ----

namespace {
constexpr double kFs = 44100.0;
constexpr double kTempo = 120.0;
// Three seconds at 44.1 kHz are 132300 frames, which is six beats at 120 BPM.
constexpr size_t kFrames = static_cast<size_t>(3.0 * kFs);

struct Stereo {
    std::vector<float> l, r;
};

// A sustained A minor seventh chord (four partials per note, the right channel slightly
// detuned) with a kick on every beat, a noise snare on beats 2 and 4 and closed hats on eighths.
const Stereo& testSignal() {
    // Built on the first call and then shared, so presets are measured against identical input.
    // The generator's seed is fixed, but the standard leaves the algorithm of the distributions to
    // the library, so the noise may differ between standard libraries.
    static const Stereo signal = [] {
        Stereo s{std::vector<float>(kFrames), std::vector<float>(kFrames)};
        const double notes[] = {220.0, 261.63, 329.63, 392.0};
        std::mt19937 rng(1770);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        const double beat = 60.0 / kTempo;
        double hatPrev = 0.0;
        for (size_t i = 0; i < kFrames; ++i) {
            const double t = static_cast<double>(i) / kFs;
            double chordL = 0.0, chordR = 0.0;
            for (double f : notes)
                for (int h = 1; h <= 4; ++h) {
                    // Partials fall off as 1 / h. The right channel runs 0.3 percent higher with a
                    // phase offset per partial, so the chord is similar but not identical in the
                    // two channels and the input has some stereo width.
                    chordL += std::sin(2.0 * std::numbers::pi * f * h * t) / h;
                    chordR += std::sin(2.0 * std::numbers::pi * f * 1.003 * h * t + 0.4 * h) / h;
                }
            const double tb = std::fmod(t, beat); // time since the beat
            const int beatIndex = static_cast<int>(t / beat);
            // The frequency is the slope of this phase: 50 Hz plus 12 / 0.03 = 400 Hz that decays
            // in 30 ms, so the kick falls from 450 Hz to 50 Hz. Writing the phase directly keeps
            // the sweep smooth and starts it at zero on each beat.
            const double kickPhase =
                2.0 * std::numbers::pi * (50.0 * tb + 12.0 * (1.0 - std::exp(-tb / 0.03)));
            const double kick = std::sin(kickPhase) * std::exp(-tb / 0.15);
            // Drawn once per frame whether or not a drum sounds, so snare and hat share one noise
            // and changing an envelope leaves the random sequence as it is.
            const double n = noise(rng);
            // Beats are counted from 0, so the odd indices are beats 2 and 4 of the bar.
            const double snare = (beatIndex % 2 == 1) ? n * std::exp(-tb / 0.08) : 0.0;
            const double th = std::fmod(t, beat / 2.0);
            const double hat = (n - hatPrev) * 0.5 * std::exp(-th / 0.02); // first difference: a bright noise
            hatPrev = n;
            const double drums = 0.5 * kick + 0.25 * snare + 0.15 * hat;
            s.l[i] = static_cast<float>(0.06 * chordL + drums);
            s.r[i] = static_cast<float>(0.06 * chordR + drums);
        }
        // Peaks at -6 dBFS: the level of a typical track feeding an insert effect.
        float peak = 0.0f;
        // One peak is taken over both channels and one gain applied to both; scaling them
        // separately would shift the stereo balance.
        for (size_t i = 0; i < kFrames; ++i)
            peak = std::max({peak, std::fabs(s.l[i]), std::fabs(s.r[i])});
        for (size_t i = 0; i < kFrames; ++i) {
            s.l[i] *= 0.5f / peak;
            s.r[i] *= 0.5f / peak;
        }
        return s;
    }();
    return signal;
}

Stereo renderPreset(int preset) {
    auto instance = std::make_unique<PluginCore>();
    instance->setProgram(preset);
    const Stereo& in = testSignal();
    Stereo out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    constexpr size_t kBlock = 512;
    for (size_t start = 0; start < kFrames; start += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, kFrames - start));
        const double ppq = static_cast<double>(start) / kFs * kTempo / 60.0;
        instance->engine.processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start,
                                            out.r.data() + start, n, true, static_cast<float>(kTempo), ppq);
    }
    return out;
}

// Takes the length from the left channel and the rate from kFs, so both channels must be equally
// long and rendered at that rate.
double lkfs(const Stereo& s) {
    return loudness::integratedLoudness(s.l.data(), s.r.data(), s.l.size(), kFs);
}

// Presets whose names promise a level change the plain window would not allow.
const std::map<int, const char*> kLoudnessExceptions = {};
// Programs the demo's loudness window leaves out, and why.
const std::map<int, const char*> kDemoLoudnessExceptions = {
    {0, "the settings of a new instance: unity output gain at a 50 % mix, as the parameters' defaults"},
};

// The renderer's built-in demo (four bars of chords and drums at 120 BPM, 44.1 kHz) through a
// program in 512-frame blocks with the transport playing, as zephyl-render renders it; the
// integrated loudness of the output against the input's, in LU.
double demoLoudnessChange(int preset) {
    static const Stereo demo = [] {
        const std::vector<float> interleaved = render::demoSignal(44100.0, 120.0);
        Stereo s{std::vector<float>(interleaved.size() / 2), std::vector<float>(interleaved.size() / 2)};
        for (size_t i = 0; i < s.l.size(); ++i) {
            s.l[i] = interleaved[2 * i];
            s.r[i] = interleaved[2 * i + 1];
        }
        return s;
    }();
    static const double dry = loudness::integratedLoudness(demo.l.data(), demo.r.data(), demo.l.size(), 44100.0);
    auto instance = std::make_unique<PluginCore>();
    instance->setSampleRate(44100.0f);
    instance->setProgram(preset);
    Stereo out{std::vector<float>(demo.l.size()), std::vector<float>(demo.l.size())};
    constexpr size_t kBlock = 512;
    for (size_t start = 0; start < demo.l.size(); start += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, demo.l.size() - start));
        const double ppq = static_cast<double>(start) / 44100.0 * 2.0;
        instance->engine.processEngineBlock(demo.l.data() + start, demo.r.data() + start, out.l.data() + start,
                                            out.r.data() + start, n, true, 120.0f, ppq);
    }
    return loudness::integratedLoudness(out.l.data(), out.r.data(), out.l.size(), 44100.0) - dry;
}
} // namespace

TEST(FactoryPresets, EveryPresetSoundsAndStaysNearTheInputLevel) {
    const Stereo& in = testSignal();
    const double inLoudness = lkfs(in);
    double inEnergy = 0.0;
    for (size_t i = 0; i < kFrames; ++i)
        inEnergy += double(in.l[i]) * in.l[i] + double(in.r[i]) * in.r[i];
    ASSERT_GT(inLoudness, -30.0);

    std::map<std::vector<float>, int> renders;
    for (int p = 0; p < kNumPresets; ++p) {
        const Stereo out = renderPreset(p);
        double outEnergy = 0.0, diffEnergy = 0.0;
        bool finite = true;
        for (size_t i = 0; i < kFrames; ++i) {
            finite = finite && std::isfinite(out.l[i]) && std::isfinite(out.r[i]);
            outEnergy += double(out.l[i]) * out.l[i] + double(out.r[i]) * out.r[i];
            const double dl = out.l[i] - in.l[i], dr = out.r[i] - in.r[i];
            diffEnergy += dl * dl + dr * dr;
        }
        const std::string label = std::to_string(p) + " \"" + nameOf(p) + "\"";
        ASSERT_TRUE(finite) << label;
        EXPECT_GT(10.0 * std::log10(outEnergy / inEnergy), -30.0) << label << " is (nearly) silent";
        // The change must be heard: the difference from the input at least 26 dB below it is
        // still clearly audible on a chord with drums.
        EXPECT_GT(10.0 * std::log10(diffEnergy / inEnergy), -26.0) << label << " barely changes the input";

        const double change = lkfs(out) - inLoudness;
        const auto exception = kLoudnessExceptions.find(p);
        if (exception == kLoudnessExceptions.end()) {
            EXPECT_GE(change, -3.0) << label << " loses " << change << " dB";
            EXPECT_LE(change, 2.5) << label << " gains " << change << " dB";
        }
        std::vector<float> fingerprint(out.l.begin() + 44100, out.l.begin() + 44100 + 4096);
        const auto [it, fresh] = renders.emplace(fingerprint, p);
        EXPECT_TRUE(fresh) << label << " sounds exactly like " << it->second;
        RecordProperty("loudness_change_" + std::to_string(p), std::to_string(change));

        // Auditioning programs one after another on the demo: none louder than the dry input
        // by more than 1.5 LU, none quieter by more than 1.5 LU, or by 6 LU with the gate on
        // (its closed steps take level away by design).
        const double demoChange = demoLoudnessChange(p);
        const double floor = on(p, P::Gt_En) ? -6.0 : -1.5;
        if (!kDemoLoudnessExceptions.contains(p)) {
            EXPECT_GE(demoChange, floor) << label << " on the demo: " << demoChange << " LU";
            EXPECT_LE(demoChange, 1.5) << label << " on the demo: " << demoChange << " LU";
        }
        RecordProperty("demo_loudness_change_" + std::to_string(p), std::to_string(demoChange));
    }
}

// ---- Mix rules a mixing engineer checks: no notch, no sub-bass, gates that gate, gentle
// programs that stay gentle, and a stereo image that survives a mono fold. ----

namespace {
Stereo renderWith(int preset, const Stereo& in, const std::function<void(PluginCore&)>& adjust = {}) {
    auto instance = std::make_unique<PluginCore>();
    instance->setProgram(preset);
    if (adjust) adjust(*instance);
    Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
    constexpr size_t kBlock = 512;
    for (size_t start = 0; start < in.l.size(); start += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, in.l.size() - start));
        const double ppq = static_cast<double>(start) / kFs * kTempo / 60.0;
        instance->engine.processEngineBlock(in.l.data() + start, in.r.data() + start, out.l.data() + start,
                                            out.r.data() + start, n, true, static_cast<float>(kTempo), ppq);
    }
    return out;
}

void dryOnly(PluginCore& instance) {
    instance.setParameter(P::DryWet, 0.0f);
}

Stereo tone(double freqHz, double seconds) {
    Stereo s{sineWave(static_cast<size_t>(seconds * kFs), 0.25, freqHz, kFs), {}};
    s.r = s.l;
    return s;
}

// Sums both channels without dividing by the length, so results are comparable only between
// signals of equal length and equal starting frame.
double energy(const Stereo& s, size_t from = 0) {
    double e = 0.0;
    for (size_t i = from; i < s.l.size(); ++i)
        e += double(s.l[i]) * s.l[i] + double(s.r[i]) * s.r[i];
    return e;
}

// Peak below 20 Hz of either channel, in dBFS.
double subBassPeakDb(const Stereo& s) {
    // The small constant turns a peak of zero into -240 dB instead of minus infinity.
    return 20.0 * std::log10(zephyl::testing::peakBelow20Hz(s.l, s.r, kFs) + 1e-12);
}

// Steady pink noise (Kellet's filter on white noise), the same on both channels, about -20 dBFS.
const Stereo& pinkNoise() {
    static const Stereo noise = [] {
        Stereo s{std::vector<float>(kFrames), {}};
        std::mt19937 rng(2027);
        std::normal_distribution<double> white(0.0, 0.05);
        double b[7] = {};
        // Adds six one-pole filters with staggered corners, plus some direct noise, to approximate
        // a slope of 3 dB per octave. b[6] is set after the sum on purpose: it contributes the
        // white noise of the previous sample.
        for (float& v : s.l) {
            const double w = white(rng);
            b[0] = 0.99886 * b[0] + w * 0.0555179;
            b[1] = 0.99332 * b[1] + w * 0.0750759;
            b[2] = 0.96900 * b[2] + w * 0.1538520;
            b[3] = 0.86650 * b[3] + w * 0.3104856;
            b[4] = 0.55000 * b[4] + w * 0.5329522;
            b[5] = -0.7616 * b[5] - w * 0.0168980;
            v = static_cast<float>(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362);
            b[6] = w * 0.115926;
        }
        s.r = s.l;
        return s;
    }();
    return noise;
}

// How far the gate moves the level: per channel, the spread between the 95th and the 5th
// percentile of the 10 ms level of the output relative to the input, after the first half
// second; the mean of the two channels (a stereo chop moves each side, not their sum).
double gatingDb(const Stereo& in, const Stereo& out) {
    // 441 frames. For a three-second render the loop takes (132300 - 22050) / 441 = 250 windows
    // per channel. The signal must be longer than 0.51 seconds, or there is no level to pick a
    // percentile from.
    const size_t window = static_cast<size_t>(0.01 * kFs);
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float>& x = channel == 0 ? in.l : in.r;
        const std::vector<float>& y = channel == 0 ? out.l : out.r;
        std::vector<double> levels;
        for (size_t start = static_cast<size_t>(0.5 * kFs); start + window <= x.size(); start += window) {
            // The tiny starting values keep a silent window from dividing by zero or taking the
            // logarithm of zero; a fully closed gate then reads as a very low but finite level.
            double ex = 1e-20, ey = 1e-20;
            for (size_t i = start; i < start + window; ++i) {
                ex += double(x[i]) * x[i];
                ey += double(y[i]) * y[i];
            }
            levels.push_back(10.0 * std::log10(ey / ex));
        }
        std::sort(levels.begin(), levels.end());
        // Picks from the sorted list without interpolation: with 250 levels, 0.95 gives entry 236
        // and 0.05 gives entry 12. A few extreme windows at step edges therefore don't set the
        // spread.
        const auto at = [&](double q) {
            return levels[static_cast<size_t>(q * static_cast<double>(levels.size() - 1))];
        };
        sum += at(0.95) - at(0.05);
    }
    return 0.5 * sum;
}

// How far the gate's own steps move the level of some octave band: the gate-on output against
// the same program with the gate off, band by band (octave band-passes at 250 Hz .. 8 kHz), as the
// spread between the 95th and the 5th percentile of the 10 ms level difference after the first half
// second, the mean of the two channels; the band that moves most. A volume gate moves every band
// alike; a gate that steps a sweep moves the bands its notches pass.
double bandGatingDb(const Stereo& gated, const Stereo& open) {
    // Both renders must have the same length and start, since their windows are subtracted pair by
    // pair. The loop covers six octave centres.
    const size_t window = static_cast<size_t>(0.01 * kFs);
    double widest = 0.0;
    for (double centre = 250.0; centre <= 8000.0; centre *= 2.0) {
        // RBJ band-pass, 0 dB at the centre, one octave wide.
        const double w = 2.0 * std::numbers::pi * centre / kFs;
        const double alpha = std::sin(w) * std::sinh(std::log(2.0) / 2.0 * w / std::sin(w));
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        // Filters one channel and returns its level per window. The middle feedforward coefficient
        // of this band-pass is zero, which is why x1 is missing from the sum and serves only to
        // pass its value on to x2.
        const auto bandLevels = [&](const std::vector<float>& x) {
            std::vector<double> levels;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0, e = 1e-20;
            for (size_t i = 0; i < x.size(); ++i) {
                const double y = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
                // The older sample is moved first; swapping these two lines would lose it.
                x2 = x1;
                x1 = x[i];
                y2 = y1;
                y1 = y;
                e += y * y;
                if ((i + 1) % window == 0) {
                    // The filter runs from the first sample, so it has settled by the time levels
                    // are kept. The first window kept ends at frame 22491, which gives the same
                    // 250 windows as in gatingDb.
                    if (i + 1 > static_cast<size_t>(0.5 * kFs)) levels.push_back(10.0 * std::log10(e));
                    e = 1e-20;
                }
            }
            return levels;
        };
        double sum = 0.0;
        for (int channel = 0; channel < 2; ++channel) {
            // Inside this loop the local name hides the helper function of the same name.
            const std::vector<double> on = bandLevels(channel == 0 ? gated.l : gated.r);
            const std::vector<double> off = bandLevels(channel == 0 ? open.l : open.r);
            std::vector<double> moved(on.size());
            // Subtracting the gate-off level removes the sweep's own movement and the noise's
            // fluctuation, leaving what the steps add. A gate that halves the amplitude shows as
            // about -6 dB in the windows it affects.
            for (size_t i = 0; i < on.size(); ++i)
                moved[i] = on[i] - off[i];
            std::sort(moved.begin(), moved.end());
            const auto at = [&](double q) {
                return moved[static_cast<size_t>(q * static_cast<double>(moved.size() - 1))];
            };
            sum += at(0.95) - at(0.05);
        }
        widest = std::max(widest, 0.5 * sum);
    }
    return widest;
}

// "Master" also matches "Mastering", so the names checked by ear here include those the keyword
// rule covers, and possibly more.
bool gentleName(const std::string& n) {
    return any(n, {"Subtle", "Polish", "Glue", "Master"});
}

} // namespace

TEST(FactoryPresets, EveryProgramLeaves950HzAloneAtDryWetZero) {
    // Two tones of equal amplitude, so a gain that affects both alike cancels in the ratio, and
    // only a dip or boost at one of them shows.
    const Stereo a = tone(950.0, 0.3), b = tone(500.0, 0.3);
    // Skips the first half of each 0.3-second render, so start-up transients don't enter the
    // energies.
    const size_t settle = static_cast<size_t>(0.15 * kFs);
    for (int p = 0; p < kNumPresets; ++p) {
        const double at950 = energy(renderWith(p, a, dryOnly), settle);
        const double at500 = energy(renderWith(p, b, dryOnly), settle);
        EXPECT_NEAR(10.0 * std::log10(at950 / at500), 0.0, 0.5) << p << " \"" << nameOf(p) << "\"";
    }
}

TEST(FactoryPresets, MixRulesOfEveryProgram) {
    const Stereo& in = testSignal();
    const double initSubBass = subBassPeakDb(renderWith(0, in));
    std::string dcTable = "| program | DC dBFS |\n|---|---|\n";
    for (int p = 0; p < kNumPresets; ++p) {
        const std::string label = std::to_string(p) + " \"" + nameOf(p) + "\"";
        const Stereo out = renderWith(p, in);

        // No sub-bass that the input does not have.
        const double subBass = subBassPeakDb(out);
        EXPECT_LE(subBass, initSubBass + 6.0) << label << " puts sub-bass at " << subBass << " dBFS";

        // No DC: the mean over the last bar (the drums' and every synced gate's pattern repeat
        // within it), on either channel.
        const size_t bar = static_cast<size_t>(4 * 60.0 / kTempo * kFs);
        const double dc = std::max(zephyl::testing::dcDbfs(out.l, out.l.size() - bar),
                                   zephyl::testing::dcDbfs(out.r, out.r.size() - bar));
        dcTable += "| " + std::to_string(p) + " | " + std::to_string(dc) + " |\n";
        EXPECT_LE(dc, -80.0) << label << " carries DC at " << dc << " dBFS";

        // The stereo image survives a mono fold.
        double ll = 0.0, rr = 0.0, lr = 0.0, mid = 0.0;
        for (size_t i = 0; i < out.l.size(); ++i) {
            ll += double(out.l[i]) * out.l[i];
            rr += double(out.r[i]) * out.r[i];
            lr += double(out.l[i]) * out.r[i];
            const double m = 0.5 * (double(out.l[i]) + out.r[i]);
            mid += m * m;
        }
        EXPECT_GE(lr / std::sqrt(ll * rr), 0.0) << label << ": channels in opposite phase";
        EXPECT_LE(10.0 * std::log10(0.5 * (ll + rr) / mid), 3.0) << label << " loses in mono";

        // Gentle names: the difference to their own dry sound, at the same level, stays at least
        // 10 dB below the output.
        if (gentleName(nameOf(p))) {
            const Stereo dry = renderWith(p, in, dryOnly);
            const double scale = std::sqrt(energy(out) / energy(dry));
            double diff = 0.0;
            for (size_t i = 0; i < out.l.size(); ++i) {
                const double dl = out.l[i] - scale * dry.l[i], dr = out.r[i] - scale * dry.r[i];
                diff += dl * dl + dr * dr;
            }
            EXPECT_LE(10.0 * std::log10(diff / energy(out)), -10.0) << label << " is not gentle";
        }

        // A gate gates audibly on steady noise. A volume gate moves the whole level; a gate that
        // steps the phaser or flanger sweep is heard as a change of colour, which the whole-band
        // level hardly shows (the sweep alone spreads it by 4-5 dB), so it is measured in the
        // octave band its steps move most, against the same program with the gate off.
        if (on(p, P::Gt_En)) {
            const Stereo gated = renderWith(p, pinkNoise());
            const double moved = choiceOf(p, P::Gt_Tgt) == 0
                                     ? gatingDb(pinkNoise(), gated)
                                     : bandGatingDb(gated, renderWith(p, pinkNoise(), [](PluginCore& i) {
                                                        i.setParameter(P::Gt_En, 0.0f);
                                                    }));
            EXPECT_GE(moved, 6.0) << label << " hardly gates";
        }
    }
    std::printf("%s", dcTable.c_str());
}

// ---- Sweeps as a producer hears them: no stall, no reset, no thump. ----

namespace {
// The share of one flanger LFO cycle (after one cycle to settle) in which the left tap of a
// single-tap mode stands at an end of its delay range, from the taps the section computes for
// the program's own LFO (and, for the cross-mod topology, its blend with the phaser LFO).
double flangerTimeAtALimit(int preset) {
    auto instance = std::make_unique<PluginCore>();
    instance->setProgram(preset);
    const EngineParams p = snapshot(instance->engine.params);
    const float fs = static_cast<float>(kFs);
    const LfoIncrements inc = computeLfoIncrements(p, fs, static_cast<float>(kTempo));
    auto delay = std::make_unique<DelaySection>();
    delay->prepareBlock(fs);
    ModulationState mod;
    EnvelopeFollower follower;
    follower.prepare(fs);
    LfoBlock lfo;
    alignas(16) float silence[kChunkFrames] = {}, envelope[kChunkFrames] = {};
    const long cycle = std::lround(1.0 / inc.flanger);
    long atALimit = 0;
    for (long base = 0; base < 2 * cycle; base += kChunkFrames) {
        const int n = static_cast<int>(std::min<long>(kChunkFrames, 2 * cycle - base));
        advanceWithEnvelope(mod, inc, follower, silence, silence, n, lfo, envelope);
        lfoValuesBlock(p, true, n, lfo);
        crossModulateBlock(p.Topolgy, lfo, envelope, n);
        delay->prepareTaps(p, lfo, silence, silence, envelope, n, fs);
        for (int j = 0; j < n; ++j) {
            const float pos = delay->positionAt(j);
            if (base + j >= cycle && (pos <= 0.0f || pos >= 1.0f)) ++atALimit;
        }
    }
    return static_cast<double>(atALimit) / static_cast<double>(cycle);
}
} // namespace

TEST(FactoryPresets, FlangerSweepsNeverStandStillAtAnEndOfTheDelayRange) {
    // A clipped sweep holds a static comb while the LFO is beyond the end ("BBD Analog Flanger"
    // stood still 12 % of the time, "Thru-Zero Zero Crossing" 30 %); scaled into the range it
    // touches the end only at the LFO's turning point.
    int checked = 0;
    std::set<std::string> names;
    for (int p = 0; p < kNumPresets; ++p) {
        const int mode = choiceOf(p, P::F_Mode);
        const bool lfoSwept = (mode == kBbd || mode == kThruZero || mode == kComb) && value(p, P::F_Dpth) > 0.0f;
        const bool gateSwept = on(p, P::Gt_En) && choiceOf(p, P::Gt_Tgt) == 2;
        if (!lfoSwept || gateSwept) continue;
        ++checked;
        names.insert(nameOf(p));
        const double share = flangerTimeAtALimit(p);
        EXPECT_LE(share, 0.02) << p << " \"" << nameOf(p) << "\" stands at a limit " << 100.0 * share
                               << " % of its sweep";
        RecordProperty("flanger_time_at_limit_" + std::to_string(p), std::to_string(share));
    }
    for (const char* name : {"BBD Analog Flanger", "Thru-Zero Zero Crossing", "Jet Airliner Takeoff"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_GE(checked, 10);
}

namespace {
// Whether the program's phaser sweep jumps once per cycle: the barber modes, and the saw and
// square waves on a swept ladder.
bool sweepJumps(int p) {
    const int mode = choiceOf(p, P::P_Mode);
    if (mode == kBarberUp || mode == kBarberDown) return true;
    const int wave = choiceOf(p, P::P_Wave);
    return (wave == 2 || wave == 3 || wave == 4) && value(p, P::P_Dpth) > 0.0f;
}

// The same program with a sweep that glides without a jump: the sine wave, and for the barber
// modes the eight-stage ladder they are built from.
void glidingSweep(PluginCore& instance) {
    instance.setParameter(P::P_Wave, 0.0f);
    const int mode = decodeChoice(instance.parameter(P::P_Mode), 6);
    if (mode == kBarberUp || mode == kBarberDown) instance.setParameter(P::P_Mode, 0.4f);
}

// Pink noise without content below 40 Hz (two cookbook high-pass sections, Butterworth): what
// the program puts below 20 Hz is then its own.
// A fourth-order Butterworth high-pass (two cookbook sections) over x in place.
template <class T> void highPass4(std::vector<T>& x, double hz) {
    for (const double q : {0.5411961, 1.3065630}) {
        const double w = 2.0 * std::numbers::pi * hz / kFs, alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha, cw = std::cos(w);
        const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, a1 = -2.0 * cw / a0,
                     a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (T& v : x) {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = static_cast<T>(y);
        }
    }
}

const Stereo& bandLimitedNoise() {
    static const Stereo noise = [] {
        Stereo s = pinkNoise();
        highPass4(s.l, 40.0);
        s.r = s.l;
        return s;
    }();
    return noise;
}
} // namespace

TEST(FactoryPresets, SweepJumpsPutNoMoreSubBassThanAGlidingSweep) {
    // Where a sweep jumps (a saw's return, a barber pole's wrap, either direction) the ladder's
    // memories must not ring out below 20 Hz: on the demo and on noise without sub-bass, the
    // program puts no more there than the same program gliding.
    int checked = 0;
    for (int p = 0; p < kNumPresets; ++p) {
        if (!sweepJumps(p)) continue;
        ++checked;
        const std::string label = std::to_string(p) + " \"" + nameOf(p) + "\"";
        const double demo = subBassPeakDb(renderWith(p, testSignal()));
        const double demoGliding = subBassPeakDb(renderWith(p, testSignal(), glidingSweep));
        EXPECT_LE(demo, demoGliding + 1.0) << label << ": demo " << demo << " dBFS, gliding " << demoGliding;
        const double noise = subBassPeakDb(renderWith(p, bandLimitedNoise()));
        const double noiseGliding = subBassPeakDb(renderWith(p, bandLimitedNoise(), glidingSweep));
        EXPECT_LE(noise, noiseGliding + 3.0) << label << ": noise " << noise << " dBFS, gliding " << noiseGliding;
        RecordProperty("sub_bass_demo_" + std::to_string(p), std::to_string(demo) + " / " + std::to_string(demoGliding));
        RecordProperty("sub_bass_noise_" + std::to_string(p),
                       std::to_string(noise) + " / " + std::to_string(noiseGliding));
    }
    EXPECT_GE(checked, 9);
}

namespace {
bool isBarberPole(int p) {
    const int mode = choiceOf(p, P::P_Mode);
    return mode == kBarberUp || mode == kBarberDown;
}

// The energy above 4 kHz (fourth-order Butterworth high-pass, both channels) in 5 ms windows
// after the first half second, in dB: the loudest window over the median one.
double highBandBurstDb(const Stereo& s) {
    const size_t window = static_cast<size_t>(0.005 * kFs);
    std::vector<double> energies;
    std::vector<double> sum(s.l.size(), 0.0);
    for (const std::vector<float>* x : {&s.l, &s.r}) {
        std::vector<double> v(x->begin(), x->end());
        highPass4(v, 4000.0);
        for (size_t i = 0; i < v.size(); ++i)
            sum[i] += v[i] * v[i];
    }
    for (size_t start = static_cast<size_t>(0.5 * kFs); start + window <= sum.size(); start += window) {
        double e = 1e-30;
        for (size_t i = start; i < start + window; ++i)
            e += sum[i];
        energies.push_back(e);
    }
    std::vector<double> sorted = energies;
    std::sort(sorted.begin(), sorted.end());
    return 10.0 * std::log10(sorted.back() / sorted[sorted.size() / 2]);
}

// How far the sweep moves the level of a steady tone: the spread between the 95th and the 5th
// percentile of the output's 10 ms levels after the first half second, in dB.
double sweepSpreadDb(const Stereo& s) {
    const size_t window = static_cast<size_t>(0.01 * kFs);
    std::vector<double> levels;
    for (size_t start = static_cast<size_t>(0.5 * kFs); start + window <= s.l.size(); start += window) {
        double e = 1e-30;
        for (size_t i = start; i < start + window; ++i)
            e += double(s.l[i]) * s.l[i] + double(s.r[i]) * s.r[i];
        levels.push_back(10.0 * std::log10(e));
    }
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() * 95 / 100] - levels[levels.size() * 5 / 100];
}
} // namespace

TEST(FactoryPresets, BarberPolesGlideOnWithoutAResetAndStayAudible) {
    // A steady 440 Hz sine through three and more cycles. A pole that snaps back once a cycle
    // bursts above 4 kHz (to -41 dBFS over a floor of -94, 43..54 dB over the median window); an
    // endless one keeps that band near its floor. The sweep must still move the tone's level as
    // much as the single-ladder pole did (15..19 dB between the 5th and the 95th percentile).
    const Stereo sine = tone(440.0, 4.0);
    int checked = 0;
    for (int p = 0; p < kNumPresets; ++p) {
        if (!isBarberPole(p)) continue;
        ++checked;
        const std::string label = std::to_string(p) + " \"" + nameOf(p) + "\"";
        const Stereo out = renderWith(p, sine);
        const double burst = highBandBurstDb(out), spread = sweepSpreadDb(out);
        EXPECT_LE(burst, 12.0) << label << " bursts " << burst << " dB above 4 kHz";
        EXPECT_GE(spread, 12.0) << label << ": the sweep moves the tone by " << spread << " dB only";
        RecordProperty("barber_burst_" + std::to_string(p), std::to_string(burst));
        RecordProperty("barber_spread_" + std::to_string(p), std::to_string(spread));
    }
    EXPECT_GE(checked, 6);
}
