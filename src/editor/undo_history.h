#pragma once
// The editor's undo history: every step is the state text before and after one gesture of the
// user's (a knob or meter drag, a click on a control, an EQ node drag, a painted gate step, a
// program load, a wheel turn, a typed value). Undo loads the state before the step, redo the state
// after it, both through the core's state load, which fades instead of cutting. The history lives
// in the editor session, never in the chunk. User-interface thread.

#include <cstddef>
#include <deque>
#include <string>

namespace zephyl {

struct EditorSession;

class UndoHistory {
  public:
    // Steps kept; the oldest goes when a new one would exceed it.
    static constexpr size_t kCapacity = 128;

    explicit UndoHistory(size_t capacity = kCapacity);

    // A step from `before` to `after`; nothing when they are equal (a gesture that changed
    // nothing). Forgets the steps that were undone, so redo follows the newest edit.
    bool record(std::string before, std::string after);
    // The state to load for an undo (the newest done step's before) and a redo (the oldest
    // undone step's after), moving the position; null when there is none.
    const std::string* undo();
    const std::string* redo();

    size_t undoCount() const { return done; }
    size_t redoCount() const { return steps.size() - done; }
    void clear();

  private:
    struct Step {
        std::string before;
        std::string after;
    };
    std::deque<Step> steps;
    size_t done = 0; // steps[0 .. done) are done, the rest undone
    size_t capacity;
};

// A gesture of the editor's input, bracketed: begin keeps the state as it was (an open gesture
// keeps its first state), end records the step when the state changed since.
void beginUndoStep(EditorSession& session);
void endUndoStep(EditorSession& session);
// Abandons the open gesture without recording it (the undo, redo and compare buttons themselves).
void dropUndoStep(EditorSession& session);

// Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y), and the UNDO / REDO buttons: loads the state before the
// newest step, or after the step undone last, saves the crash vault and abandons the open
// gesture. False when there was nothing to undo or redo.
bool undoEdit(EditorSession& session);
bool redoEdit(EditorSession& session);

} // namespace zephyl
