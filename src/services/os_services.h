#pragma once
// The operating-system services of the update checker and the feedback reporter, as one small
// interface of plain values: the application-data folder, profile (ini) reads, message boxes,
// shell execution, detached processes, the clipboard, the machine's identity, trust
// verification, module references and background threads. The Windows layer implements it
// once; the native build has a portable implementation (environment variable, a small ini
// reader, and neutral answers for what only Windows can do); tests install their own to observe
// what was asked. New services join as virtual functions with a neutral
// default, so an existing implementation keeps compiling.

#include <cstdint>
#include <filesystem>
#include <string>

namespace zephyl {

// Message-box styles and answers, with the platform's own values.
namespace msgbox {
constexpr unsigned kOk = 0x0;
constexpr unsigned kYesNoCancel = 0x3;
constexpr unsigned kYesNo = 0x4;
constexpr unsigned kIconInformation = 0x40;
constexpr unsigned kTopmost = 0x40000;

constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
} // namespace msgbox

// What trust verification found for one file.
struct TrustVerdict {
    bool verified = false;     // the Authenticode signature and its chain verify
    std::string signerName;    // the signing certificate's subject display name (UTF-8), if known
    std::string signerSubject; // its whole subject as X.500 text ("O=..., CN=..."), if known
};

// A reference on the plug-in's own module that keeps its code loaded; null when none was taken.
using ModuleReference = void*;

// An open file that nobody may change, replace, rename or delete while it is held; null: none.
using FileHold = void*;

class OsServices {
  public:
    virtual ~OsServices() = default;

    // The user's roaming application-data folder; empty when it cannot be resolved. Any thread.
    virtual std::filesystem::path appDataFolder() = 0;

    // The folder for the user's own data files (presets): the roaming application-data folder
    // on Windows; natively $XDG_DATA_HOME, else ~/.local/share. Empty when it cannot be resolved.
    // Any thread.
    virtual std::filesystem::path userDataFolder() { return appDataFolder(); }

    // Profile reads from the ini file `file`: the string value (at most maxChars characters) or
    // `fallback` when the file, section or key is missing; the integer value as the platform's
    // profile-integer call reads it (leading digits, 0 when there are none) or `fallback`.
    // Any thread.
    virtual std::string profileString(const std::filesystem::path& file, const std::string& section,
                                      const std::string& key, const std::string& fallback,
                                      size_t maxChars) = 0;
    virtual int profileInt(const std::filesystem::path& file, const std::string& section,
                           const std::string& key, int fallback) = 0;

    // Writes `value` under `key` in `section` of the ini file `file`, making the file and its
    // folder when missing and keeping every other line. False when it could not be written.
    // User-interface thread.
    virtual bool writeProfileString(const std::filesystem::path& file, const std::string& section,
                                    const std::string& key, const std::string& value) {
        (void)file, (void)section, (void)key, (void)value;
        return false;
    }

    // A message box owned by `owner` (a platform window or null) with msgbox styles; answers
    // with an msgbox answer, kAnswerCancel when none can be shown. User-interface thread.
    virtual int messageBox(void* owner, const std::string& text, const std::string& title, unsigned style) {
        (void)owner, (void)text, (void)title, (void)style;
        return msgbox::kAnswerCancel;
    }

    // Shell execution of `file` (a program, folder or web page) with a verb ("open", "runas"),
    // a parameter string (may be empty), no working folder and a normal window. True when the
    // shell reports success. User-interface thread.
    virtual bool shellExecute(void* owner, const std::string& verb, const std::string& file,
                              const std::string& parameters) {
        (void)owner, (void)verb, (void)file, (void)parameters;
        return false;
    }

    // Starts a command line as a process without a console window and without waiting for it
    // (its handles are closed at once). True when the process was created. User-interface thread.
    virtual bool startDetachedProcess(const std::string& commandLine) {
        (void)commandLine;
        return false;
    }

