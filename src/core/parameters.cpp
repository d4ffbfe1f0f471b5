/*
 * Converts plug-in parameters between three forms: the normalised 0..1 value, the text shown to a
 * user and the quantity the engine runs at. One constant table drives it all: a row's law selects
 * the formula, its choice list supplies the words and its engine field says where the result is
 * stored. Typed text becomes a normalised value in parameterFromText, and applyParameter turns
 * such a value into relaxed atomic writes on the engine or on the selected equaliser band. The
 * functions keep no state of their own, so the delay mode and the selected band, which change what
 * some values mean, come in as arguments.
 */
#include "core/parameters.h"

#include "dsp/dsp_engine.h"
#include "dsp/det_math.h"
#include "dsp/parameter_laws.h"
#include "dsp/primitives.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zephyl {

namespace {
using K = ParamKind;
using W = ParamLaw;
using L = ChoiceList;
using S = SwitchWords;
using E = SharedEngineParams;

// These helpers fill one slot of an EngineField and leave the others empty; applyParameter tests
// the slots to find the destination. Pointers to members rather than addresses let the table be
// constexpr and serve whichever engine is passed in.
constexpr EngineField real(std::atomic<float> E::* f) { return {f, nullptr, nullptr, BandField::None, nullptr}; }
constexpr EngineField index(std::atomic<int> E::* f) { return {nullptr, f, nullptr, BandField::None, nullptr}; }
constexpr EngineField flag(std::atomic<bool> E::* f) { return {nullptr, nullptr, f, BandField::None, nullptr}; }
// Band parameters have no fixed member to point at, because their target depends on the band
// selected at the time of the call. The tag is resolved later, in applyParameter's second switch.
constexpr EngineField band(BandField b) { return {nullptr, nullptr, nullptr, b, nullptr}; }
// A gain fills two cells: f receives the linear factor computed from decibels, knob the normalised
// value as it was passed in.
constexpr EngineField gain(std::atomic<float> E::* f, std::atomic<float> E::* knob) {
    return {f, nullptr, nullptr, BandField::None, knob};
}

// clang-format off
constexpr std::array<ParamInfo, kNumParams> kTable = {{
    // name      kind          law             choices             n   switch     unit dec  min    span   default reset  field
    {"P_Mode",  K::Choice,     W::Choice,      L::PhaserModes,     6,  S::OnOff,    "", 0,   0,     0,     0.2f,   0.5f,  index(&E::P_Mode)},
    {"P_Freq",  K::Continuous, W::SweepCentre, L::None,            0,  S::OnOff,    "Hz", 0, 0,     0,     0.45f,  0.45f, real(&E::P_Freq)},
    {"P_Dpth",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.7f,   0.7f,  real(&E::P_Dpth)},
    {"P_Feed",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.2f,   0.2f,  real(&E::P_Feed)},
    {"P_FbIv",  K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::P_FbIv)},
    {"P_Rate",  K::Continuous, W::Rate,        L::None,            0,  S::OnOff,    "Hz", 2, 0.01f, 19.99f, 0.14f, 0.14f, real(&E::P_Rate)},
    {"P_Sync",  K::Switch,     W::Switch,      L::None,            0,  S::SyncFree, "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::P_Sync)},
    {"P_Div",   K::Choice,     W::Choice,      L::LfoDivisions,    16, S::OnOff,    "", 0,   0,     0,     0.25f,  0.25f, index(&E::P_Div)},
    {"P_Wave",  K::Choice,     W::Choice,      L::Waves,           6,  S::OnOff,    "", 0,   0,     0,     0.2f,   0.5f,  index(&E::P_Wave)},
    {"P_Sprd",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.4f,   0.4f,  real(&E::P_Sprd)},
    {"F_Mode",  K::Choice,     W::Choice,      L::DelayModes,      6,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  index(&E::F_Mode)},
    {"F_Dly",   K::Continuous, W::DelayTime,   L::None,            0,  S::OnOff,    "ms", 2, 0,     0,     0.2f,   0.2f,  real(&E::F_Dly)},
    {"F_Dpth",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::F_Dpth)},
    {"F_Feed",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::F_Feed)},
    {"F_FbIv",  K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::F_FbIv)},
    {"F_Rate",  K::Continuous, W::Rate,        L::None,            0,  S::OnOff,    "Hz", 2, 0.01f, 19.99f, 0.1f,  0.1f,  real(&E::F_Rate)},
    {"F_Sync",  K::Switch,     W::Switch,      L::None,            0,  S::SyncFree, "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::F_Sync)},
    {"F_Div",   K::Choice,     W::Choice,      L::LfoDivisions,    16, S::OnOff,    "", 0,   0,     0,     0.25f,  0.25f, index(&E::F_Div)},
    {"F_Wave",  K::Choice,     W::Choice,      L::Waves,           6,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  index(&E::F_Wave)},
    {"F_Sprd",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::F_Sprd)},
    {"Topolgy", K::Choice,     W::Choice,      L::Topologies,      4,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  index(&E::Topolgy)},
    {"Drive",   K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.18f,  0.18f, real(&E::Drive)},
    {"Color",   K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.52f,  0.5f,  real(&E::Color)},
    {"Width",   K::Continuous, W::Width,       L::None,            0,  S::OnOff,    "%", 0,  0,     0,     0.5f,   0.5f,  real(&E::Width)},
    {"Gt_En",   K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::Gt_En)},
    {"Gt_Tgt",  K::Choice,     W::Choice,      L::GateTargets,     3,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.0f,  index(&E::Gt_Tgt)},
    {"Gt_Div",  K::Choice,     W::Choice,      L::GateDivisions,   9,  S::OnOff,    "", 0,   0,     0,     0.25f,  0.375f, index(&E::Gt_Div)},
    {"Gt_Smth", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.2f,   0.2f,  real(&E::Gt_Smth)},
    {"Gt_Dpth", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     1.0f,   1.0f,  real(&E::Gt_Dpth)},
    {"DryWet",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.5f,   0.5f,  real(&E::DryWet)},
    {"OutGain", K::Continuous, W::Gain,        L::None,            0,  S::OnOff,    "dB", 1, 0,     36,    0.67f,  0.6666667f, gain(&E::OutGain, &E::OutGainKnob)},
    {"InGain",  K::Continuous, W::Gain,        L::None,            0,  S::OnOff,    "dB", 1, 0,     48,    0.5f,   0.5f,  gain(&E::InGain, &E::InGainKnob)},
    {"Fatness", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.7f,   0.7f,  real(&E::Fatness)},
    {"EQ_En",   K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     1.0f,   0.5f,  flag(&E::EQ_En)},
    {"EQ_Lfo",  K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  band(BandField::LfoOn)},
    {"EQ_Sync", K::Switch,     W::Switch,      L::None,            0,  S::SyncFree, "", 0,   0,     0,     1.0f,   0.5f,  band(BandField::LfoSync)},
    {"EQ_Div",  K::Choice,     W::Choice,      L::EqDivisions,     16, S::OnOff,    "", 0,   0,     0,     0.4f,   0.5f,  band(BandField::LfoDiv)},
    {"EQ_Rate", K::Continuous, W::Rate,        L::None,            0,  S::OnOff,    "Hz", 2, 0.01f, 19.99f, 0.05f, 0.5f,  band(BandField::LfoRate)},
    {"EQ_Dpth", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.45f,  0.5f,  band(BandField::LfoDepth)},
    {"EQ_Wave", K::Choice,     W::Choice,      L::Waves,           6,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  band(BandField::LfoWave)},
    {"Gt_Sync", K::Switch,     W::Switch,      L::None,            0,  S::SyncFree, "", 0,   0,     0,     1.0f,   0.5f,  flag(&E::Gt_Sync)},
    {"Gt_Rate", K::Continuous, W::Rate,        L::None,            0,  S::OnOff,    "Hz", 1, 0.1f,  49.9f, 0.25f,  0.25f, real(&E::Gt_Rate)},
    {"Gt_Chop", K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.5f,  flag(&E::Gt_Chop)},
    {"Gt_Wet",  K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     1.0f,   1.0f,  real(&E::Gt_Wet)},
    {"SubSafe", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::SubSafe)},
    {"Formant", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::Formant)},
    {"Prism3D", K::Continuous, W::Amount,      L::None,            0,  S::OnOff,    "%", 1,  0,     0,     0.0f,   0.0f,  real(&E::Prism3D)},
    {"AutoGn",  K::Switch,     W::Switch,      L::None,            0,  S::OnOff,    "", 0,   0,     0,     0.0f,   0.0f,  flag(&E::AutoGn)},
}};

