/*
 * Checks how PluginCore writes its state as a text chunk and reads it back, together with the two
 * older inputs: version-1 text and a block of raw floats. The helpers below put an instance into a
 * known state, feed bytes to loadState and copy values out, so a test can compare what loaded with
 * what had to stay. Tests that expect something to be kept first move it off its default, because
 * otherwise a silent reset would look like success. Later tests compare whole texts and rendered
 * audio after a round trip, go through the plug-in's dispatcher, and repeat the reading and
 * writing under a comma-decimal locale.
 */
#include "formats/vst2/host_interface.h"
#include "core/plugin_core.h"
#include "formats/vst2/plugin_instance.h"
#include "core/state_chunk.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace zephyl;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// What a new instance (program 0, default EQ layout, EQ LFO values in band 1) writes.
const std::string kDefaultText =
    "ORVANEZEPHYL_V2:0:"
    "0.200000,0.450000,0.700000,0.200000,0.000000,0.140000,0.000000,0.250000,0.200000,0.400000,"
    "0.000000,0.200000,0.000000,0.000000,0.000000,0.100000,0.000000,0.250000,0.000000,0.000000,"
    "0.000000,0.180000,0.520000,0.500000,0.000000,0.000000,0.250000,0.200000,1.000000,0.500000,"
    "0.670000,0.500000,0.700000,1.000000,0.000000,1.000000,0.400000,0.050000,0.450000,0.000000,"
    "1.000000,0.250000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,:"
    "1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,"
    "1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,1.0000,:"
    "4:"
    "1,120.0,0.00,0.707,0,1,6,1.000,0.500,0;"
    "0,950.0,0.00,3.500,0,1,6,0.060,0.450,0;"
    "0,3200.0,0.00,1.200,0,1,6,1.000,0.500,0;"
    "2,8500.0,0.00,0.707,0,1,6,1.000,0.500,0;"
    ":0,0:";

// The index is not checked here, so callers keep it within 0..47.
float valueOf(const PluginCore& in, int i) {
    return in.paramValues[static_cast<size_t>(i)].load();
}

// Hands over pointer and length only, so a NUL inside the string travels along and the string's
// own terminator is not counted.
bool readText(PluginCore& in, const std::string& text) {
    return in.loadState(text.data(), text.size());
}

std::string repeated(const std::string& item, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += item;
    return s;
}

void setAll(PluginCore& in, float v) {
    for (int i = 0; i < kNumParams; ++i)
        in.setParameter(i, v);
}

// Plain copy of the atomics of one EqBand, so that bands can be compared and written as one
// literal. After enabled, the fields stand in the order of a band record in the text; the brace
// lists in the tests rely on this order. The defaulted comparison is exact, floats included, so a
// restored value must be the very same float.
struct BandSnapshot {
    bool enabled;
    int type;
    float freq, gain, q;
    bool lfoOn, lfoSync;
    int lfoDiv;
    float lfoRate, lfoDepth;
    int lfoWave;
    bool operator==(const BandSnapshot&) const = default;
};

BandSnapshot bandOf(const PluginCore& in, int k) {
    const EqBand& b = in.engine.eq.bands[static_cast<size_t>(k)];
    return {b.enabled.load(), b.type.load(),     b.freq.load(),    b.gain.load(),
            b.q.load(),       b.lfoOn.load(),    b.lfoSync.load(), b.lfoDiv.load(),
            b.lfoRate.load(), b.lfoDepth.load(), b.lfoWave.load()};
}

// Stores the values as given, without clamping, and leaves bandCount alone; a caller that wants
// more or fewer bands saved sets the count itself.
void setBand(PluginCore& in, int k, const BandSnapshot& s) {
    EqBand& b = in.engine.eq.bands[static_cast<size_t>(k)];
    b.enabled.store(s.enabled);
    b.type.store(s.type);
    b.freq.store(s.freq);
    b.gain.store(s.gain);
    b.q.store(s.q);
    b.lfoOn.store(s.lfoOn);
    b.lfoSync.store(s.lfoSync);
    b.lfoDiv.store(s.lfoDiv);
    b.lfoRate.store(s.lfoRate);
    b.lfoDepth.store(s.lfoDepth);
    b.lfoWave.store(s.lfoWave);
}

