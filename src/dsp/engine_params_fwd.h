#pragma once
// The name of the engine's parameter snapshot without its members, for the stage headers: a
// stage takes a settings struct of its own, and each settings struct can be built from a whole
// snapshot (the engine does that once per block; tests and tools where convenient).

namespace zephyl {

template <class T> using PlainCell = T;
template <template <class> class Cell> struct EngineParamSet;
using EngineParams = EngineParamSet<PlainCell>;

} // namespace zephyl
