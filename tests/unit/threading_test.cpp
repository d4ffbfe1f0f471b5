// One thread renders blocks as a host's audio thread does while another plays the user-interface
// side: parameter writes, band settings, gate steps, program changes, sample-rate changes,
// telemetry reads, and the editor's timer ticks, drags and frames, whose meter ballistics and
// orbit display read the engine's published levels and sweep positions. Run under
// ThreadSanitizer (test.sh builds the tsan preset) this must report no race; in every build no
// output sample may be non-finite.
#include "formats/vst2/host_interface.h"
#include "editor/editor_frame.h"
#include "editor/interaction.h"
#include "editor/vault_link.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace zephyl;

TEST(Threading, AudioAndControlThreadsShareTheInstanceWithoutRaces) {
    vst2::AEffect* effect = createPluginDescriptor(nullptr);
    EditorSession& p = instanceOf(effect)->editorSession();
    std::atomic<bool> stop{false};
    std::atomic<int> nonFinite{0};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        std::vector<float> inL(512), inR(512), outL(512), outR(512);
        for (size_t i = 0; i < 512; ++i) inL[i] = inR[i] = 0.4f * std::sin(0.03f * float(i));
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        while (!stop.load() || blocks.load() < 200) {
            effect->processReplacing(effect, inputs, outputs, 512);
            for (size_t i = 0; i < 512; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) nonFinite.fetch_add(1);
            blocks.fetch_add(1);
        }
    });

    test::RecordingHost editorHost; // the editor's window, as its window procedure drives it
    const VaultLink savedVault = vaultLink();
    vaultLink().saveNow = nullptr; // no files from the drag releases
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float telemetrySum = 0.0f;
    for (int round = 0; round < 400; ++round) {
        effect->setParameter(effect, static_cast<int32_t>(rng() % kNumParams), unit(rng));
        setParameterFromEditor(p, static_cast<int>(rng() % kNumParams), unit(rng));
        p.core.engine.setGateStep(static_cast<int>(rng() % 16), unit(rng));
        p.core.engine.eq.setBandFreq(static_cast<int>(rng() % kMaxEqBands), 20.0f + 20000.0f * unit(rng));
        p.core.engine.eq.setBandGain(static_cast<int>(rng() % kMaxEqBands), 48.0f * unit(rng) - 24.0f);
        p.core.selectedEqBand = static_cast<int>(rng() % kMaxEqBands);
        if (round % 50 == 0) effect->dispatcher(effect, vst2::kSetProgram, 0, static_cast<intptr_t>(rng() % 160), nullptr, 0);
        if (round % 97 == 0) effect->dispatcher(effect, vst2::kSetSampleRate, 0, 0, nullptr, round % 2 ? 48000.0f : 44100.0f);
        if (round % 61 == 0) effect->dispatcher(effect, vst2::kMainsChanged, 0, 1, nullptr, 0);
        telemetrySum += p.core.engine.telemetry.meterOutL.load(std::memory_order_relaxed) +
                        p.core.engine.telemetry.notchSpectrum[5].load(std::memory_order_relaxed) +
                        p.core.engine.eq.bands[3].modFreq.load(std::memory_order_relaxed);
        char text[64];
        effect->dispatcher(effect, vst2::kGetParamDisplay, static_cast<int32_t>(rng() % kNumParams), 0, text, 0);
        editorHost.tickMs += 25;
        editorHost.nowNs += 25'000'000;
        editorTick(p, editorHost);
        if (round % 8 == 0) {
            editorLeftButtonDown(p, editorHost, 1120, 498); // DRY / WET MIX dragged
            editorMouseMove(p, editorHost, 1120, 498.0f - static_cast<float>(round % 40));
            editorLeftButtonUp(p, editorHost, 1120, 460);
            paintEditor(editorHost, p, nullptr, {0, 0, 0, 0});
            editorHost.back.lines.clear();
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    vaultLink() = savedVault;
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(p.editor.peakLevels[0], 0.0f) << "the meters followed the audio";
    EXPECT_TRUE(std::isfinite(telemetrySum));
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0);
    delete effect;
}
