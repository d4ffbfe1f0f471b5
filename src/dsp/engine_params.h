#pragma once
// The engine's parameter members in engine units. One declaration serves two forms:
// `SharedEngineParams` (relaxed atomics, written by the host / editor threads at any time) and
// `EngineParams` (a plain copy the audio thread takes once at the top of every block), so a
// parameter change becomes audible at the next block and no thread ever waits for another.

#include "dsp/engine_params_fwd.h"

#include <atomic>

namespace zephyl {

template <template <class> class Cell> struct EngineParamSet {
    Cell<int> P_Mode{1};
    Cell<float> P_Freq{0.45f};
    Cell<float> P_Dpth{0.75f};
    Cell<float> P_Feed{0.65f};
    Cell<bool> P_FbIv{false};
    Cell<float> P_Rate{0.4f}; // Hz
    Cell<bool> P_Sync{false};
    Cell<int> P_Div{9};
    Cell<int> P_Wave{1};
    Cell<float> P_Sprd{0.5f};

    Cell<int> F_Mode{1};
    Cell<float> F_Dly{0.35f};
    Cell<float> F_Dpth{0.8f};
    Cell<float> F_Feed{0.7f};
    Cell<bool> F_FbIv{true};
    Cell<float> F_Rate{0.25f}; // Hz
    Cell<bool> F_Sync{false};
    Cell<int> F_Div{11};
    Cell<int> F_Wave{0};
    Cell<float> F_Sprd{0.5f};

    Cell<int> Topolgy{0};
    Cell<float> Drive{0.25f};
    Cell<float> Color{0.5f};
    Cell<float> Width{1.0f}; // 0..2, 1 unchanged

    Cell<bool> Gt_En{false};
    Cell<int> Gt_Tgt{0};
    Cell<int> Gt_Div{3};
    Cell<float> Gt_Smth{0.2f};
    Cell<float> Gt_Dpth{1.0f};
    Cell<bool> Gt_Sync{true};
    Cell<float> Gt_Rate{8.0f}; // Hz
    Cell<bool> Gt_Chop{false};
    Cell<float> Gt_Wet{1.0f};

    Cell<float> DryWet{0.5f};
    Cell<float> OutGain{1.0f};               // linear
    Cell<float> OutGainKnob{24.0f / 36.0f};  // normalised value kept beside it
    Cell<float> InGain{1.0f};                // linear
    Cell<float> InGainKnob{0.5f};
    Cell<float> Fatness{0.65f};
    Cell<float> SubSafe{0.0f};
    Cell<float> Formant{0.0f};
    Cell<float> Prism3D{0.0f};
    Cell<bool> AutoGn{false};
    Cell<bool> EQ_En{true};
};

using SharedEngineParams = EngineParamSet<std::atomic>;

// Audio thread, real-time safe: one relaxed load per member.
EngineParams snapshot(const SharedEngineParams& shared);

template <class T> inline void storeRelaxed(std::atomic<T>& cell, T value) {
    cell.store(value, std::memory_order_relaxed);
}
template <class T> inline T loadRelaxed(const std::atomic<T>& cell) { return cell.load(std::memory_order_relaxed); }

} // namespace zephyl
