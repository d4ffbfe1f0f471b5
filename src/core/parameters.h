#pragma once
// The 48 automatable parameters: one constant table. Each row says what the parameter is (name,
// kind, choice labels, unit), how its normalised value becomes the engine's value (the law and
// the engine field it writes), its default and reset values, and how a host shows it. The host
// texts, the editor's reset, the renderer's list and every format's parameter info read this
// table; nothing restates a range elsewhere.

#include "dsp/engine_params.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// What a host may offer for the parameter: a continuous control, an on/off switch or a list.
enum class ParamKind { Continuous, Switch, Choice };

// How the normalised value v becomes the engine's value, and what it means to a listener.
enum class ParamLaw {
    Amount,      // 0..1 as it is, shown as a percentage
    SweepCentre, // the sweep position 0..1; its frequency is 50 x 220^v Hz
    DelayTime,   // the delay position 0..1; its milliseconds depend on F_Mode
    Rate,        // Hz = lawMin + v^2 x lawSpan
    Gain,        // linear 10^((lawSpan x v - 24) / 20), the normalised value kept beside it
    Width,       // the width factor 2v, 1 unchanged, shown as a percentage of 2v
    Switch,      // on above 0.5
    Choice,      // index trunc(v x (n - 0.01)), at most n - 1
};

enum class ChoiceList { None, PhaserModes, DelayModes, Waves, Topologies, GateTargets, LfoDivisions, GateDivisions, EqDivisions };

// How a switch reads: "On" / "Off", or "Sync" / "Free" for a tempo-sync switch.
enum class SwitchWords { OnOff, SyncFree };

// The selected EQ band's field that an EQ LFO parameter writes (None: an engine member instead).
enum class BandField { None, LfoOn, LfoSync, LfoDiv, LfoRate, LfoDepth, LfoWave };

// The engine field a parameter writes: exactly one of the member pointers, or a band field.
struct EngineField {
    std::atomic<float> SharedEngineParams::* real = nullptr;
    std::atomic<int> SharedEngineParams::* index = nullptr;
    std::atomic<bool> SharedEngineParams::* flag = nullptr;
    BandField band = BandField::None;
    // A gain also keeps its normalised value here.
    std::atomic<float> SharedEngineParams::* knob = nullptr;
};

struct ParamInfo {
    const char* name; // host name, at most 7 characters
    ParamKind kind;
    ParamLaw law;
    ChoiceList list;      // Choice: the labels
    int choices;          // Choice: n, else 0
    SwitchWords words;    // Switch: how it reads
    const char* unit;     // "Hz", "ms", "dB", "%" or "" (switches and choices)
    int decimals;         // of the value text (F_Dly: at the single tap's range)
    float lawMin;         // Rate: lowest Hz
    float lawSpan;        // Rate: span in Hz; Gain: span in dB (the lowest is -24 dB)
    float defaultValue;   // factory preset 0, which a new instance loads
    float resetValue;     // what a double click in the editor sets
    EngineField field;
};

const std::array<ParamInfo, kNumParams>& parameterTable();
// The row of index 0..47; null outside.
const ParamInfo* parameterInfo(int index);
// The index of a parameter name (exact, as the table spells it); -1 when none.
int parameterIndex(std::string_view name);

// Choice index trunc(v x (n - 0.01)), capped at n - 1 and floored at 0.
int decodeChoice(float value, int choices);
// The choice a normalised value of parameter `index` selects (0 for a parameter that is not a
// choice, or an index outside the table).
int parameterChoice(int index, float value);
// The normalised value that selects choice k of n: k / (n - 1).
float choiceValue(int k, int choices);
// Names of a choice list as the editor shows them (empty span for None); host texts write the
// topologies' arrow as "->", since hosts may not show it.
std::span<const char* const> choiceNames(ChoiceList list);

// Any normalised value turned into a clean one in 0..1 by its bits, whatever the FP mode: NaN,
// negatives (also negative denormals and -0) give 0, values above 1 and +inf give 1, positive
// denormals give 0. Every writer stores through it.
float cleanNormalised(float value);

// Converted engine values.
float rateFromNormalised(const ParamInfo& info, float v);
float gainFromNormalised(const ParamInfo& info, float v);
// A Rate parameter's rate as text, "%.2f" (or "%.1f" for the gate's), without the unit; and the
// value that gives a rate typed in Hz.
std::string rateText(const ParamInfo& info, float v);
float normalisedFromRate(const ParamInfo& info, double hz);
// F_Dly's value in milliseconds for a delay mode, without the unit.
std::string delayTimeText(int delayMode, float value);

// The unit label of any index ("" outside 0..47).
const char* parameterUnit(int index);
// The readable text of value v for parameter `index` (a choice's name, "On"/"Off", a number
// without its unit); delayMode is the F_Mode index that F_Dly's milliseconds follow. Empty
// outside 0..47. Formed from the value asked for, not the stored one.
std::string parameterText(int index, float v, int delayMode);
// The same within maxChars characters, for hosts whose buffers are that small: the long choice
// names take short forms ("ENSMBL", "PARALL.", "X-MOD"), anything else longer is cut.
std::string parameterShortText(int index, float v, int delayMode, size_t maxChars);
// The normalised value for a text a user typed or a host handed back: a choice's name (any case;
// "P->F" and the arrow form alike), On/Off, Sync/Free, or a number in the shown unit with the
// unit optional ("440 Hz", "-6 dB", "12.5"). Empty when the text means nothing for the parameter.
std::optional<float> parameterFromText(int index, std::string_view text, int delayMode);

// Writes the engine field of the table for index 0..47 and nothing else. The EQ LFO parameters
// (EQ_Lfo .. EQ_Wave) write band selectedBand when it is 0..23. Any thread; real-time safe.
void applyParameter(DspEngine& engine, int selectedBand, int index, float value);

} // namespace zephyl
