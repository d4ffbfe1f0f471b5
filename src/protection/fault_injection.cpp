// Test build only: without ZEPHYL_FAULT_INJECTION this file compiles to nothing, so the shipped
// DLL contains no way for a host to fault it on purpose.
#ifdef ZEPHYL_FAULT_INJECTION

#include "protection/fault_injection.h"

#include "protection/host_shield.h"

#include <cstring>
#include <stdexcept>

namespace zephyl {

namespace {
FaultKind kindFrom(int64_t value, bool withLogKinds) {
    const int64_t last =
        withLogKinds ? static_cast<int64_t>(FaultKind::releaseShieldLog) : kFaultKindCount - 1;
    if (value < 1 || value > last) return FaultKind::none;
    return static_cast<FaultKind>(value);
}

// Each page of recursion keeps its frame alive so the compiler cannot turn it into a loop.
// Deliberately endless: this is the stack overflow.
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurseForever(volatile char* previous) {
    volatile char frame[4096];
    frame[0] = previous ? previous[0] : 1;
    return recurseForever(frame) + frame[1];
}

void unmaskFloatingPointTraps() {
#if defined(__x86_64__) || defined(__i386__)
    uint32_t mxcsr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    mxcsr &= ~(0x0200u | 0x0080u | 0x0003Fu); // unmask divide-by-zero and invalid, clear flags
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
    uint16_t x87 = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(x87));
    x87 = static_cast<uint16_t>(x87 & ~0x0005u); // unmask x87 invalid and zero-divide too
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
#endif
}
} // namespace

FaultKind faultKindFromOpcode(int32_t opcode, int32_t index) {
    return opcode == kFaultOpcode ? kindFrom(index, true) : FaultKind::none;
}

FaultKind faultKindFromParameter(int32_t index) {
    return kindFrom(static_cast<int64_t>(index) - kFaultParameterBase, false);
}

FaultKind faultKindFromSamples(const float* const* inputs, const float* const* outputs, int32_t frames) {
    const float* first = (inputs && inputs[0]) ? inputs[0] : (!inputs && outputs) ? outputs[0] : nullptr;
    if (!first || frames < 1) return FaultKind::none;
    uint32_t bits = 0;
    std::memcpy(&bits, first, sizeof bits);
    return kindFrom(static_cast<int64_t>(bits) - kFaultSampleBits, false);
}

FaultKind faultKindFromMessage(uint32_t message, uintptr_t wParam) {
    return message == kFaultMessage ? kindFrom(static_cast<int64_t>(wParam), false) : FaultKind::none;
}

void provokeFault(FaultKind kind) {
    switch (kind) {
    case FaultKind::accessViolation: {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        break;
    }
    case FaultKind::integerDivideByZero: {
        volatile int numerator = 1;
        volatile int zero = 0;
        volatile int quotient = numerator / zero;
        (void)quotient;
        break;
    }
    case FaultKind::illegalInstruction:
        __asm__ __volatile__("ud2");
        break;
    case FaultKind::stackOverflow:
        recurseForever(nullptr);
        break;
    case FaultKind::floatingPointTrap: {
        unmaskFloatingPointTraps();
        volatile float one = 1.0f;
        volatile float zero = 0.0f;
        volatile float quotient = one / zero;
        (void)quotient;
        break;
    }
    case FaultKind::cppException:
        throw std::runtime_error("injected fault");
    case FaultKind::holdShieldLog:
        shieldLogBusyFlag().store(1);
        break;
    case FaultKind::releaseShieldLog:
        shieldLogBusyFlag().store(0);
        break;
    case FaultKind::none:
        break;
    }
}

} // namespace zephyl

#endif
