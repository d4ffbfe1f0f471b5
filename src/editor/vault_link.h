#pragma once
// The crash-vault operations the editor calls, gathered in one place: the RECOVER pill asks
// whether a backup exists, the timer's debounce and the drag paths save the current state, and
// RECOVER loads the backup. User-interface thread.

namespace zephyl {

struct EditorSession;

struct VaultLink {
    // Whether the vault holds a backup for this product.
    bool (*hasBackup)() = nullptr;
    // Writes the state chunk of the session's core and saves it to the vault.
    void (*saveNow)(EditorSession& session) = nullptr;
};

// Process-wide; tests may swap the functions to observe the calls.
VaultLink& vaultLink();

// An immediate save (button release, preset step, reset, typed value): the state goes to the
// vault now and no deferred save is left pending.
void saveVaultNow(EditorSession& session);

// The RECOVER button: when the vault holds a backup, loads it into the core (whatever the reader
// answers), shows "RESTORED" for 120 editor ticks and repaints the editor. Neither saves the
// vault again nor tells the host. False when there was nothing to restore.
bool restoreFromVault(EditorSession& session);

} // namespace zephyl
