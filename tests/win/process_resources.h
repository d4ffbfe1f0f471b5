#pragma once
// What a loaded plug-in may take from the test process and must give back when it is unloaded:
// free TLS slots, GDI and user objects, and open handles.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace zephyl::testhost {

// Free TLS slots of this process: take them all, count, give them back.
inline int freeTlsSlots() {
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    for (DWORD slot : taken)
        TlsFree(slot);
    return static_cast<int>(taken.size());
}

// Open handles of this process, found by asking about every handle value in turn (kernel
// handles are multiples of four): the count the system reports is not available under wine.
inline int openHandles() {
    int count = 0;
    for (uintptr_t value = 4; value <= 4 * 32768; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

struct ProcessResources {
    int tlsSlots;
    DWORD gdiObjects;
    DWORD userObjects;
    int handles;
    bool operator==(const ProcessResources&) const = default;
};

inline ProcessResources measure() {
    ProcessResources r{};
    r.tlsSlots = freeTlsSlots();
    r.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    r.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    r.handles = openHandles();
    return r;
}

} // namespace zephyl::testhost
