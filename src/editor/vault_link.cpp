#include "editor/vault_link.h"

#include "editor/editor_platform.h"
#include "editor/editor_session.h"
#include "protection/crash_vault.h"

namespace zephyl {

namespace {
bool hasBackup() { return vaultHasBackup(kProductName); }
void saveNow(EditorSession& session) { session.vaultSave.save(kProductName, session.core.saveState()); }
} // namespace

VaultLink& vaultLink() {
    static VaultLink link{hasBackup, saveNow};
    return link;
}

void saveVaultNow(EditorSession& session) {
    if (vaultLink().saveNow) vaultLink().saveNow(session);
    session.vaultSavePending = false;
}

bool restoreFromVault(EditorSession& session) {
    if (!vaultHasBackup(kProductName)) return false;
    const std::string text = loadFromVault(kProductName);
    if (text.empty()) return false;
    session.core.loadState(text.data(), text.size()); // whatever it answers, the user asked for it
    session.editor.restoredTicks = kRestoredTicks;
    if (platformHooks().repaintEditor) platformHooks().repaintEditor(session);
    return true;
}

} // namespace zephyl
