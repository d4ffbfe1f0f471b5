#pragma once
// A host callback for native tests that logs every automate call: the parameter index and the
// value the plug-in reported. Each test executable has its own log.

#include "formats/vst2/vst2_abi.h"

#include <cstdint>
#include <vector>

namespace zephyl::test {

struct Automation {
    int32_t index;
    float value;
};
inline std::vector<Automation> gAutomation;

inline intptr_t recordAutomation(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vst2::kHostAutomate) gAutomation.push_back({index, opt});
    return 0;
}

} // namespace zephyl::test
