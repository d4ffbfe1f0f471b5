#pragma once
// Four double lanes in one 256-bit AVX register: two biquads' left/right lanes side by side, for
// the equaliser and the loudness match. The functions here are compiled for AVX alone (target
// attribute, no fused multiply-add) and only called when wideVectorsAvailable() holds; their
// arithmetic is that of double_lanes.h operation for operation, so both give the same bits.

#include "dsp/simd/flush_watch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ZEPHYL_WIDE_LANES 1
#define ZEPHYL_WIDE __attribute__((target("avx")))
#endif

namespace zephyl {

// Whether the processor and the system support AVX. Any thread; the answer never changes.
bool wideVectorsAvailable();

#if ZEPHYL_WIDE_LANES
// Two biquads, the low half of each register for the first, the high half for the second.
struct WideBiquads {
    __m256d b0, b1, b2, a1, a2, s1, s2;
};

ZEPHYL_WIDE inline __m256d packLanes(const double* lo, const double* hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
}

// The flush watch on four lanes.
using WideWatch = FlushWatch<DoubleVec4>;

// biquadStepUnchecked on both biquads; lanes whose bits are set in `hold` keep their states (a
// biquad with no sample at this step).
ZEPHYL_WIDE inline __m256d stepWide(WideBiquads& w, __m256d x, WideWatch& watch, __m256d hold) {
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(w.b0, x), w.s1);
    const __m256d n1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(w.b1, x), _mm256_mul_pd(w.a1, y)), w.s2);
    const __m256d n2 = _mm256_sub_pd(_mm256_mul_pd(w.b2, x), _mm256_mul_pd(w.a2, y));
    watch.output(y);
    w.s1 = _mm256_blendv_pd(n1, w.s1, hold);
    w.s2 = _mm256_blendv_pd(n2, w.s2, hold);
    watch.states(w.s1, w.s2);
    return y;
}

ZEPHYL_WIDE inline __m256d stepWide(WideBiquads& w, __m256d x, WideWatch& watch) {
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(w.b0, x), w.s1);
    const __m256d n1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(w.b1, x), _mm256_mul_pd(w.a1, y)), w.s2);
    const __m256d n2 = _mm256_sub_pd(_mm256_mul_pd(w.b2, x), _mm256_mul_pd(w.a2, y));
    watch.output(y);
    w.s1 = n1;
    w.s2 = n2;
    watch.states(n1, n2);
    return y;
}

// chunkNeededNoChecks for four biquads held in two registers.
ZEPHYL_WIDE inline bool chunkNeededNoChecksWide(const WideWatch& watch, const WideBiquads& p,
                                                const WideBiquads& q) {
    return watch.allowsUnchecked(((p.s1 + p.s2) + (q.s1 + q.s2)), 1e-15);
}

ZEPHYL_WIDE inline bool statesInMotionWide(const WideBiquads& w) {
    return statesInMotion(w.s1, w.s2);
}

// A hold mask: lanes 0-1 from `lowIdle`, lanes 2-3 from `highIdle`.
ZEPHYL_WIDE inline __m256d holdLanes(bool lowIdle, bool highIdle) {
    const long long lo = lowIdle ? -1LL : 0LL, hi = highIdle ? -1LL : 0LL;
    return _mm256_castsi256_pd(_mm256_set_epi64x(hi, hi, lo, lo));
}
#endif

} // namespace zephyl