// Position in these arrays is the choice index, so reordering or inserting a name changes what an
// existing normalised value selects. Each array's length must equal the count in the table rows
// that use it, since parameterText indexes the names with an index bounded only by that count.
constexpr const char* kPhaserModes[] = {"2-STG", "4-STG", "8-STG", "12-STG", "BARB+", "BARB-"};
constexpr const char* kDelayModes[] = {"BBD", "TZF", "COMB", "ENV", "CHORUS", "ENSEMBLE"};
constexpr const char* kWaves[] = {"SINE", "TRI", "SAW+", "SAW-", "SQR", "S&H"};
constexpr const char* kTopologies[] = {"P\u2192F", "F\u2192P", "PARALLEL", "CROSS-MOD"};
// Forms of the names longer than seven characters, for hosts with 8-byte text buffers.
constexpr const char* kDelayModesShort[] = {"BBD", "TZF", "COMB", "ENV", "CHORUS", "ENSMBL"};
// Runs parallel to kTopologies: entry k must abbreviate entry k there, because both are read with
// the same index. The same holds for the delay mode pair.
constexpr const char* kTopologiesShort[] = {"P->F", "F->P", "PARALL.", "X-MOD"};
constexpr const char* kGateTargets[] = {"AMP", "PHASER", "FLANGER"};
constexpr const char* kLfoDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                         "1/4T", "1/4", "1/4D", "1/2", "1 BAR", "2 BAR", "4 BAR", "8 BAR"};
// The division lists are not interchangeable: index 7 is "1/4" here, "1/8D" in kLfoDivisions and
// "3/8" in kEqDivisions.
constexpr const char* kGateDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/4", "1/2"};
constexpr const char* kEqDivisions[] = {"1/64", "1/32", "1/16", "3/32", "1/8", "3/16", "1/4", "3/8",
                                        "1/2", "3/4", "1 Bar", "1.5B", "2 Bar", "3 Bar", "4 Bar", "8 Bar"};
