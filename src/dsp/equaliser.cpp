#include "dsp/equaliser.h"

namespace zephyl {

EqCoefficients designEqBand(int, double, double, double, double) { return {}; }
double eqDivisionBeatsPerCycle(int) { return 1.0; }
double eqLfoWave(int, double, double) { return 0.0; }

void Equaliser::setBandGain(int, float) {}
void Equaliser::setBandFreq(int, float) {}
void Equaliser::setBandQ(int, float) {}
void Equaliser::setBandLfoDiv(int, int) {}
void Equaliser::setBandLfoRate(int, float) {}
void Equaliser::setBandLfoDepth(int, float) {}
void Equaliser::setBandLfoWave(int, int) {}
void Equaliser::setEqDefaults() {}
void Equaliser::reset() {}
void Equaliser::prepareBlock(int, float, float) {}
void Equaliser::process(StereoPair&) {}

} // namespace zephyl
