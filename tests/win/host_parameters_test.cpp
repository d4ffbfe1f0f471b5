// The 48 parameters as a host sees them: names, unit labels and display texts over opcodes 8, 6
// and 7, set/get with clamping, out-of-range indices, and the values a new slot starts with.

#include "plugin_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace zephyl::testhost;

namespace {

// Checks parameter texts and values through the host's own calls on a freshly opened slot. The
// tables hold names, starting values and expected texts by parameter index, and most tests write a
// normalised value and then read back either the number or its text. Names and displays refuse an
// unknown index, while labels still answer it. Text answers also report how many bytes were
// touched, which is how writes past an eight-byte host buffer are caught.
class Parameters : public PluginTest {};

const char* const kNames[48] = {
    "P_Mode",  "P_Freq",  "P_Dpth",  "P_Feed",  "P_FbIv",  "P_Rate",  "P_Sync",  "P_Div",
    "P_Wave",  "P_Sprd",  "F_Mode",  "F_Dly",   "F_Dpth",  "F_Feed",  "F_FbIv",  "F_Rate",
    "F_Sync",  "F_Div",   "F_Wave",  "F_Sprd",  "Topolgy", "Drive",   "Color",   "Width",
    "Gt_En",   "Gt_Tgt",  "Gt_Div",  "Gt_Smth", "Gt_Dpth", "DryWet",  "OutGain", "InGain",
    "Fatness", "EQ_En",   "EQ_Lfo",  "EQ_Sync", "EQ_Div",  "EQ_Rate", "EQ_Dpth", "EQ_Wave",
    "Gt_Sync", "Gt_Rate", "Gt_Chop", "Gt_Wet",  "SubSafe", "Formant", "Prism3D", "AutoGn",
};

// Values of factory program 0, which every new slot loads.
const float kDefaults[48] = {
    0.2f,  0.45f, 0.7f,  0.2f, 0.0f, 0.14f, 0.0f,  0.25f, 0.2f,  0.4f, // phaser
    0.0f,  0.2f,  0.0f,  0.0f, 0.0f, 0.1f,  0.0f,  0.25f, 0.0f,  0.0f, // delay section
    0.0f,  0.18f, 0.52f, 0.5f, 0.0f, 0.0f,  0.25f, 0.2f,  1.0f,  0.5f, // routing, tone, gate, mix
    0.67f, 0.5f,  0.7f,  1.0f, 0.0f, 1.0f,  0.4f,  0.05f, 0.45f, 0.0f, // gains, EQ
    1.0f,  0.25f, 0.0f,  1.0f, 0.0f, 0.0f,  0.0f,  0.0f,               // gate, extras
};

// Unscoped, so the enumerators convert to the int index that DisplayCase and setParameter take.
// The order must stay that of kNames, from P_Mode = 0 to AutoGn = 47; an entry moved in one list
// alone would pair texts with the wrong parameter.
enum P : int {
    P_Mode, P_Freq, P_Dpth, P_Feed, P_FbIv, P_Rate, P_Sync, P_Div, P_Wave, P_Sprd,
    F_Mode, F_Dly, F_Dpth, F_Feed, F_FbIv, F_Rate, F_Sync, F_Div, F_Wave, F_Sprd,
    Topolgy, Drive, Color, Width, Gt_En, Gt_Tgt, Gt_Div, Gt_Smth, Gt_Dpth, DryWet,
    OutGain, InGain, Fatness, EQ_En, EQ_Lfo, EQ_Sync, EQ_Div, EQ_Rate, EQ_Dpth, EQ_Wave,
    Gt_Sync, Gt_Rate, Gt_Chop, Gt_Wet, SubSafe, Formant, Prism3D, AutoGn,
};

// Formats an expected number and cuts it to seven characters, what an eight-byte buffer holds
// beside its terminating zero. For P_Freq at 0.45, 50 x 220^0.45 is about 566.3 and gives "566".
std::string printed(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return std::string(buffer).substr(0, 7);
}

// One row: the parameter to write, its normalised value in 0..1, and the exact text expected back.
struct DisplayCase {
    int index;
    float value;
    std::string expected;
};

} // namespace

