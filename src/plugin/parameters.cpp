/*
 * Turns normalised host values into engine settings and into text, both driven by one table with a
 * row per parameter. applyParameter converts a value by its row and writes it into the engine's
 * atomics, while parameterDisplay converts the same value to a string. Both go through the same
 * decodeChoice and rateFromNormalised, so shown rates and gate divisions agree with what was
 * stored. Parameter indices are subscripts into the table, so its row order must match the param
 * constants. The functions keep no state of their own.
 */
#include "plugin/parameters.h"

#include "dsp/dsp_engine.h"
#include "dsp/parameter_laws.h"
#include "dsp/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zephyl {

namespace {
using K = ParamKind;
using D = DisplayKind;
using L = ChoiceList;

// clang-format off
constexpr std::array<ParamInfo, kNumParams> kTable = {{
    {"P_Mode",  K::Choice, 6,  L::PhaserModes,  "%",  D::Percent,      0, 0, 0.2f},
    {"P_Freq",  K::Amount, 0,  L::None,         "Hz", D::CentreFreq,   0, 0, 0.45f},
    {"P_Dpth",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.7f},
    {"P_Feed",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.2f},
    {"P_FbIv",  K::Switch, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"P_Rate",  K::Rate,   0,  L::None,         "Hz", D::RateHz2,      0.01f, 19.99f, 0.14f},
    {"P_Sync",  K::Switch, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"P_Div",   K::Choice, 16, L::LfoDivisions, "%",  D::Percent,      0, 0, 0.25f},
    {"P_Wave",  K::Choice, 6,  L::Waves,        "%",  D::Percent,      0, 0, 0.2f},
    {"P_Sprd",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.4f},
    {"F_Mode",  K::Choice, 6,  L::DelayModes,   "%",  D::Percent,      0, 0, 0.0f},
    {"F_Dly",   K::Amount, 0,  L::None,         "ms", D::DelayMs,      0, 0, 0.2f},
    {"F_Dpth",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"F_Feed",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"F_FbIv",  K::Switch, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"F_Rate",  K::Rate,   0,  L::None,         "Hz", D::RateHz2,      0.01f, 19.99f, 0.1f},
    {"F_Sync",  K::Switch, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"F_Div",   K::Choice, 16, L::LfoDivisions, "%",  D::Percent,      0, 0, 0.25f},
    {"F_Wave",  K::Choice, 6,  L::Waves,        "%",  D::Percent,      0, 0, 0.0f},
    {"F_Sprd",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"Topolgy", K::Choice, 4,  L::Topologies,   "%",  D::Percent,      0, 0, 0.0f},
    {"Drive",   K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.18f},
    {"Color",   K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.52f},
    {"Width",   K::Width,  0,  L::None,         "%",  D::WidthPercent, 0, 0, 0.5f},
    {"Gt_En",   K::Switch, 0,  L::None,         "%",  D::Percent,      0, 0, 0.0f},
    {"Gt_Tgt",  K::Choice, 3,  L::GateTargets,  "%",  D::Percent,      0, 0, 0.0f},
    {"Gt_Div",  K::Choice, 9,  L::GateDivisions,"%",  D::GateDivision, 0, 0, 0.25f},
    {"Gt_Smth", K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.2f},
    {"Gt_Dpth", K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 1.0f},
    {"DryWet",  K::Amount, 0,  L::None,         "%",  D::Percent,      0, 0, 0.5f},
    {"OutGain", K::Gain,   0,  L::None,         "dB", D::GainDb,       0, 36, 0.67f},
    {"InGain",  K::Gain,   0,  L::None,         "dB", D::GainDb,       0, 48, 0.5f},
    {"Fatness", K::Amount, 0,  L::None,         "%",  D::PercentWhole, 0, 0, 0.7f},
    {"EQ_En",   K::Switch, 0,  L::None,         "%",  D::OnOff,        0, 0, 1.0f},
    {"EQ_Lfo",  K::Switch, 0,  L::None,         "%",  D::OnOff,        0, 0, 0.0f},
    {"EQ_Sync", K::Switch, 0,  L::None,         "%",  D::SyncFree,     0, 0, 1.0f},
    {"EQ_Div",  K::Choice, 16, L::EqDivisions,  "%",  D::Percent,      0, 0, 0.4f},
    {"EQ_Rate", K::Rate,   0,  L::None,         "Hz", D::RateHz2,      0.01f, 19.99f, 0.05f},
    {"EQ_Dpth", K::Amount, 0,  L::None,         "%",  D::PercentWhole, 0, 0, 0.45f},
    {"EQ_Wave", K::Choice, 6,  L::Waves,        "%",  D::Percent,      0, 0, 0.0f},
    {"Gt_Sync", K::Switch, 0,  L::None,         "%",  D::SyncFree,     0, 0, 1.0f},
    {"Gt_Rate", K::Rate,   0,  L::None,         "Hz", D::RateHz1,      0.1f, 49.9f, 0.25f},
    {"Gt_Chop", K::Switch, 0,  L::None,         "%",  D::OnOff,        0, 0, 0.0f},
    {"Gt_Wet",  K::Amount, 0,  L::None,         "%",  D::PercentWhole, 0, 0, 1.0f},
    {"SubSafe", K::Amount, 0,  L::None,         "%",  D::OnOff,        0, 0, 0.0f},
    {"Formant", K::Amount, 0,  L::None,         "%",  D::PercentWhole, 0, 0, 0.0f},
    {"Prism3D", K::Amount, 0,  L::None,         "%",  D::PercentWhole, 0, 0, 0.0f},
    {"AutoGn",  K::Switch, 0,  L::None,         "%",  D::OnOff,        0, 0, 0.0f},
}};

// Position in each of these lists is the index decodeChoice yields, and a list's length must equal
// the choices count in the table rows that use it. Inserting or reordering a name changes what a
// stored value is shown as.
constexpr const char* kPhaserModes[] = {"2-STG", "4-STG", "8-STG", "12-STG", "BARB+", "BARB-"};
constexpr const char* kDelayModes[] = {"BBD", "TZF", "COMB", "ENV", "CHORUS", "ENSEMBLE"};
constexpr const char* kWaves[] = {"SINE", "TRI", "SAW+", "SAW-", "SQR", "S&H"};
constexpr const char* kTopologies[] = {"P\u2192F", "F\u2192P", "PARALLEL", "CROSS-MOD"};
constexpr const char* kGateTargets[] = {"AMP", "PHASER", "FLANGER"};
// Sixteen entries, so a normalised 0.25 gives 0.25 * 15.99 = 3.9975, index 3, "1/16".
constexpr const char* kLfoDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                         "1/4T", "1/4", "1/4D", "1/2", "1 BAR", "2 BAR", "4 BAR", "8 BAR"};
// Nine entries, without the dotted eighth, the quarter variants or the bars of the LFO list, so an
// index from one list must not be looked up in the other. parameterDisplay subscripts this array
// directly.
constexpr const char* kGateDivisions[] = {"1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/4", "1/2"};
// The same length as the LFO list but with different names: index 3 is "3/32" here and "1/16"
// there.
constexpr const char* kEqDivisions[] = {"1/64", "1/32", "1/16", "3/32", "1/8", "3/16", "1/4", "3/8",
                                        "1/2", "3/4", "1 Bar", "1.5B", "2 Bar", "3 Bar", "4 Bar", "8 Bar"};
