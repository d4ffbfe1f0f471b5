// The Windows entry guard: frame-based structured exception handling.
//
// GCC has no __try/__except, so the structured-exception frame is written by hand and confined
// to one small C-linkage function, zephylSehCall: its unwind data names the system's
// __C_specific_handler with one scope entry covering the call of the body, whose filter is
// zephylSehFilter and whose target is the end of that call. The filter only copies the code,
// the address and the thread into the record of the innermost guard and chooses the handler;
// logging and every other piece of work happen after the frame has been unwound.
//
// The body is reached through guardThunk, which wraps it in try/catch(...): a C++ exception is
// caught there and never travels into the structured-exception frame (a C++ throw that unwinds
// through destructors into such a frame hangs). Nothing with a destructor lives in
// zephylSehCall itself.
//
// Stack overflow: wine commits a thread's whole stack with a single guard page at its very
// bottom, so an overflow there has no room left to dispatch the exception and the thread dies.
// Each thread is prepared on its first guarded entry, and again after every overflow: reserve a
// 64 KiB guarantee for the exception dispatch and arm the guard page on the first page above
// that guaranteed zone, where hitting it raises STATUS_STACK_OVERFLOW with room to spare.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "protection/entry_guard.h"
#include "protection/fp_control.h"

extern "C" {

struct ZephylSehRecord {
    DWORD code;
    ULONG_PTR address;
    DWORD threadId;
    LONG faulted;
};

// A Win32 TLS slot taken while the module initialises and given back when it unloads: hosts
// load and unload a plug-in on every scan, and a process has only about a thousand slots.
// Win32 TLS, because reading it allocates nothing, also inside a filter.
struct ZephylTlsSlot {
    const DWORD index = TlsAlloc();
    ~ZephylTlsSlot() {
        if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    }
};

// The record of the innermost active guard on each thread.
static const ZephylTlsSlot gSehRecordSlot;
// Set on a thread once its stack has been prepared.
static const ZephylTlsSlot gStackPreparedSlot;

// Used: only the unwind data below refers to it, which link-time optimisation cannot see.
__attribute__((used, noinline)) LONG zephylSehFilter(EXCEPTION_POINTERS* pointers,
                                                     void* /*establisherFrame*/) {
    auto* record = static_cast<ZephylSehRecord*>(TlsGetValue(gSehRecordSlot.index));
    if (record && pointers && pointers->ExceptionRecord) {
        record->code = pointers->ExceptionRecord->ExceptionCode;
        record->address = reinterpret_cast<ULONG_PTR>(pointers->ExceptionRecord->ExceptionAddress);
        record->threadId = GetCurrentThreadId();
        record->faulted = 1;
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

// Calls thunk(context) inside the structured-exception frame. Returns normally both when the
// thunk returns and when the handler has unwound to the end of the call; the record tells which.
__attribute__((noinline, noclone)) void zephylSehCall(void (*thunk)(void*), void* context) {
    __asm__ __volatile__(".Lzephyl_seh_begin:\n\t"
                         ".seh_handler __C_specific_handler, @except\n\t"
                         ".seh_handlerdata\n\t"
                         ".long 1\n\t"
                         ".rva .Lzephyl_seh_begin, .Lzephyl_seh_end, %c0, .Lzephyl_seh_end\n\t"
                         ".text\n"
                         :
                         : "i"(zephylSehFilter)
                         : "memory");
    thunk(context);
    // The nop keeps the call's return address inside the scope; the handler resumes at the end.
    __asm__ __volatile__("nop\n"
                         ".Lzephyl_seh_end:\n\t"
                         "nop\n" ::
                             : "memory");
}

} // extern "C"

namespace zephyl {

namespace {
constexpr ULONG kStackGuaranteeBytes = 64 * 1024;

struct GuardCall {
    GuardBody body;
    void* context;
    bool threwCpp;
    bool returned; // stays false when the handler unwound the call
};

void guardThunk(void* argument) {
    auto* call = static_cast<GuardCall*>(argument);
    try {
        call->body(call->context);
    } catch (...) {
        call->threwCpp = true;
    }
    call->returned = true;
}

// Guarantees room for exception dispatch at the bottom of this thread's stack and arms the
// guard page just above it. Pages that are not committed (a stack that never grew that far on
// Windows) or already guarded are left alone, and so is any page near the current frame.
void prepareThreadStack() {
    ULONG guarantee = kStackGuaranteeBytes;
    SetThreadStackGuarantee(&guarantee);
    ULONG current = 0;
    SetThreadStackGuarantee(&current); // a zero request reads the guarantee in force
    if (current < kStackGuaranteeBytes) current = kStackGuaranteeBytes;

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const ULONG_PTR page = system.dwPageSize;
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    const ULONG_PTR guaranteed = (current + page - 1) / page * page;
    const ULONG_PTR guardPage = low + page + guaranteed;
    const ULONG_PTR here = reinterpret_cast<ULONG_PTR>(&guarantee);
    if (guardPage + 4 * page >= here) return;

    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<void*>(guardPage), &info, sizeof info) != sizeof info) return;
    if (info.State != MEM_COMMIT || (info.Protect & PAGE_GUARD)) return;
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(guardPage), page, PAGE_READWRITE | PAGE_GUARD, &previous);
}
} // namespace

GuardOutcome runGuarded(const char* component, GuardBody body, void* context, ShieldFault* fault) {
    // This frame is never unwound by the handler, so the host's state comes back on every path.
    const ScopedPluginFpState fpState;
    if (!TlsGetValue(gStackPreparedSlot.index)) {
        prepareThreadStack();
        TlsSetValue(gStackPreparedSlot.index, reinterpret_cast<void*>(1));
    }
    ZephylSehRecord record{};
    GuardCall call{body, context, false, false};
    void* const outer = TlsGetValue(gSehRecordSlot.index); // a window procedure may be re-entered
    TlsSetValue(gSehRecordSlot.index, &record);
    zephylSehCall(guardThunk, &call);
    TlsSetValue(gSehRecordSlot.index, outer);

    if (call.returned && !call.threwCpp) return GuardOutcome::completed;

    // The record is filled by the filter; should the thread-local slot be unavailable, the fault
    // is still contained and logged, with what the guard itself knows.
    ShieldFault caught;
    if (!call.returned && *static_cast<volatile LONG*>(&record.faulted) != 0) {
        caught.code = record.code;
        caught.address = record.address;
        caught.threadId = record.threadId;
    } else if (!call.returned) {
        caught.threadId = GetCurrentThreadId();
    } else {
        caught.code = kExceptionCpp;
        caught.address = reinterpret_cast<uintptr_t>(body);
        caught.threadId = GetCurrentThreadId();
    }
    if (caught.code == kExceptionStackOverflow) prepareThreadStack();
    if (fault) *fault = caught;
    logShieldEvent(&caught, component);
    return GuardOutcome::faulted;
}

} // namespace zephyl
