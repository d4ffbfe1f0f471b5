#include "dsp/simd/wide_lanes.h"

namespace zephyl {

bool wideVectorsAvailable() {
#if ZEPHYL_WIDE_LANES
    __builtin_cpu_init(); // may run before the runtime's own constructor
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

} // namespace zephyl
