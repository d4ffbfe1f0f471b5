#include "dsp/loudness.h"

namespace zephyl {

float KWeightingBiquad::process(float x, int) { return x; }
void KWeightingBiquad::reset() { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }
void designKWeighting(double, KWeightingBiquad&, KWeightingBiquad&) {}
void LoudnessMatcher::prepareLoudness(double rate) { fs = rate; reset(); }
void LoudnessMatcher::reset() { msRef = msOut = 0.0f; gain = 1.0f; }
void LoudnessMatcher::match(float, float, float&, float&) {}

} // namespace zephyl