// clang-format on

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The format must consume exactly one double. Output longer than 31 characters is cut short, not
// overrun.
std::string formatted(const char* format, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// T is deduced from both arguments, so a value whose type differs from the cell's does not
// compile. Relaxed order makes each write atomic by itself but promises nothing about the order in
// which another thread sees two cells change.
template <class T> void store(std::atomic<T>& cell, T value) { cell.store(value, std::memory_order_relaxed); }
} // namespace

// The table has static storage, so the reference stays valid. Too many rows fail to compile, but a
// missing row only leaves the last entry at its defaults.
const std::array<ParamInfo, kNumParams>& parameterTable() { return kTable; }

// Splits 0..1 into nearly equal steps. With 6 choices, 0.2 gives 0.2 * 5.99 = 1.198, index 1.
int decodeChoice(float value, int choices) {
    if (choices < 1) return 0;
    // Taking 0.01 off the count keeps 1.0 inside the last step: with 6 choices it scales to 5.99
    // and truncates to 5.
    const float scaled = value * (static_cast<float>(choices) - 0.01f);
    // The negated test matters: NaN fails every comparison, so it returns here before the cast to
    // int, which would be undefined for it.
    if (!(scaled > 0.0f)) return 0; // negatives and NaN
    const int index = static_cast<int>(scaled);
    // Catches values above 1.0: with 6 choices, 1.5 scales to 8.985, truncates to 8 and is held at
    // 5.
    return index > choices - 1 ? choices - 1 : index;
}

// Rows that are not choices have a count of 0 and so give 0, the same answer as an index out of
// range.
int parameterChoice(int index, float value) {
    if (index < 0 || index >= kNumParams) return 0;
    return decodeChoice(value, kTable[static_cast<size_t>(index)].choices);
}

