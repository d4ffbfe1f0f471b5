/*
 * Silences the system error dialogs and registers a last-chance handler that reports the
 * exception, flushes the output and ends the process with kCrashExitCode.
 */
#include "crash_filter.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace zephyl::testhost {

namespace {
LONG WINAPI terminateOnCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    std::fprintf(stderr, "\n*** unhandled exception 0x%08lX at %p: test program terminated\n",
                 record ? static_cast<unsigned long>(record->ExceptionCode) : 0ul,
                 record ? record->ExceptionAddress : nullptr);
    // TerminateProcess skips the C runtime's exit work, so text still buffered in either stream
    // would be lost without these flushes.
    std::fflush(stderr);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

void installCrashFilter() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(terminateOnCrash);
}

} // namespace zephyl::testhost
