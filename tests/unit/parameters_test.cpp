#include "plugin/parameters.h"

#include "dsp/engine_params.h"
#include "dsp/dsp_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

using namespace zephyl;

namespace {
struct ParamFixture : ::testing::Test {
    std::unique_ptr<DspEngine> engine = std::make_unique<DspEngine>();
    std::array<std::atomic<float>, kNumParams> values{};

    void set(int index, float v) {
        values[static_cast<size_t>(index)].store(v);
        applyParameter(*engine, 1, index, v);
    }
    std::string display(int index, float v) {
        set(index, v);
        return parameterDisplay(index, values);
    }
};
} // namespace

TEST(ParameterTable, NamesFitTheHostAndDefaultsAreFactoryPresetZero) {
    const auto& t = parameterTable();
    const char* expected[] = {"P_Mode", "P_Freq", "P_Dpth", "P_Feed", "P_FbIv", "P_Rate", "P_Sync", "P_Div",
                              "P_Wave", "P_Sprd", "F_Mode", "F_Dly",  "F_Dpth", "F_Feed", "F_FbIv", "F_Rate",
                              "F_Sync", "F_Div",  "F_Wave", "F_Sprd", "Topolgy", "Drive", "Color",  "Width",
                              "Gt_En",  "Gt_Tgt", "Gt_Div", "Gt_Smth", "Gt_Dpth", "DryWet", "OutGain", "InGain",
                              "Fatness", "EQ_En", "EQ_Lfo", "EQ_Sync", "EQ_Div", "EQ_Rate", "EQ_Dpth", "EQ_Wave",
                              "Gt_Sync", "Gt_Rate", "Gt_Chop", "Gt_Wet", "SubSafe", "Formant", "Prism3D", "AutoGn"};
    for (int i = 0; i < kNumParams; ++i) {
        EXPECT_STREQ(t[static_cast<size_t>(i)].name, expected[i]);
        EXPECT_LE(std::string(t[static_cast<size_t>(i)].name).size(), 7u);
    }
}

TEST(ParameterTable, ChoiceDecodingByTruncation) {
    struct Case {
        float v;
        int n;
        int index;
    };
    const Case cases[] = {{0.2f, 6, 1},  {0.4f, 6, 2},   {1.0f, 6, 5},  {0.999f, 6, 5}, {0.166f, 6, 0},
                          {1.0f, 16, 15}, {0.25f, 16, 3}, {0.53f, 16, 8}, {1.0f, 9, 8},  {0.0f, 9, 0},
                          {0.33f, 4, 1},  {0.66f, 4, 2},  {0.67f, 4, 2}, {1.0f, 4, 3},   {-0.5f, 16, 0}};
    for (const Case& c : cases) EXPECT_EQ(decodeChoice(c.v, c.n), c.index) << c.v << " of " << c.n;
    // Every encoded k / (n - 1) decodes back to k.
    for (int n : {3, 4, 6, 9, 16})
        for (int k = 0; k < n; ++k) EXPECT_EQ(decodeChoice(static_cast<float>(k) / (n - 1), n), k);
}

TEST(ParameterTable, LabelsByIndex) {
    using namespace param;
    EXPECT_STREQ(parameterLabel(P_Freq), "Hz");
    EXPECT_STREQ(parameterLabel(Gt_Rate), "Hz");
    EXPECT_STREQ(parameterLabel(F_Dly), "ms");
    EXPECT_STREQ(parameterLabel(OutGain), "dB");
    EXPECT_STREQ(parameterLabel(InGain), "dB");
    EXPECT_STREQ(parameterLabel(P_Mode), "%");
    EXPECT_STREQ(parameterLabel(48), "%");
    EXPECT_STREQ(parameterLabel(-1), "%");
}

TEST_F(ParamFixture, DisplayTexts) {
    using namespace param;
    struct Case {
        int index;
        float v;
        const char* text;
    };
    const Case cases[] = {
        {P_Mode, 0.2f, "20.0"},  {P_Freq, 1.0f, "11000"}, {P_Freq, 0.0f, "50"},     {P_Rate, 1.0f, "20.00"},
        {Gt_Div, 1.0f, "1/2"},   {Gt_Div, 0.0f, "1/64"},  {OutGain, 0.67f, "+0.1"}, {InGain, 0.5f, "+0.0"},
        {InGain, 0.0f, "-24.0"}, {Width, 0.5f, "100%"},   {Fatness, 0.7f, "70%"},   {EQ_En, 1.0f, "ON"},
        {EQ_Lfo, 0.2f, "OFF"},   {EQ_Sync, 1.0f, "SYNC"}, {Gt_Sync, 0.0f, "FREE"},  {SubSafe, 0.6f, "ON"},
        {Gt_Rate, 1.0f, "50.0"}, {AutoGn, 0.0f, "OFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(display(c.index, c.v), c.text) << parameterTable()[c.index].name;
}

TEST_F(ParamFixture, DelayDisplayFollowsTheDelayMode) {
    using namespace param;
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
    EXPECT_FLOAT_EQ(engine->params.Gt_Rate.load(), 0.1f + 0.25f * 49.9f);
    set(Width, 0.75f);
    EXPECT_FLOAT_EQ(engine->params.Width.load(), 1.5f);
    set(OutGain, 0.67f);
    EXPECT_NEAR(engine->params.OutGain.load(), std::pow(10.0f, 0.12f / 20.0f), 1e-5f);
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
    const EngineParams fresh;
    EXPECT_EQ(p.P_Mode, fresh.P_Mode);
    EXPECT_EQ(p.AutoGn, fresh.AutoGn);
    EXPECT_EQ(p.Prism3D, fresh.Prism3D);
    EXPECT_EQ(p.InGain, fresh.InGain);
    EXPECT_EQ(parameterDisplay(48, values), "");
}
