/*
 * Binds the editor's vault calls to the crash vault through replaceable function pointers.
 */
#include "editor/vault_link.h"

#include "plugin/plugin_instance.h"
#include "protection/crash_vault.h"

namespace zephyl {

namespace {
bool hasBackup() {
    return vaultHasBackup(kProductName);
}
void saveNow(PluginInstance& instance) {
    saveInstanceToVault(instance);
}
} // namespace

VaultLink& vaultLink() {
    static VaultLink link{hasBackup, saveNow};
    return link;
}

void saveVaultNow(PluginInstance& instance) {
    // A null saveNow skips the write, yet the pending flag still clears.
    if (vaultLink().saveNow) vaultLink().saveNow(instance);
    instance.vaultSavePending = false;
}

} // namespace zephyl
