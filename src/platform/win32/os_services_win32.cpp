// The OS services on Win32: the profile functions, MessageBoxW, ShellExecuteW, CreateProcessW,
// the clipboard, the MachineGuid value and the system volume's serial number, WinVerifyTrust
// with the signer's name and subject read from the verified chain, file holds that deny
// writing and deleting, module references by code address and threads
// that release their module reference as they exit.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "platform/win32/feedback_win32.h"
#include "platform/win32/wide_text.h"
#include "services/os_services.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zephyl {

namespace {

// An address inside this module's code, for the by-address module queries.
void moduleAnchor() {}

HMODULE moduleByAddress(DWORD extraFlags) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | extraFlags,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&moduleAnchor)), &module))
        return nullptr;
    return module;
}

std::string moduleFileName(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {}; // a truncated path names some other file
    return win32::narrowFromWide(std::wstring(buffer, n));
}

// The signing certificate of a verified file's chain, or null.
PCCERT_CONTEXT signerCertificate(HANDLE stateData) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    if (!provider) return nullptr;
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer) return nullptr;
    CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, 0);
    return cert ? cert->pCert : nullptr;
}

std::string displayNameOf(PCCERT_CONTEXT cert) {
    const DWORD n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (n <= 1) return {};
    std::vector<wchar_t> name(n);
    CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), n);
    return win32::narrowFromWide(std::wstring(name.data()));
}

// The subject in X.500 text, values with separators quoted, so that no value can pose as
// another attribute.
std::string subjectOf(PCCERT_CONTEXT cert) {
    CERT_NAME_BLOB* subject = &cert->pCertInfo->Subject;
    const DWORD type = CERT_X500_NAME_STR;
    const DWORD n = CertNameToStrW(X509_ASN_ENCODING, subject, type, nullptr, 0);
    if (n <= 1) return {};
    std::vector<wchar_t> text(n);
    CertNameToStrW(X509_ASN_ENCODING, subject, type, text.data(), n);
    return win32::narrowFromWide(std::wstring(text.data()));
}

struct ThreadStart {
    void (*body)(void*);
    void* argument;
    HMODULE module;
};

DWORD WINAPI threadTrampoline(LPVOID raw) {
    const ThreadStart start = *static_cast<ThreadStart*>(raw);
    delete static_cast<ThreadStart*>(raw);
    try {
        start.body(start.argument);
    } catch (...) {
        // Nothing may unwind out of a thread; the body owns its own error handling.
    }
    // The release may unload the code this function lives in, so it must not return into it.
    if (start.module) FreeLibraryAndExitThread(start.module, 0);
    return 0;
}

