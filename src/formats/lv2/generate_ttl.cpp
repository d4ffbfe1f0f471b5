// Writes the LV2 bundle's Turtle files into a folder: generate_ttl OUT_DIR BINARY_NAME. The build
// runs it after each change of the tables, so the ports and presets always match the binary.

#include "formats/lv2/ttl_writer.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "generate_ttl: cannot write %s\n", path.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_ttl OUT_DIR BINARY_NAME\n");
        return 2;
    }
    using namespace zephyl::lv2;
    const std::string dir = argv[1];
    const bool ok = writeFile(dir + "/manifest.ttl", manifestTtl(argv[2])) &&
                    writeFile(dir + "/" + kPluginTtlName, pluginTtl()) &&
                    writeFile(dir + "/" + kPresetsTtlName, presetsTtl());
    return ok ? 0 : 1;
}
