// The module's face: the class factory, the exported entry points and the connection message the two halves introduce themselves with.

#include "core/product.h"
#include "formats/vst3/vst3_guard.h"
#include "formats/vst3/vst3_plugin.h"
#include "formats/vst3/vst3_text.h"
#include "protection/fp_control.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>

namespace zephyl::vst3 {

// Hands the host a static factory that lists two classes, the component and the controller, and
// creates either one by its class id. It also builds and reads the message that joins the two
// halves: connectEntry sends it with the address of the sender's connection face, and notifyEntry
// gets that address back through senderOfLinkMessage. A token made at load time travels with the
// address, which is turned back into a pointer only if the token matches. Messages and created
// objects live by reference count, while the factory lasts as long as the module.
const v3_tuid kComponentClassId = V3_ID(0x3A6D1A32, 0xCD80430B, 0x85CFA8ED, 0xDB5C50D1);
// Hosts store class ids in their projects to find a plug-in again, so changing either id would
// leave saved projects without it.
const v3_tuid kControllerClassId = V3_ID(0x09F06209, 0x15704857, 0xBD5111BF, 0x0E075876);

// ---- the link message ----
namespace {
constexpr const char* kLinkMessageId = "OrvaneZephyl.link";
constexpr const char* kSenderKey = "sender";
constexpr const char* kTokenKey = "token";

// Different in every process that loads the module, so an address from another process is
// never taken for one of ours.
const char kTokenAnchor = 0;
// Computed once when the module loads. The clock is mixed in because the anchor's address alone
// could be equal in two processes that load the module at the same place.
const int64_t kModuleToken = static_cast<int64_t>(
    reinterpret_cast<uintptr_t>(&kTokenAnchor) ^
    static_cast<uintptr_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

// A message with its own attribute list of two integers: all this module ever sends.
struct LinkMessage {
    // The message and its attribute list are separate interfaces with different function tables,
    // so each needs a face. Both lead to this one object and share its count.
    Face<LinkMessage> messageFace{};
    Face<LinkMessage> attributesFace{};
    // Starts at 1 for the creator, and connectEntry releases that reference after notify. A
    // receiver that wants to keep the message must take its own.
    std::atomic<uint32_t> refs{1};
    std::string id = kLinkMessageId;
    int64_t sender = 0;
    int64_t token = 0;
};

LinkMessage* messageOf(void* self) { return ownerOf<LinkMessage>(self); }

v3_result V3_API queryMessage(void* self, const v3_tuid iid, void** obj) {
    LinkMessage* m = messageOf(self);
    if (!obj) return V3_INVALID_ARG;
    *obj = nullptr;
    // The unknown interface gives the message face even when asked through the attribute list, so
    // both faces report one identity.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_message_iid))
        *obj = &m->messageFace;
    else if (v3_tuid_match(iid, v3_attribute_list_iid))
        *obj = &m->attributesFace;
    else
        return V3_NO_INTERFACE;
    // Relaxed order is enough for adding a reference, because the caller already holds one and the
    // object cannot go away meanwhile.
    m->refs.fetch_add(1, std::memory_order_relaxed);
    return V3_OK;
}
// fetch_add returns the count before the addition, hence the + 1.
uint32_t V3_API refMessage(void* self) { return messageOf(self)->refs.fetch_add(1, std::memory_order_relaxed) + 1; }
uint32_t V3_API unrefMessage(void* self) { return dropRef(messageOf(self)); }
// The pointer belongs to the message and is valid only until the id is set again or the message is
// destroyed.
const char* V3_API messageId(void* self) { return messageOf(self)->id.c_str(); }
// Null is turned into an empty id because a std::string must not be assigned from a null pointer.
void V3_API setMessageId(void* self, const char* id) { messageOf(self)->id = id ? id : ""; }
v3_attribute_list** V3_API messageAttributes(void* self) {
    LinkMessage* m = messageOf(self);
    m->refs.fetch_add(1, std::memory_order_relaxed); // the caller releases what it is given
    return reinterpret_cast<v3_attribute_list**>(&m->attributesFace);
}
// Stands in for a general key table: two keys map to two fields, and any other key, or null, gives
// no slot, which setInt and getInt answer with V3_FALSE.
int64_t* attributeSlot(LinkMessage* m, const char* key) {
    if (!key) return nullptr;
    if (std::strcmp(key, kSenderKey) == 0) return &m->sender;
    if (std::strcmp(key, kTokenKey) == 0) return &m->token;
    return nullptr;
}
v3_result V3_API setInt(void* self, const char* key, int64_t value) {
    int64_t* slot = attributeSlot(messageOf(self), key);
    if (!slot) return V3_FALSE;
    *slot = value;
    return V3_OK;
}
v3_result V3_API getInt(void* self, const char* key, int64_t* value) {
    int64_t* slot = attributeSlot(messageOf(self), key);
    // On a miss the caller's value is left as it was.
    if (!slot || !value) return V3_FALSE;
    *value = *slot;
    return V3_OK;
}
// The list has room for its two integers only, so the other kinds of attribute are refused and
// their outputs are not written.
v3_result V3_API setFloat(void*, const char*, double) { return V3_FALSE; }
v3_result V3_API getFloat(void*, const char*, double*) { return V3_FALSE; }
v3_result V3_API setString(void*, const char*, const int16_t*) { return V3_FALSE; }
v3_result V3_API getString(void*, const char*, int16_t*, uint32_t) { return V3_FALSE; }
v3_result V3_API setBinary(void*, const char*, const void*, uint32_t) { return V3_FALSE; }
v3_result V3_API getBinary(void*, const char*, const void**, uint32_t*) { return V3_FALSE; }

const v3_message_cpp kMessageTable{{queryMessage, refMessage, unrefMessage},
                                   {messageId, setMessageId, messageAttributes}};
const v3_attribute_list_cpp kAttributesTable{
    {queryMessage, refMessage, unrefMessage},
    {setInt, getInt, setFloat, getFloat, setString, getString, setBinary, getBinary}};
} // namespace

void* makeLinkMessage(void* sender) {
    auto* m = new (std::nothrow) LinkMessage();
    if (!m) return nullptr;
    m->messageFace = {&kMessageTable, m};
    m->attributesFace = {&kAttributesTable, m};
    // Only the address is carried and no reference is taken on the sender, so it is good only
    // while the sender lives. connectEntry sends the message while the host is still inside its
    // call on that object.
    m->sender = static_cast<int64_t>(reinterpret_cast<uintptr_t>(sender));
    m->token = kModuleToken;
    // The caller owns the one reference. If the allocation fails the result is null, and
    // connectEntry then skips the introduction but still keeps the connection.
    return &m->messageFace;
}

void* senderOfLinkMessage(void* message) {
    if (!message || !*static_cast<void**>(message)) return nullptr;
    // The message is read through its interface and not cast to LinkMessage, since the object that
    // arrives may be of another class.
    const v3_message& m = api<v3_message>(message);
    const char* id = m.get_message_id(message);
    if (!id || std::strcmp(id, kLinkMessageId) != 0) return nullptr;
    v3_attribute_list** attributes = m.get_attributes(message);
    if (!attributes || !*attributes) return nullptr;
    int64_t sender = 0;
    int64_t token = 0;
    const v3_attribute_list& list = api<v3_attribute_list>(attributes);
    // Both reads and the token must succeed before the number counts as an address. notifyEntry
    // reads through the result to identify the face, so an address from another process must be
    // stopped here.
    const bool ok = list.get_int(attributes, kSenderKey, &sender) == V3_OK &&
                    list.get_int(attributes, kTokenKey, &token) == V3_OK && token == kModuleToken;
    release(attributes);
    return ok ? reinterpret_cast<void*>(static_cast<uintptr_t>(sender)) : nullptr;
}

// ---- the factory ----
namespace {
struct ClassEntry {
    const uint8_t* id;
    const char* category;
};
// The host walks this list by index, and kClassCount has to match its length because it bounds
// each lookup.
const ClassEntry kClasses[] = {{kComponentClassId, kAudioEffectCategory}, {kControllerClassId, kControllerCategory}};
constexpr int32_t kClassCount = 2;
constexpr const char* kSubCategories = "Fx";
constexpr const char* kSdkVersion = "VST 3.7.0";

v3_result V3_API queryFactory(void* self, const v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    *obj = nullptr;
    if (!iid) return V3_NO_INTERFACE;
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
        v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
        *obj = self;
        return V3_OK;
    }
    return V3_NO_INTERFACE;
}
// The factory is one static object: counting its references would change nothing.
uint32_t V3_API refFactory(void*) { return 1; }
uint32_t V3_API unrefFactory(void*) { return 1; }

v3_result V3_API factoryInfo(void*, v3_factory_info* info) {
    if (!info) return V3_INVALID_ARG;
    std::memset(info, 0, sizeof(*info));
    copyChars(info->vendor, sizeof info->vendor, kVendorName);
    info->flags = kFactoryUnicode;
    return V3_OK;
}
int32_t V3_API classCount(void*) { return kClassCount; }
// The fields the three forms of class info share.
template <typename Info> bool startClassInfo(int32_t index, Info* info) {
    if (!info || index < 0 || index >= kClassCount) return false;
    // Clearing first leaves the fields a form does not fill as empty text or 0, and ends short
    // strings properly.
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->class_id, kClasses[index].id, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    copyChars(info->category, sizeof info->category, kClasses[index].category);
    return true;
}
v3_result V3_API classInfo(void*, int32_t index, v3_class_info* info) {
    if (!startClassInfo(index, info)) return V3_INVALID_ARG;
    copyChars(info->name, sizeof info->name, kProductName);
    return V3_OK;
}
// A new object handed out on the reference the query gives (none when the query fails).
template <typename Object> v3_result createObject(const v3_tuid iid, void** obj) {
    auto* object = new (std::nothrow) Object();
    if (!object) return V3_NOMEM;
    // The query adds the host's reference and dropRef then removes the one the object was born
    // with. On success the count goes 1, 2, 1; on failure it goes 1, 0 and the object is
    // destroyed.
    const v3_result r = object->queryInterface(iid, obj);
    dropRef(object);
    return r;
}
v3_result V3_API createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** obj) {
    if (!obj) return V3_INVALID_ARG;
    *obj = nullptr;
    // By now the host's pointer is null, so a refusal here or a failure further down does not
    // leave an old value in it.
    if (!classId || !iid) return V3_INVALID_ARG;
    return guarded("VST3 createInstance", V3_INTERNAL_ERR, [&]() -> v3_result {
        if (v3_tuid_match(classId, kComponentClassId)) return createObject<Vst3Component>(iid, obj);
        if (v3_tuid_match(classId, kControllerClassId)) return createObject<Vst3Controller>(iid, obj);
        return V3_NO_INTERFACE;
    });
}
v3_result V3_API classInfo2(void*, int32_t index, v3_class_info_2* info) {
    if (!startClassInfo(index, info)) return V3_INVALID_ARG;
    copyChars(info->name, sizeof info->name, kProductName);
    copyChars(info->sub_categories, sizeof info->sub_categories, kSubCategories);
    copyChars(info->vendor, sizeof info->vendor, kVendorName);
    copyChars(info->version, sizeof info->version, kProductVersion);
    copyChars(info->sdk_version, sizeof info->sdk_version, kSdkVersion);
    return V3_OK;
}
v3_result V3_API classInfoUtf16(void*, int32_t index, v3_class_info_3* info) {
    if (!startClassInfo(index, info)) return V3_INVALID_ARG;
    // The limit here is 64 UTF-16 units, not bytes, so sizeof would be twice too large. The
    // category and sub-categories stay 8-bit in this form too.
    copyUtf16(info->name, 64, kProductName);
    copyChars(info->sub_categories, sizeof info->sub_categories, kSubCategories);
    copyUtf16(info->vendor, 64, kVendorName);
    copyUtf16(info->version, 64, kProductVersion);
    copyUtf16(info->sdk_version, 64, kSdkVersion);
    return V3_OK;
}
// The context is accepted but not kept; the controller gets its own through initializeController.
v3_result V3_API setHostContext(void*, v3_funknown**) { return V3_OK; }

// Later factory versions extend earlier ones, so the groups must stay in this order for a host
// that knows only the first version to find its functions.
const v3_plugin_factory_cpp kFactoryTable{{queryFactory, refFactory, unrefFactory},
                                          {factoryInfo, classCount, classInfo, createInstance},
                                          {classInfo2},
                                          {classInfoUtf16, setHostContext}};
// There is no owner because the factory functions keep no state of their own; queryFactory needs
// only the pointer it was called with.
Face<void> factoryObject{&kFactoryTable, nullptr};
} // namespace

void* pluginFactory() { return &factoryObject; }

} // namespace zephyl::vst3

// ---- exported entry points ----
// GetPluginFactory on every platform; the module hooks a Linux host calls after dlopen and
// before dlclose, and the ones a Windows host calls after LoadLibrary. Nothing needs doing in
// them: every resource belongs to an object, and objects go with their last reference.
#if defined(_WIN32)
#define ZEPHYL_VST3_EXPORT extern "C"
#else
// Keeps the entry points visible to the host's symbol lookup even when the module is built with
// hidden symbols by default.
#define ZEPHYL_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Each call returns the same static object. A host may release it as usual, since unrefFactory
// destroys nothing.
ZEPHYL_VST3_EXPORT void* V3_API GetPluginFactory() { return zephyl::vst3::pluginFactory(); }

#if defined(_WIN32)
// The result still matters although there is no work to do: a host takes false as a failed start
// and gives the module up.
ZEPHYL_VST3_EXPORT bool InitDll() { return true; }
ZEPHYL_VST3_EXPORT bool ExitDll() { return true; }
#else
ZEPHYL_VST3_EXPORT bool ModuleEntry(void*) { return true; }
ZEPHYL_VST3_EXPORT bool ModuleExit() { return true; }
#endif