// A random state whose every value is one the text can hold exactly, so that a reader that
// restores it perfectly leaves nothing for the engine to tell apart.
void randomise(PluginCore& in, std::mt19937& rng) {
    // Both lambdas draw from the caller's generator, so successive calls to randomise continue one
    // sequence and a fixed seed repeats the same states.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Dividing an integer by the scale gives a number with no more decimals than the text prints.
    // For example 123456 / 1e6 is 0.123456, which six decimals write without loss, and 9505 / 10
    // is 950.5 for a frequency with one decimal.
    auto decimal = [&](int lo, int hi, double scale) { return static_cast<float>(pick(lo, hi) / scale); };
    // 159 is the highest program the reader accepts; 160 would be ignored on loading and the round
    // trip would differ.
    in.setProgram(pick(0, 159));
    for (int i = 0; i < kNumParams; ++i)
        in.setParameter(i, decimal(0, 1000000, 1e6));
    for (int j = 0; j < 16; ++j)
        in.engine.setGateStep(j, decimal(0, 10000, 1e4));
    // Bands from count upwards keep their initial values, which a newly built instance shares, so
    // they cannot cause a difference after loading.
    const int count = pick(0, 24);
    // The bands are switched on because a record has no on/off field and a restored band comes
    // back enabled. The ranges stay inside the reader's clamps, such as 20..20000 for frequency
    // and -24..24 for gain. Elements of a brace list are evaluated left to right, which keeps the
    // order of the random draws fixed.
    for (int k = 0; k < count; ++k)
        setBand(in, k,
                {true, pick(0, 5), decimal(200, 200000, 10.0), decimal(-2400, 2400, 100.0),
                 decimal(100, 18000, 1000.0), pick(0, 1) == 1, pick(0, 1) == 1, pick(0, 15),
                 decimal(10, 20000, 1000.0), decimal(0, 1000, 1000.0), pick(0, 5)});
    in.engine.eq.bandCount.store(count);
    in.throwEnabled = pick(0, 1) == 1;
    in.userBypass.store(pick(0, 1) == 1);
}

// Runs 24 blocks of 256 samples of seeded noise through the engine and returns 12288 floats, each
// block's left output followed by its right. The same seed gives the same input, so two results
// differ only if the engines do. The call moves the engine's state on, so instances to be compared
// need the same processing history beforehand.
std::vector<float> render(PluginCore& in, uint32_t seed) {
    constexpr int kBlock = 256, kBlocks = 24;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), all;
    for (int b = 0; b < kBlocks; ++b) {
        for (int j = 0; j < kBlock; ++j) {
            inL[static_cast<size_t>(j)] = noise(rng);
            inR[static_cast<size_t>(j)] = noise(rng);
        }
        // The last argument steps by 0.125 per block, from 0 to 2.875, identically in each call of
        // render.
        in.engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(), kBlock, true, 128.0f,
                                     b * 0.125);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    return all;
}

} // namespace

TEST(StateChunk, DefaultInstanceWritesTheDocumentedText) {
    PluginCore in;
    EXPECT_EQ(in.saveState(), kDefaultText);
}

TEST(StateChunk, ProjectSavedWithANotchInBandOneRestoresTheNotch) {
    // Fresh instances start with band 1 as a neutral bell; a project that stored a notch there
    // (as every project did before) must still sound as it was saved.
    std::string saved = kDefaultText;
    // The search text includes frequency, gain and Q, so it matches band 1 only and not another
    // bell. Were the default record to change, find would return npos and replace would throw
    // instead of leaving the text as it was.
    const std::string bell = "0,950.0,0.00,3.500,", notch = "5,950.0,0.00,3.500,";
    saved.replace(saved.find(bell), bell.size(), notch);
    PluginCore in;
    // Confirms that the fresh band is not a notch already; otherwise the check after loading would
    // prove nothing.
    ASSERT_EQ(in.engine.eq.bands[1].type.load(), kBell);
    ASSERT_TRUE(readText(in, saved));
    EXPECT_EQ(in.engine.eq.bands[1].type.load(), kNotch);
    EXPECT_EQ(in.saveState(), saved);
}

