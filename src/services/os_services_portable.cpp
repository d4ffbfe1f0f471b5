// The native implementation of the OS services: APPDATA from the environment, a small reader of
// profile files that follows the platform's rules (sections and keys without regard to case,
// values trimmed, the first match wins), and std::thread for background work. What only Windows
// can do keeps the interface's neutral answers.
#include "services/os_services.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h> // the Windows benchmarks build this file too
#else
#include <unistd.h>
#endif

namespace zephyl {

namespace {

// Narrows the range [a, b) from both ends; text of nothing but white space ends with a == b and
// gives an empty string. The casts matter because std::isspace is undefined for negative char
// values.
std::string trimmed(const std::string& s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Scans line by line and returns at the first matching key inside a matching section, so later
// duplicates have no effect. A section that appears twice is searched in both places. A key with
// nothing after "=" gives an empty string, which callers can tell from a missing key (nullopt).
std::optional<std::string> readProfileValue(const std::filesystem::path& file, const std::string& section,
                                            const std::string& key) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // For "[ Developer ]" the text between the brackets is trimmed to "Developer" before
            // comparing. A header without "]" ends the current section and matches none.
            inSection = close != std::string::npos && sameText(trimmed(t.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = t.find('=');
        // Only the first "=" separates, so "url=a?b=c" has the value "a?b=c".
        if (eq == std::string::npos || !sameText(trimmed(t.substr(0, eq)), key)) continue;
        std::string value = trimmed(t.substr(eq + 1));
        // One pair of quotes is removed after trimming, so blanks inside the quotes survive. The
        // length check keeps a lone quote character from counting as both ends of a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

// The file's lines with `key` of `section` set to `value`: the first matching line replaced,
// else the line added at the section's end, else a new section at the file's end.
std::string withProfileValue(std::istream& in, const std::string& section, const std::string& key,
                             const std::string& value) {
    std::string out;
    std::string line;
    bool inSection = false;
    bool done = false;
    bool sawSection = false;
    const std::string entry = key + "=" + value + "\n";
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        if (!done && !t.empty() && t[0] == '[') {
            if (inSection) {
                out += entry; // the section ends without the key
                done = true;
            }
            const size_t close = t.find(']');
            inSection = close != std::string::npos && sameText(trimmed(t.substr(1, close - 1)), section);
            sawSection = sawSection || inSection;
        } else if (!done && inSection) {
            const size_t eq = t.find('=');
            if (!t.empty() && t[0] != ';' && eq != std::string::npos && sameText(trimmed(t.substr(0, eq)), key)) {
                out += entry;
                done = true;
                continue;
            }
        }
        out += line + "\n";
    }
    if (!done) {
        if (!sawSection) out += "[" + section + "]\n";
        out += entry;
    }
    return out;
}

class PortableOsServices : public OsServices {
  public:
    std::filesystem::path appDataFolder() override {
        const char* value = std::getenv("APPDATA");
        if (!value || !*value) return {};
        return value;
    }

    std::filesystem::path userDataFolder() override {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg && *xdg == '/') return xdg; // a relative value is to be ignored
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        return std::filesystem::path(home) / ".local" / "share";
    }

    std::string profileString(const std::filesystem::path& file, const std::string& section,
                              const std::string& key, const std::string& fallback, size_t maxChars) override {
        std::optional<std::string> value = readProfileValue(file, section, key);
        // The length limit below applies to the fallback as well as to a value from the file.
        std::string result = value ? *value : fallback;
        if (result.size() > maxChars) result.resize(maxChars);
        return result;
    }

    int profileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                   int fallback) override {
        std::optional<std::string> value = readProfileValue(file, section, key);
        // The fallback stands only for a missing value; one that is present but has no leading
        // digits, such as "on" or an empty one, reads as 0.
        if (!value) return fallback;
        const std::string& v = *value;
        size_t i = 0;
        const bool negative = i < v.size() && v[i] == '-';
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        long long n = 0;
        // Stops at the first character that is not a digit: "-12abc" gives -12. The bound on n
        // ends the loop long before a long string of digits could overflow long long.
        for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 0x7FFFFFFF; ++i)
            n = n * 10 + (v[i] - '0');
        return static_cast<int>(negative ? -n : n);
    }

    bool writeProfileString(const std::filesystem::path& file, const std::string& section,
                            const std::string& key, const std::string& value) override {
        if (file.empty() || section.empty() || key.empty()) return false;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string text;
        {
            std::ifstream in(file);
            std::istringstream none;
            text = in ? withProfileValue(in, section, key, value) : withProfileValue(none, section, key, value);
        }
        // Written beside and moved over, so a reader never sees half a file.
        const std::filesystem::path temporary = file.string() + ".new";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush()) {
                std::filesystem::remove(temporary, ec);
                return false;
            }
        }
        std::filesystem::rename(temporary, file, ec);
        if (ec) std::filesystem::remove(temporary, ec);
        return !ec;
    }

    std::string findProgram(const std::string& fileName) override {
        const char* path = std::getenv("PATH");
        return path ? findProgramOnPath(path, ':', fileName) : std::string();
    }

    // The module reference is ignored: this class keeps the interface's default
    // acquirePluginModule, which hands out null, so there is nothing to release.
    bool startThread(void (*body)(void*), void* argument, ModuleReference) override {
        try {
            // Detached at once, because destroying a thread object that is still joinable ends the
            // process. A failed start throws, and the catch turns that into false.
            std::thread(body, argument).detach();
            return true;
        } catch (...) {
            return false;
        }
    }
};

} // namespace

OsServices& platformOsServices() {
    static PortableOsServices services;
    return services;
}

NewFile createNewFile(const std::filesystem::path& file, const std::string& bytes) {
#ifdef _WIN32
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0600);
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0) return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done == bytes.size() && closed) return NewFile::Written;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return NewFile::Failed;
}

} // namespace zephyl
