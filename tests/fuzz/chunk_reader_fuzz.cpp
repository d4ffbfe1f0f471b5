// Fuzz target for the state-chunk reader: any bytes a host or a damaged project file may hand
// over. The reader must stay inside the given buffer, never crash, and every text it accepts
// must settle after one write: write, read into a fresh instance, write again gives the same text.

#include "plugin/plugin_instance.h"
#include "plugin/state_chunk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace zephyl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that reading one byte past the end is caught by AddressSanitizer.
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);

    static PluginInstance* const first = new PluginInstance();
    static PluginInstance* const second = new PluginInstance();
    setProgram(*first, 0);
    if (!readStateChunk(*first, exact.get(), size)) return 0;

    const std::string text = writeStateChunk(*first);
    setProgram(*second, 0);
    if (!readStateChunk(*second, text.data(), text.size())) std::abort();
    if (writeStateChunk(*second) != text) std::abort();
    return 0;
}
