// Fuzz target for the VST3 state readers: any bytes a host's stream may hand the component
// (setState), the controller (setComponentState) or the controller's own state (setState), in
// pieces of any size. No reader may crash or read past what the stream gave, and a state each
// object accepted must settle: its saved text loads into the other object and saves the same.

#include "formats/vst3/vst3_plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zephyl;
using namespace zephyl::vst3;

namespace {
// A read-only stream that hands out at most `piece` bytes per read, or fails after `failAt`.
struct PieceStream {
    const void* table;
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    size_t piece = 1;
    size_t failAt = SIZE_MAX;
    std::string written;
};
PieceStream* streamOf(void* self) { return static_cast<PieceStream*>(self); }
v3_result V3_API query(void*, const v3_tuid, void** obj) {
    if (obj) *obj = nullptr;
    return V3_NO_INTERFACE;
}
uint32_t V3_API count(void*) { return 1; }
v3_result V3_API readPiece(void* self, void* buffer, int32_t bytes, int32_t* done) {
    PieceStream* s = streamOf(self);
    if (s->position >= s->failAt) return V3_FALSE;
    const size_t n = std::min({static_cast<size_t>(std::max(bytes, 0)), s->piece, s->size - s->position});
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    if (done) *done = static_cast<int32_t>(n);
    return V3_OK;
}
v3_result V3_API writeAll(void* self, void* buffer, int32_t bytes, int32_t* done) {
    streamOf(self)->written.append(static_cast<const char*>(buffer), static_cast<size_t>(bytes));
    if (done) *done = bytes;
    return V3_OK;
}
v3_result V3_API seek(void*, int64_t, int32_t, int64_t*) { return V3_NOT_IMPLEMENTED; }
v3_result V3_API tell(void* self, int64_t* pos) {
    if (pos) *pos = static_cast<int64_t>(streamOf(self)->position);
    return V3_OK;
}
const Table<v3_bstream> kStreamTable{{query, count, count}, {readPiece, writeAll, seek, tell}};

PieceStream stream(const uint8_t* data, size_t size, size_t piece, size_t failAt) {
    return PieceStream{&kStreamTable, data, size, 0, piece, failAt, {}};
}
v3_bstream** asStream(PieceStream& s) { return reinterpret_cast<v3_bstream**>(&s); }

template <typename T> const T& base(void* face) {
    struct WithBase : v3_funknown {
        v3_plugin_base base;
        T api;
    };
    return (*static_cast<WithBase* const*>(face))->api;
}

std::string saved(void* face, bool component) {
    PieceStream out = stream(nullptr, 0, 1, SIZE_MAX);
    const v3_result r = component ? base<v3_component>(face).get_state(face, asStream(out))
                                  : base<v3_edit_controller>(face).get_state(face, asStream(out));
    if (r != V3_OK) std::abort();
    return out.written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes shape the stream: the piece size and where it fails.
    const size_t piece = 1 + data[0] % 64;
    const size_t failAt = data[1] < 32 ? data[1] * 8u : SIZE_MAX;
    data += 2;
    size -= 2;

    static Vst3Component* const component = new Vst3Component();
    static Vst3Controller* const controller = new Vst3Controller();
    static Vst3Controller* const second = new Vst3Controller();
    void* componentFace = &component->componentFace;
    void* controllerFace = &controller->controllerFace;
    void* secondFace = &second->controllerFace;
    component->core.setProgram(0);

    PieceStream a = stream(data, size, piece, failAt);
    const bool componentTook = base<v3_component>(componentFace).set_state(componentFace, asStream(a)) == V3_OK;
    PieceStream b = stream(data, size, piece, failAt);
    base<v3_edit_controller>(controllerFace).set_component_state(controllerFace, asStream(b));
    PieceStream c = stream(data, size, piece, failAt);
    const bool controllerTook = base<v3_edit_controller>(controllerFace).set_state(controllerFace, asStream(c)) == V3_OK;

    // Whatever the controller holds now is clean and saves into a text it reads again.
    for (v3_param_id id = 0; id < static_cast<v3_param_id>(kParamCount); ++id) {
        const double v = controller->normalised(id);
        if (!(v >= 0.0 && v <= 1.0)) std::abort();
    }
    for (bool fromComponent : {true, false}) {
        if (fromComponent ? !componentTook : !controllerTook) continue;
        const std::string text = saved(fromComponent ? componentFace : controllerFace, fromComponent);
        PieceStream again = stream(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 4096, SIZE_MAX);
        if (base<v3_edit_controller>(secondFace).set_state(secondFace, asStream(again)) != V3_OK) std::abort();
        if (saved(secondFace, false) != text) std::abort();
    }
    return 0;
}
