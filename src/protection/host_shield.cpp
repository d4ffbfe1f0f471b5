/*
 * Turns a caught fault into a text record and appends it to the shield log. logShieldEvent claims
 * the busy flag, opens the log, has the record formatted into a stack buffer, writes it in one
 * call and releases the flag. The exception name comes from a constant table, so looking it up
 * needs no allocation and no lock.
 */
#include "protection/host_shield.h"

#include "protection/protection_os.h"

#include <cinttypes>
#include <cstdio>

namespace zephyl {

namespace {
struct ExceptionName {
    uint32_t code;
    const char* text;
};

// Each text already contains its code, so a known code needs no number formatting. An unknown code
// is logged without its value.
constexpr ExceptionName kExceptionNames[] = {
    {0x80000002, "0x80000002 (DATATYPE_MISALIGNMENT)"},
    {0x80000003, "0x80000003 (BREAKPOINT)"},
    {0x80000004, "0x80000004 (SINGLE_STEP)"},
    {0xC0000005, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {0xC0000006, "0xC0000006 (IN_PAGE_ERROR)"},
    {0xC000001D, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {0xC0000025, "0xC0000025 (NONCONTINUABLE_EXCEPTION)"},
    {0xC000008C, "0xC000008C (ARRAY_BOUNDS_EXCEEDED)"},
    {0xC000008D, "0xC000008D (FLT_DENORMAL_OPERAND)"},
    {0xC000008E, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {0xC000008F, "0xC000008F (FLT_INEXACT_RESULT)"},
    {0xC0000090, "0xC0000090 (FLT_INVALID_OPERATION)"},
    {0xC0000091, "0xC0000091 (FLT_OVERFLOW)"},
    {0xC0000092, "0xC0000092 (FLT_STACK_CHECK)"},
    {0xC0000093, "0xC0000093 (FLT_UNDERFLOW)"},
    {0xC0000094, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {0xC0000095, "0xC0000095 (INT_OVERFLOW)"},
    {0xC0000096, "0xC0000096 (PRIV_INSTRUCTION)"},
    {0xC00000FD, "0xC00000FD (STACK_OVERFLOW)"},
    {0xE06D7363, "0xE06D7363 (CPP_EXCEPTION)"},
};

std::atomic<uint32_t> gBusy{0};

// A record is a few hundred bytes; the stack buffer stays small so that the logger still runs
// inside the guaranteed stack left after an overflow.
constexpr size_t kRecordBytes = 512;
} // namespace

std::atomic<uint32_t>& shieldLogBusyFlag() {
    return gBusy;
}

const char* shieldExceptionName(uint32_t code) {
    for (const ExceptionName& entry : kExceptionNames)
        if (entry.code == code) return entry.text;
    return "UNKNOWN_EXCEPTION";
}

size_t formatShieldRecord(char* buffer, size_t capacity, const std::tm& localTime, const char* component,
                          const ShieldFault& fault) {
    char stamp[32];
    // strftime leaves the buffer's contents unspecified when it returns 0, so the stamp is emptied
    // before it is printed. The normal text takes 19 characters plus the terminator.
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &localTime) == 0) stamp[0] = '\0';
    // The address is printed as the Windows runtime prints "%p" for 64-bit pointers: sixteen
    // upper-case hex digits. Spelt out so every C library gives the same text.
    const int n = std::snprintf(buffer, capacity,
                                "[%s] [ORVANE HOST SHIELD ACTIVE]\n"
                                "  Plugin:    OrvaneZephyl\n"
                                "  Component: %s\n"
                                "  Exception: %s\n"
                                "  Address:   0x%016" PRIXPTR "\n"
                                "  Thread ID: %lu (0x%lX)\n"
                                "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.\n\n",
                                stamp, component ? component : "Unknown", shieldExceptionName(fault.code),
                                fault.address, static_cast<unsigned long>(fault.threadId),
                                static_cast<unsigned long>(fault.threadId));
    // snprintf returns the length the whole text needs, without the terminator. With a capacity of
    // 512, 511 characters fit; a result of 512 means the last one was cut off, so the record
    // counts as failed.
    if (n < 0 || static_cast<size_t>(n) >= capacity) return 0;
    return static_cast<size_t>(n);
}

void logShieldEvent(const ShieldFault* fault, const char* component) {
    if (!fault) return;
    // The exchange tests and claims the flag in one step, so two threads can't both see 0. Waiting
    // here would hang forever if the logging code itself faulted and its own thread came back in.
    if (gBusy.exchange(1, std::memory_order_acquire) == 1) return; // another fault is being logged
    if (std::FILE* file = openShieldLog()) {
        char record[kRecordBytes];
        const size_t length = formatShieldRecord(record, sizeof record, localTimeNow(), component, *fault);
        if (length > 0) std::fputs(record, file);
        std::fclose(file);
    }
    // Reached also when the log could not be opened or the record did not fit; a flag left at 1
    // would silence all later faults.
    gBusy.store(0, std::memory_order_release);
}

} // namespace zephyl
