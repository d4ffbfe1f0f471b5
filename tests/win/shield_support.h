#pragma once
// Helpers shared by the host-shield and crash-vault tests under wine: a private APPDATA folder
// for the test process and file reading.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "protection/fault_injection.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace shieldtest {

// Every fault kind the test DLL can provoke, with the exception text its log record must carry.
struct ProvokedFault {
    zephyl::FaultKind kind;
    const char* exception;
};
inline constexpr ProvokedFault kProvokedFaults[] = {
    {zephyl::FaultKind::accessViolation, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {zephyl::FaultKind::integerDivideByZero, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {zephyl::FaultKind::illegalInstruction, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {zephyl::FaultKind::stackOverflow, "0xC00000FD (STACK_OVERFLOW)"},
    {zephyl::FaultKind::floatingPointTrap, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {zephyl::FaultKind::cppException, "0xE06D7363 (CPP_EXCEPTION)"},
};

// A fresh, empty APPDATA folder for the current process, removed when the object goes.
class TempAppData {
  public:
    TempAppData() {
        static int counter = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::filesystem::path(temp) / (L"zephyl-appdata-" + std::to_wstring(GetCurrentProcessId()) +
                                              L"-" + std::to_wstring(counter++));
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

    std::filesystem::path shieldLog() const {
        return root / "OrvaneAudio" / "CrashReports" / "host_shield_log.txt";
    }
    std::filesystem::path vaultFolder() const { return root / "OrvaneAudio" / "CrashVault"; }

    std::filesystem::path root;
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of a text-mode file without their CR LF.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace shieldtest
