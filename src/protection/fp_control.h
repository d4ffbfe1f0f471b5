#pragma once
// The floating-point control state an audio block may change: SSE MXCSR (flush-to-zero,
// denormals-are-zero, exception masks, rounding) and the x87 control word. The process entry
// saves it before the body and restores it afterwards on every path: a structured exception
// leaves the body's values in place, and a host must never inherit unmasked traps or flush modes.

#include <cstdint>

namespace zephyl {

struct FpControlState {
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
};

inline FpControlState saveFpControl() {
    FpControlState state;
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
    __asm__ __volatile__("fnstcw %0" : "=m"(state.x87));
#endif
    return state;
}

inline void restoreFpControl(const FpControlState& state) {
#if defined(__x86_64__) || defined(__i386__)
    // Clear pending x87 exception flags first: loading a control word that unmasks a pending
    // flag would raise it at the next x87 instruction.
    __asm__ __volatile__("fnclex");
    __asm__ __volatile__("fldcw %0" : : "m"(state.x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(state.mxcsr));
#else
    (void)state;
#endif
}

} // namespace zephyl
