// The real DLL driven the way an adversarial host drives it: seeded random host calls from an
// audio thread and a user-interface thread at once, with hostile parameter values, sample
// rates, transport answers and chunk bytes, and blocks of odd sizes. Run once in the thread
// state a host normally has and once with floating-point exceptions unmasked, as hosts built
// with some toolchains run (MXCSR 0x1900, x87 control word 0x1332). Nothing may crash, nothing
// may reach the host-shield log, every output sample is finite and within -1..1 (or the host's
// own input, passed through), and the host's floating-point state is the same after every call.
//
// While a thread runs in the unmasked state, the test itself does no arithmetic that could
// trap: samples are checked through their bit patterns and failures are only counted.

#include "host_window.h"
#include "plugin_fixture.h"
#include "shield_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zephyl::testhost;
using shieldtest::TempAppData;

namespace {

struct FpState {
    uint32_t mxcsr; // control bits only
    uint16_t x87;
};

constexpr uint32_t kMxcsrFlags = 0x3F;
constexpr FpState kUnmaskedHost{0x1900, 0x1332};

FpState currentFpState() {
    FpState s{};
    __asm__ __volatile__("stmxcsr %0" : "=m"(s.mxcsr));
    __asm__ __volatile__("fnstcw %0" : "=m"(s.x87));
    s.mxcsr &= ~kMxcsrFlags;
    return s;
}

void setFpState(const FpState& s) {
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(s.x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(s.mxcsr));
}

bool sameFpState(const FpState& a, const FpState& b) {
    return a.mxcsr == b.mxcsr && a.x87 == b.x87;
}

// The state as the processor keeps it once loaded (reserved x87 bits read back as it likes).
FpState loadedFpState(const FpState& s) {
    const FpState previous = currentFpState();
    setFpState(s);
    const FpState loaded = currentFpState();
    setFpState(previous);
    return loaded;
}

std::string describe(const FpState& s) {
    char text[48];
    std::snprintf(text, sizeof text, "MXCSR 0x%04X, x87 0x%04X", unsigned(s.mxcsr), unsigned(s.x87));
    return text;
}

// Finite and within -1..1, decided on the bits alone (no comparison that could raise).
bool finiteInRange(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7FFFFFFFu) <= 0x3F800000u;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float fromBits(uint32_t bits) {
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Hostile float values, from bit patterns so that building them never raises.
const float kHostileFloats[] = {
    fromBits(0x7FC00000u),
    fromBits(0xFFC00000u),
    fromBits(0x7FA00000u), // quiet, negative, signalling NaN
    fromBits(0x7F800000u),
    fromBits(0xFF800000u), // +inf, -inf
    fromBits(0x7149F2CAu),
    fromBits(0xF149F2CAu), // +-1e30
    fromBits(0x00000001u),
    fromBits(0x80400000u), // denormals
    fromBits(0x7F7FFFFFu),
    -0.0f,
    -1.0f,
    2.0f,
    0.5f,
    1.0f,
    0.0f,
};

// Sample rates a host may send with opcode 10, sensible ones included.
const float kHostileRates[] = {
    fromBits(0x7FC00000u),
    fromBits(0x7F800000u),
    fromBits(0xFF800000u),
    fromBits(0x7149F2CAu),
    0.0f,
    -44100.0f,
    1000.0f,
    1000.5f,
    8000.0f,
    22050.0f,
    44100.0f,
    48000.0f,
    96000.0f,
    192000.0f,
    768000.0f,
    1.0e7f,
};

const double kHostileTempos[] = {std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 1e300,
                                 -1e300,
                                 0.0,
                                 19.99,
                                 20.0,
                                 120.0,
                                 400.0,
                                 400.01};

// Odd block sizes, with the usual powers of two between them.
const int kBlockSizes[] = {1,   2,   3,   7,   15,  16,  17,   63,   64,   100,
                           127, 255, 256, 441, 511, 512, 1023, 2047, 4095, 4096};

template <typename T, size_t N> const T& pick(std::mt19937& random, const T (&table)[N]) {
    return table[random() % N];
}

// Shared counters: written by both threads, read after they have joined.
struct Findings {
    std::atomic<int> fpChanged{0};
    std::atomic<int> badSamples{0};
    std::atomic<int> blocks{0};
    std::atomic<int> calls{0};
};

// The audio thread: blocks of random odd sizes, with music-like input and now and then a
// hostile sample; the host's state is checked after every call.
void audioThread(const PluginSlot& slot, uint32_t seed, FpState hostFp, int blocks, Findings& found) {
    setFpState(hostFp);
    std::mt19937 random(seed);
    std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
    for (int b = 0; b < blocks; ++b) {
        const int frames = pick(random, kBlockSizes);
        const bool silent = random() % 4 == 0;
        for (int j = 0; j < frames; ++j) {
            // Integer noise scaled into -0.5..0.5: exact float arithmetic that cannot trap.
            const int32_t l = static_cast<int32_t>(random() & 0xFFFF) - 0x8000;
            const int32_t r = static_cast<int32_t>(random() & 0xFFFF) - 0x8000;
            inL[size_t(j)] = silent ? 0.0f : static_cast<float>(l) * (0.5f / 32768.0f);
            inR[size_t(j)] = silent ? 0.0f : static_cast<float>(r) * (0.5f / 32768.0f);
        }
        if (random() % 8 == 0) inL[random() % size_t(frames)] = pick(random, kHostileFloats);
        if (random() % 8 == 0) inR[random() % size_t(frames)] = pick(random, kHostileFloats);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        if (random() % 2)
            slot.processReplacing(inputs, outputs, frames);
        else
            slot.processAccumulating(inputs, outputs, frames);
        if (!sameFpState(currentFpState(), hostFp)) found.fpChanged.fetch_add(1);
        for (int j = 0; j < frames; ++j) {
            const size_t i = size_t(j);
            if (!(finiteInRange(outL[i]) || sameBits(outL[i], inL[i]))) found.badSamples.fetch_add(1);
            if (!(finiteInRange(outR[i]) || sameBits(outR[i], inR[i]))) found.badSamples.fetch_add(1);
        }
        if (random() % 4 == 0) {
            slot.setParameter(static_cast<int32_t>(random() % 52) - 2, pick(random, kHostileFloats));
            (void)slot.getParameter(static_cast<int32_t>(random() % 52) - 2);
            if (!sameFpState(currentFpState(), hostFp)) found.fpChanged.fetch_add(1);
        }
        found.blocks.fetch_add(1);
    }
}

// One random dispatcher call with buffers valid for its opcode; never close (opcode 1), which a
// host does not overlap with processing on another thread. The editor opens (rarely: a frame
// costs tens of milliseconds under wine) in the host's parent window.
void randomDispatch(const PluginSlot& slot, std::mt19937& random, std::vector<char>& savedChunk,
                    void* parent) {
    int32_t opcode = static_cast<int32_t>(random() % 66);
    if (opcode == 1) opcode = 19;
    if (opcode == 14) {
        if (random() % 8 == 0) slot.dispatch(opcode, 0, 0, parent);
        return;
    }
    const int32_t index = static_cast<int32_t>(random() % 200) - 20;
    const intptr_t value = static_cast<intptr_t>(random() % 400) - 40;
    alignas(16) char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    switch (opcode) {
    case 4: { // set program name: a zero-terminated text of random length and bytes
        const size_t n = random() % 300;
        for (size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<char>(1 + random() % 255);
        slot.dispatch(opcode, index, value, buffer);
        return;
    }
    case 10:
        slot.dispatch(opcode, 0, 0, nullptr, pick(random, kHostileRates));
        return;
    case 13: {
        void* rect = nullptr;
        slot.dispatch(opcode, 0, 0, &rect);
        return;
    }
    case 23: {
        char* chunk = nullptr;
        const intptr_t size = slot.dispatch(opcode, 0, 0, &chunk);
        if (chunk && size > 0 && size < (1 << 20)) savedChunk.assign(chunk, chunk + size);
        return;
    }
    case 24: {
        std::vector<char> data;
        switch (random() % 4) {
        case 0: // random bytes
            data.resize(1 + random() % 400);
            for (char& c : data)
                c = static_cast<char>(random());
            break;
        case 1: { // 48 raw floats, some of them hostile
            data.resize(48 * sizeof(float));
            for (size_t i = 0; i < 48; ++i) {
                const float v =
                    random() % 3 ? pick(random, kHostileFloats) : static_cast<float>(random() % 11) / 10.0f;
                std::memcpy(data.data() + i * sizeof v, &v, sizeof v);
            }
            break;
        }
        default: // a chunk the plug-in wrote, with a few bytes changed
            data = savedChunk.empty() ? std::vector<char>{'O', 'R', 'V'} : savedChunk;
            for (int k = static_cast<int>(random() % 4); k > 0; --k)
                data[random() % data.size()] = static_cast<char>(random());
            break;
        }
        slot.dispatch(opcode, 0, static_cast<intptr_t>(data.size()), data.data());
        return;
    }
    case 51: {
        static const char* const kQueries[] = {"bypass", "receiveVstTimeInfo", "2in2out", "bypas",
                                               "",       "sendVstEvents"};
        slot.dispatch(opcode, 0, 0, const_cast<char*>(pick(random, kQueries)));
        return;
    }
    case 59: // editor key down without an open editor
        slot.dispatch(opcode, static_cast<int32_t>(random() % 256), static_cast<intptr_t>(random() % 256));
        return;
    default: // text opcodes and everything else: a buffer large enough for any answer
        slot.dispatch(opcode, index, value, buffer, pick(random, kHostileFloats));
        return;
    }
}

// A bounded pump: with a frame slower than the editor's 25 ms timer under wine, the queue is
// never empty for long.
void pumpAFewMessages() {
    MSG msg;
    for (int i = 0; i < 4 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The user-interface thread: dispatcher calls, parameter writes and reads, transport changes.
void interfaceThread(TestHost& host, const PluginSlot& slot, uint32_t seed, FpState hostFp, int calls,
                     Findings& found) {
    ParentWindow parent; // made before the host's state is set, as a host makes its windows
    setFpState(hostFp);
    std::mt19937 random(seed);
    std::vector<char> savedChunk;
    for (int c = 0; c < calls; ++c) {
        switch (random() % 4) {
        case 0:
        case 1:
            randomDispatch(slot, random, savedChunk, parent.handle());
            pumpAFewMessages(); // the editor's timer and paint, in the host's state too
            break;
        case 2:
            slot.setParameter(static_cast<int32_t>(random() % 52) - 2, pick(random, kHostileFloats));
            (void)slot.getParameter(static_cast<int32_t>(random() % 52) - 2);
            break;
        default: {
            Transport t;
            t.tempoBpm =
                random() % 2 ? pick(random, kHostileTempos) : 60.0 + static_cast<double>(random() % 200);
            t.ppqPos =
                random() % 3 ? static_cast<double>(random() % 1000) / 8.0 : pick(random, kHostileTempos);
            t.playing = random() % 2;
            t.tempoValid = random() % 4 != 0;
            t.ppqValid = random() % 4 != 0;
            t.answerNull = random() % 8 == 0;
            host.setTransport(t);
            break;
        }
        }
        if (!sameFpState(currentFpState(), hostFp)) found.fpChanged.fetch_add(1);
        found.calls.fetch_add(1);
    }
    slot.dispatch(vst2::kEditClose);
    if (!sameFpState(currentFpState(), hostFp)) found.fpChanged.fetch_add(1);
}

struct FuzzRun {
    const char* name;
    bool unmasked; // else the state the test's threads start with
};

class HostCallFuzz : public testing::TestWithParam<FuzzRun> {
  protected:
    void SetUp() override {
        // Automatic update checks off: an open editor must not start one towards the network.
        std::filesystem::create_directories(appData.root / "OrvaneAudio");
        std::ofstream(appData.root / "OrvaneAudio" / "settings.ini") << "[Updates]\r\nAutoCheck=0\r\n";
    }
    TempAppData appData; // the shield log, if anything reached it, lands here
};

} // namespace

TEST_P(HostCallFuzz, NoCallFaultsOrChangesTheHostsFloatingPointState) {
    const FpState initial = currentFpState();
    const FpState hostFp = GetParam().unmasked ? loadedFpState(kUnmaskedHost) : initial;
    constexpr int kRounds = 6;    // a fresh slot for each, on one loaded module
    constexpr int kBlocks = 1500; // per round, on the audio thread
    constexpr int kCalls = 4000;  // per round, on the interface thread
    const uint32_t seed = GetParam().unmasked ? 0x2F17u : 0x51EDu;

    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    Findings found;
    for (int round = 0; round < kRounds; ++round) {
        setFpState(hostFp); // the host builds its slots in its own state too
        PluginSlot* slot = host.openSlot();
        const bool opened = slot != nullptr;
        const bool stateKept = sameFpState(currentFpState(), hostFp);
        if (!opened) {
            setFpState(initial);
            FAIL() << "VSTPluginMain answered null";
        }
        std::thread audio(audioThread, std::cref(*slot), seed + 2 * uint32_t(round), hostFp, kBlocks,
                          std::ref(found));
        std::thread ui(interfaceThread, std::ref(host), std::cref(*slot), seed + 2 * uint32_t(round) + 1,
                       hostFp, kCalls, std::ref(found));
        audio.join();
        ui.join();
        slot->close();
        const bool stateKeptOverClose = sameFpState(currentFpState(), hostFp);
        setFpState(initial);
        EXPECT_TRUE(stateKept) << "VSTPluginMain changed the host's floating-point state from "
                               << describe(hostFp);
        EXPECT_TRUE(stateKeptOverClose) << "closing the slot changed the host's floating-point state";
    }
    EXPECT_EQ(found.blocks.load(), kRounds * kBlocks);
    EXPECT_EQ(found.calls.load(), kRounds * kCalls);
    EXPECT_EQ(found.fpChanged.load(), 0) << "calls that left the host's floating-point state changed";
    EXPECT_EQ(found.badSamples.load(), 0) << "output samples not finite or outside -1..1";
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldtest::readAll(appData.shieldLog());
}

INSTANTIATE_TEST_SUITE_P(FpStates, HostCallFuzz,
                         testing::Values(FuzzRun{"DefaultHostState", false},
                                         FuzzRun{"ExceptionsUnmasked", true}),
                         [](const testing::TestParamInfo<FuzzRun>& info) { return info.param.name; });

// A host that runs with exceptions unmasked and sends silence while its transport is stopped:
// the loudness match of a fresh slot with AutoGn on must neither trap nor switch the effect off.
TEST(UnmaskedHost, AutoGainOnSilenceKeepsTheEffectRunning) {
    TempAppData appData;
    TestHost host;
    ASSERT_TRUE(host.loaded()) << host.loadError();
    PluginSlot* slot = host.openSlot();
    ASSERT_NE(slot, nullptr);
    int32_t autoGain = -1;
    for (int32_t i = 0; i < 48; ++i)
        if (slot->parameterName(i) == "AutoGn") autoGain = i;
    ASSERT_GE(autoGain, 0);
    slot->setParameter(autoGain, 1.0f);

    const FpState initial = currentFpState();
    const FpState hostFp = loadedFpState(kUnmaskedHost);
    StereoBlock silence(512);
    StereoBlock signal(512);
    fillTestSignal(signal, 0);
    setFpState(hostFp);
    slot->process(silence);
    slot->process(signal);
    const FpState after = currentFpState();
    setFpState(initial);

    EXPECT_TRUE(sameFpState(after, hostFp)) << describe(after) << " instead of " << describe(hostFp);
    EXPECT_FALSE(std::filesystem::exists(appData.shieldLog())) << shieldtest::readAll(appData.shieldLog());
    EXPECT_TRUE(allFinite(silence.outL) && allFinite(silence.outR));
    EXPECT_NE(signal.outL, signal.inL) << "the effect switched itself to pass-through";
}
