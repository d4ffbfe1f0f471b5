// Fuzz target for the state-chunk reader: any bytes a host or a damaged project file may hand
// over. The reader must stay inside the given buffer, never crash, and every text it accepts
// must settle after one write: write, read into a fresh instance, write again gives the same text.

#include "core/plugin_core.h"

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

    static PluginCore* const first = new PluginCore();
    static PluginCore* const second = new PluginCore();
    first->setProgram(0);
    if (!first->loadState(exact.get(), size)) return 0;
    // Every stored value is a clean one in 0..1, whatever bits the text held.
    for (int i = 0; i < kNumParams; ++i) {
        const float v = first->parameter(i);
        if (!(v >= 0.0f && v <= 1.0f) || (v != 0.0f && v < 1.17549435e-38f)) std::abort();
    }

    const std::string text = first->saveState();
    second->setProgram(0);
    if (!second->loadState(text.data(), text.size())) std::abort();
    if (second->saveState() != text) std::abort();
    return 0;
}
