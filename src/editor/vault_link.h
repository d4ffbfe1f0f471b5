#pragma once
// The crash-vault operations the editor calls, gathered in one place: the RECOVER pill asks
// whether a backup exists, the timer's debounce and the drag paths save the current state.
// User-interface thread.

namespace zephyl {

struct PluginInstance;

struct VaultLink {
    // Whether the vault holds a backup for this product.
    bool (*hasBackup)() = nullptr;
    // Writes the state chunk of the instance and saves it to the vault.
    void (*saveNow)(PluginInstance& instance) = nullptr;
};

// Process-wide; tests may swap the functions to observe the calls.
VaultLink& vaultLink();

// An immediate save (button release, preset step, reset, typed value): the state goes to the
// vault now and no deferred save is left pending.
void saveVaultNow(PluginInstance& instance);

} // namespace zephyl
