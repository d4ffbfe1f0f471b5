#include "dsp/phaser.h"

namespace zephyl {

int phaserStageCount(int mode) {
    switch (mode) {
    case 0: return 2;
    case 2: return 8;
    case 3: return 12;
    case 4:
    case 5: return 8;
    default: return 4;
    }
}

void PhaserSection::reset() {
    for (auto& channel : stages)
        for (auto& s : channel) s.x1 = s.y1 = 0.0f;
    for (auto& f : formant) f.ic1 = f.ic2 = 0.0f;
    out = {};
}

void PhaserSection::prepareBlock(const EngineParams& p) { stageCount = phaserStageCount(p.P_Mode); }

void PhaserSection::process(const EngineParams&, const LfoValues&, StereoPair, StereoPair input, float, float) {
    out = input; // placeholder until the ladder is built
}

} // namespace zephyl
