// Windows implementation of the protection services (see protection/protection_os.h).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "protection/protection_os.h"

#include <cwchar>

namespace zephyl {

namespace {
constexpr DWORD kPathChars = 260;
wchar_t gAppData[kPathChars];
wchar_t gFolder[kPathChars];
wchar_t gFile[kPathChars];

bool appendTo(wchar_t* buffer, const wchar_t* text) {
    const size_t used = std::wcslen(buffer);
    const size_t add = std::wcslen(text);
    if (used + add + 1 > kPathChars) return false;
    std::wmemcpy(buffer + used, text, add + 1);
    return true;
}

// The value of APPDATA in buffer; false when unset, empty or longer than the buffer.
bool readAppData(wchar_t* buffer) {
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer, kPathChars);
    return n > 0 && n < kPathChars;
}
} // namespace

std::FILE* openShieldLog() {
    if (!readAppData(gAppData)) return nullptr;
    gFolder[0] = L'\0';
    if (!appendTo(gFolder, gAppData) || !appendTo(gFolder, L"\\OrvaneAudio")) return nullptr;
    CreateDirectoryW(gFolder, nullptr);
    if (!appendTo(gFolder, L"\\CrashReports")) return nullptr;
    CreateDirectoryW(gFolder, nullptr);
    gFile[0] = L'\0';
    if (!appendTo(gFile, gFolder) || !appendTo(gFile, L"\\host_shield_log.txt")) return nullptr;
    return _wfopen(gFile, L"at");
}

std::tm localTimeNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::tm local{};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    local.tm_wday = now.wDayOfWeek;
    local.tm_isdst = -1;
    return local;
}

uint32_t currentThreadId() {
    return GetCurrentThreadId();
}

uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

std::filesystem::path appDataFolder() {
    wchar_t buffer[kPathChars];
    if (!readAppData(buffer)) return {};
    return std::filesystem::path(buffer);
}

bool writeFileDurably(const std::filesystem::path& file, const std::string& bytes) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD want = left > (1u << 20) ? (1u << 20) : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes.data() + done, want, &wrote, nullptr) || wrote == 0) break;
        done += wrote;
    }
    // The rename that publishes this file is written through; its data must be on the disk first.
    const bool flushed = done == bytes.size() && FlushFileBuffers(handle);
    return CloseHandle(handle) && flushed;
}

bool readFileShared(const std::filesystem::path& file, std::string& out) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    out.clear();
    char buffer[65536];
    bool good = true;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &read, nullptr)) {
            good = false;
            break;
        }
        if (read == 0) break;
        out.append(buffer, read);
    }
    CloseHandle(handle);
    return good;
}

bool replaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Another instance reading the vault at this moment holds it open without delete sharing and
    // makes the replace fail for a moment; a few quick retries ride that out.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
        Sleep(1);
    }
    return false;
}

} // namespace zephyl