TEST(StateChunk, WriterChangesNothingAndIsRepeatable) {
    PluginCore in;
    const std::string first = in.saveState();
    EXPECT_EQ(in.saveState(), first);
    EXPECT_EQ(first.find(' '), std::string::npos);
    EXPECT_EQ(first.back(), ':');
}

// ---- Version-2 texts: what each shape loads and what it leaves alone. ----

TEST(StateChunk, TextEndingAfterTheParameterListLoadsParametersOnly) {
    // Step 3, the frequency of band 0 and the throw flag are moved off their defaults (1.0, 120
    // and false), so a reader that reset the sections absent from the text would be caught.
    PluginCore in;
    in.engine.setGateStep(3, 0.25f);
    in.engine.eq.bands[0].freq.store(432.0f);
    in.throwEnabled = true;
    ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V2:7:" + repeated("0.300000,", 48) + ":"));
    EXPECT_EQ(in.currentProgram(), 7);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_FLOAT_EQ(valueOf(in, i), 0.3f) << i;
    EXPECT_FLOAT_EQ(in.engine.gateStepLevel(3), 0.25f);
    EXPECT_FLOAT_EQ(in.engine.eq.bands[0].freq.load(), 432.0f);
    EXPECT_EQ(in.engine.eq.bandCount.load(), 4);
    EXPECT_TRUE(in.throwEnabled);
}

// Parameters 44..47 are set to 0 before the list is read, and values in the text then overwrite
// that. With 40 values, 40..43 therefore keep the earlier 0.77 while 44..47 end at 0.
TEST(StateChunk, FortyParametersSetTheFirstFortyAndResetTheLateFour) {
    PluginCore in;
    setAll(in, 0.77f);
    ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V2:0:" + repeated("0.100000,", 40) + ":"));
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ(valueOf(in, i), 0.1f) << i;
    for (int i = 40; i < 44; ++i)
        EXPECT_FLOAT_EQ(valueOf(in, i), 0.77f) << i;
    for (int i = 44; i < 48; ++i)
        EXPECT_EQ(valueOf(in, i), 0.0f) << i;
}

TEST(StateChunk, ParameterValuesAreClampedAndMalformedOnesReadAsZero) {
    struct Case {
        const char* written;
        float loaded;
    };
    // A number is read as far as it makes sense, so "0.75x" gives 0.75, and a field with no number
    // at all gives 0. Overflow such as 1e999 becomes infinity and clamps to 1. NaN needs its own
    // treatment, since it compares false with both limits of a clamp.
    const Case cases[] = {{"1.5", 1.0f},  {"-3", 0.0f},   {"abc", 0.0f},   {"", 0.0f},    {" 0.25", 0.25f},
                          {"+0.5", 0.5f}, {"5e-1", 0.5f}, {"nan", 0.0f},   {"inf", 1.0f}, {"1e999", 1.0f},
                          {"0x.8", 0.5f}, {"--1", 0.0f},  {"0.75x", 0.75f}};
    for (const Case& c : cases) {
        PluginCore in;
        // The starting 0.9 differs from all the expected results, so a field that was skipped
        // instead of read as 0 shows up. Parameter 3 then proves that reading resumes after the
        // next comma, whatever the bad field held.
        in.setParameter(2, 0.9f);
        ASSERT_TRUE(readText(in, std::string("ORVANEZEPHYL_V2:0:0.1,0.2,") + c.written + ",0.4,:"))
            << c.written;
        EXPECT_FLOAT_EQ(valueOf(in, 2), c.loaded) << c.written;
        EXPECT_FLOAT_EQ(valueOf(in, 3), 0.4f) << c.written;
    }
}

TEST(StateChunk, FourFieldBandRecordIsClampedAndTakesDefaults) {
    PluginCore in;
    // The band starts with LFO values unlike the expected ones, to show that a short record sets
    // the missing fields to fixed defaults (off, synced, division 6, rate 1, depth 0.5, wave 0)
    // and does not keep what the band had.
    setBand(in, 0, {false, 4, 300.0f, 3.0f, 2.0f, true, false, 12, 7.0f, 0.9f, 4});
    const std::string head = "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":" + repeated("1,", 16) + ":";
    ASSERT_TRUE(readText(in, head + "1:2,50000,30,0.01;:0,0:"));
    EXPECT_EQ(bandOf(in, 0), (BandSnapshot{true, 2, 20000.0f, 24.0f, 0.1f, false, true, 6, 1.0f, 0.5f, 0}));
    EXPECT_EQ(in.engine.eq.bandCount.load(), 1);
}

