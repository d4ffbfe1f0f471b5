#include "editor/ab_compare.h"

#include "editor/editor_session.h"
#include "editor/undo_history.h"
#include "editor/vault_link.h"

namespace zephyl {

namespace {

void loadCompareState(EditorSession& session, const std::string& text) {
    session.core.loadState(text.data(), text.size());
    session.eqCurveDirty = true;
    saveVaultNow(session);
}

} // namespace

bool selectCompareSlot(EditorSession& session, int slot) {
    AbCompare& ab = session.compare;
    if (slot < 0 || slot > 1 || slot == ab.active) return false;
    // A switch is not an edit: the gesture that pressed the button records nothing.
    dropUndoStep(session);
    std::string current = session.core.saveState();
    std::string& target = ab.slots[static_cast<size_t>(slot)];
    // The same state again would only dip the sound through the load's fade.
    const bool same = target.empty() || target == current;
    if (target.empty()) target = current;
    ab.slots[static_cast<size_t>(ab.active)] = std::move(current);
    ab.active = slot;
    if (!same) loadCompareState(session, target);
    return true;
}

void copyCompareAToB(EditorSession& session) {
    AbCompare& ab = session.compare;
    dropUndoStep(session);
    if (ab.active == 0) {
        ab.slots[1] = session.core.saveState();
        return;
    }
    if (ab.slots[0].empty()) ab.slots[0] = session.core.saveState();
    ab.slots[1] = ab.slots[0];
    loadCompareState(session, ab.slots[1]);
}

} // namespace zephyl