// clang-format on

constexpr float kSwitchOn = 0.5f;

// The format must consume exactly one double. Output longer than 31 characters is cut by snprintf,
// not written past the buffer.
std::string formatted(const char* format, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// "%.<decimals>f"; the locale's decimal point does not matter for these short texts' hosts, but
// the digits must be the ones the engine runs at.
std::string fixed(int decimals, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Relaxed order makes each cell atomic on its own but orders nothing between cells, so a reader
// may see one parameter's new value beside another's old one.
template <class T> void store(std::atomic<T>& cell, T value) { cell.store(value, std::memory_order_relaxed); }

// The sizes are compared first because std::equal is given no end for b and would otherwise read
// past a shorter one. The casts matter since tolower is undefined for negative char values, which
// the bytes of a UTF-8 arrow can be.
bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's characters and lives only as long as they do. Text made
// of nothing but white space comes back empty.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// The editor's and older hosts' arrow form of the topology names.
std::string withAsciiArrow(std::string_view t) {
    constexpr std::string_view kArrow = "\u2192";
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        // substr shortens itself near the end of t, so a partial match there compares unequal and
        // does not read beyond the text.
        if (t.substr(i, kArrow.size()) == kArrow) {
            out += "->";
            i += kArrow.size();
        } else {
            out += t[i++];
        }
    }
    return out;
}

// A number at the start of t, then the parameter's unit or nothing.
std::optional<double> numberWithUnit(std::string_view t, const char* unit) {
    double n = 0.0;
    // from_chars does not accept a leading plus sign, though the gain text is printed with one, so
    // it is stepped over here. It does not skip leading white space either; parameterFromText has
    // trimmed the text before the call.
    const auto [end, ec] = std::from_chars(t.data() + (!t.empty() && t.front() == '+'), t.data() + t.size(), n);
    // from_chars also reads words such as "inf" and "nan" as numbers, hence the finite test on top
    // of the error code.
    if (ec != std::errc() || !std::isfinite(n)) return std::nullopt;
    const std::string_view rest = trimmed(std::string_view(end, static_cast<size_t>(t.data() + t.size() - end)));
    // Whatever follows the number must be the whole unit, in either case: with unit "Hz", "2", "2
    // hz" and "2Hz" pass, while "2 kHz" and "2,5" are refused instead of being read as 2.
    if (!rest.empty() && !sameWord(rest, unit)) return std::nullopt;
    return n;
}
} // namespace

const std::array<ParamInfo, kNumParams>& parameterTable() { return kTable; }