TEST(StateChunk, BandFieldsOutsideTheirRangesAreClamped) {
    PluginCore in;
    const std::string head = "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":" + repeated("1,", 16) + ":";
    // Type 9 comes through as written, while the other numbers are pulled to their nearest limit:
    // 5 to 20 Hz, -99 to -24, Q 40 to 18, division 99 to 15, rate 0 to 0.01, depth 3 to 1 and wave
    // -2 to 0. For the LFO switch, a nonzero number such as 7 counts as on.
    ASSERT_TRUE(readText(in, head + "1:9,5,-99,40,7,0,99,0,3,-2;:1,0:"));
    EXPECT_EQ(bandOf(in, 0), (BandSnapshot{true, 9, 20.0f, -24.0f, 18.0f, true, false, 15, 0.01f, 1.0f, 0}));
}

TEST(StateChunk, ThreeFieldBandRecordIsSkippedAndTheNextGoesToTheNextBand) {
    PluginCore in;
    const BandSnapshot before = bandOf(in, 0);
    const std::string head = "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":" + repeated("1,", 16) + ":";
    // A band's index follows from the record's position in the text, not from the number of
    // records that loaded. The record "3,500,6" lacks its Q, so band 0 stays as it was, yet the
    // second record still goes to band 1. Of the two flags at the end, the second is the bypass.
    ASSERT_TRUE(readText(in, head + "2:3,500,6;4,2500.0,0.00,0.700,1,0,3,2.500,0.250,2;:0,1:"));
    EXPECT_EQ(bandOf(in, 0), before);
    EXPECT_EQ(bandOf(in, 1), (BandSnapshot{true, 4, 2500.0f, 0.0f, 0.7f, true, false, 3, 2.5f, 0.25f, 2}));
    EXPECT_TRUE(in.userBypass.load());
}

TEST(StateChunk, BypassAndThrowFlagsComeBackWhateverTheBandsHold) {
    PluginCore saved;
    saved.userBypass.store(true);
    saved.throwEnabled = true;
    saved.engine.eq.bandCount.store(0);
    // Zero bands leaves an empty band section and 24 is the largest count the reader takes; the
    // flags stand behind the bands, so they are found only if the reader gets past the section at
    // either extreme.
    for (int count : {0, 4, 24}) {
        saved.engine.eq.bandCount.store(count);
        PluginCore loaded;
        ASSERT_TRUE(readText(loaded, saved.saveState()));
        EXPECT_TRUE(loaded.userBypass.load()) << count;
        EXPECT_TRUE(loaded.throwEnabled) << count;
    }
}

TEST(StateChunk, StepsAndFlagsNeedTheirOwnFields) {
    struct Case {
        std::string tail; // after the parameter list's colon
        float step0;
        bool flagsSet;
    };
    // Each incomplete text still loads successfully, and what was read before the gap stays
    // loaded. The two flags are taken as a pair: with only one present, neither is set. A step
    // value of 0.5 tells a read step from the default 1.0.
    const Case cases[] = {
        {"0.5,", 0.5f, false},       // step list without its colon
        {"0.5,:", 0.5f, false},      // no band count
        {"0.5,:x:", 0.5f, false},    // band count unreadable
        {"0.5,:0", 0.5f, false},     // count without its colon
        {"0.5,:0::", 0.5f, false},   // flags unreadable
        {"0.5,:0::1:", 0.5f, false}, // only one flag
        {"0.5,:0::1,1", 0.5f, true}, // both flags, final colon missing
        {":0::1,1:", 1.0f, true},    // empty step list keeps the steps
    };
    for (const Case& c : cases) {
        PluginCore in;
        ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":" + c.tail)) << c.tail;
        EXPECT_FLOAT_EQ(in.engine.gateStepLevel(0), c.step0) << c.tail;
        EXPECT_EQ(in.userBypass.load(), c.flagsSet) << c.tail;
        EXPECT_EQ(in.throwEnabled, c.flagsSet) << c.tail;
    }
}

