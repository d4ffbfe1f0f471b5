// Every factory program, as stored, with the loudness match on and with formant and Prism 3D
// added, rendered on the AVX and the two-lane path and reduced to one 64-bit digest of its
// output samples and the telemetry published after the last block. The digests must equal the
// committed ones in data/engine_digests.txt, so a change meant to reshape the engine without
// changing its sound shows every program whose bits moved.
//
// A change that alters the sound on purpose rewrites the reference file in one step:
//     ZEPHYL_UPDATE_DIGESTS=1 build/native/tests/unit/engine_identity_test
// and commits it with the change.
#include "dsp/dsp_engine.h"
#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/plugin_core.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zephyl;

namespace {

constexpr float kFs = 48000.0f;
constexpr float kTempo = 128.0f;
constexpr int kSoundFrames = 24000; // half a second of signal, then a silent tail
constexpr int kTailFrames = 12000;
// Host blocks of changing size, so that partial chunks and block-rate clocks are exercised.
constexpr int kBlockSizes[] = {512, 97, 256, 1024, 33};

enum class Variant { Plain, AutoGain, FormantPrism };
struct VariantInfo {
    Variant variant;
    const char* name;
};
constexpr VariantInfo kVariants[] = {
    {Variant::Plain, "plain"}, {Variant::AutoGain, "autogain"}, {Variant::FormantPrism, "formant-prism"}};

// A chord of three partials with a slow swell, a click train and a little noise from a fixed
// generator: enough level to drive the saturators, transients for the envelope follower, and
// a silent tail in which the recursions decay towards the denormal range.
std::vector<float> testSignal(int channel) {
    std::vector<float> x(kSoundFrames + kTailFrames, 0.0f);
    uint32_t noise = 0x2545f491u + static_cast<uint32_t>(channel);
    const double freqs[3] = {110.0 + 3.0 * channel, 277.2, 1318.5};
    for (int i = 0; i < kSoundFrames; ++i) {
        const double t = i / static_cast<double>(kFs);
        const double swell = 0.35 + 0.3 * std::sin(2.0 * 3.141592653589793 * 1.7 * t);
        double v = 0.0;
        for (double f : freqs)
            v += std::sin(2.0 * 3.141592653589793 * f * t);
        noise = noise * 1664525u + 1013904223u;
        const double white = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.1;
        const double click = (i % 6000) < 24 ? 0.6 : 0.0;
        x[static_cast<size_t>(i)] = static_cast<float>(swell * v / 3.0 + white + click);
    }
    return x;
}

uint64_t fnv1a(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

uint64_t renderDigest(int program, Variant variant, bool wide) {
    static const std::vector<float> inL = testSignal(0), inR = testSignal(1);
    auto instance = std::make_unique<PluginCore>();
    DspEngine& engine = instance->engine;
    engine.setSampleRate(kFs);
    instance->setProgram(program);
    if (variant == Variant::AutoGain) instance->setParameter(param::AutoGn, 1.0f);
    if (variant == Variant::FormantPrism) {
        instance->setParameter(param::Formant, 0.7f);
        instance->setParameter(param::Prism3D, 0.8f);
    }
    engine.setWideVectors(wide);

    const int frames = static_cast<int>(inL.size());
    std::vector<float> outL(inL.size()), outR(inL.size());
    const double framesPerQuarter = kFs * 60.0 / kTempo;
    for (int start = 0, b = 0; start < frames; ++b) {
        const int size = kBlockSizes[b % std::size(kBlockSizes)];
        const int n = frames - start < size ? frames - start : size;
        engine.processEngineBlock(inL.data() + start, inR.data() + start, outL.data() + start,
                                  outR.data() + start, n, true, kTempo, start / framesPerQuarter);
        start += n;
    }

    uint64_t h = 0xcbf29ce484222325ull;
    h = fnv1a(h, outL.data(), outL.size() * sizeof(float));
    h = fnv1a(h, outR.data(), outR.size() * sizeof(float));
    const EngineTelemetry& t = engine.telemetry;
    std::vector<float> shown = {t.meterInL.load(),  t.meterInR.load(),      t.meterOutL.load(),
                                t.meterOutR.load(), t.orbitPhaser.load(),   t.orbitFlanger.load(),
                                t.gateLevel.load(), t.autoGainLinear.load()};
    for (const auto& bin : t.notchSpectrum)
        shown.push_back(bin.load());
    h = fnv1a(h, shown.data(), shown.size() * sizeof(float));
    const int step = t.gateStep.load();
    return fnv1a(h, &step, sizeof step);
}

std::string key(int program, const char* variant) {
    return std::to_string(program) + " " + variant;
}

std::map<std::string, std::string> readReference(const char* path) {
    std::map<std::string, std::string> digests;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int program = -1;
        std::string variant, digest;
        if (fields >> program >> variant >> digest) digests[key(program, variant.c_str())] = digest;
    }
    return digests;
}

std::string hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

TEST(EngineIdentity, EveryProgramRendersTheCommittedBitsOnBothVectorPaths) {
    const bool update = std::getenv("ZEPHYL_UPDATE_DIGESTS") != nullptr;
    const std::map<std::string, std::string> reference = readReference(ZEPHYL_DIGEST_FILE);
    if (!update) {
        ASSERT_EQ(reference.size(), std::size(kVariants) * kNumPresets) << ZEPHYL_DIGEST_FILE;
    }

    std::ostringstream rewritten;
    rewritten << "# Per-program digests of the engine's output; see engine_identity_test.cpp.\n"
                 "# program variant digest\n";
    int moved = 0;
    for (int program = 0; program < kNumPresets; ++program)
        for (const VariantInfo& v : kVariants) {
            const std::string wide = hex(renderDigest(program, v.variant, wideVectorsAvailable()));
            const std::string narrow = hex(renderDigest(program, v.variant, false));
            EXPECT_EQ(narrow, wide) << "program " << program << " " << v.name
                                    << ": AVX and two-lane paths differ";
            rewritten << program << " " << v.name << " " << wide << "\n";
            if (update) continue;
            const auto it = reference.find(key(program, v.name));
            const bool same = it != reference.end() && it->second == wide;
            if (!same && ++moved <= 20) ADD_FAILURE() << "program " << program << " " << v.name << " moved";
        }
    EXPECT_EQ(moved, 0) << "digests that moved (at most 20 listed)";
    if (update) {
        std::ofstream(ZEPHYL_DIGEST_FILE) << rewritten.str();
        std::printf("rewrote %s\n", ZEPHYL_DIGEST_FILE);
    }
}

} // namespace
