#pragma once
// Small harness shared by the host-shield and crash-vault tests under wine: checks that count
// failures, a crash filter (a crashed test under wine may otherwise exit 0), a private APPDATA
// folder and file helpers.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace shieldtest {

inline int& failures() {
    static int count = 0;
    return count;
}

#define SHIELD_CHECK(condition, ...)                                                                            \
    do {                                                                                                        \
        if (!(condition)) {                                                                                     \
            ++shieldtest::failures();                                                                           \
            std::fprintf(stderr, "%s:%d: CHECK failed: %s  ", __FILE__, __LINE__, #condition);                  \
            std::fprintf(stderr, "" __VA_ARGS__);                                                               \
            std::fprintf(stderr, "\n");                                                                         \
        }                                                                                                       \
    } while (0)

inline LONG WINAPI crashFilter(EXCEPTION_POINTERS* pointers) {
    std::fprintf(stderr, "unhandled exception 0x%08lX: the test process crashed\n",
                 pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0ul);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

inline void installCrashFilter() { SetUnhandledExceptionFilter(crashFilter); }

// Runs one named test and reports it.
template <typename Test> void run(const char* name, Test test) {
    const int before = failures();
    test();
    std::printf("%s %s\n", failures() == before ? "[ OK ]" : "[FAIL]", name);
    std::fflush(stdout);
}

inline int finish() {
    std::printf(failures() == 0 ? "all checks passed\n" : "%d check(s) failed\n", failures());
    return failures() == 0 ? 0 : 1;
}

// A fresh, empty APPDATA folder for the current process, removed when the object goes.
class TempAppData {
public:
    explicit TempAppData(const wchar_t* leaf = L"zephyl-appdata") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::filesystem::path(temp) / (std::wstring(leaf) + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                              L"-" + std::to_wstring(counter()++));
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::create_directories(root);
        SetEnvironmentVariableW(L"APPDATA", root.c_str());
    }
    ~TempAppData() {
        SetEnvironmentVariableW(L"APPDATA", nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    std::filesystem::path shieldLog() const { return root / "OrvaneAudio" / "CrashReports" / "host_shield_log.txt"; }
    std::filesystem::path vaultFolder() const { return root / "OrvaneAudio" / "CrashVault"; }

    std::filesystem::path root;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace shieldtest
