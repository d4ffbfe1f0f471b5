#pragma once
// The flush beside the recursion. A recursive filter whose states are set to 0 below a threshold
// after every sample (and, for the double-precision filters, restarted when a value turns
// non-finite) carries that check on its per-sample dependency chain. The common case runs the
// recursion without it and keeps, beside the chain, the smallest state magnitude of the chunk
// and the sum of its outputs: if at the chunk's end no state fell below the threshold and
// everything stayed finite, no flush or restart would have fired and the results are exactly the
// per-sample ones; otherwise the caller repeats the chunk from its saved states with the check.
// One form for every lane type: FloatVec2 (the band split), two and four double lanes (the
// equaliser and the loudness match, the four in one AVX register). The values come by reference,
// so that the AVX code may call these functions, which are compiled for any x86-64, without a
// 256-bit argument crossing between the two instruction sets.

#include "dsp/simd/lanes.h"

namespace zephyl {

// Whether every lane of a compare result is true.
template <class Mask> [[gnu::always_inline]] inline bool allLanes(Mask m) {
    bool all = true;
    for (unsigned l = 0; l < sizeof(Mask) / sizeof(m[0]); ++l)
        all = all && m[l] != 0;
    return all;
}

template <class V> struct FlushWatch {
    V least = V{} + 1; // at or above any flush threshold
    V seen = {};

    // The new states of one step. A NaN state never flushes and is passed over.
    [[gnu::always_inline]] void states(const V& s1, const V& s2) {
        const V a = absLanes(s1), b = absLanes(s2);
        least = a < least ? a : least;
        least = b < least ? b : least;
    }
    // One step's output, for the finiteness check.
    [[gnu::always_inline]] void output(const V& y) { seen += y; }

    // Whether no state fell below `threshold`.
    template <class T> [[gnu::always_inline]] bool stayedAbove(T threshold) const {
        return allLanes(least >= threshold);
    }
    // Whether no state fell below `threshold` and the outputs and `finalStates` (the sum of the
    // filters' states at the chunk's end) are finite: a non-finite state shows in the output
    // within two samples. A sum beyond the double range, which no stable filter reaches, counts
    // as non-finite too.
    template <class T> [[gnu::always_inline]] bool allowsUnchecked(const V& finalStates, T threshold) const {
        const V probe = (seen + finalStates) * V{};
        return allLanes(probe == V{}) && stayedAbove(threshold);
    }
};

// Whether an unchecked run can pay off: a state at exactly 0 (a filter at rest, or one whose tail
// was flushed) would fail the watch at once, so such a chunk goes straight to the checked form.
template <class V> [[gnu::always_inline]] inline bool statesInMotion(const V& s1, const V& s2) {
    return allLanes((s1 != V{}) & (s2 != V{}));
}

} // namespace zephyl
