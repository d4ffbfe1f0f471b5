#pragma once
// What the editor's frame loop and its components need from the window that shows them: the
// layers a frame is composed in, invalidation, and the window's input services. The Windows
// layer implements it on a child window; native tests supply a recording driver.
// User-interface thread.

#include "graphics/graphics_target.h"

#include <cstdint>
#include <memory>

namespace zephyl {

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

// The overlap of two rectangles (width or height 0 or less when they do not meet).
RectI intersect(RectI a, RectI b);

} // namespace zephyl
