#include "editor/vault_link.h"

namespace zephyl {

namespace {
// The crash vault is not part of this build yet: no backup is ever reported and a save
// writes nothing.
bool noBackup() {
    return false;
}
void saveNothing(PluginInstance&) {}
} // namespace

VaultLink& vaultLink() {
    static VaultLink link{noBackup, saveNothing};
    return link;
}

} // namespace zephyl