TEST_F(Parameters, NamesAreTheHostNames) {
    for (int i = 0; i < 48; ++i) {
        const TextAnswer a = slot->text(vst2::kGetParamName, i);
        EXPECT_EQ(a.result, 1) << i;
        EXPECT_EQ(a.text, kNames[i]) << i;
        EXPECT_LE(a.bytesTouched, 8u) << "name of " << i << " wrote past an 8-byte buffer";
    }
    // 48 is the first index past the end and -1 the last before the start. A refused name must
    // leave the buffer alone, so the host never takes stale text for an answer.
    for (int bad : {48, 49, 1000, -1}) {
        const TextAnswer a = slot->text(vst2::kGetParamName, bad);
        EXPECT_EQ(a.result, 0) << bad;
        EXPECT_EQ(a.bytesTouched, 0u) << bad;
    }
}

TEST_F(Parameters, LabelsNameTheUnit) {
    // Runs two indices past both ends on purpose: unlike the name and display opcodes, the label
    // opcode answers 1 for an unknown index, with "%" as its text.
    for (int i = -2; i < 52; ++i) {
        // The whole "or" is the condition of the choice, so -2 and 48 start as "%" and 0 starts
        // empty. The index lists below do not overlap, so their order does not matter; what they
        // leave empty are the choices and switches.
        const char* expected = i < 0 || i > 47 ? "%" : "";
        if (i == 1 || i == 5 || i == 15 || i == 37 || i == 41) expected = "Hz";
        if (i == 11) expected = "ms";
        if (i == 30 || i == 31) expected = "dB";
        for (int amount : {2, 3, 9, 12, 13, 19, 21, 22, 23, 27, 28, 29, 32, 38, 43, 44, 45, 46})
            if (i == amount) expected = "%";
        const TextAnswer a = slot->text(vst2::kGetParamLabel, i);
        EXPECT_EQ(a.result, 1) << i;
        EXPECT_EQ(a.text, expected) << "label of " << i;
        EXPECT_LE(a.bytesTouched, 8u) << i;
    }
}

