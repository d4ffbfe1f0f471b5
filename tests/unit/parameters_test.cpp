/*
 * Checks the layer between a host's normalised 0..1 values and the DSP engine: the parameter
 * table, the texts in both directions and the conversion into engine units. Plain tests call the
 * table and text functions without an engine, while those on ParamFixture push values through
 * applyParameter and mostly read the engine's atomics back. The fixture also remembers the last
 * value set at an index, because the delay text depends on the current delay mode. Several tests
 * are round trips, so a change to one direction of a law or text format needs the matching change
 * in its inverse.
 */
#include "core/parameters.h"

#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace zephyl;

namespace {
// Each test gets a fresh engine and zeroed values. The zeros are not the table's reset values, so
// until a test sets F_Mode, display works with delay mode 0.
struct ParamFixture : ::testing::Test {
    std::unique_ptr<DspEngine> engine = std::make_unique<DspEngine>();
    std::array<std::atomic<float>, kNumParams> values{};

    // The 1 is the selected EQ band, so band parameters set through here land in band 1.
    void set(int index, float v) {
        values[static_cast<size_t>(index)].store(v);
        applyParameter(*engine, 1, index, v);
    }
    // Setting comes first so that the mode passed to parameterText is already the new one when
    // index is F_Mode itself.
    std::string display(int index, float v) {
        set(index, v);
        return parameterText(index, v, parameterChoice(param::F_Mode, values[param::F_Mode].load()));
    }
};
} // namespace

TEST(ParameterTable, NamesFitTheHostAndDefaultsAreFactoryPresetZero) {
    const auto& t = parameterTable();
    // The order is the index order that hosts see. The loop below reads kNumParams entries, so a
    // new parameter needs its name here at the matching position.
    const char* expected[] = {"P_Mode", "P_Freq", "P_Dpth", "P_Feed", "P_FbIv", "P_Rate", "P_Sync", "P_Div",
                              "P_Wave", "P_Sprd", "F_Mode", "F_Dly",  "F_Dpth", "F_Feed", "F_FbIv", "F_Rate",
                              "F_Sync", "F_Div",  "F_Wave", "F_Sprd", "Topolgy", "Drive", "Color",  "Width",
                              "Gt_En",  "Gt_Tgt", "Gt_Div", "Gt_Smth", "Gt_Dpth", "DryWet", "OutGain", "InGain",
                              "Fatness", "EQ_En", "EQ_Lfo", "EQ_Sync", "EQ_Div", "EQ_Rate", "EQ_Dpth", "EQ_Wave",
                              "Gt_Sync", "Gt_Rate", "Gt_Chop", "Gt_Wet", "SubSafe", "Formant", "Prism3D", "AutoGn"};
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_STREQ(t[static_cast<size_t>(i)].name, expected[i]);
        // Seven characters and the terminator fill an 8-byte buffer.
        EXPECT_LE(std::string(t[static_cast<size_t>(i)].name).size(), 7u);
    }
}

TEST(ParameterTable, ChoiceDecodingByTruncation) {
    struct Case {
        float v;
        int n;
        int index;
    };
    // The cases pin the law between two simple formulas. 0.25 of 16 gives 3 although 0.25 x 16 =
    // 4, and 0.53 of 16 gives 8 although 0.53 x 15 = 7.95. A value of 1.0 stays on the last index,
    // and a negative one goes to 0.
    const Case cases[] = {{0.2f, 6, 1},  {0.4f, 6, 2},   {1.0f, 6, 5},  {0.999f, 6, 5}, {0.166f, 6, 0},
                          {1.0f, 16, 15}, {0.25f, 16, 3}, {0.53f, 16, 8}, {1.0f, 9, 8},  {0.0f, 9, 0},
                          {0.33f, 4, 1},  {0.66f, 4, 2},  {0.67f, 4, 2}, {1.0f, 4, 3},   {-0.5f, 16, 0}};
    for (const Case& c : cases) EXPECT_EQ(decodeChoice(c.v, c.n), c.index) << c.v << " of " << c.n;
    // Every encoded k / (n - 1) decodes back to k.
    for (int n : {3, 4, 6, 9, 16})
        for (int k = 0; k < n; ++k) EXPECT_EQ(decodeChoice(static_cast<float>(k) / (n - 1), n), k);
}

