#pragma once
// IConnectionPoint, the same for both halves: connect keeps the other side's point and
// introduces us by a link message (a host may put its own proxy between the two); the message
// links the two objects when it names the other half of this module. User-interface thread.

#include "formats/vst3/vst3_guard.h"
#include "formats/vst3/vst3_plugin.h"

namespace zephyl::vst3 {

template <typename Owner> v3_result V3_API connectEntry(void* self, v3_connection_point** other) {
    Owner* o = ownerOf<Owner>(self);
    if (!o || !other || !*other) return V3_INVALID_ARG;
    return guarded("VST3 connect", V3_INTERNAL_ERR, [&]() -> v3_result {
        if (o->peerPoint) return V3_FALSE;
        o->peerPoint = other;
        unknown(other).ref(other);
        if (void* message = makeLinkMessage(&o->connectionFace)) {
            api<v3_connection_point>(other).notify(other, static_cast<v3_message**>(message));
            release(message);
        }
        return V3_OK;
    });
}

template <typename Owner> v3_result V3_API disconnectEntry(void* self, v3_connection_point** other) {
    Owner* o = ownerOf<Owner>(self);
    if (!o || !o->peerPoint || other != o->peerPoint) return V3_INVALID_ARG;
    return guarded("VST3 disconnect", V3_INTERNAL_ERR, [&] {
        o->disconnect();
        return V3_OK;
    });
}

// Peer: the other half's class; isPeer tells its connection faces from anything else.
template <typename Owner, typename Peer, bool (*isPeer)(const void*)>
v3_result V3_API notifyEntry(void* self, v3_message** message) {
    Owner* o = ownerOf<Owner>(self);
    if (!o || !message) return V3_INVALID_ARG;
    return guarded("VST3 notify", V3_INTERNAL_ERR, [&]() -> v3_result {
        void* sender = senderOfLinkMessage(message);
        if (!isPeer(sender)) return V3_FALSE;
        Peer* peer = ownerOf<Peer>(sender);
        o->link(peer);
        peer->link(o);
        return V3_OK;
    });
}

} // namespace zephyl::vst3
