// The CLAP adapter in-process: edits from the editor (the core's edit calls on the main thread)
// reach the host as parameter events through the next process or flush call, in order and
// complete; and the host's main-thread calls run concurrently with its audio thread. Under
// ThreadSanitizer (test.sh's tsan run, which runs suites that start a std::thread) this must
// report no race.

#include "clap_test_host.h"

#include "formats/clap/clap_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace zephyl;
using namespace zephyl::claptest;

namespace {

constexpr uint32_t kBlock = 128;

struct InProcess : ::testing::Test {
    ClapLibrary library{&clap_entry};
    TestHost host;
    Plugin plugin{library, host};
    PluginCore& core() { return clap::instanceOf(plugin.plugin)->core; }

    void SetUp() override { ASSERT_NE(plugin.plugin, nullptr); }
};

std::vector<OutputEvent> gestures(const std::vector<OutputEvent>& events) {
    std::vector<OutputEvent> out;
    for (const OutputEvent& e : events)
        if (e.id < static_cast<clap_id>(kNumParams)) out.push_back(e);
    return out;
}

} // namespace

TEST_F(InProcess, EditorEditsReachTheHostAsGestureAndValueEvents) {
    ASSERT_TRUE(plugin.activate());
    std::vector<float> buffer(kBlock, 0.1f);
    core().beginEdit(param::Drive);
    core().editParameter(param::Drive, 0.25f);
    core().editParameter(param::Drive, 0.5f);
    core().endEdit(param::Drive);
    core().editParameter(param::DryWet, 0.75f); // a click without a drag
    EXPECT_GE(host.record.flushRequests.load(), 5);
    EXPECT_GE(host.record.dirtyMarks.load(), 3);

    // A host queue that takes two events per call: the rest follows, nothing lost or reordered.
    OutputEvents out;
    out.capacity = 2;
    plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), kBlock, nullptr, out.list());
    ASSERT_EQ(out.received.size(), 2u);
    out.capacity = 100;
    // While inactive the host flushes on the main thread instead; the same queue answers.
    plugin.params->flush(plugin.plugin, nullptr, out.list());
    const std::vector<OutputEvent> expected = {
        {CLAP_EVENT_PARAM_GESTURE_BEGIN, param::Drive, 0.0}, {CLAP_EVENT_PARAM_VALUE, param::Drive, 0.25},
        {CLAP_EVENT_PARAM_VALUE, param::Drive, 0.5},         {CLAP_EVENT_PARAM_GESTURE_END, param::Drive, 0.0},
        {CLAP_EVENT_PARAM_VALUE, param::DryWet, 0.75}};
    ASSERT_EQ(out.received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(out.received[i].type, expected[i].type) << i;
        EXPECT_EQ(out.received[i].id, expected[i].id) << i;
        EXPECT_EQ(out.received[i].value, expected[i].value) << i;
    }

    // The editor's power dot writes the user bypass; the host hears it as the bypass parameter.
    core().userBypass = true;
    out.received.clear();
    plugin.process(buffer.data(), buffer.data(), buffer.data(), buffer.data(), kBlock, nullptr, out.list());
    ASSERT_EQ(out.received.size(), 1u);
    EXPECT_EQ(out.received[0].id, clap::kBypassParamId);
    EXPECT_EQ(out.received[0].value, 1.0);
}

TEST_F(InProcess, AFullQueueAsksForARescanSoNoValueIsLost) {
    for (uint32_t i = 0; i < clap::EditQueue::kCapacity + 10; ++i) core().editParameter(param::Width, 0.5f);
    EXPECT_GT(host.record.callbacks.load(), 0);
    const int rescans = host.record.rescans.load();
    plugin.plugin->on_main_thread(plugin.plugin);
    EXPECT_EQ(host.record.rescans.load(), rescans + 1);
    plugin.plugin->on_main_thread(plugin.plugin); // once per overflow
    EXPECT_EQ(host.record.rescans.load(), rescans + 1);
}

TEST_F(InProcess, MainAndAudioThreadsRunTogether) {
    ASSERT_TRUE(plugin.activate(48000.0, kBlock));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> nonFinite{0};
    std::vector<OutputEvent> received; // audio thread until joined

    std::thread audio([&] {
        std::vector<float> inL, inR;
        testSignal(inL, inR, kBlock);
        std::vector<float> outL(kBlock), outR(kBlock);
        std::mt19937 rng(11);
        OutputEvents out;
        Transport transport{.tempo = 140.0, .beats = 0, .playing = true};
        while (!stop.load()) {
            InputEvents events;
            for (uint32_t t = 0; t < kBlock; t += 32) events.value(t, rng() % kNumParams, (rng() % 1000) / 999.0);
            plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock, events.list(), out.list(), &transport);
            transport.advance(kBlock, 48000.0);
            for (uint32_t i = 0; i < kBlock; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) nonFinite.fetch_add(1);
            blocks.fetch_add(1);
        }
        received = out.received;
    });

    // The main thread: the editor's edits in bursts the queue holds, and the host's own calls.
    std::vector<OutputEvent> sent;
    std::mt19937 rng(5);
    const std::string saved = plugin.saveState();
    for (int round = 0; round < 150; ++round) {
        const int index = static_cast<int>(rng() % kNumParams);
        core().beginEdit(index);
        sent.push_back({CLAP_EVENT_PARAM_GESTURE_BEGIN, static_cast<clap_id>(index), 0.0});
        for (int k = 0; k < 8; ++k) {
            const float v = static_cast<float>(rng() % 1000) / 999.0f;
            core().editParameter(index, v);
            sent.push_back({CLAP_EVENT_PARAM_VALUE, static_cast<clap_id>(index), v});
        }
        core().endEdit(index);
        sent.push_back({CLAP_EVENT_PARAM_GESTURE_END, static_cast<clap_id>(index), 0.0});

        plugin.text(rng() % 49, 0.5);
        plugin.value(rng() % 49);
        if (round % 10 == 0) plugin.loadState(saved, 97);
        if (round % 15 == 0) plugin.loadProgram(static_cast<int>(rng() % 160));
        if (round % 7 == 0) plugin.saveState();
        plugin.latency->get(plugin.plugin);
        plugin.tail->get(plugin.plugin);
        plugin.plugin->on_main_thread(plugin.plugin);
        // Wait for a block, so a burst never outgrows the queue.
        const int seen = blocks.load();
        while (blocks.load() < seen + 2) std::this_thread::yield();
    }
    const int seen = blocks.load();
    while (blocks.load() < seen + 2) std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ(nonFinite.load(), 0);
    const std::vector<OutputEvent> got = gestures(received);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got[i].type, sent[i].type) << i;
        ASSERT_EQ(got[i].id, sent[i].id) << i;
        ASSERT_EQ(got[i].value, sent[i].value) << i;
    }
}
