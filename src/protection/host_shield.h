#pragma once
// HostShield's fault log. Every guarded entry point reports a contained fault here; the record
// goes to APPDATA/OrvaneAudio/CrashReports/host_shield_log.txt, which is only ever appended to
// and which the diagnostic snapshot reads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace zephyl {

// What the guard copies out of an exception: its code, the address at which it was raised and
// the faulting thread.
struct ShieldFault {
    uint32_t code = 0;
    uintptr_t address = 0;
    uint32_t threadId = 0;
};

constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
constexpr uint32_t kExceptionCpp = 0xE06D7363; // code of a C++ exception leaving a body

// The text a record carries for an exception code: "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)",
// or "UNKNOWN_EXCEPTION" for a code outside the table. Any thread.
const char* shieldExceptionName(uint32_t code);

// Formats one seven-line record (the last line followed by an empty line) into buffer; the
// component is "Unknown" when null. Returns the length, or 0 when capacity is too small.
// Any thread; no allocation.
size_t formatShieldRecord(char* buffer, size_t capacity, const std::tm& localTime, const char* component,
                          const ShieldFault& fault);

// Appends one record for fault. Any thread, also straight after a stack overflow: works from
// static buffers and allocates nothing beyond the file stream. Silent on every failure (no
// APPDATA, no folder, no file). A fault that arrives while another is being logged is skipped
// rather than waited for. Null fault: nothing.
void logShieldEvent(const ShieldFault* fault, const char* component);

// The process-wide busy flag, 1 while a record is being written. Exposed for tests that stand in
// for a second thread caught in the middle of logging.
std::atomic<uint32_t>& shieldLogBusyFlag();

} // namespace zephyl
