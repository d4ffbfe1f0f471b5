#pragma once
// Scoped flush-to-zero / denormals-are-zero for one audio block: adds MXCSR bits 0x8040 and
// restores the caller's control word on every exit path, so a host's own FP mode is never changed.

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZEPHYL_HAS_MXCSR 1
#endif

namespace zephyl {

constexpr uint32_t kFlushDenormalBits = 0x8040; // FTZ (bit 15) | DAZ (bit 6)

class ScopedDenormalFlush {
public:
    ScopedDenormalFlush() {
#ifdef ZEPHYL_HAS_MXCSR
        previous = _mm_getcsr();
        _mm_setcsr(previous | kFlushDenormalBits);
#endif
    }
    ~ScopedDenormalFlush() {
#ifdef ZEPHYL_HAS_MXCSR
        _mm_setcsr(previous);
#endif
    }
    ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

    uint32_t previousControlWord() const { return previous; }

private:
    uint32_t previous = 0;
};

// The current MXCSR value (0 where there is none), for tests and the host shield.
inline uint32_t currentFpControlWord() {
#ifdef ZEPHYL_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

} // namespace zephyl