TEST(ParameterTable, UnitsOnlyWhereTheValueHasOne) {
    using namespace param;
    // Choices, switches and indices outside the table (48 is the first past the end) give an empty
    // string, not null, which EXPECT_STREQ would tell apart.
    const std::pair<int, const char*> cases[] = {
        {P_Freq, "Hz"}, {Gt_Rate, "Hz"}, {F_Dly, "ms"}, {OutGain, "dB"}, {InGain, "dB"}, {DryWet, "%"},
        {Width, "%"},   {SubSafe, "%"},  {P_Mode, ""},  {P_Sync, ""},    {AutoGn, ""},  {48, ""},  {-1, ""}};
    for (auto [index, unit] : cases) EXPECT_STREQ(parameterUnit(index), unit) << index;
    // Units fit an 8-byte buffer, and so does every short text, which is the full text wherever
    // that fits.
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_LE(std::strlen(parameterUnit(i)), 7u);
        // 1/64 is exact in binary, so the sum reaches 1.0 without drift and the top of the range
        // is tested.
        for (float v = 0.0f; v <= 1.0f; v += 1.0f / 64.0f)
            for (int mode = 0; mode < 6; ++mode) {
                const std::string full = parameterText(i, v, mode), shortText = parameterShortText(i, v, mode, 7);
                EXPECT_LE(shortText.size(), 7u) << i;
                if (full.size() <= 7) EXPECT_EQ(shortText, full);
                // Shortening must not change the meaning: a host that hands back the short text
                // gets the same value as from the full one.
                EXPECT_EQ(parameterFromText(i, shortText, mode), parameterFromText(i, full, mode)) << full;
            }
    }
    EXPECT_EQ(parameterShortText(param::F_Mode, 1.0f, 0, 7), "ENSMBL");
    // The full text, CROSS-MOD, has nine characters; its short form is a spelling of its own, not
    // the first seven letters.
    EXPECT_EQ(parameterShortText(param::Topolgy, 1.0f, 0, 7), "X-MOD");
}

