#include "dsp/trance_gate.h"

namespace zephyl {

double gateStepsPerBeat(int index) {
    constexpr double kTable[9] = {16.0, 8.0, 6.0, 4.0, 2.666667, 3.0, 2.0, 1.0, 0.5};
    if (index < 0 || index > 8) return 4.0;
    return kTable[index];
}

void TranceGate::reset() {
    phase = 0.0;
    gainL = gainR = level = 1.0f;
}

void TranceGate::prepareBlock(const EngineParams&, float, float) {}

void TranceGate::tick(const EngineParams&, const std::array<float, kGateSteps>&, bool, double, float) {}

StereoPair TranceGate::modulation(const EngineParams&, int) const { return {}; }

void TranceGate::applyVolume(StereoPair&, const EngineParams&) const {}

} // namespace zephyl