TEST(StateChunk, ProgramFieldOutsideTheTableLeavesTheProgram) {
    // 160 is the first index past the table, and the last field does not fit a 32-bit integer. A
    // bad program field does not stop the load: the parameter behind it is still read.
    for (const char* field : {"200", "-1", "x", "160", "99999999999"}) {
        PluginCore in;
        in.setProgram(12);
        ASSERT_TRUE(readText(in, std::string("ORVANEZEPHYL_V2:") + field + ":0.5,:")) << field;
        EXPECT_EQ(in.currentProgram(), 12) << field;
        EXPECT_FLOAT_EQ(valueOf(in, 0), 0.5f) << field;
    }
}

// ---- Older formats and failures. ----

TEST(StateChunk, VersionOneSetsOnlyItsValues) {
    PluginCore in;
    // Program 9 makes the next text's out-of-range 200 visible as ignored, since a fallback to
    // program 0 would fail the check below.
    ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V1:9:")); // program 9, no values
    in.engine.setGateStep(0, 0.3f);
    const BandSnapshot band = bandOf(in, 1);
    // Only two values are given, the last without a comma. Parameter 2 keeps its default 0.7,
    // because version 1 leaves alone what the text does not mention.
    ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V1:200:0.5,0.5"));
    EXPECT_FLOAT_EQ(valueOf(in, 0), 0.5f);
    EXPECT_FLOAT_EQ(valueOf(in, 1), 0.5f);
    EXPECT_FLOAT_EQ(valueOf(in, 2), 0.7f);
    EXPECT_EQ(in.currentProgram(), 9);
    EXPECT_FLOAT_EQ(in.engine.gateStepLevel(0), 0.3f);
    EXPECT_EQ(bandOf(in, 1), band);
}

TEST(StateChunk, VersionOneReadsAcrossColonsAndSucceedsOnShortTexts) {
    PluginCore in;
    // Unlike in version 2, a colon does not end the list here. The fields are cut at commas into
    // "0.1", "0.2:0.3" and "0.4", so 0.3 is lost and 0.4 becomes parameter 2.
    ASSERT_TRUE(readText(in, "ORVANEZEPHYL_V1:3:0.1,0.2:0.3,0.4"));
    EXPECT_EQ(in.currentProgram(), 3);
    EXPECT_FLOAT_EQ(valueOf(in, 1), 0.2f);
    EXPECT_FLOAT_EQ(valueOf(in, 2), 0.4f); // "0.2:0.3" reads 0.2, the next value follows the next comma
    PluginCore other;
    EXPECT_TRUE(readText(other, "ORVANEZEPHYL_V1:"));
    // Version 1 accepts a program number without a colon behind it; version 2 refuses the same
    // shape.
    EXPECT_TRUE(readText(other, "ORVANEZEPHYL_V1:5"));
    EXPECT_EQ(other.currentProgram(), 5);
}

// 192 bytes are 48 floats of 4 bytes. The values rise in steps of 1/47, so a shift by one
// parameter would change every checked value that is not clamped.
TEST(StateChunk, RawFloatsNeedAtLeast192Bytes) {
    std::vector<float> floats(48);
    for (int i = 0; i < 48; ++i)
        floats[static_cast<size_t>(i)] = static_cast<float>(i) / 47.0f;
    floats[3] = 7.0f;  // clamped to 1
    floats[4] = -2.0f; // clamped to 0
    std::vector<char> bytes(192);
    std::memcpy(bytes.data(), floats.data(), 192); // the test machine is little-endian like the plug-in's
    PluginCore in;
    EXPECT_FALSE(in.loadState(bytes.data(), 191));
    ASSERT_TRUE(in.loadState(bytes.data(), 192));
    EXPECT_FLOAT_EQ(valueOf(in, 47), 1.0f);
    EXPECT_FLOAT_EQ(valueOf(in, 10), 10.0f / 47.0f);
    EXPECT_EQ(valueOf(in, 3), 1.0f);
    EXPECT_EQ(valueOf(in, 4), 0.0f);
}

