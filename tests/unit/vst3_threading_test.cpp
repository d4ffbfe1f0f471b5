// The VST3 adapter's two halves driven as a host drives them at once: the user-interface thread
// sets parameters and programs on the controller, asks texts, saves and restores both states,
// while the audio thread processes blocks with parameter changes (programs and bypass included).
// Run under ThreadSanitizer, it finds any data race between them.

#include "core/parameters.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

extern "C" void* GetPluginFactory();

using namespace zephyl;
using namespace zephyl::vst3host;

TEST(Vst3Threading, ControllerAndProcessorCallsRunConcurrently) {
    Vst3Module module(static_cast<v3_plugin_factory**>(GetPluginFactory()));
    Vst3Instance p(module, 48000.0, 512);
    ASSERT_TRUE(p.ready());
    const v3_edit_controller& c = baseApi<v3_edit_controller>(p.controller);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> inL(512, 0.25f), inR(512, -0.25f), outL(512), outR(512);
        for (int n = 0; !stop.load() || n < 200; ++n) {
            ParamChanges changes;
            changes.add(static_cast<v3_param_id>(n % kNumParams), n % 512, (n % 7) / 7.0);
            if (n % 50 == 0) changes.add(48, 100, (n / 50 % 160) / 159.0);
            if (n % 90 == 0) changes.add(49, 0, n % 180 == 0 ? 1.0 : 0.0);
            TimeInfo t{true, 120.0 + n % 5, n * 0.25, true};
            p.process(inL.data(), inR.data(), outL.data(), outR.data(), 512, &changes, t);
            ASSERT_TRUE(std::isfinite(outL[511]));
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 300; ++round) {
        const auto id = static_cast<v3_param_id>(round % 50);
        c.set_parameter_normalised(p.controller, id, (round % 11) / 10.0);
        v3_str_128 text{};
        c.get_parameter_string_for_value(p.controller, id, 0.5, text);
        c.get_parameter_normalised(p.controller, id);
        if (round % 10 == 0) {
            const std::string component = p.componentState();
            const std::string controller = p.controllerState();
            p.loadComponentState(component);
            p.loadControllerState(controller);
        }
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 200);
    // Nothing above left the controller in a state it cannot save and read back.
    const std::string saved = p.controllerState();
    EXPECT_TRUE(p.loadControllerState(saved));
}
