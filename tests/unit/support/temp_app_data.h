#pragma once
// A private APPDATA folder for one test: created empty, named by the environment variable for
// the test's duration, removed afterwards together with everything the code under test wrote.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class TempAppData {
  public:
    TempAppData() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyl-appdata-XXXXXX").string();
        root = mkdtemp(pattern.data());
        setenv("APPDATA", root.c_str(), 1);
    }
    ~TempAppData() {
        unsetenv("APPDATA");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    std::filesystem::path shieldLog() const {
        return root / "OrvaneAudio" / "CrashReports" / "host_shield_log.txt";
    }
    std::filesystem::path vaultFolder() const { return root / "OrvaneAudio" / "CrashVault"; }

    static std::string readAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path root;
};