// Null for an index outside the table. The other functions here that take a parameter index rely
// on this as their range check.
const ParamInfo* parameterInfo(int index) {
    return index >= 0 && index < kNumParams ? &kTable[static_cast<size_t>(index)] : nullptr;
}

// Exact, case-sensitive search. The -1 for an unknown name can be passed on to the index-taking
// functions, which treat it as no parameter.
int parameterIndex(std::string_view name) {
    for (int i = 0; i < kNumParams; ++i)
        if (name == kTable[static_cast<size_t>(i)].name) return i;
    return -1;
}

// Splits 0..1 into nearly equal steps, the 0.01 keeping a value of 1 inside the last one. With 6
// choices, 0.2 gives 0.2 * 5.99 = 1.198, index 1, and 1.0 gives 5.99, index 5. Continuous and
// switch rows have a count of 0 and decode to 0.
int decodeChoice(float value, int choices) {
    if (choices < 1) return 0;
    const float scaled = value * (static_cast<float>(choices) - 0.01f);
    if (!(scaled > 0.0f)) return 0; // negatives and NaN
    const int index = static_cast<int>(scaled);
    // Values a little above 1 would land past the end of the list; 1.1 with 6 choices scales to
    // 6.589 and is held at 5.
    return index > choices - 1 ? choices - 1 : index;
}

int parameterChoice(int index, float value) {
    const ParamInfo* info = parameterInfo(index);
    return info ? decodeChoice(value, info->choices) : 0;
}

// Inverse of decodeChoice: the indices are spread evenly with both ends included, so k of n
// becomes k / (n - 1). Index 6 of 9 gives 0.75, and decoding 0.75 * 8.99 = 6.7425 returns 6. A
// list of one or none gives 0, which avoids dividing by zero.
float choiceValue(int k, int choices) {
    return choices > 1 ? static_cast<float>(std::clamp(k, 0, choices - 1)) / static_cast<float>(choices - 1) : 0.0f;
}

// The spans refer to the constant arrays above, so callers may keep them. None yields an empty
// span, which must not be indexed.
std::span<const char* const> choiceNames(ChoiceList list) {
    switch (list) {
    case L::PhaserModes: return kPhaserModes;
    case L::DelayModes: return kDelayModes;
    case L::Waves: return kWaves;
    case L::Topologies: return kTopologies;
    case L::GateTargets: return kGateTargets;
    case L::LfoDivisions: return kLfoDivisions;
    case L::GateDivisions: return kGateDivisions;
    case L::EqDivisions: return kEqDivisions;
    case L::None: break;
    }
    return {};
}

// Maps any bit pattern to a normal number in 0..1 or to plain +0. Testing bits instead of
// comparing floats makes the outcome for NaN and denormals independent of the floating-point mode.
float cleanNormalised(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    constexpr uint32_t kSign = 0x8000'0000u, kExponent = 0x7f80'0000u, kOne = 0x3f80'0000u;
    // The sign test has to come first: the checks below assume a clear sign bit, and the last one
    // depends on it.
    if (bits & kSign) return 0.0f;                                             // negatives, -0, -inf, negative NaN
    if ((bits & kExponent) == kExponent) return (bits & ~kExponent) ? 0.0f : 1.0f; // NaN 0, +inf 1
    if ((bits & kExponent) == 0) return 0.0f;                                  // +0 and positive denormals
    // For positive floats the bit patterns sort in the same order as the values, so this integer
    // comparison means value >= 1.
    return bits >= kOne ? 1.0f : value;
}

// The square gives slow rates more of the knob's travel. With a minimum of 0.01 and a span of
// 19.99, a knob at 0.5 gives 0.01 + 0.25 * 19.99 = 5.0075 Hz, about a quarter of the range.
float rateFromNormalised(const ParamInfo& info, float v) {
    return clampf(info.lawMin + v * v * info.lawSpan, info.lawMin, info.lawMin + info.lawSpan);
}

// Formats the result of the same function applyParameter uses, so the rate shown is the engine's
// rate rounded to the row's decimals.
std::string rateText(const ParamInfo& info, float v) {
    return fixed(info.decimals, rateFromNormalised(info, v));
}

// Undoes the square law: 5.0075 Hz on the 0.01 to 20 Hz range gives sqrt(0.25) = 0.5. Clamping
// first keeps the square root's argument from going negative.
float normalisedFromRate(const ParamInfo& info, double hz) {
    const double lowest = info.lawMin, span = info.lawSpan;
    return static_cast<float>(std::sqrt((std::clamp(hz, lowest, lowest + span) - lowest) / span));
}

