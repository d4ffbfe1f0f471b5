/*
 * Answers the editor's operating-system requests on Linux by forwarding most of them to the
 * portable services and replacing two: the settings folder and the opening of web pages. One
 * shared object is installed for the process. The release page is then opened through the
 * installed services, and its address must pass the character check before a process is started.
 */
#include "platform/linux/linux_services.h"

#include "services/os_services.h"
#include "update/update_settings.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zephyl {

namespace {

// The portable services with the Linux folder and web pages.
class LinuxOsServices : public OsServices {
  public:
    std::filesystem::path appDataFolder() override { return linuxConfigFolder(); }
    std::string profileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                              const std::string& fallback, size_t maxChars) override {
        return base().profileString(file, section, key, fallback, maxChars);
    }
    int profileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                   int fallback) override {
        return base().profileInt(file, section, key, fallback);
    }
    bool writeProfileString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                            const std::string& value) override {
        return base().writeProfileString(file, section, key, value);
    }
    // Web pages only: xdg-open started through a shell that puts it in the background and ends,
    // so nothing is left to reap and the host never waits for the browser.
    bool shellExecute(void*, const std::string& verb, const std::string& file, const std::string&) override {
        if (verb != "open" || !openableWebAddress(file)) return false;
        // The address travels as $1, with "sh" filling $0, so the shell expands it as one quoted
        // word and does not parse its text as script.
        const char* argv[] = {"/bin/sh", "-c", "xdg-open \"$1\" >/dev/null 2>&1 &", "sh", file.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
        int status = 0;
        // The status is the shell's, not xdg-open's: true means the launch went into the
        // background, not that a page appeared.
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string findProgram(const std::string& fileName) override { return base().findProgram(fileName); }
    bool startThread(void (*body)(void*), void* argument, ModuleReference module) override {
        return base().startThread(body, argument, module);
    }

  private:
    // Forwarding goes to platformOsServices(), not osServices(), which is how openReleasePage
    // reaches the installed object; going through that one could come back here.
    static OsServices& base() { return platformOsServices(); }
};

} // namespace

std::filesystem::path linuxConfigFolder() {
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) return appData;
    // A relative value such as "conf" is passed over and HOME is tried next, while a non-empty
    // APPDATA is taken as it stands.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".config";
    return {};
}

bool openableWebAddress(const std::string& address) {
    // Searching back from position 0 makes this a prefix test. The prefix itself is 8 characters
    // long, so an address with nothing after it is refused.
    if (address.rfind("https://", 0) != 0 || address.size() <= 8) return false;
    // Non-ASCII text has to arrive percent-encoded: a UTF-8 "é" starts with byte 0xC3, which is
    // above 0x7E and refused.
    for (const unsigned char c : address)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
    return true;
}

void installLinuxServices() {
    static LinuxOsServices services;
    static const bool installed = (installOsServices(&services), true);
    (void)installed;
}

bool openReleasePage() {
    const update::ReleaseSettings settings = update::readReleaseSettings();
    return osServices().shellExecute(nullptr, "open", settings.portalPage, "");
}

} // namespace zephyl
