// The LV2 state restore on arbitrary property values: the value's bytes, its size with or
// without a terminating zero and its type come from the input. A restore never crashes, a
// render after it stays finite, and whatever state it left saves a text a fresh core reads.

#include "core/plugin_core.h"
#include "formats/lv2/lv2_plugin.h"
#include "formats/lv2/lv2_ports.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// Lives for the whole process, so a URI keeps its number from one input to the next.
std::map<std::string, LV2_URID> ids;
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    // The size is read before the insertion, so the first URI gets 1, the second 2, and a repeated
    // one its old number; 0 is never given out, as LV2 reserves it.
    return ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}
LV2_URID_Map urid{nullptr, mapUri};
const LV2_Feature mapFeature{LV2_URID__map, &urid};

// Borrows the fuzzer's bytes without owning them; it must outlive the restore call that reads it.
struct Property {
    const uint8_t* data;
    size_t size;
    LV2_URID type;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LV2_Descriptor& d = zephyl::lv2::pluginDescriptor();
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    LV2_Handle h = d.instantiate(&d, 48000.0, "", features);
    if (!h) std::abort();
    const auto* state = static_cast<const LV2_State_Interface*>(d.extension_data(LV2_STATE__interface));
    const uint8_t selector = size > 0 ? data[0] : 0;
    const LV2_URID types[] = {mapUri(nullptr, LV2_ATOM__String), mapUri(nullptr, LV2_ATOM__Chunk),
                              mapUri(nullptr, LV2_ATOM__Int)};
    // The first byte picks only the type and the rest is the value: 4 % 3 = 1 gives Chunk. Empty
    // input becomes a zero-length String.
    Property prop{size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0, types[selector % 3]};
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* s, uint32_t* t, uint32_t* f) -> const void* {
        const auto* p = static_cast<const Property*>(handle);
        // Null tells the plug-in that the property was not stored.
        if (key != mapUri(nullptr, zephyl::lv2::kStateChunkUri)) return nullptr;
        *s = p->size;
        *t = p->type;
        *f = LV2_STATE_IS_POD;
        // Points straight into the input with no zero appended, so the reader has only the size to
        // stop at.
        return p->data;
    };
    // The status is ignored because refusing a value is a valid outcome; the checks below run
    // either way.
    state->restore(h, retrieve, &prop, 0, nullptr);

    std::vector<float> controls(zephyl::kNumParams, 0.5f), in(64, 0.1f), outL(64), outR(64);
    for (uint32_t i = 0; i < zephyl::kNumParams; ++i) d.connect_port(h, i, &controls[i]);
    d.connect_port(h, zephyl::lv2::kAudioInL, in.data());
    d.connect_port(h, zephyl::lv2::kAudioInR, in.data());
    d.connect_port(h, zephyl::lv2::kAudioOutL, outL.data());
    d.connect_port(h, zephyl::lv2::kAudioOutR, outR.data());
    d.activate(h);
    d.run(h, 64);
    for (size_t i = 0; i < 64; ++i)
        if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) std::abort();

    std::string saved;
    const auto store = [](LV2_State_Handle handle, uint32_t, const void* value, size_t s, uint32_t, uint32_t) {
        // Drops the last byte as the terminating zero, so a size of 5 keeps 4 characters; the test
        // for 0 stops the subtraction from wrapping.
        static_cast<std::string*>(handle)->assign(static_cast<const char*>(value), s ? s - 1 : 0);
        return LV2_STATE_SUCCESS;
    };
    if (state->save(h, store, &saved, 0, nullptr) != LV2_STATE_SUCCESS) std::abort();
    auto core = std::make_unique<zephyl::PluginCore>();
    // Only acceptance is checked here, not that the text stays the same.
    if (!core->loadState(saved.data(), saved.size())) std::abort();
    d.deactivate(h);
    d.cleanup(h);
    return 0;
}