    // Places text (UTF-8) on the clipboard for `owner` as plain text. True only when the
    // clipboard took it. User-interface thread.
    virtual bool copyTextToClipboard(void* owner, const std::string& text) {
        (void)owner, (void)text;
        return false;
    }

    // What identifies this machine for the feedback relay's anonymous id: the MachineGuid value
    // of the local machine's cryptography key (64-bit view, ANSI, at most 127 bytes; empty when
    // unreadable) and the volume serial number of drive C: (false when unreadable). Any thread.
    virtual std::string machineGuid() { return {}; }
    virtual bool systemVolumeSerial(uint32_t& serial) {
        (void)serial;
        return false;
    }

    // Opens `file` for reading with writing and deleting (renaming included) shared with nobody,
    // so that its bytes and its name stay as they are until releaseFileHold; others may still
    // read and run it. Null when it cannot be held (missing, or open for writing elsewhere), and
    // where the platform cannot deny such sharing. Any thread.
    virtual FileHold holdFile(const std::filesystem::path& file) {
        (void)file;
        return nullptr;
    }
    virtual void releaseFileHold(FileHold hold) { (void)hold; }

    // Authenticode verification of `file`. Any thread.
    virtual TrustVerdict verifyTrust(const std::filesystem::path& file) {
        (void)file;
        return {};
    }

    // The full path of the plug-in's own module file (found by an address inside its code, its
    // reference count unchanged); empty when it cannot be obtained. Any thread.
    virtual std::string pluginModulePath() { return {}; }
    // The full path of the host program's executable; empty when unknown. Any thread.
    virtual std::string hostProgramPath() { return {}; }

    // The absolute path of the program file `fileName` in the first absolute folder of the PATH
    // variable that holds it; relative entries (the current folder among them) are never searched,
    // so a file planted in the host's working folder is never started. Empty when none has it.
    // Any thread.
    virtual std::string findProgram(const std::string& fileName) {
        (void)fileName;
        return {};
    }

    // Takes a reference on the plug-in's own module (null when none could be taken), and
    // releases one that a started thread did not take over. Any thread.
    virtual ModuleReference acquirePluginModule() { return nullptr; }
    virtual void releasePluginModule(ModuleReference module) { (void)module; }

    // Runs body(argument) on a new thread. On success the thread owns `module`: it releases it as
    // its very last act, in one call with its own exit, because the release may unload the code
    // the thread runs. False when no thread could be started (the caller still owns `module`
    // and `argument`). Any thread.
    virtual bool startThread(void (*body)(void*), void* argument, ModuleReference module) = 0;
};

// The process-wide services: the installed ones, else the platform's own. Any thread; install
// only while no other thread uses them (module load, test set-up).
OsServices& osServices();
// Installs `services` (null: back to the platform's own); returns what was installed before.
OsServices* installOsServices(OsServices* services);
// The platform's own implementation (Windows, or the portable one natively).
OsServices& platformOsServices();

// The maker's data folder "OrvaneAudio" in the application-data folder, and its settings file
// "settings.ini"; both empty when the application-data folder cannot be resolved. Any thread.
std::filesystem::path makerDataFolder();
std::filesystem::path settingsFilePath();

// The developer opt-in: section "Developer", key "DeveloperMode" of settings.ini, 1 for on,
// off when missing, 0 or anything else. Files under the developer's scratch folder are consulted
// only while it is on. Read afresh at every call. Any thread.
bool developerModeEnabled();

// The search behind findProgram: `pathList` split at `separator`, each entry unquoted, relative
// entries skipped. UTF-8 in and out. Any thread.
std::string findProgramOnPath(const std::string& pathList, char separator, const std::string& fileName);

// Makes `file` only when nothing of that name exists yet (one atomic step, so two writers racing
// for a name never share it) and writes `bytes` into it. Exists when the name was taken; Failed
// when the file could not be made or written completely (a file made but not filled is removed).
// Any thread.
enum class NewFile { Written, Exists, Failed };
NewFile createNewFile(const std::filesystem::path& file, const std::string& bytes);

} // namespace zephyl
