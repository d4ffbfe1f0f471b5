/*
 * Keeps the state texts around each edit in one list, with a position that separates done from
 * undone steps. beginUndoStep captures the state, endUndoStep captures it again and records the
 * pair, and undoEdit or redoEdit moves the position and loads the text found there.
 */
#include "editor/undo_history.h"

#include "editor/editor_session.h"
#include "editor/vault_link.h"

#include <utility>

namespace zephyl {

// At least one step is kept; with a capacity of 0 record would drop each step as it was added.
UndoHistory::UndoHistory(size_t capacity_) : capacity(capacity_ < 1 ? 1 : capacity_) {}

bool UndoHistory::record(std::string before, std::string after) {
    if (before == after) return false;
    // With five steps of which three are done, the last two go, the new one becomes the fourth and
    // done ends at 4.
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(done), steps.end());
    steps.push_back({std::move(before), std::move(after)});
    if (steps.size() > capacity) steps.pop_front();
    done = steps.size();
    return true;
}

const std::string* UndoHistory::undo() {
    if (done == 0) return nullptr;
    // The pointer leads into the list, so it must be used before the next record or clear.
    return &steps[--done].before;
}

const std::string* UndoHistory::redo() {
    if (done == steps.size()) return nullptr;
    return &steps[done++].after;
}

void UndoHistory::clear() {
    steps.clear();
    done = 0;
}

void beginUndoStep(EditorSession& session) {
    if (!session.undoGestureBefore) session.undoGestureBefore = session.core.saveState();
}

void endUndoStep(EditorSession& session) {
    if (!session.undoGestureBefore) return;
    std::string before = std::move(*session.undoGestureBefore);
    session.undoGestureBefore.reset();
    session.undoHistory.record(std::move(before), session.core.saveState());
}

void dropUndoStep(EditorSession& session) { session.undoGestureBefore.reset(); }

namespace {

bool loadHistoryState(EditorSession& session, const std::string* state) {
    // The open gesture is dropped even when there is nothing to load.
    dropUndoStep(session);
    if (!state) return false;
    session.core.loadState(state->data(), state->size());
    session.eqCurveDirty = true;
    saveVaultNow(session);
    return true;
}

} // namespace

bool undoEdit(EditorSession& session) { return loadHistoryState(session, session.undoHistory.undo()); }

bool redoEdit(EditorSession& session) { return loadHistoryState(session, session.undoHistory.redo()); }

} // namespace zephyl
