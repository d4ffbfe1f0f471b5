// Fuzz target for the CLAP state load: any bytes a host's stream may deliver, in pieces of any
// size. The first byte chooses how many bytes each read returns (1..256), so short reads split
// the text anywhere. Loading never crashes; every state it accepts settles after one save: save,
// load into a fresh instance through the same kind of stream, save again gives the same bytes.

#include "formats/clap/clap_instance.h"

#include <clap/entry.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    size_t step;
};

int64_t readPiece(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* b = static_cast<Bytes*>(stream->ctx);
    const size_t n = std::min<size_t>({static_cast<size_t>(size), b->step, b->size - b->at});
    if (n) std::memcpy(buffer, b->data + b->at, n);
    b->at += n;
    return static_cast<int64_t>(n);
}

int64_t writeAll(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    static_cast<std::string*>(stream->ctx)->append(static_cast<const char*>(buffer), size);
    return static_cast<int64_t>(size);
}

bool load(const clap_plugin_t* plugin, const clap_plugin_state_t* state, const uint8_t* data, size_t size, size_t step) {
    Bytes bytes{data, size, 0, step};
    clap_istream_t in{&bytes, readPiece};
    return state->load(plugin, &in);
}

std::string save(const clap_plugin_t* plugin, const clap_plugin_state_t* state) {
    std::string text;
    clap_ostream_t out{&text, writeAll};
    if (!state->save(plugin, &out)) std::abort();
    return text;
}

const clap_plugin_t* makePlugin(const clap_host_t* host) {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_t* plugin = factory->create_plugin(factory, host, "com.orvaneaudio.zephyl");
    if (!plugin || !plugin->init(plugin)) std::abort();
    return plugin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const clap_host_t host{CLAP_VERSION_INIT, nullptr, "fuzz", "", "", "1",
                                  [](const clap_host_t*, const char*) -> const void* { return nullptr; },
                                  [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};
    const size_t step = static_cast<size_t>(data[0]) + 1;
    const clap_plugin_t* first = makePlugin(&host);
    const clap_plugin_t* second = makePlugin(&host);
    const auto* state = static_cast<const clap_plugin_state_t*>(first->get_extension(first, CLAP_EXT_STATE));
    if (load(first, state, data + 1, size - 1, step)) {
        const std::string text = save(first, state);
        if (!load(second, state, reinterpret_cast<const uint8_t*>(text.data()), text.size(), step)) std::abort();
        if (save(second, state) != text) std::abort();
    }
    first->destroy(first);
    second->destroy(second);
    return 0;
}