// The scale starts at -24 dB and lawSpan sets its top: a span of 36 reaches +12 dB, 48 reaches +24
// dB. With 48, a value of 0.5 is 0 dB, a factor of 1. The offset of 24 also appears in
// parameterText and parameterFromText, and the three must agree.
float gainFromNormalised(const ParamInfo& info, float v) {
    // The engine's own power, not the C library's, so every platform computes the same gain.
    return det::pow(10.0f, (info.lawSpan * std::clamp(v, 0.0f, 1.0f) - 24.0f) / 20.0f);
}

std::string delayTimeText(int delayMode, float value) {
    // The chorus and ensemble centres span tens of milliseconds: a tenth is their resolution.
    const bool voices = delayMode == kDelayChorus || delayMode == kDelayEnsemble;
    // The precision is chosen by delay mode here, so the decimals column of the table has no
    // effect on this parameter.
    return formatted(voices ? "%.1f" : "%.2f", delayMs(delayMode, value));
}

const char* parameterUnit(int index) {
    const ParamInfo* info = parameterInfo(index);
    return info ? info->unit : "";
}

// Returns the number or word without its unit, which parameterUnit supplies separately. delayMode
// matters only to the delay time law, where one knob position stands for different times in
// different modes. An unknown index gives an empty string.
std::string parameterText(int index, float v, int delayMode) {
    const ParamInfo* info = parameterInfo(index);
    if (!info) return {};
    switch (info->law) {
    case W::Amount: return fixed(info->decimals, v * 100.0);
    case W::SweepCentre: return fixed(info->decimals, sweepCentreHz(v));
    case W::DelayTime: return delayTimeText(delayMode, v);
    case W::Rate: return rateText(*info, v);
    // The sign is printed even for zero and positive gains, so 0.5 on a span of 48 reads "+0.0".
    case W::Gain: return formatted("%+.1f", static_cast<double>(v) * info->lawSpan - 24.0);
    case W::Width: return fixed(info->decimals, v * 200.0);
    case W::Switch:
        // The comparison is strict, here and in applyParameter, so the 0.5 in the reset column of
        // many switch rows means off.
        if (info->words == S::SyncFree) return v > kSwitchOn ? "Sync" : "Free";
        return v > kSwitchOn ? "On" : "Off";
    case W::Choice: return withAsciiArrow(choiceNames(info->list)[static_cast<size_t>(decodeChoice(v, info->choices))]);
    }
    return {};
}

// Prefers the full text and abbreviates only when it exceeds maxChars, which does not count a
// terminator. At 7, "ENSEMBLE" becomes "ENSMBL" and "CROSS-MOD" becomes "X-MOD", while "CHORUS"
// stays.
std::string parameterShortText(int index, float v, int delayMode, size_t maxChars) {
    std::string text = parameterText(index, v, delayMode);
    const ParamInfo* info = parameterInfo(index);
    if (text.size() <= maxChars || !info) return text;
    const int k = decodeChoice(v, info->choices);
    if (info->list == L::DelayModes) text = kDelayModesShort[k];
    if (info->list == L::Topologies) text = kTopologiesShort[k];
    // Last resort for text without a short form, or for a limit tighter than the short form.
    // Arrows are already ASCII by now, so the cut cannot split one.
    return text.substr(0, maxChars);
}

