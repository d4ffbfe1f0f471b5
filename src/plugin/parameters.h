#pragma once
// The 48 automatable parameters: one constant table of names, kinds, conversions, unit labels,
// host display texts and defaults. Every writer stores the normalised value in paramValues and
// then calls applyParameter, which turns it into the engine's own field.

#include <array>
#include <atomic>
#include <span>
#include <string>

namespace zephyl {

class DspEngine;

constexpr int kNumParams = 48;

namespace param {
enum Index : int {
    P_Mode, P_Freq, P_Dpth, P_Feed, P_FbIv, P_Rate, P_Sync, P_Div, P_Wave, P_Sprd,
    F_Mode, F_Dly, F_Dpth, F_Feed, F_FbIv, F_Rate, F_Sync, F_Div, F_Wave, F_Sprd,
    Topolgy, Drive, Color, Width, Gt_En, Gt_Tgt, Gt_Div, Gt_Smth, Gt_Dpth, DryWet,
    OutGain, InGain, Fatness, EQ_En, EQ_Lfo, EQ_Sync, EQ_Div, EQ_Rate, EQ_Dpth, EQ_Wave,
    Gt_Sync, Gt_Rate, Gt_Chop, Gt_Wet, SubSafe, Formant, Prism3D, AutoGn,
};
} // namespace param

enum class ParamKind { Amount, Switch, Choice, Rate, Gain, Width };

// How the host's display text is formed from the stored value.
enum class DisplayKind {
    Percent,        // v x 100, "%.1f"
    PercentWhole,   // v x 100, "%.0f%%"
    CentreFreq,     // 50 x 220^v, "%.0f"
    RateHz2,        // rate formula, "%.2f"
    RateHz1,        // rate formula, "%.1f"
    DelayMs,        // by F_Mode
    WidthPercent,   // v x 200, "%.0f%%"
    GainDb,         // v x span - 24, "%+.1f"
    OnOff,          // "ON" above 0.5, else "OFF"
    SyncFree,       // "SYNC" above 0.5, else "FREE"
    GateDivision,   // gate division name
};

enum class ChoiceList { None, PhaserModes, DelayModes, Waves, Topologies, GateTargets, LfoDivisions, GateDivisions, EqDivisions };

struct ParamInfo {
    const char* name;  // host name, at most 7 characters
    ParamKind kind;
    int choices;       // n for a choice of n, else 0
    ChoiceList list;   // names of the choices
    const char* label; // host unit label
    DisplayKind display;
    float rateMin;     // Rate: min + v^2 x span; Gain: span in dB (min is -24)
    float rateSpan;
    float defaultValue; // factory preset 0
};

const std::array<ParamInfo, kNumParams>& parameterTable();

// Choice index trunc(v x (n - 0.01)), capped at n - 1 and floored at 0.
int decodeChoice(float value, int choices);
// The choice a normalised value of parameter `index` selects, n taken from the parameter table
// (0 for a parameter that is not a choice, or an index outside the table).
int parameterChoice(int index, float value);
// Names of a choice list (empty span for None).
std::span<const char* const> choiceNames(ChoiceList list);

// Converted engine values.
float rateFromNormalised(const ParamInfo& info, float v);
float gainFromNormalised(const ParamInfo& info, float v);
// A Rate parameter's text: the rate the engine runs at, "%.2f" or "%.1f" by the parameter's
// display, without the unit (host and knob texts); and the value that gives a rate typed in Hz.
std::string rateText(const ParamInfo& info, float v);
float normalisedFromRate(const ParamInfo& info, double hz);
// F_Dly's value in milliseconds for a delay mode, without the unit (host and knob texts).
std::string delayTimeText(int delayMode, float value);

// Unit label of any index ("%" outside 0..47).
const char* parameterLabel(int index);
// Full display text (before the host's 7-character cut); values supplies F_Mode for F_Dly.
std::string parameterDisplay(int index, std::span<const std::atomic<float>, kNumParams> values);

// Writes the engine field of the table for index 0..47 and nothing else. The EQ LFO parameters
// (EQ_Lfo .. EQ_Wave) write band selectedBand when it is 0..23. Any thread; real-time safe.
void applyParameter(DspEngine& engine, int selectedBand, int index, float value);

} // namespace zephyl
