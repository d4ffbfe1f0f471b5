#pragma once
// The VST3 interfaces this adapter implements and calls. The declarations are the pure-C set
// that the dpf-source package installs (included in place, never copied); this header adds the
// few facts they leave out, from the public format documentation.

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace zephyl::vst3 {

// Class categories of the factory's two classes.
constexpr const char* kAudioEffectCategory = "Audio Module Class";
constexpr const char* kControllerCategory = "Component Controller Class";
// Class cardinality "as many instances as the host likes"; factory flag "strings are UTF-16".
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr int32_t kFactoryUnicode = 1 << 4;
// get_tail_samples: the effect rings on for as long as its input keeps it going.
constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;
// Units: the root unit and "no parent".
constexpr int32_t kRootUnitId = 0;
constexpr int32_t kNoParentUnitId = -1;

// One interface of an object that implements several: the host's pointer points at `vtable`
// (the object's pointer to its table of functions), and `owner` leads back to the object.
template <typename Owner> struct Face {
    const void* vtable;
    Owner* owner;
};

template <typename Owner> Owner* ownerOf(void* self) {
    return self ? static_cast<Face<Owner>*>(self)->owner : nullptr;
}

// The table of an interface that derives from the unknown directly: its three functions, then
// the interface's own (the C declarations leave the first three out in C++).
template <typename Interface> struct Table : v3_funknown {
    Interface api;
};

// The reference count every face of an object shares (its member `refs`), and the three
// unknown functions of its tables: queries go to the owner's queryInterface; a release when
// the count is already 0 answers 0 and frees nothing twice.
template <typename Owner> uint32_t addRef(Owner* owner) {
    return owner->refs.fetch_add(1, std::memory_order_relaxed) + 1;
}
template <typename Owner> uint32_t dropRef(Owner* owner) {
    uint32_t count = owner->refs.load(std::memory_order_relaxed);
    do {
        if (count == 0) return 0;
    } while (!owner->refs.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count == 1) delete owner;
    return count - 1;
}
// A query answered from (interface, face) pairs; the face given out carries a reference.
struct FaceFor {
    const uint8_t* iid;
    void* face;
};
template <typename Owner>
v3_result answerQuery(Owner* owner, const v3_tuid iid, void** obj, std::initializer_list<FaceFor> faces) {
    if (!obj) return V3_INVALID_ARG;
    *obj = nullptr;
    if (!iid) return V3_NO_INTERFACE;
    for (const FaceFor& f : faces)
        if (v3_tuid_match(iid, f.iid)) {
            *obj = f.face;
            addRef(owner);
            return V3_OK;
        }
    return V3_NO_INTERFACE;
}
template <typename Owner> v3_result V3_API queryEntry(void* self, const v3_tuid iid, void** obj) {
    return self ? ownerOf<Owner>(self)->queryInterface(iid, obj) : static_cast<v3_result>(V3_NO_INTERFACE);
}
template <typename Owner> uint32_t V3_API refEntry(void* self) { return self ? addRef(ownerOf<Owner>(self)) : 0; }
template <typename Owner> uint32_t V3_API unrefEntry(void* self) { return self ? dropRef(ownerOf<Owner>(self)) : 0; }

// Calls through an interface pointer a host hands us: the object's first word points at its table.
template <typename Interface> const Interface& api(void* object) {
    return (*static_cast<Table<Interface>* const*>(object))->api;
}
inline const v3_funknown& unknown(void* object) { return **static_cast<v3_funknown* const*>(object); }
inline void release(void* object) {
    if (object) unknown(object).unref(object);
}

} // namespace zephyl::vst3
