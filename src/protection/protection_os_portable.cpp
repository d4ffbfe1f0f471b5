// POSIX implementation of the protection services for the native build and its tests.
// The Windows build compiles src/platform/win32/protection_os_win32.cpp instead.

#include "protection/protection_os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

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

bool writeFileDurably(const std::filesystem::path& file, const std::string& bytes) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool synced = done == bytes.size() && fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

bool readFileShared(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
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