// What a generic host shows: a choice's name, a switch's state, a number whose unit is the label.
TEST_F(ParamFixture, HostTextsAreReadable) {
    using namespace param;
    struct Case {
        int index;
        float v;
        const char* text;
    };
    // Numbers follow each law: P_Freq 1.0 is 50 x 220 = 11000 Hz, and OutGain 0.67 is 0.67 x 36 -
    // 24 = 0.12 dB, shown as +0.1. A switch turns on only above 0.5, hence On at 0.51 and Off at
    // 0.5.
    const Case cases[] = {
        {P_Mode, 0.4f, "8-STG"},  {P_Mode, 1.0f, "BARB-"},   {F_Mode, 0.8f, "CHORUS"}, {P_Div, 0.2f, "1/16"},
        {F_Div, 1.0f, "8 BAR"},   {P_Wave, 0.0f, "SINE"},    {EQ_Wave, 1.0f, "S&H"},   {EQ_Div, 0.4f, "1/4"},
        {Topolgy, 0.0f, "P->F"},  {Topolgy, 0.33f, "F->P"},  {Topolgy, 1.0f, "CROSS-MOD"},
        {Gt_Tgt, 0.5f, "PHASER"}, {Gt_Div, 1.0f, "1/2"},     {Gt_Div, 0.0f, "1/64"},
        {P_FbIv, 1.0f, "On"},     {F_FbIv, 0.0f, "Off"},     {Gt_En, 0.51f, "On"},     {EQ_En, 0.5f, "Off"},
        {P_Sync, 1.0f, "Sync"},   {F_Sync, 0.0f, "Free"},    {EQ_Sync, 1.0f, "Sync"},  {Gt_Sync, 0.0f, "Free"},
        {AutoGn, 1.0f, "On"},     {P_Freq, 1.0f, "11000"},   {P_Freq, 0.0f, "50"},     {P_Rate, 1.0f, "20.00"},
        {Gt_Rate, 1.0f, "50.0"},  {OutGain, 0.67f, "+0.1"},  {InGain, 0.5f, "+0.0"},   {InGain, 0.0f, "-24.0"},
        {Width, 0.5f, "100"},     {Fatness, 0.7f, "70.0"},   {DryWet, 0.255f, "25.5"}, {SubSafe, 0.6f, "60.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(display(c.index, c.v), c.text) << parameterTable()[c.index].name;
    // Every choice at every index shows its name, ASCII only.
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& info = parameterTable()[static_cast<size_t>(i)];
        if (info.kind != ParamKind::Choice) continue;
        const auto names = choiceNames(info.list);
        // Stops the test on a mismatch, because the loop below indexes names up to info.choices.
        ASSERT_EQ(static_cast<int>(names.size()), info.choices) << info.name;
        for (int k = 0; k < info.choices; ++k) {
            const std::string text = parameterText(i, choiceValue(k, info.choices), 0);
            // Where char is signed, a byte above 127 is negative and would pass the comparison
            // without the cast.
            for (char ch : text) EXPECT_LT(static_cast<unsigned char>(ch), 128u) << info.name;
            // Topology texts are spelled with "->" for the host, so they are not held to the names
            // in the list.
            if (info.list != ChoiceList::Topologies) EXPECT_EQ(text, names[static_cast<size_t>(k)]);
        }
    }
}

// A text a host hands back (or a user types) reads as the value it shows, for every parameter.
TEST(ParameterText, EveryShownTextReadsBackToTheSameText) {
    // These four modes are the ones for which DelayDisplayFollowsTheDelayMode expects different
    // longest delays, so F_Dly is read back on four scales.
    for (int i = 0; i < kNumParams; ++i)
        for (int mode : {0, 2, 4, 5})
            for (float v = 0.0f; v <= 1.0f; v += 1.0f / 128.0f) {
                const std::string text = parameterText(i, v, mode);
                const std::optional<float> back = parameterFromText(i, text, mode);
                ASSERT_TRUE(back.has_value()) << parameterTable()[i].name << " '" << text << "'";
                // Texts are compared, not values, because display rounds: DryWet at 1/128 is 0.78
                // %, shown as 0.8, which reads back as 0.008 and shows 0.8 again.
                EXPECT_EQ(parameterText(i, *back, mode), text) << parameterTable()[i].name << " at " << v;
                const std::string unit = parameterUnit(i);
                if (!unit.empty()) EXPECT_TRUE(parameterFromText(i, text + " " + unit, mode)) << text;
            }
}

TEST(ParameterText, NamesAndWordsInAnyCaseAndNonsenseRefused) {
    using namespace param;
    struct Case {
        int index;
        const char* text;
        std::optional<float> value;
    };
    // A name reads as index / (count - 1): 8-STG is 2/5 = 0.4 and F→P is 1/3. A number beyond the
    // range is limited (500 % gives 1.0), whereas a wrong unit, an unknown word or "nan" gives no
    // value.
    const Case cases[] = {
        {P_Mode, "8-stg", 0.4f},   {Topolgy, "p->f", 0.0f},
        {Topolgy, "F→P", 1.0f / 3.0f}, {AutoGn, "ON", 1.0f},     {AutoGn, "off", 0.0f},
        {Gt_Sync, "free", 0.0f},   {Gt_Sync, "Sync", 1.0f},          {P_Mode, "9-STG", std::nullopt},
        {DryWet, "50", 0.5f},      {DryWet, "50 %", 0.5f},           {DryWet, "50 Hz", std::nullopt},
        {DryWet, "", std::nullopt}, {DryWet, "nan", std::nullopt},   {DryWet, "500", 1.0f},
        {InGain, "+0", 0.5f},      {InGain, "-24 dB", 0.0f},         {Width, "200", 1.0f},
        {48, "1", std::nullopt},   {AutoGn, "maybe", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<float> v = parameterFromText(c.index, c.text, 0);
        // Presence must agree before the value is compared, since a refused text leaves nothing to
        // dereference.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.index << " '" << c.text << "'";
        if (v) EXPECT_FLOAT_EQ(*v, *c.value) << c.index << " '" << c.text << "'";
    }
}

// The table's laws are the engine's: a value turned into engine units by applyParameter and back
// through the inverse the editor and the hosts use lands on the same value.
TEST_F(ParamFixture, LawsRoundTripThroughEngineUnits) {
    using namespace param;
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& info = parameterTable()[static_cast<size_t>(i)];
        for (int step = 0; step <= 100; ++step) {
            const float v = static_cast<float>(step) / 100.0f;
            set(i, v);
            // Lies outside 0..1, so a law that no case handles fails the comparison at the end
            // instead of passing unnoticed.
            float back = -1.0f;
            switch (info.law) {
            case ParamLaw::Rate:
                // Band parameters are not read through engine->params, so they are skipped here
                // and in the cases below. The continue leaves the switch and moves on to the next
                // step.
                if (info.field.band != BandField::None) continue;
                back = normalisedFromRate(info, (engine->params.*info.field.real).load());
                break;
            case ParamLaw::Gain:
                // Undoes the decibel law: a gain of 0.12 dB on a span of 36 gives 24.12 / 36 =
                // 0.67. The lowest setting is -24 dB, so the logarithm does not meet zero.
                back = static_cast<float>((20.0 * std::log10((engine->params.*info.field.real).load()) + 24.0) /
                                          info.lawSpan);
                break;
            case ParamLaw::Width: back = (engine->params.*info.field.real).load() / 2.0f; break;
            // For these three laws the engine keeps the normalised value itself, so it is read
            // back without an inverse.
            case ParamLaw::Amount:
            case ParamLaw::SweepCentre:
            case ParamLaw::DelayTime:
                if (info.field.band != BandField::None) continue;
                back = (engine->params.*info.field.real).load();
                break;
            case ParamLaw::Switch:
                if (info.field.band != BandField::None) continue;
                EXPECT_EQ((engine->params.*info.field.flag).load(), v > 0.5f) << info.name;
                // Switches and choices keep only a state or an index, from which v cannot be
                // recovered, so they skip the final comparison.
                continue;
            case ParamLaw::Choice:
                if (info.field.band != BandField::None) continue;
                EXPECT_EQ((engine->params.*info.field.index).load(), decodeChoice(v, info.choices)) << info.name;
                // Encoding a decoded index and decoding it again must return the same index, or a
                // choice would drift each time it is written back.
                EXPECT_EQ(decodeChoice(choiceValue(decodeChoice(v, info.choices), info.choices), info.choices),
                          decodeChoice(v, info.choices));
                continue;
            }
            EXPECT_NEAR(back, v, 2e-5f) << info.name << " at " << v;
        }
    }
}

TEST(ParameterValues, CleanedByTheirBitsWhateverTheFpMode) {
    // Builds the inputs from their bit patterns, so that denormals and NaNs arrive exactly as
    // written.
    const auto word = [](uint32_t bits) { return std::bit_cast<float>(bits); };
    struct Case {
        float in;
        float out;
    };
    // Denormals of either sign, negative zero, NaN and minus infinity become +0, while plus
    // infinity and values above 1 become 1. The smallest normal float, 1.17549435e-38, must pass
    // unchanged.
    const Case cases[] = {
        {word(0x8000'0001u), 0.0f}, // the smallest negative denormal
        {word(0x807f'ffffu), 0.0f}, {-0.0f, 0.0f},       {word(0x0000'0001u), 0.0f}, {word(0x007f'ffffu), 0.0f},
        {word(0x7fc0'0000u), 0.0f}, {word(0xffc0'0000u), 0.0f}, {INFINITY, 1.0f},   {-INFINITY, 0.0f},
        {1.0000001f, 1.0f},         {0.5f, 0.5f},        {1.0f, 1.0f},             {1.17549435e-38f, 1.17549435e-38f},
    };
    for (const Case& c : cases) {
        const float v = cleanNormalised(c.in);
        // Compares bits because == takes -0.0 for 0.0, and takes a denormal for zero when the FP
        // mode treats denormals as zero.
        EXPECT_EQ(std::bit_cast<uint32_t>(v), std::bit_cast<uint32_t>(c.out)) << std::bit_cast<uint32_t>(c.in);
    }
}

TEST(ParameterTable, IndexOfANameAndResetValuesWithinRange) {
    EXPECT_EQ(parameterIndex("Topolgy"), param::Topolgy);
    EXPECT_EQ(parameterIndex("AutoGn"), param::AutoGn);
    // The lookup is case-sensitive, unlike the reading of choice texts.
    EXPECT_EQ(parameterIndex("autogn"), -1);
    EXPECT_EQ(parameterIndex(""), -1);
    for (const ParamInfo& info : parameterTable()) {
        EXPECT_GE(info.resetValue, 0.0f);
        EXPECT_LE(info.resetValue, 1.0f);
    }
}

TEST_F(ParamFixture, DelayDisplayFollowsTheDelayMode) {
    using namespace param;
    // F_Dly at 1.0 shows the longest delay of the mode: 0.4 decodes to mode 2 with 3 ms, 0.8 to
    // mode 4 with 24 ms.
    const std::pair<float, const char*> cases[] = {{0.0f, "12.50"}, {0.4f, "3.00"}, {0.8f, "24.0"}, {1.0f, "29.0"}};
    for (auto [mode, text] : cases) {
        set(F_Mode, mode);
        EXPECT_EQ(display(F_Dly, 1.0f), text) << "F_Mode " << mode;
    }
}

TEST_F(ParamFixture, ApplyConvertsIntoEngineUnits) {
    using namespace param;
    set(P_Mode, 0.999f);
    EXPECT_EQ(engine->params.P_Mode.load(), 5);
    set(Topolgy, 0.33f);
    EXPECT_EQ(engine->params.Topolgy.load(), 1);
    set(P_Rate, 0.0f);
    EXPECT_FLOAT_EQ(engine->params.P_Rate.load(), 0.01f);
    set(P_Rate, 1.0f);
    EXPECT_FLOAT_EQ(engine->params.P_Rate.load(), 20.0f);
    set(Gt_Rate, 0.5f);
    // The rate law is quadratic: 0.5 squared is 0.25, so the result is 0.1 + 12.475 = 12.575 Hz.
    EXPECT_FLOAT_EQ(engine->params.Gt_Rate.load(), 0.1f + 0.25f * 49.9f);
    set(Width, 0.75f);
    EXPECT_FLOAT_EQ(engine->params.Width.load(), 1.5f);
    set(OutGain, 0.67f);
    EXPECT_NEAR(engine->params.OutGain.load(), std::pow(10.0f, 0.12f / 20.0f), 1e-5f);
    // OutGain fills two engine fields, the linear gain and the unconverted knob position.
    EXPECT_FLOAT_EQ(engine->params.OutGainKnob.load(), 0.67f);
    set(InGain, 0.5f);
    EXPECT_FLOAT_EQ(engine->params.InGain.load(), 1.0f);
    set(P_FbIv, 0.5f);
    EXPECT_FALSE(engine->params.P_FbIv.load());
    set(P_FbIv, 0.51f);
    EXPECT_TRUE(engine->params.P_FbIv.load());
    set(Gt_Tgt, 1.0f);
    EXPECT_EQ(engine->params.Gt_Tgt.load(), 2);
}

TEST_F(ParamFixture, EqLfoParametersAddressTheSelectedBandOnly) {
    using namespace param;
    // Both values differ from a band's initial state (LFO off, sync on), so band 5 shows the
    // writes and band 2 shows that its neighbours kept their defaults.
    applyParameter(*engine, 5, EQ_Lfo, 1.0f);
    applyParameter(*engine, 5, EQ_Sync, 0.0f);
    EXPECT_TRUE(engine->eq.bands[5].lfoOn.load());
    EXPECT_FALSE(engine->eq.bands[5].lfoSync.load());
    EXPECT_FALSE(engine->eq.bands[2].lfoOn.load());
    EXPECT_TRUE(engine->eq.bands[2].lfoSync.load());
    // A selection outside 0..23 reaches no band and does not crash.
    applyParameter(*engine, 24, EQ_Lfo, 1.0f);
    applyParameter(*engine, -1, EQ_Rate, 1.0f);
}

TEST_F(ParamFixture, IndicesOutsideTheTableAreIgnored) {
    applyParameter(*engine, 1, 48, 1.0f);
    applyParameter(*engine, 1, -1, 1.0f);
    applyParameter(*engine, 1, 1000, 0.0f);
    const EngineParams p = snapshot(engine->params);
    // Serves as the reference because the engine starts from the same defaults and this test sets
    // nothing valid first.
    const EngineParams fresh;
    EXPECT_EQ(p.P_Mode, fresh.P_Mode);
    // AutoGn and Prism3D are the last two entries of the table and P_Mode is the first, where an
    // index off by one would land.
    EXPECT_EQ(p.AutoGn, fresh.AutoGn);
    EXPECT_EQ(p.Prism3D, fresh.Prism3D);
    EXPECT_EQ(p.InGain, fresh.InGain);
    EXPECT_EQ(parameterText(48, 0.5f, 0), "");
}