// The spans view static arrays, so callers may keep them. Without a default label, a compiler that
// warns about unhandled enumerators can point out a newly added list.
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

// Squaring gives the low rates more of the travel: with a range of 0.01 to 20 Hz, 0.5 gives 0.01 +
// 0.25 * 19.99 = 5.0075 Hz. The clamp holds inputs above 1 at the top rate.
float rateFromNormalised(const ParamInfo& info, float v) {
    return clampf(info.rateMin + v * v * info.rateSpan, info.rateMin, info.rateMin + info.rateSpan);
}

// P_Rate's default of 0.14 gives 0.4018 Hz and reads "0.40"; Gt_Rate's 0.25 gives 3.21875 Hz and
// reads "3.2".
std::string rateText(const ParamInfo& info, float v) {
    return formatted(info.display == DisplayKind::RateHz1 ? "%.1f" : "%.2f", rateFromNormalised(info, v));
}

// Inverse of rateFromNormalised: 5.0075 Hz on a 0.01 to 20 Hz row returns 0.5. Use it only with
// rate rows, since a zero span would divide by zero.
float normalisedFromRate(const ParamInfo& info, double hz) {
    const double lowest = info.rateMin, span = info.rateSpan;
    // Clamping first keeps the square root's argument within 0..1, so a frequency below the
    // minimum gives 0 rather than NaN.
    return static_cast<float>(std::sqrt((std::clamp(hz, lowest, lowest + span) - lowest) / span));
}

// Gain rows reuse rateSpan as a span in decibels above a fixed floor of -24 dB. InGain spans 48,
// so 0.5 is 0 dB and a factor of 1; OutGain spans 36 and tops out at +12 dB.
float gainFromNormalised(const ParamInfo& info, float v) {
    return std::pow(10.0f, (info.rateSpan * clamp01(v) - 24.0f) / 20.0f);
}

// The mode is a decoded index, not a normalised value, and it also takes part in the conversion to
// milliseconds.
std::string delayTimeText(int delayMode, float value) {
    // The chorus and ensemble centres span tens of milliseconds: a tenth is their resolution.
    const bool voices = delayMode == kDelayChorus || delayMode == kDelayEnsemble;
    return formatted(voices ? "%.1f" : "%.2f", delayMs(delayMode, value));
}

// Returns a pointer to static text, which the caller must not free.
const char* parameterLabel(int index) {
    if (index < 0 || index >= kNumParams) return "%";
    return kTable[static_cast<size_t>(index)].label;
}

// Formats the value currently held in the atomics. An index out of range gives an empty string.
std::string parameterDisplay(int index, std::span<const std::atomic<float>, kNumParams> values) {
    if (index < 0 || index >= kNumParams) return {};
    const ParamInfo& info = kTable[static_cast<size_t>(index)];
    const float v = values[static_cast<size_t>(index)].load(std::memory_order_relaxed);
    switch (info.display) {
    case D::Percent: return formatted("%.1f", v * 100.0);
    case D::PercentWhole: return formatted("%.0f%%", v * 100.0);
    case D::CentreFreq: return formatted("%.0f", sweepCentreHz(v));
    case D::RateHz2:
    case D::RateHz1: return rateText(info, v);
    // Full travel is 200%, so 0.5 reads "100%", matching the factor of 1.0 that applyParameter
    // stores.
    case D::WidthPercent: return formatted("%.0f%%", v * 200.0);
    // Same decibel law as gainFromNormalised but without its clamp. The sign is printed for
    // positive values too: 0.67 on OutGain is 0.12 dB and reads "+0.1".
    case D::GainDb: return formatted("%+.1f", static_cast<double>(v) * info.rateSpan - 24.0);
    // Exactly 0.5 counts as off, the same strict threshold applyParameter uses for switches.
    case D::OnOff: return v > 0.5f ? "ON" : "OFF";
    case D::SyncFree: return v > 0.5f ? "SYNC" : "FREE";
    case D::GateDivision: return kGateDivisions[decodeChoice(v, info.choices)];
    case D::DelayMs: {
        // The delay text depends on a second parameter, so it can change when F_Mode moves even
        // though F_Dly itself has not.
        const float modeValue = values[param::F_Mode].load(std::memory_order_relaxed);
        return delayTimeText(parameterChoice(param::F_Mode, modeValue), v);
    }
    }
    return {};
}