// Inverse of parameterText, also accepting the short names and an optional unit. Empty text, an
// unknown word or a malformed number gives nullopt, so a caller can tell bad input from a valid 0.
// For delay times, delayMode must be the mode the text was written for.
std::optional<float> parameterFromText(int index, std::string_view text, int delayMode) {
    const ParamInfo* info = parameterInfo(index);
    if (!info) return std::nullopt;
    const std::string ascii = withAsciiArrow(trimmed(text));
    // A view into ascii, which therefore has to stay a named local for the rest of the function.
    const std::string_view t = ascii;
    if (t.empty()) return std::nullopt;
    if (info->kind == K::Choice) {
        const auto names = choiceNames(info->list);
        // Lists without abbreviations use their full names again, which lets the loop index both
        // spans with the same k.
        const std::span<const char* const> shortNames = info->list == L::DelayModes   ? kDelayModesShort
                                                        : info->list == L::Topologies ? kTopologiesShort
                                                                                      : names;
        // The table names pass through withAsciiArrow as the input did, so either arrow form
        // matches.
        for (size_t k = 0; k < names.size(); ++k)
            if (sameWord(t, withAsciiArrow(names[k])) || sameWord(t, shortNames[k]))
                return choiceValue(static_cast<int>(k), info->choices);
        return std::nullopt;
    }
    if (info->kind == K::Switch) {
        const bool sync = info->words == S::SyncFree;
        // Sync switches take "sync" and "free" besides the general words; for the others the last
        // entry merely repeats "on" or "off".
        for (std::string_view on : {"on", "1", "true", sync ? "sync" : "on"})
            if (sameWord(t, on)) return 1.0f;
        for (std::string_view off : {"off", "0", "false", sync ? "free" : "off"})
            if (sameWord(t, off)) return 0.0f;
        return std::nullopt;
    }
    const std::optional<double> n = numberWithUnit(t, info->unit);
    if (!n) return std::nullopt;
    double v = 0.0;
    switch (info->law) {
    case W::Amount: v = *n / 100.0; break;
    case W::Width: v = *n / 200.0; break;
    case W::SweepCentre: v = sweepPositionFromHz(*n); break;
    case W::DelayTime: v = delayPositionFromMs(delayMode, *n); break;
    case W::Rate: v = normalisedFromRate(*info, *n); break;
    // Inverse of the decibel line: "-6 dB" becomes 18 / 36 = 0.5 on a span of 36 and 18 / 48 =
    // 0.375 on a span of 48.
    case W::Gain: v = (*n + 24.0) / info->lawSpan; break;
    // Rows of these two laws have returned above through their kind, so no number reaches this
    // point for them.
    case W::Switch:
    case W::Choice: break;
    }
    // Numbers beyond the range are limited, not refused: "150 %" gives 1.5 and ends as 1.
    return cleanNormalised(static_cast<float>(v));
}

// Computes the value in each form a destination might need, then stores only what the row's field
// asks for. selectedBand matters only for the equaliser LFO rows; an unknown index changes
// nothing.
void applyParameter(DspEngine& engine, int selectedBand, int index, float value) {
    const ParamInfo* info = parameterInfo(index);
    if (!info) return;
    const EngineField& field = info->field;
    const int choice = decodeChoice(value, info->choices);
    const bool on = value > kSwitchOn;
    const float amount = std::clamp(value, 0.0f, 1.0f);
    // Sweep centre and delay time stay in the default case, so the engine receives their
    // normalised position, not hertz or milliseconds. Only the laws below are converted before
    // storing.
    float real = amount;
    switch (info->law) {
    case W::Rate: real = rateFromNormalised(*info, value); break;
    case W::Gain: real = gainFromNormalised(*info, value); break;
    // The engine's width runs from 0 to 2 with 1 at the knob's centre, which parameterText shows
    // as 100 %.
    case W::Width: real = clampf(2.0f * value, 0.0f, 2.0f); break;
    default: break;
    }
    SharedEngineParams& e = engine.params;
    if (field.real) store(e.*field.real, real);
    // The gain and its knob value are two separate relaxed stores, so a reader must not assume
    // that it sees both from the same edit.
    if (field.knob) store(e.*field.knob, value);
    if (field.index) store(e.*field.index, choice);
    if (field.flag) store(e.*field.flag, on);
    if (field.band == BandField::None) return;

    Equaliser& eq = engine.eq;
    // Needed because the on and sync cases index the band array directly; with no valid band
    // selected they store nothing. The remaining cases hand selectedBand to the equaliser's
    // setters as it is.
    const bool bandValid = selectedBand >= 0 && selectedBand < kMaxEqBands;
    switch (field.band) {
    case BandField::LfoOn:
        if (bandValid) store(eq.bands[static_cast<size_t>(selectedBand)].lfoOn, on);
        break;
    case BandField::LfoSync:
        if (bandValid) store(eq.bands[static_cast<size_t>(selectedBand)].lfoSync, on);
        break;
    case BandField::LfoDiv: eq.setBandLfoDiv(selectedBand, choice); break;
    // The rate arrives in hertz, already converted by the law switch above, whereas depth is
    // passed on as the clamped 0..1 amount.
    case BandField::LfoRate: eq.setBandLfoRate(selectedBand, real); break;
    case BandField::LfoDepth: eq.setBandLfoDepth(selectedBand, amount); break;
    case BandField::LfoWave: eq.setBandLfoWave(selectedBand, choice); break;
    case BandField::None: break;
    }
}

} // namespace zephyl
