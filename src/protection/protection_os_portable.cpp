// POSIX implementation of the protection services for the native build and its tests.
// The Windows build compiles src/platform/win32/protection_os_win32.cpp instead.

#include "protection/protection_os.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zephyl {

namespace {
constexpr size_t kPathChars = 260;
char gAppData[kPathChars];
char gFolder[kPathChars];
char gFile[kPathChars];

// Appends text to a static buffer; false when it would not fit.
bool appendTo(char* buffer, const char* text) {
    const size_t used = std::strlen(buffer);
    const size_t add = std::strlen(text);
    if (used + add + 1 > kPathChars) return false;
    std::memcpy(buffer + used, text, add + 1);
    return true;
}
} // namespace

std::FILE* openShieldLog() {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData) return nullptr;
    gAppData[0] = '\0';
    if (!appendTo(gAppData, appData)) return nullptr;
    gFolder[0] = '\0';
    if (!appendTo(gFolder, gAppData) || !appendTo(gFolder, "/OrvaneAudio")) return nullptr;
    mkdir(gFolder, 0755);
    if (!appendTo(gFolder, "/CrashReports")) return nullptr;
    mkdir(gFolder, 0755);
    gFile[0] = '\0';
    if (!appendTo(gFile, gFolder) || !appendTo(gFile, "/host_shield_log.txt")) return nullptr;
    return std::fopen(gFile, "a");
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

uint32_t currentThreadId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

uint32_t currentProcessId() {
    return static_cast<uint32_t>(getpid());
}

std::filesystem::path appDataFolder() {
    const char* appData = std::getenv("APPDATA");
    if (!appData || !*appData || std::strlen(appData) >= kPathChars) return {};
    return std::filesystem::path(appData);
}

bool replaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    // Push the new content to the disk before the rename publishes it, so a power cut cannot
    // publish a name whose data never arrived.
    const int fd = open(source.c_str(), O_RDONLY);
    if (fd < 0) return false;
    fsync(fd);
    close(fd);
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return !error;
}

} // namespace zephyl
