#pragma once
// The EQ node editor in the centre section: a log-frequency plot with the live spectrum behind
// it, one draggable node per band of the engine's 24-band equaliser, the summed response curve
// in double precision, the band-type buttons with a read-out, and the strip of the selected
// band's frequency-swing LFO. It keeps no band data of its own: it reads and writes the band
// records the engine owns. The editor reaches it through its component (makeEqEditor), the
// centre display's second tab. User-interface thread.

#include "dsp/equaliser.h"
#include "editor/editor_component.h"
#include "editor/editor_state.h"
#include "graphics/graphics_target.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zephyl {

struct EditorSession;

// The EQ plot with its border, in client pixels; the Backdrop layer spans from the client's
// origin to the far corner of the shown display's area, so that painters draw into it at client
// positions.
constexpr RectI kEqPlotArea{445, 93, 391, 163};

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

// Input. Press: inside the display (plot, type buttons, LFO strip). Drag move: true when a node,
// depth or rate drag was under way and took the move. Double click: adds a band or resets a
// node's gain. Right press: cycles a node's type. Wheel: true when the pointer is in the plot
// with a valid selected band and the band took the notches.
void eqEditorPress(EditorSession& session, WindowHost& host, float x, float y);
bool eqEditorDragMove(EditorSession& session, WindowHost& host, float x, float y);
void eqEditorDoubleClick(EditorSession& session, float x, float y);
void eqEditorRightPress(EditorSession& session, float x, float y);
bool eqEditorWheel(EditorSession& session, float x, float y, float notches, bool shift);

// The EQ editor as the editor's component: shown while the centre tab is 1, its plot's box,
// regions and grids in the frame's backdrop layer, the plot repainted by the tick where the
// spectrum or the curve moved.
std::unique_ptr<EditorComponent> makeEqEditor();

} // namespace zephyl
