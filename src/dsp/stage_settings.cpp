// Each stage's settings from a whole parameter snapshot: the one place that says which
// parameters a stage reads.
#include "dsp/delay_section.h"
#include "dsp/engine_params.h"
#include "dsp/modulation.h"
#include "dsp/output_stage.h"
#include "dsp/phaser.h"
#include "dsp/routing.h"
#include "dsp/tone_stage.h"
#include "dsp/trance_gate.h"

namespace zephyl {

// Nothing is clamped or converted here, so an out-of-range value in the snapshot reaches the stage
// unchanged.
PhaserSettings::PhaserSettings(const EngineParams& p)
    : P_Mode(p.P_Mode), P_Freq(p.P_Freq), P_Dpth(p.P_Dpth), P_Feed(p.P_Feed), P_FbIv(p.P_FbIv),
      Formant(p.Formant) {}

// The three Gt_ values are also in GateSettings; build both from the same snapshot, or the two
// stages can disagree about the gate.
DelaySettings::DelaySettings(const EngineParams& p)
    : F_Mode(p.F_Mode), F_Dly(p.F_Dly), F_Dpth(p.F_Dpth), F_Feed(p.F_Feed), F_FbIv(p.F_FbIv), F_Wave(p.F_Wave),
      F_Sprd(p.F_Sprd), Gt_En(p.Gt_En), Gt_Tgt(p.Gt_Tgt), Gt_Dpth(p.Gt_Dpth) {}

// F_Wave and F_Sprd go to DelaySettings as well, so a change to their range or meaning affects
// both readers.
LfoSettings::LfoSettings(const EngineParams& p)
    : P_Rate(p.P_Rate), P_Sync(p.P_Sync), P_Div(p.P_Div), P_Wave(p.P_Wave), P_Sprd(p.P_Sprd), F_Rate(p.F_Rate),
      F_Sync(p.F_Sync), F_Div(p.F_Div), F_Wave(p.F_Wave), F_Sprd(p.F_Sprd) {}

// Takes P_Dpth and P_Feed in addition to Topolgy, the same two values PhaserSettings gets.
RoutingSettings::RoutingSettings(const EngineParams& p) : Topolgy(p.Topolgy), P_Dpth(p.P_Dpth), P_Feed(p.P_Feed) {}

// Amounts stay raw because ToneStage applies its own thresholds: Drive 0.004 is off, 0.5 gives a
// gain of 2.9.
ToneSettings::ToneSettings(const EngineParams& p)
    : Drive(p.Drive), Fatness(p.Fatness), Color(p.Color), Width(p.Width), Prism3D(p.Prism3D),
      SubSafe(p.SubSafe) {}

GateSettings::GateSettings(const EngineParams& p)
    : Gt_En(p.Gt_En), Gt_Tgt(p.Gt_Tgt), Gt_Div(p.Gt_Div), Gt_Smth(p.Gt_Smth), Gt_Dpth(p.Gt_Dpth),
      Gt_Sync(p.Gt_Sync), Gt_Rate(p.Gt_Rate), Gt_Chop(p.Gt_Chop), Gt_Wet(p.Gt_Wet) {}

OutputSettings::OutputSettings(const EngineParams& p) : DryWet(p.DryWet), OutGain(p.OutGain) {}

} // namespace zephyl
