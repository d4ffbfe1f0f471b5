#pragma once
// The floating-point control state of the SSE unit (MXCSR: flush-to-zero, denormals-are-zero,
// exception masks, rounding) and of the x87 unit (control word). Hosts hand the plug-in
// whatever their own toolchain left there: some run every thread with invalid, divide-by-zero
// and overflow unmasked (MXCSR 0x1900, x87 control word 0x1332), so a NaN comparison or a 0/0
// that the engine treats as an ordinary value would trap. Every entry from
// the host therefore switches to the plug-in's own state for the duration of the call and puts
// the host's state back on every way out, a structured exception included.

#include <cstdint>

namespace zephyl {

struct FpControlState {
    uint32_t mxcsr = 0;
    uint16_t x87 = 0;
};

// The state every entry runs the plug-in in: all six exceptions masked, round to nearest,
// flush-to-zero and denormals-are-zero (MXCSR 0x9FC0, no sticky flags); x87 all masked, round to
// nearest, 64-bit precision (0x037F).
inline constexpr FpControlState kPluginFpState{0x1F80u | 0x8040u, 0x037Fu};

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

// Saves the caller's state and switches to kPluginFpState; the destructor restores the caller's
// state (sticky flags included, so a host that reads them sees only its own). Held by a frame
// that a structured exception does not unwind (the guard around the body, not the body).
class ScopedPluginFpState {
  public:
    ScopedPluginFpState() : host(saveFpControl()) { restoreFpControl(kPluginFpState); }
    ~ScopedPluginFpState() { restoreFpControl(host); }
    ScopedPluginFpState(const ScopedPluginFpState&) = delete;
    ScopedPluginFpState& operator=(const ScopedPluginFpState&) = delete;

    const FpControlState& hostState() const { return host; }

  private:
    FpControlState host;
};

} // namespace zephyl
