#include "dsp/tone_stage.h"

namespace zephyl {

void ToneStage::reset() {
    splitL.reset();
    splitR.reset();
    anchorHp1.reset();
    anchorHp2.reset();
    for (auto& s : prismA) s.reset();
    for (auto& s : prismB) s.reset();
    for (float& v : haasRing) v = 0.0f;
    haasIndex = 0;
}

void ToneStage::prepareBlock(const EngineParams&, float) {}

void ToneStage::splitAndDrive(StereoPair in, const EngineParams&, StereoPair& low, StereoPair& high) {
    low = {};
    high = in; // placeholder until the split is built
}

void ToneStage::lowBandReturn(StereoPair&, StereoPair, const EngineParams&) const {}

void ToneStage::color(StereoPair&, StereoPair, const EngineParams&) const {}

MidSide ToneStage::widen(StereoPair wet, const EngineParams&, float) {
    return {0.5f * (wet.l + wet.r), 0.5f * (wet.l - wet.r)};
}

void ToneStage::subBassAnchor(StereoPair&, const EngineParams&) {}

} // namespace zephyl
