/*
 * Copies the shared atomic parameters into a plain struct, once per block, so that the block's
 * stages work from values that cannot change under them.
 */
#include "dsp/engine_params.h"

namespace zephyl {

// Each member is loaded on its own with no ordering between them, so a block may pair a new value
// of one parameter with the old value of another. A parameter added to both structs needs a line
// here too, or writes to it never reach the block.
EngineParams snapshot(const SharedEngineParams& s) {
    EngineParams p;
    p.P_Mode = loadRelaxed(s.P_Mode);
    p.P_Freq = loadRelaxed(s.P_Freq);
    p.P_Dpth = loadRelaxed(s.P_Dpth);
    p.P_Feed = loadRelaxed(s.P_Feed);
    p.P_FbIv = loadRelaxed(s.P_FbIv);
    p.P_Rate = loadRelaxed(s.P_Rate);
    p.P_Sync = loadRelaxed(s.P_Sync);
    p.P_Div = loadRelaxed(s.P_Div);
    p.P_Wave = loadRelaxed(s.P_Wave);
    p.P_Sprd = loadRelaxed(s.P_Sprd);
    p.F_Mode = loadRelaxed(s.F_Mode);
    p.F_Dly = loadRelaxed(s.F_Dly);
    p.F_Dpth = loadRelaxed(s.F_Dpth);
    p.F_Feed = loadRelaxed(s.F_Feed);
    p.F_FbIv = loadRelaxed(s.F_FbIv);
    p.F_Rate = loadRelaxed(s.F_Rate);
    p.F_Sync = loadRelaxed(s.F_Sync);
    p.F_Div = loadRelaxed(s.F_Div);
    p.F_Wave = loadRelaxed(s.F_Wave);
    p.F_Sprd = loadRelaxed(s.F_Sprd);
    // Routing, cross-modulation and the wet pair all read this one copy, so they agree on the
    // topology throughout a block.
    p.Topolgy = loadRelaxed(s.Topolgy);
    p.Drive = loadRelaxed(s.Drive);
    p.Color = loadRelaxed(s.Color);
    p.Width = loadRelaxed(s.Width);
    p.Gt_En = loadRelaxed(s.Gt_En);
    p.Gt_Tgt = loadRelaxed(s.Gt_Tgt);
    p.Gt_Div = loadRelaxed(s.Gt_Div);
    p.Gt_Smth = loadRelaxed(s.Gt_Smth);
    p.Gt_Dpth = loadRelaxed(s.Gt_Dpth);
    p.Gt_Sync = loadRelaxed(s.Gt_Sync);
    p.Gt_Rate = loadRelaxed(s.Gt_Rate);
    p.Gt_Chop = loadRelaxed(s.Gt_Chop);
    p.Gt_Wet = loadRelaxed(s.Gt_Wet);
    p.DryWet = loadRelaxed(s.DryWet);
    p.OutGain = loadRelaxed(s.OutGain);
    p.OutGainKnob = loadRelaxed(s.OutGainKnob);
    p.InGain = loadRelaxed(s.InGain);
    p.InGainKnob = loadRelaxed(s.InGainKnob);
    p.Fatness = loadRelaxed(s.Fatness);
    p.SubSafe = loadRelaxed(s.SubSafe);
    p.Formant = loadRelaxed(s.Formant);
    p.Prism3D = loadRelaxed(s.Prism3D);
    // Read again for every chunk and at block end; the copy keeps a mid-block switch from matching
    // only some chunks.
    p.AutoGn = loadRelaxed(s.AutoGn);
    p.EQ_En = loadRelaxed(s.EQ_En);
    return p;
}

} // namespace zephyl
