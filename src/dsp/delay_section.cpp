#include "dsp/delay_section.h"

#include "dsp/primitives.h"

#include <algorithm>

namespace zephyl {

DelaySection::DelaySection()
    : flangerLineL(kDelayLineLength, 0.0f), flangerLineR(kDelayLineLength, 0.0f), dryLineL(kDelayLineLength, 0.0f),
      dryLineR(kDelayLineLength, 0.0f) {}

void DelaySection::reset() {
    for (auto* line : {&flangerLineL, &flangerLineR, &dryLineL, &dryLineR}) std::fill(line->begin(), line->end(), 0.0f);
    writeIndex = 0;
    tone[0].y1 = tone[1].y1 = 0.0f;
    out = {};
}

void DelaySection::prepareBlock(float fs) { tzfDryDelay = std::min(static_cast<int>(0.0021f * fs), 16364); }

void DelaySection::write(StereoPair flangerInput, StereoPair dryInput) {
    flangerLineL[static_cast<size_t>(writeIndex)] = flangerInput.l;
    flangerLineR[static_cast<size_t>(writeIndex)] = flangerInput.r;
    dryLineL[static_cast<size_t>(writeIndex)] = dryInput.l;
    dryLineR[static_cast<size_t>(writeIndex)] = dryInput.r;
}

void DelaySection::process(const EngineParams&, const LfoValues&, const ModulationState&, StereoPair, float, float) {
    // placeholder until the modes are built: a wire from the flanger lines
    out = {flangerLineL[static_cast<size_t>(writeIndex)], flangerLineR[static_cast<size_t>(writeIndex)]};
}

StereoPair DelaySection::thruZeroDry() const {
    const float d = static_cast<float>(tzfDryDelay);
    return {readTap(dryLineL.data(), writeIndex, d), readTap(dryLineR.data(), writeIndex, d)};
}

} // namespace zephyl