// Converts one value and stores it in the engine. The EQ_Lfo to EQ_Wave group has no cell of its
// own in the shared parameters: it acts on the band selected at the time of the call, so a later
// change of selection moves nothing by itself.
void applyParameter(DspEngine& engine, int selectedBand, int index, float value) {
    if (index < 0 || index >= kNumParams) return;
    using namespace param;
    const ParamInfo& info = kTable[static_cast<size_t>(index)];
    SharedEngineParams& e = engine.params;
    const float amount = clamp01(value);
    const bool on = value > 0.5f;
    // Decoded for every parameter before the switch; rows without choices simply get 0 and do not
    // use it.
    const int choice = decodeChoice(value, info.choices);
    // Guards the direct subscripts into the band array below; with no valid band, EQ_Lfo and
    // EQ_Sync are dropped.
    const bool bandValid = selectedBand >= 0 && selectedBand < kMaxEqBands;
    switch (index) {
    case P_Mode: store(e.P_Mode, choice); break;
    case P_Freq: store(e.P_Freq, amount); break;
    case P_Dpth: store(e.P_Dpth, amount); break;
    case P_Feed: store(e.P_Feed, amount); break;
    case P_FbIv: store(e.P_FbIv, on); break;
    // The engine receives hertz here, not the normalised position.
    case P_Rate: store(e.P_Rate, rateFromNormalised(info, value)); break;
    case P_Sync: store(e.P_Sync, on); break;
    case P_Div: store(e.P_Div, choice); break;
    case P_Wave: store(e.P_Wave, choice); break;
    case P_Sprd: store(e.P_Sprd, amount); break;
    case F_Mode: store(e.F_Mode, choice); break;
    case F_Dly: store(e.F_Dly, amount); break;
    case F_Dpth: store(e.F_Dpth, amount); break;
    case F_Feed: store(e.F_Feed, amount); break;
    case F_FbIv: store(e.F_FbIv, on); break;
    case F_Rate: store(e.F_Rate, rateFromNormalised(info, value)); break;
    case F_Sync: store(e.F_Sync, on); break;
    case F_Div: store(e.F_Div, choice); break;
    case F_Wave: store(e.F_Wave, choice); break;
    case F_Sprd: store(e.F_Sprd, amount); break;
    case Topolgy: store(e.Topolgy, choice); break;
    case Drive: store(e.Drive, amount); break;
    case Color: store(e.Color, amount); break;
    case Width: store(e.Width, clampf(2.0f * value, 0.0f, 2.0f)); break;
    case Gt_En: store(e.Gt_En, on); break;
    case Gt_Tgt: store(e.Gt_Tgt, choice); break;
    case Gt_Div: store(e.Gt_Div, choice); break;
    case Gt_Smth: store(e.Gt_Smth, amount); break;
    case Gt_Dpth: store(e.Gt_Dpth, amount); break;
    case DryWet: store(e.DryWet, amount); break;
    case OutGain:
        // Two cells are kept per gain: the linear factor and the knob position as passed in,
        // unclamped. They are separate relaxed writes, so a reader on another thread can briefly
        // see one new and one old.
        store(e.OutGain, gainFromNormalised(info, value));
        store(e.OutGainKnob, value);
        break;
    case InGain:
        store(e.InGain, gainFromNormalised(info, value));
        store(e.InGainKnob, value);
        break;
    case Fatness: store(e.Fatness, amount); break;
    case EQ_En: store(e.EQ_En, on); break;
    case EQ_Lfo:
        if (bandValid) store(engine.eq.bands[static_cast<size_t>(selectedBand)].lfoOn, on);
        break;
    case EQ_Sync:
        if (bandValid) store(engine.eq.bands[static_cast<size_t>(selectedBand)].lfoSync, on);
        break;
    case EQ_Div: engine.eq.setBandLfoDiv(selectedBand, choice); break;
    case EQ_Rate: engine.eq.setBandLfoRate(selectedBand, rateFromNormalised(info, value)); break;
    case EQ_Dpth: engine.eq.setBandLfoDepth(selectedBand, amount); break;
    case EQ_Wave: engine.eq.setBandLfoWave(selectedBand, choice); break;
    case Gt_Sync: store(e.Gt_Sync, on); break;
    case Gt_Rate: store(e.Gt_Rate, rateFromNormalised(info, value)); break;
    case Gt_Chop: store(e.Gt_Chop, on); break;
    case Gt_Wet: store(e.Gt_Wet, amount); break;
    case SubSafe: store(e.SubSafe, amount); break;
    case Formant: store(e.Formant, amount); break;
    case Prism3D: store(e.Prism3D, amount); break;
    case AutoGn: store(e.AutoGn, on); break;
    default: break;
    }
}

} // namespace zephyl
