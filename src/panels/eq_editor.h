#pragma once
// The EQ node editor in the centre section: a log-frequency plot with the live spectrum behind
// it, one draggable node per band of the engine's 24-band equaliser, the summed response curve
// in double precision, the band-type buttons with a read-out, and the strip of the selected
// band's frequency-swing LFO. It keeps no band data of its own: it reads and writes the band
// records the engine owns. Its input handlers are declared with the other panels' in
// panels/panel_input.h. User-interface thread.

#include "dsp/equaliser.h"
#include "editor/editor_state.h"
#include "graphics/graphics_target.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zephyl {

struct EditorSession;

// Plot mappings shared by painting and hit testing: three decades over 388 px (20 Hz at x 446,
// 20 kHz at x 834) and 60 px per 18 dB (0 dB at y 178).
float eqFreqToX(float freqHz);
float eqXToFreq(float x);
float eqGainToY(float gainDb);
float eqYToGain(float y);

// Where a band's node sits: x from its frequency; y from its Q for the pass filters, on the 0 dB
// line for the notch, from its gain otherwise; y kept inside 112..242.
PointF eqNodePosition(const EqBand& band);

// The first enabled band below the count whose node lies within 15 px of the point, or -1.
int eqNodeAt(const Equaliser& eq, float x, float y);

// Hash of what the drawn response depends on: the count and, per band in use, its switch, type,
// frequency, swung frequency, gain, Q and LFO switch, then the sample rate it is evaluated at.
uint32_t eqBandKey(const Equaliser& eq, float sampleRateHz);

// The live spectrum's bins, as the plot shows them.
using EqSpectrum = std::array<float, kSpectrumHistoryBins>;

// What the plot's picture depends on besides the spectrum: the band key at the curve's sample
// rate, the selected band and each band's swing depth.
uint32_t eqPlotKey(const EditorSession& session);

// The client areas where the spectrum's outline moved between two sets of bins: one rectangle
// per run of changed segments, between the old and the new outline with two pixels to spare.
// Below both outlines the fill covers the same pixels, so nothing else of the plot changes.
std::vector<RectI> eqSpectrumChangeAreas(const EqSpectrum& before, const EqSpectrum& after);

// Recomputes the cached response curve when the bands changed or eqCurveDirty is set; true when
// it did.
bool refreshEqCurve(EditorSession& session);

// Draws the EQ editor (plot, nodes, type buttons, read-out, LFO strip, caption).
void paintEqEditor(GraphicsTarget& g, EditorSession& session);
// The plot's box, frequency regions, grids and labels: what lies below the live spectrum and
// depends on nothing that changes. paintEqEditor draws it unless the frame copied it in.
void paintEqBackdrop(GraphicsTarget& g);

} // namespace zephyl