TEST(StateChunk, AnyOtherMagicIsReadAsRawFloats) {
    PluginCore in;
    // The 16 characters of the heading plus 176 fill exactly 48 floats, so this loads as raw data
    // although the result is meaningless; one byte less is refused.
    std::string text = "ORVANEZEPHYL_X3:" + repeated("x", 176); // 192 bytes
    ASSERT_EQ(text.size(), 192u);
    EXPECT_TRUE(readText(in, text));
    EXPECT_FALSE(readText(in, text.substr(0, 191)));
    // The heading is case-sensitive: in lower case it is not taken for version 2, and as raw
    // floats the text is too short.
    EXPECT_FALSE(readText(in, "orvanezephyl_v2:0:0.5,:"));
}

// A later plug-in's text must not load as garbage: refused before anything is reset or read,
// parameters 44..47 included, however long it is.
TEST(StateChunk, AnUnknownVersionOfTheTextChangesNothing) {
    // Two of these texts are longer than 192 bytes, so they would load as raw floats if the
    // version were not refused first. "V20" also checks that the version is compared up to its
    // colon, not just by the prefix "V2".
    for (const std::string& text : {"ORVANEZEPHYL_V3:" + repeated("0.5,", 60), std::string("ORVANEZEPHYL_V9:"),
                                    "ORVANEZEPHYL_V20:" + repeated("x", 300), std::string("ORVANEZEPHYL_V")}) {
        PluginCore in;
        setAll(in, 0.6f);
        const std::string before = in.saveState();
        EXPECT_FALSE(readText(in, text)) << text.substr(0, 20);
        EXPECT_EQ(in.saveState(), before) << text.substr(0, 20);
    }
}

TEST(StateChunk, FailuresChangeNothingButTheLateFour) {
    PluginCore in;
    setAll(in, 0.6f);
    const char one = 'x';
    // Null or empty input must be tried before the failing texts below, since those reset
    // parameters 44..47 and the check for 0.6 could no longer hold.
    EXPECT_FALSE(in.loadState(nullptr, 10));
    EXPECT_FALSE(in.loadState(&one, 0));
    EXPECT_FLOAT_EQ(valueOf(in, 44), 0.6f); // empty data: nothing at all
    // This text ends before a program number and the next one lacks the colon after it; "short"
    // has no known heading and is far below 192 bytes.
    EXPECT_FALSE(readText(in, "ORVANEZEPHYL_V2:"));
    EXPECT_FALSE(readText(in, "ORVANEZEPHYL_V2:12"));
    EXPECT_FALSE(readText(in, "short"));
    for (int i = 0; i < 44; ++i)
        EXPECT_FLOAT_EQ(valueOf(in, i), 0.6f) << i;
    for (int i = 44; i < 48; ++i)
        EXPECT_EQ(valueOf(in, i), 0.0f) << i;
}

TEST(StateChunk, ParsingStopsAtTheFirstNulAndNeverPassesTheGivenSize) {
    PluginCore in;
    std::string text = "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":";
    // Appended as a single char, because a string literal would end at the NUL and add nothing.
    // The steps of 0.2 behind it must stay unread, so step 0 remains 1.0.
    text += '\0';
    text += repeated("0.2,", 16) + ":";
    ASSERT_TRUE(readText(in, text));
    EXPECT_FLOAT_EQ(in.engine.gateStepLevel(0), 1.0f);

    // An exact-size heap buffer with no terminator: the sanitizer build catches any over-read.
    const std::string body = "ORVANEZEPHYL_V2:0:" + repeated("0.25,", 48) + ":" + repeated("0.5,", 16) + ":2";
    auto exact = std::make_unique<char[]>(body.size());
    std::memcpy(exact.get(), body.data(), body.size());
    PluginCore other;
    ASSERT_TRUE(other.loadState(exact.get(), body.size()));
    EXPECT_FLOAT_EQ(valueOf(other, 47), 0.25f);
    EXPECT_FLOAT_EQ(other.engine.gateStepLevel(15), 0.5f);
    EXPECT_EQ(other.engine.eq.bandCount.load(), 4); // count without its colon: bands untouched
}

// ---- The band count comes from the text. ----

