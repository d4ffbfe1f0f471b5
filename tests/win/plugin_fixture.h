#pragma once
// Shared pieces of the Windows tests: a fixture with one loaded DLL and one open slot, and a
// deterministic stereo test signal rendered through a slot block by block.

#include "test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zephyl::testhost {

class PluginTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        slot = host.openSlot();
        ASSERT_NE(slot, nullptr) << "VSTPluginMain answered null";
    }

    TestHost host;
    PluginSlot* slot = nullptr;
};

struct Rendered {
    std::vector<float> left, right;
    bool operator==(const Rendered&) const = default;
};

// Test input: 220 Hz left and 330 Hz right at half scale, 44.1 kHz, continuing across blocks.
inline void fillTestSignal(StereoBlock& block, int firstFrame) {
    constexpr double kTwoPi = 6.283185307179586;
    for (int j = 0; j < block.frames; ++j) {
        const double t = static_cast<double>(firstFrame + j) / 44100.0;
        block.inL[static_cast<size_t>(j)] = static_cast<float>(0.5 * std::sin(kTwoPi * 220.0 * t));
        block.inR[static_cast<size_t>(j)] = static_cast<float>(0.5 * std::sin(kTwoPi * 330.0 * t));
    }
}

// Renders blocks x frames of the test signal through the slot, starting at signal frame startFrame.
inline Rendered renderTestSignal(const PluginSlot& slot, int blocks, int frames = 512, int startFrame = 0) {
    Rendered r;
    StereoBlock block(frames);
    for (int b = 0; b < blocks; ++b) {
        fillTestSignal(block, startFrame + b * frames);
        slot.process(block);
        r.left.insert(r.left.end(), block.outL.begin(), block.outL.end());
        r.right.insert(r.right.end(), block.outR.begin(), block.outR.end());
    }
    return r;
}

inline bool allFinite(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

} // namespace zephyl::testhost