// What a generic host shows beside the label: a choice by its name, a switch by its state, a
// number without its unit.
TEST_F(Parameters, DisplayTextsAreReadable) {
    // The choice rows fit rounding v x (n - 1) to the nearest index. Topolgy has four choices, so
    // 0.33 gives 0.99 and index 1, "F->P", where cutting off the fraction would give "P->F". The
    // output gain rows fit 36v - 24: 0.67 gives 0.12, shown as "+0.1".
    const DisplayCase cases[] = {
        // Every choice at every index, by name (long names in their 7-character forms).
        {P_Mode, 0.0f, "2-STG"}, {P_Mode, 0.2f, "4-STG"}, {P_Mode, 0.4f, "8-STG"}, {P_Mode, 0.6f, "12-STG"},
        {P_Mode, 0.8f, "BARB+"}, {P_Mode, 1.0f, "BARB-"},
        {F_Mode, 0.0f, "BBD"}, {F_Mode, 0.2f, "TZF"}, {F_Mode, 0.4f, "COMB"}, {F_Mode, 0.6f, "ENV"},
        {F_Mode, 0.8f, "CHORUS"}, {F_Mode, 1.0f, "ENSMBL"},
        {P_Wave, 0.0f, "SINE"}, {F_Wave, 0.2f, "TRI"}, {EQ_Wave, 0.4f, "SAW+"}, {P_Wave, 0.6f, "SAW-"},
        {F_Wave, 0.8f, "SQR"}, {EQ_Wave, 1.0f, "S&H"},
        {Topolgy, 0.0f, "P->F"}, {Topolgy, 0.33f, "F->P"}, {Topolgy, 0.67f, "PARALL."}, {Topolgy, 1.0f, "X-MOD"},
        {Gt_Tgt, 0.0f, "AMP"}, {Gt_Tgt, 0.5f, "PHASER"}, {Gt_Tgt, 1.0f, "FLANGER"},
        {P_Div, 0.0f, "1/64"}, {P_Div, 0.2f, "1/16"}, {F_Div, 0.55f, "1/4T"}, {F_Div, 0.8f, "1 BAR"},
        {P_Div, 1.0f, "8 BAR"}, {EQ_Div, 0.0f, "1/64"}, {EQ_Div, 0.4f, "1/4"}, {EQ_Div, 0.75f, "1.5B"},
        {EQ_Div, 1.0f, "8 Bar"},
        {Gt_Div, 0.0f, "1/64"}, {Gt_Div, 0.25f, "1/16T"}, {Gt_Div, 0.5f, "1/16D"}, {Gt_Div, 0.6f, "1/8T"},
        {Gt_Div, 0.8f, "1/4"}, {Gt_Div, 1.0f, "1/2"},
        // Switches both ways: on strictly above one half; tempo-sync switches say Sync / Free.
        {P_FbIv, 1.0f, "On"}, {P_FbIv, 0.5f, "Off"}, {F_FbIv, 0.51f, "On"}, {Gt_En, 0.0f, "Off"},
        {EQ_En, 1.0f, "On"}, {EQ_Lfo, 0.0f, "Off"}, {Gt_Chop, 0.6f, "On"}, {AutoGn, 1.0f, "On"},
        {P_Sync, 1.0f, "Sync"}, {F_Sync, 0.0f, "Free"}, {EQ_Sync, 0.5f, "Free"}, {Gt_Sync, 0.9f, "Sync"},
        // Amounts in percent, one decimal, at their edges.
        {DryWet, 0.0f, "0.0"}, {DryWet, 1.0f, "100.0"}, {Fatness, 0.7f, "70.0"}, {SubSafe, 0.75f, "75.0"},
        {EQ_Dpth, 0.45f, "45.0"},
        // Centre frequency 50 x 220^v, whole hertz.
        {P_Freq, 0.0f, "50"}, {P_Freq, 1.0f, "11000"},
        {P_Freq, 0.45f, printed("%.0f", 50.0 * std::pow(220.0, 0.45))},
        // LFO rates v^2 x 19.99 + 0.01 Hz; the gate's v^2 x 49.9 + 0.1 Hz, one decimal.
        {P_Rate, 0.0f, "0.01"}, {P_Rate, 1.0f, "20.00"}, {F_Rate, 0.5f, printed("%.2f", 0.25 * 19.99 + 0.01)},
        {EQ_Rate, 0.05f, printed("%.2f", 0.0025 * 19.99 + 0.01)}, {Gt_Rate, 0.0f, "0.1"}, {Gt_Rate, 1.0f, "50.0"},
        // Gains in dB with a sign; width as a percentage of 2v.
        {OutGain, 0.67f, "+0.1"}, {OutGain, 0.0f, "-24.0"}, {OutGain, 1.0f, "+12.0"}, {InGain, 0.5f, "+0.0"},
        {InGain, 1.0f, "+24.0"}, {Width, 0.5f, "100"}, {Width, 1.0f, "200"}, {Width, 0.0f, "0"},
    };
    // All rows share one slot, and each writes its own parameter just before reading it. F_Dly has
    // no row here because its text also depends on F_Mode.
    for (const DisplayCase& c : cases) {
        slot->setParameter(c.index, c.value);
        const TextAnswer a = slot->text(vst2::kGetParamDisplay, c.index);
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.text, c.expected) << kNames[c.index] << " = " << c.value;
        EXPECT_LE(a.bytesTouched, 8u) << kNames[c.index] << " = " << c.value;
    }
}

TEST_F(Parameters, DelayTimeDisplayDependsOnTheDelayMode) {
    // The modes are F_Mode choices in steps of 0.2, so 0.4 is index 2, the comb: at a delay of 0.5
    // it shows 0.5 x 2.8 + 0.2 = "1.60". Chorus and ensemble print one decimal, the others two.
    const struct {
        float mode;
        float delay;
        const char* expected;
    } cases[] = {
        {0.0f, 1.0f, "12.50"},                        // BBD: v x 12.3 + 0.2 ms
        {0.0f, 0.0f, "0.20"},  {0.2f, 1.0f, "12.50"}, // TZF
        {0.4f, 1.0f, "3.00"},                         // comb: v x 2.8 + 0.2
        {0.4f, 0.5f, "1.60"},  {0.6f, 1.0f, "12.50"}, // envelope flanger
        {0.8f, 1.0f, "24.0"},                         // chorus: v x 17 + 7
        {0.8f, 0.0f, "7.0"},   {1.0f, 1.0f, "29.0"},  // ensemble: v x 20 + 9
        {1.0f, 0.5f, "19.0"},
    };
    for (const auto& c : cases) {
        // Both values must be written before the text is read, since the same F_Dly of 1.0 shows
        // "12.50", "3.00", "24.0" or "29.0" by mode.
        slot->setParameter(F_Mode, c.mode);
        slot->setParameter(F_Dly, c.delay);
        EXPECT_EQ(slot->parameterDisplay(F_Dly), c.expected) << "F_Mode " << c.mode << ", F_Dly " << c.delay;
    }
}

