#pragma once
// Process-level safety net for the Windows test programs. Under wine a process that dies of an
// unhandled exception can still exit with code 0, which CTest would count as a pass; the filter
// ends the process with a non-zero code instead, after naming the exception on stderr.

namespace zephyl::testhost {

constexpr unsigned kCrashExitCode = 0xC0DE;

// Installs the unhandled-exception filter and turns off the system's error dialogs.
void installCrashFilter();

} // namespace zephyl::testhost
