#pragma once
// The operating-system services as a Linux desktop gives them: the settings folder under
// $XDG_CONFIG_HOME (~/.config when unset; $APPDATA still wins where it is set, as in tests),
// web pages opened with xdg-open (https addresses only), and the portable answers for the rest.

#include <filesystem>
#include <string>

namespace zephyl {

// The folder the maker's data folder lives in: $APPDATA, else $XDG_CONFIG_HOME when absolute,
// else $HOME/.config; empty when none is set.
std::filesystem::path linuxConfigFolder();

// Whether xdg-open may be given the address: https only, without characters a shell or a
// browser's command line could read as more than one argument.
bool openableWebAddress(const std::string& address);

// Installs the Linux services process-wide (module load); idempotent.
void installLinuxServices();

// The update badge's press on Linux: the signed Windows updater has no meaning here, so the
// release portal opens in the browser (when it is an https page). False when it cannot.
bool openReleasePage();

} // namespace zephyl