TEST_F(Parameters, DisplayOfUnknownIndicesAnswersZero) {
    for (int bad : {48, 100, -1}) {
        const TextAnswer a = slot->text(vst2::kGetParamDisplay, bad);
        EXPECT_EQ(a.result, 0) << bad;
        EXPECT_EQ(a.bytesTouched, 0u) << bad;
    }
}

TEST_F(Parameters, EveryTextFitsAnEightByteHostBuffer) {
    // The uneven values 0.123456 and 0.999 bring out displays that would run long if they were not
    // rounded. As F_Mode is index 10 and F_Dly index 11, each pass reads the delay text in the
    // mode chosen by the same v.
    for (float v : {0.0f, 0.123456f, 0.5f, 0.999f, 1.0f}) {
        for (int i = 0; i < 48; ++i) {
            slot->setParameter(i, v);
            for (int32_t opcode : {vst2::kGetParamName, vst2::kGetParamLabel, vst2::kGetParamDisplay}) {
                const TextAnswer a = slot->text(opcode, i);
                EXPECT_TRUE(a.terminated) << "opcode " << opcode << ", parameter " << i;
                // Seven characters plus the zero make eight bytes; the text length and the bytes
                // touched are checked apart, because a short text could still come with writes
                // beyond it.
                EXPECT_LE(a.text.size(), 7u) << "opcode " << opcode << ", parameter " << i << " = " << v;
                EXPECT_LE(a.bytesTouched, 8u) << "opcode " << opcode << ", parameter " << i << " = " << v;
            }
        }
    }
}

TEST_F(Parameters, NewSlotHoldsTheValuesOfProgramZero) {
    // This comparison allows four units in the last place, unlike the exact ones in the clamping
    // test.
    for (int i = 0; i < 48; ++i)
        EXPECT_FLOAT_EQ(slot->getParameter(i), kDefaults[i]) << kNames[i];
}

TEST_F(Parameters, SetParameterClampsAndGetAnswersTheStoredValue) {
    // Values inside 0..1 must come back exactly, without snapping to steps. NaN needs its own row:
    // it fails both "below 0" and "above 1", so a clamp made of those two comparisons alone would
    // store it.
    const struct {
        float written;
        float read;
    } cases[] = {
        {0.3f, 0.3f},  {0.0f, 0.0f},   {1.0f, 1.0f},     {0.123456f, 0.123456f}, {1.5f, 1.0f}, {-0.5f, 0.0f},
        {1e30f, 1.0f}, {-1e30f, 0.0f}, {INFINITY, 1.0f}, {-INFINITY, 0.0f},      {NAN, 0.0f},
    };
    // Index 0 is a six-way choice, yet 0.3 must still read back as 0.3: the choice is made from
    // the stored value, which is not rounded itself.
    for (int i : {0, 11, 23, 30, 47}) {
        for (const auto& c : cases) {
            slot->setParameter(i, c.written);
            EXPECT_EQ(slot->getParameter(i), c.read) << kNames[i] << " written " << c.written;
        }
    }
}

TEST_F(Parameters, OutOfRangeIndicesAreIgnored) {
    float before[48];
    for (int i = 0; i < 48; ++i)
        before[i] = slot->getParameter(i);
    // No starting value is 0.77, so if a bad index were clamped to 0 or 47, or wrapped round, the
    // comparison with the snapshot below would show it.
    for (int bad : {48, 49, 1000, -1, -48}) {
        slot->setParameter(bad, 0.77f);
        EXPECT_EQ(slot->getParameter(bad), 0.0f) << bad;
    }
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(slot->getParameter(i), before[i]) << "parameter " << i << " changed";
}

TEST_F(Parameters, HostWritesAreNotEchoedAsAutomation) {
    // Drops what was recorded while the slot opened, so that only the 48 writes below can add an
    // automation call.
    host.clearRecords();
    for (int i = 0; i < 48; ++i)
        slot->setParameter(i, 0.5f);
    EXPECT_TRUE(host.automateCalls().empty()) << "a host write was reported back to the host";
}
