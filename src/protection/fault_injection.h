#pragma once
// Fault injection for the host-shield tests. Only the test build of the DLL (compile definition
// ZEPHYL_FAULT_INJECTION) reacts to these triggers; the shipped DLL treats them as the ordinary
// out-of-range requests they are (unknown opcode, parameter index, message, audio sample).

#include <cstdint>

namespace zephyl {

enum class FaultKind : int32_t {
    none = 0,
    accessViolation = 1,
    integerDivideByZero = 2,
    illegalInstruction = 3,
    stackOverflow = 4,
    floatingPointTrap = 5, // unmasks the SSE and x87 traps, then divides by zero
    cppException = 6,
    holdShieldLog = 7,    // dispatcher only: take the log's busy flag as a logging thread would
    releaseShieldLog = 8, // dispatcher only: give it back
};
constexpr int32_t kFaultKindCount = 7; // kinds 1..6 are faults

// Dispatcher: this opcode with index = kind.
constexpr int32_t kFaultOpcode = 0x5A4600;
// Set / get parameter: index = kFaultParameterBase + kind.
constexpr int32_t kFaultParameterBase = 0x5A4600;
// Process: the first sample of the left input holds these bits plus the kind (a quiet NaN that
// no signal chain produces); without inputs, the first sample of the left output.
constexpr uint32_t kFaultSampleBits = 0x7FC5A460;
// Window procedure: this message with wParam = kind (inside the application message range).
constexpr uint32_t kFaultMessage = 0xBF46;

// Decodes a trigger; none when the value is not one.
FaultKind faultKindFromOpcode(int32_t opcode, int32_t index);
FaultKind faultKindFromParameter(int32_t index);
FaultKind faultKindFromSamples(const float* const* inputs, const float* const* outputs, int32_t frames);
FaultKind faultKindFromMessage(uint32_t message, uintptr_t wParam);

// Raises the fault of that kind on the calling thread (returns only for none and the log kinds).
void provokeFault(FaultKind kind);

} // namespace zephyl