class Win32OsServices : public OsServices {
  public:
    // APPDATA from the environment first, as the crash vault and the host shield find the same
    // folder (and tests point it elsewhere); the shell's folder query when it is unset.
    std::filesystem::path appDataFolder() override {
        wchar_t buffer[MAX_PATH];
        const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, MAX_PATH);
        if (n > 0 && n < MAX_PATH) return std::filesystem::path(std::wstring(buffer, n));
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)) &&
            buffer[0])
            return std::filesystem::path(std::wstring(buffer));
        return {};
    }

    std::string profileString(const std::filesystem::path& file, const std::string& section,
                              const std::string& key, const std::string& fallback, size_t maxChars) override {
        std::vector<wchar_t> buffer(maxChars + 1);
        const std::wstring wsection = win32::wideFromNarrow(section);
        const std::wstring wkey = win32::wideFromNarrow(key);
        const std::wstring wfallback = win32::wideFromNarrow(fallback);
        const DWORD n =
            GetPrivateProfileStringW(wsection.c_str(), wkey.c_str(), wfallback.c_str(), buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.wstring().c_str());
        return win32::narrowFromWide(std::wstring(buffer.data(), n));
    }

    bool writeProfileString(const std::filesystem::path& file, const std::string& section,
                            const std::string& key, const std::string& value) override {
        if (file.empty() || section.empty() || key.empty()) return false;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        return WritePrivateProfileStringW(win32::wideFromNarrow(section).c_str(), win32::wideFromNarrow(key).c_str(),
                                          win32::wideFromNarrow(value).c_str(), file.wstring().c_str()) != 0;
    }

    int profileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                   int fallback) override {
        return static_cast<int>(GetPrivateProfileIntW(win32::wideFromNarrow(section).c_str(),
                                                      win32::wideFromNarrow(key).c_str(), fallback,
                                                      file.wstring().c_str()));
    }

    int messageBox(void* owner, const std::string& text, const std::string& title, unsigned style) override {
        const int answer = MessageBoxW(static_cast<HWND>(owner), win32::wideFromNarrow(text).c_str(),
                                       win32::wideFromNarrow(title).c_str(), style);
        return answer == 0 ? msgbox::kAnswerCancel : answer;
    }

    bool shellExecute(void* owner, const std::string& verb, const std::string& file,
                      const std::string& parameters) override {
        const std::wstring wverb = win32::wideFromNarrow(verb);
        const std::wstring wfile = win32::wideFromNarrow(file);
        const std::wstring wparameters = win32::wideFromNarrow(parameters);
        const HINSTANCE result =
            ShellExecuteW(static_cast<HWND>(owner), wverb.c_str(), wfile.c_str(),
                          wparameters.empty() ? nullptr : wparameters.c_str(), nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(result) > 32;
    }

    bool startDetachedProcess(const std::string& commandLine) override {
        std::wstring line = win32::wideFromNarrow(commandLine); // CreateProcessW may write into it
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
            return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }

    bool copyTextToClipboard(void* owner, const std::string& text) override {
        return win32::copyTextToClipboard(static_cast<HWND>(owner), text);
    }

    std::string machineGuid() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                          &key) != ERROR_SUCCESS)
            return {};
        char value[128] = {};
        DWORD size = sizeof(value) - 1; // room for a terminator the registry may not have stored
        DWORD type = 0;
        const LONG status =
            RegQueryValueExA(key, "MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS || type != REG_SZ) return {};
        return std::string(value);
    }

    bool systemVolumeSerial(uint32_t& serial) override {
        DWORD number = 0;
        if (!GetVolumeInformationA("C:\\", nullptr, 0, &number, nullptr, nullptr, nullptr, 0)) return false;
        serial = number;
        return true;
    }

    TrustVerdict verifyTrust(const std::filesystem::path& file) override {
        const std::wstring path = file.wstring();
        WINTRUST_FILE_INFO fileInfo{};
        fileInfo.cbStruct = sizeof(fileInfo);
        fileInfo.pcwszFilePath = path.c_str();
        WINTRUST_DATA data{};
        data.cbStruct = sizeof(data);
        data.dwUIChoice = WTD_UI_NONE;
        data.fdwRevocationChecks = WTD_REVOKE_NONE;
        data.dwUnionChoice = WTD_CHOICE_FILE;
        data.pFile = &fileInfo;
        data.dwStateAction = WTD_STATEACTION_VERIFY;
        GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
        TrustVerdict verdict;
        const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        if (status == ERROR_SUCCESS) {
            verdict.verified = true;
            if (PCCERT_CONTEXT cert = signerCertificate(data.hWVTStateData)) {
                verdict.signerName = displayNameOf(cert);
                verdict.signerSubject = subjectOf(cert);
            }
        }
        data.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
        return verdict;
    }

    FileHold holdFile(const std::filesystem::path& file) override {
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

    void releaseFileHold(FileHold hold) override {
        if (hold) CloseHandle(static_cast<HANDLE>(hold));
    }

    std::string pluginModulePath() override {
        const HMODULE module = moduleByAddress(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
        return module ? moduleFileName(module) : std::string();
    }

    std::string hostProgramPath() override { return moduleFileName(nullptr); }

    std::string findProgram(const std::string& fileName) override {
        const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        if (size == 0) return {};
        std::vector<wchar_t> buffer(size);
        const DWORD n = GetEnvironmentVariableW(L"PATH", buffer.data(), size);
        if (n == 0 || n >= size) return {};
        return findProgramOnPath(win32::narrowFromWide(std::wstring(buffer.data(), n)), ';', fileName);
    }

    ModuleReference acquirePluginModule() override { return moduleByAddress(0); }

    void releasePluginModule(ModuleReference module) override {
        if (module) FreeLibrary(static_cast<HMODULE>(module));
    }

    bool startThread(void (*body)(void*), void* argument, ModuleReference module) override {
        auto* start = new (std::nothrow) ThreadStart{body, argument, static_cast<HMODULE>(module)};
        if (!start) return false;
        const HANDLE thread = CreateThread(nullptr, 0, threadTrampoline, start, 0, nullptr);
        if (!thread) {
            delete start;
            return false;
        }
        CloseHandle(thread);
        return true;
    }
};

} // namespace

// Made when the module loads rather than on first use, so that first use takes no run-time
// once-guard: a host that loads and unloads the module a thousand times while scanning must get
// every thread-local slot and handle back.
Win32OsServices gServices;

OsServices& platformOsServices() {
    return gServices;
}

NewFile createNewFile(const std::filesystem::path& file, const std::string& bytes) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFile::Exists : NewFile::Failed;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) break;
        done += wrote;
    }
    const bool closed = CloseHandle(handle) != 0;
    if (done == bytes.size() && closed) return NewFile::Written;
    DeleteFileW(file.c_str());
    return NewFile::Failed;
}

} // namespace zephyl
