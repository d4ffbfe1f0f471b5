#pragma once
// The editor's frame loop, independent of the windowing system: composing a frame from the
// static layer and the dynamic blocks (paintEditor) and the 25 ms timer step (editorTick). The
// window layer supplies a WindowHost; native tests supply a driver. User-interface thread.

#include "graphics/graphics_target.h"

#include <cstdint>
#include <memory>

namespace zephyl {

struct EditorSession;

// Static: the window's unchanging picture. Backdrop: the static picture with what does not move
// of the centre display over it (the EQ plot's box, frequency regions and grids, or the
// waterfall's box and grid), below what moves on every tick (the spectrum, the rows).
enum class EditorLayer { BackBuffer, Static, Backdrop };

// What the frame loop needs from the window that shows it.
class WindowHost {
  public:
    virtual ~WindowHost() = default;
    // Width and height of the client area.
    virtual int clientWidth() = 0;
    virtual int clientHeight() = 0;
    // Makes the layer usable for w x h, recreating it when it is missing, incomplete or of another
    // size; `fresh` is set when it was (re)created. False when it cannot be made.
    virtual bool prepareLayer(EditorLayer layer, int w, int h, bool& fresh) = 0;
    // A drawing target on the layer's pixels (null on failure); released before presenting.
    virtual std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) = 0;
    // Block copies: static layer to back buffer, back buffer to the window.
    virtual void copyStaticToBack(RectI area) = 0;
    // Block copy between two layers at the same client position.
    virtual void copyLayer(EditorLayer from, EditorLayer to, RectI area) = 0;
    virtual void present(RectI area) = 0;
    // Invalidates the whole window (no erase).
    virtual void invalidate() = 0;
    // Invalidates one client rectangle (no erase); the default invalidates everything.
    virtual void invalidateRect(RectI) { invalidate(); }
    // Input services of the window: keyboard focus, mouse capture, the Shift key's state, and
    // hiding the host's window for the header's hide dots.
    virtual void setFocus() {}
    virtual void captureMouse() {}
    virtual void releaseMouse() {}
    virtual bool shiftDown() { return false; }
    virtual bool controlDown() { return false; }
    virtual void hideHostWindow() {}
    // The system tick count in milliseconds and the steady clock in nanoseconds.
    virtual uint64_t tickCountMs() = 0;
    virtual int64_t steadyNowNs() = 0;
};

// The EQ plot with its border, in client pixels; the Backdrop layer spans from the client's
// origin to the far corner of the shown display's area, so that painters draw into it at client
// positions.
constexpr RectI kEqPlotArea{445, 93, 391, 163};
// The waterfall with its box and read-outs, below the section's title and tabs.
constexpr RectI kWaterfallArea{444, 92, 392, 266};

// The overlap of two rectangles (width or height 0 or less when they do not meet).
RectI intersect(RectI a, RectI b);

// The area a paint presents: the paint rectangle clipped to the w x h client, or the whole
// client when that is empty or a full redraw is forced.
RectI presentArea(RectI paintRect, int w, int h, bool fullRedraw);

// Composes and presents one frame. updateRegion null: no clip (WM_PRINTCLIENT, or no region).
// With a region, only its rectangles (within the paint rectangle) are refreshed and presented.
void paintEditor(WindowHost& host, EditorSession& session, const ClipRegion* updateRegion, RectI paintRect);

// One timer tick: typed-entry expiry, throw motion, crash-vault debounce, restored ticks, meter
// ballistics, spectrum history, activity test, and the repaint decision (with one trailing frame).
void editorTick(EditorSession& session, WindowHost& host);

// Releases what survives between frames: knob faces (the layers are the window layer's).
void clearKnobFaces(EditorSession& session);

constexpr uint64_t kTypedEntryTimeoutMs = 8000;
constexpr int64_t kVaultDebounceNs = 1'200'000'000;

} // namespace zephyl
