#pragma once
// A HostLink for native tests that logs what a core tells its host.

#include "core/host_link.h"

#include <vector>

namespace zephyl::test {

struct HostLinkLog : HostLink {
    struct Edit {
        int index;
        float value;
    };
    std::vector<Edit> edits;
    std::vector<int> begins, ends;
    std::vector<StateChange> changes;
    HostTime time;
    int latencyChanges = 0;

    void beginEdit(int index) override { begins.push_back(index); }
    void performEdit(int index, float value) override { edits.push_back({index, value}); }
    void endEdit(int index) override { ends.push_back(index); }
    void latencyChanged() override { ++latencyChanges; }
    HostTime hostTime() override { return time; }
    void stateChanged(StateChange what) override { changes.push_back(what); }
};

} // namespace zephyl::test