TEST(StateChunk, NineBandProjectReloadsWithNineBands) {
    PluginCore saved;
    // The fields vary with k, so a record restored to the wrong band is noticed. Frequencies run
    // from 100 to 900 and gains from -6 to 6, all within the reader's limits.
    for (int k = 0; k < 9; ++k)
        setBand(saved, k,
                {true, k % 6, 100.0f * (k + 1), 1.5f * k - 6.0f, 0.5f + 0.25f * k, k % 2 == 0, k % 3 == 0, k,
                 0.5f * (k + 1), 0.1f * k, k % 6});
    setBand(saved, 6,
            {false, 3, 700.0f, 0.0f, 1.0f, false, true, 6, 1.0f, 0.5f, 0}); // switched off when saved
    saved.engine.eq.bandCount.store(9);
    const std::string text = saved.saveState();

    PluginCore loaded;
    ASSERT_EQ(loaded.engine.eq.bandCount.load(), 4);
    ASSERT_TRUE(readText(loaded, text));
    EXPECT_EQ(loaded.engine.eq.bandCount.load(), 9);
    for (int k = 0; k < 9; ++k) {
        BandSnapshot expected = bandOf(saved, k);
        expected.enabled = true; // the record has no on/off field; a restored band is on
        EXPECT_EQ(bandOf(loaded, k), expected) << k;
    }
    // The texts match even though band 6 was off in one instance and is on in the other, because
    // the on/off state is not written.
    EXPECT_EQ(loaded.saveState(), text);
}

TEST(StateChunk, BandCountIsTakenFromTheTextWithinZeroTo24) {
    struct Case {
        const char* count;
        int expected;
    };
    for (const Case& c : {Case{"2", 2}, Case{"0", 0}, Case{"30", 24}, Case{"-5", 0}}) {
        PluginCore in;
        const std::string head = "ORVANEZEPHYL_V2:0:" + repeated("0.5,", 48) + ":" + repeated("1,", 16) + ":";
        // The text carries 30 records whatever the count says, so the count alone decides how many
        // are loaded, and extra records must not upset the load.
        ASSERT_TRUE(readText(in, head + c.count + ":" +
                                     repeated("0,440.0,0.00,1.000,0,1,6,1.000,0.500,0;", 30) + ":0,0:"));
        EXPECT_EQ(in.engine.eq.bandCount.load(), c.expected) << c.count;
        // With a count of 0, expected - 1 would turn into a huge index after the cast to size_t.
        if (c.expected > 0) {
            EXPECT_FLOAT_EQ(in.engine.eq.bands[static_cast<size_t>(c.expected - 1)].freq.load(), 440.0f);
        }
    }
}

// ---- Round trips. ----

TEST(StateChunk, RandomStatesRoundTripToIdenticalTextAndSound) {
    std::mt19937 rng(20261220);
    for (int trial = 0; trial < 40; ++trial) {
        auto saved = std::make_unique<PluginCore>();
        randomise(*saved, rng);
        const std::string text = saved->saveState();
        auto loaded = std::make_unique<PluginCore>();
        ASSERT_TRUE(readText(*loaded, text)) << trial;
        ASSERT_EQ(loaded->saveState(), text) << trial;
        EXPECT_EQ(loaded->currentProgram(), saved->currentProgram());
        // Every fourth trial, ten in all, also compares audio. Neither instance has processed a
        // block before, and both get the same noise, so the samples are required to be identical
        // and not merely close.
        if (trial % 4 == 0) {
            EXPECT_TRUE(render(*loaded, 7u + trial) == render(*saved, 7u + trial))
                << "engine output differs, trial " << trial;
        }
    }
}

