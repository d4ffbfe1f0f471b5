#pragma once
// EditorComponent: a panel of the editor (a display of the centre section, the gate's step
// editor, an overlay) as the frame and the interaction see it. The panels implement it in
// src/panels and are registered with the session (session.components) by whoever creates the
// session; the editor calls them only through this interface, at their place in its paint and
// hit order. A component keeps its state in the session, so it survives closing and reopening
// the editor. Coordinates are client pixels. User-interface thread.

#include "editor/window_host.h"

namespace zephyl {

struct EditorSession;

// Where a component sits in the window's paint and input order.
enum class ComponentPlace {
    // The centre section's display, below its title and tabs: one shown at a time, each with a
    // backdrop the frame keeps in its own layer.
    CentreDisplay,
    // The gate section's body, below its header.
    GateSection,
    // Drawn over the finished frame, unclipped, with every frame presented whole while shown.
    // While shown it takes the hover, and double clicks, right presses and wheel turns come to
    // it before the editor's own controls.
    Overlay,
};

// The components' share of a timer tick, as the frame decided it.
struct ComponentTick {
    bool repaint = false;    // the tick repaints: remember what is shown, to compare on the next
    bool takeLive = false;   // take the live values shown from the engine's telemetry now
    bool levelsMove = false; // the engine's levels move
    bool invalidate = false; // the component is shown and only what changed is repainted:
                             // invalidate its own changed areas through the host
};

class EditorComponent {
  public:
    virtual ~EditorComponent() = default;

    virtual ComponentPlace place() const = 0;
    // Whether it is shown for this session (its centre tab chosen, its overlay open).
    virtual bool shown(const EditorSession& session) const = 0;
    // Everything it paints; the frame paints it only where this meets the clip.
    virtual RectF bounds() const = 0;
    // Paints into the clip the frame set, at client positions.
    virtual void paint(GraphicsTarget& g, EditorSession& session) = 0;
    // What does not move of it, drawn once into the frame's Backdrop layer and copied under it
    // (session.editor.backdropInLayer tells paint); an empty area for none.
    virtual RectI backdropArea() const { return {}; }
    virtual void paintBackdrop(GraphicsTarget&) {}

    // Whether a left press at (x, y) is its own, for the session as it is (a hidden overlay
    // still owns its opener); the press follows, and the window repaints after it.
    virtual bool hitTest(const EditorSession&, float, float) const { return false; }
    virtual void press(EditorSession&, WindowHost&, float, float) {}
    // The mouse move of a drag it started; true when it took the move (the window repaints).
    virtual bool dragMove(EditorSession&, WindowHost&, float, float) { return false; }
    // The left button's release ends its drags.
    virtual void release(EditorSession&) {}
    // Recomputes its hover values; true when one changed (the window repaints).
    virtual bool hover(EditorSession&, float, float) { return false; }
    // Asked while shown; true when it took the event, which then goes no further. It repaints
    // what it changed through the host.
    virtual bool doubleClick(EditorSession&, WindowHost&, float, float) { return false; }
    virtual bool rightPress(EditorSession&, WindowHost&, float, float) { return false; }
    // notches: the wheel delta / 120, signed (positive away from the user); shift: held.
    virtual bool wheel(EditorSession&, WindowHost&, float, float, float, bool) { return false; }
    // A window key-down with its Windows virtual key.
    virtual bool key(EditorSession&, WindowHost&, int) { return false; }

    // A drag of its own is under way: the timer keeps repainting.
    virtual bool busy(const EditorSession&) const { return false; }
    // Every timer tick, after the frame's own invalidations of the live displays.
    virtual void tick(EditorSession&, WindowHost&, const ComponentTick&) {}
    // The first paint after an open shows the live state as it is: take the telemetry it shows
    // and remember it as what the last tick saw.
    virtual void startShowing(EditorSession&) {}
};

} // namespace zephyl