TEST(StateChunk, DispatcherHandsTheChunkToTheHostAndLoadsIt) {
    vst2::AEffect* effect = createPluginDescriptor(nullptr);
    auto* instance = static_cast<PluginInstance*>(effect->user);
    // Without a place to store the pointer, the request for the chunk reports length 0.
    EXPECT_EQ(effect->dispatcher(effect, vst2::kGetChunk, 0, 0, nullptr, 0), 0);

    char* data = nullptr;
    // The plug-in returns the length and points data at memory it keeps; the test reads it without
    // freeing it.
    const intptr_t length = effect->dispatcher(effect, vst2::kGetChunk, 0, 0, &data, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(length)), kDefaultText);

    std::string changed = kDefaultText;
    // The first ":0:" is the program field right after the heading. The text grows by one
    // character, so its size is taken after the replacement.
    changed.replace(changed.find(":0:"), 3, ":42:");
    EXPECT_EQ(effect->dispatcher(effect, vst2::kSetChunk, 0, static_cast<intptr_t>(changed.size()),
                                 changed.data(), 0),
              1);
    EXPECT_EQ(instance->core.currentProgram(), 42);
    EXPECT_EQ(instance->chunkText, changed);

    // Zero length, a null pointer and unreadable content each return 0, where a successful load
    // returned 1.
    EXPECT_EQ(effect->dispatcher(effect, vst2::kSetChunk, 0, 0, changed.data(), 0), 0);
    EXPECT_EQ(effect->dispatcher(effect, vst2::kSetChunk, 0, 5, nullptr, 0), 0);
    char junk[] = "junk";
    EXPECT_EQ(effect->dispatcher(effect, vst2::kSetChunk, 0, 4, junk, 0), 0);
    EXPECT_EQ(instance->chunkText, changed); // a failed load writes no fresh chunk
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0);
    delete effect;
}

// ---- The C locale must not leak into the text. ----

namespace {
// Switches LC_ALL to a locale with a comma decimal separator: an installed one, or one compiled
// into a temporary folder from the system's locale sources. Returns false when neither exists.
bool switchToCommaLocale() {
    // setlocale returns null for a locale that is not installed. The separator is checked as well,
    // since an accepted name alone does not prove that numbers use a comma. On success the locale
    // stays switched for the caller.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') return true;
    }
    // Undoes a locale that was accepted but had no comma, so that the failing exits below leave
    // the process in "C".
    std::setlocale(LC_ALL, "C");
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/share/i18n/locales/de_DE")) return false;
    const fs::path dir = fs::temp_directory_path() / "zephyl_test_locales";
    fs::create_directories(dir);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // The compiler runs only if no earlier run left the locale in the temporary folder. A nonzero
    // exit status alone is not failure: localedef can report warnings and still write its output,
    // so the folder is looked for again.
    if (!fs::exists(dir / "de_DE.UTF-8") && std::system(command.c_str()) != 0 &&
        !fs::exists(dir / "de_DE.UTF-8"))
        return false;
    // The C library looks up LOCPATH when a locale is loaded, so it must be set before setlocale.
    // It stays set for the rest of the process.
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
    if (!ok) std::setlocale(LC_ALL, "C");
    return ok;
}

// Returns the process to the "C" locale when the scope ends, including the early returns of a skip
// or a failed ASSERT, so later tests in the same executable are unaffected.
struct RestoreCLocale {
    ~RestoreCLocale() { std::setlocale(LC_ALL, "C"); }
};
} // namespace

TEST(StateChunk, CommaDecimalLocaleNeitherChangesTheTextNorItsReading) {
    RestoreCLocale restore;
    if (!switchToCommaLocale())
        GTEST_SKIP()
            << "no comma-decimal locale installed and none can be generated (install Debian 'locales')";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5"); // the process really formats with a comma now

    PluginCore in;
    // Formatting by locale would write 0.200000 as "0,200000" here, and the comma would split one
    // value into two fields.
    EXPECT_EQ(in.saveState(), kDefaultText);
    // Reading by locale would stop at the point and turn 0.375 into 0. Parameters, steps and band
    // fields are each checked with a value that has a fraction.
    PluginCore loaded;
    ASSERT_TRUE(
        readText(loaded, "ORVANEZEPHYL_V2:0:0.375,:" + repeated("0.5,", 16) + ":1:0,123.4,-5.25,2.5;:0,0:"));
    EXPECT_FLOAT_EQ(valueOf(loaded, 0), 0.375f);
    EXPECT_FLOAT_EQ(loaded.engine.gateStepLevel(15), 0.5f);
    EXPECT_FLOAT_EQ(loaded.engine.eq.bands[0].freq.load(), 123.4f);
    EXPECT_FLOAT_EQ(loaded.engine.eq.bands[0].gain.load(), -5.25f);
}
