// Host-shield tests against the real plug-in DLLs under wine. The fault-injection build
// (OrvaneZephyl_faults.dll) lets this host provoke every kind of fault inside every descriptor
// entry; the shipped OrvaneZephyl.dll must ignore the same triggers.
//
// Usage: shield_test [folder holding both DLLs]; by default the folders above this program.

#include "shield_support.h"

#include "plugin/vst2_abi.h"
#include "protection/fault_injection.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

using shieldtest::readAll;
using shieldtest::TempAppData;
using namespace zephyl;

namespace {

using PluginMain = vst2::AEffect* (*)(vst2::HostCallback);

intptr_t quietHost(vst2::AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

std::filesystem::path gDllFolder;

PluginMain loadPlugin(const wchar_t* name) {
    const std::filesystem::path path = gDllFolder / name;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        std::fprintf(stderr, "cannot load %ls\n", path.c_str());
        std::exit(2);
    }
    return reinterpret_cast<PluginMain>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
}

PluginMain gFaults = nullptr;
PluginMain gShipped = nullptr;

struct Kind {
    FaultKind kind;
    const char* exception;
};
const Kind kKinds[] = {
    {FaultKind::accessViolation, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {FaultKind::integerDivideByZero, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {FaultKind::illegalInstruction, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {FaultKind::stackOverflow, "0xC00000FD (STACK_OVERFLOW)"},
    {FaultKind::floatingPointTrap, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {FaultKind::cppException, "0xE06D7363 (CPP_EXCEPTION)"},
};

// A stereo block: left and right sines, the left one's first sample optionally a trigger.
struct Block {
    static constexpr int kFrames = 256;
    std::vector<float> inL = std::vector<float>(kFrames), inR = std::vector<float>(kFrames);
    std::vector<float> outL = std::vector<float>(kFrames, 7.0f), outR = std::vector<float>(kFrames, 7.0f);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};

    explicit Block(int seed = 0) {
        for (int i = 0; i < kFrames; ++i) {
            inL[size_t(i)] = 0.5f * std::sin(0.05f * float(i + seed));
            inR[size_t(i)] = 0.4f * std::cos(0.031f * float(i + seed));
        }
    }
    void trigger(FaultKind kind) {
        const uint32_t bits = kFaultSampleBits + uint32_t(kind);
        std::memcpy(inL.data(), &bits, sizeof bits);
    }
    bool passedThrough() const {
        return std::memcmp(inL.data(), outL.data(), sizeof(float) * kFrames) == 0 &&
               std::memcmp(inR.data(), outR.data(), sizeof(float) * kFrames) == 0;
    }
    bool silent() const {
        for (int i = 0; i < kFrames; ++i)
            if (outL[size_t(i)] != 0.0f || outR[size_t(i)] != 0.0f) return false;
        return true;
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::string hex(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "%lX", v);
    return text;
}

// Checks that the log holds exactly `records` records, the last one for this component,
// exception and thread, every one of them exact in form, with CR LF line ends (text mode).
void checkLog(const TempAppData& appData, size_t records, const char* component, const char* exception,
              DWORD thread) {
    const std::string text = readAll(appData.shieldLog());
    const std::vector<std::string> all = lines(text);
    SHIELD_CHECK(all.size() == records * 8, "%zu lines for %zu records", all.size(), records);
    if (all.size() != records * 8 || records == 0) return;
    SHIELD_CHECK(text.find("\r\n") != std::string::npos && text.find("\n\n") == std::string::npos);
    const std::regex stamp(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[ORVANE HOST SHIELD ACTIVE\])");
    const std::regex address(R"(  Address:   0x[0-9A-F]{16})");
    for (size_t r = 0; r < records; ++r) {
        SHIELD_CHECK(std::regex_match(all[r * 8], stamp), "%s", all[r * 8].c_str());
        SHIELD_CHECK(all[r * 8 + 1] == "  Plugin:    OrvaneZephyl");
        SHIELD_CHECK(std::regex_match(all[r * 8 + 4], address), "%s", all[r * 8 + 4].c_str());
        SHIELD_CHECK(all[r * 8 + 4] != "  Address:   0x0000000000000000");
        SHIELD_CHECK(all[r * 8 + 6] == "  Action:    DAW SHIELDED. Auto-bypassed cleanly without host crash.");
        SHIELD_CHECK(all[r * 8 + 7].empty());
    }
    const size_t last = (records - 1) * 8;
    SHIELD_CHECK(all[last + 2] == std::string("  Component: ") + component, "%s", all[last + 2].c_str());
    SHIELD_CHECK(all[last + 3] == std::string("  Exception: ") + exception, "%s", all[last + 3].c_str());
    const std::string threadLine = "  Thread ID: " + std::to_string(thread) + " (0x" + hex(thread) + ")";
    SHIELD_CHECK(all[last + 5] == threadLine, "%s", all[last + 5].c_str());
}

uint32_t mxcsr() {
    uint32_t v;
    __asm__ __volatile__("stmxcsr %0" : "=m"(v));
    return v;
}
uint16_t x87() {
    uint16_t v;
    __asm__ __volatile__("fnstcw %0" : "=m"(v));
    return v;
}
void setFp(uint32_t sse, uint16_t x) {
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(sse));
}

// Every fault kind inside every descriptor entry: contained, neutral answer, one exact record,
// and the instance keeps answering afterwards.
void everyFaultInEveryEntry() {
    TempAppData appData;
    size_t records = 0;
    const DWORD me = GetCurrentThreadId();
    for (const Kind& k : kKinds) {
        vst2::AEffect* e = gFaults(quietHost);
        const int32_t kind = int32_t(k.kind);

        SHIELD_CHECK(e->dispatcher(e, kFaultOpcode, kind, 0, nullptr, 0) == 0, "%s", k.exception);
        checkLog(appData, ++records, "VSTDispatcher", k.exception, me);

        e->setParameter(e, kFaultParameterBase + kind, 0.5f);
        checkLog(appData, ++records, "VSTSetParameter", k.exception, me);

        SHIELD_CHECK(e->getParameter(e, kFaultParameterBase + kind) == 0.0f);
        checkLog(appData, ++records, "VSTGetParameter", k.exception, me);

        // The instance is intact after the three contained faults.
        SHIELD_CHECK(e->dispatcher(e, vst2::kGetVendorVersion, 0, 0, nullptr, 0) == 3200);
        e->setParameter(e, 3, 0.25f);
        SHIELD_CHECK(e->getParameter(e, 3) == 0.25f);

        Block faulting;
        faulting.trigger(k.kind);
        e->processReplacing(e, faulting.in, faulting.out, Block::kFrames);
        SHIELD_CHECK(faulting.passedThrough(), "%s: the faulting block is its input", k.exception);
        checkLog(appData, ++records, "VSTProcessReplacing", k.exception, me);

        Block next(17);
        e->process(e, next.in, next.out, Block::kFrames); // the accumulating pointer is guarded too
        SHIELD_CHECK(next.passedThrough());

        SHIELD_CHECK(e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0) == 1);
    }
}

// A fault on a thread of the host's own: thread identifiers in the record are the faulting one.
void faultsOnAnotherThread() {
    TempAppData appData;
    vst2::AEffect* e = gFaults(quietHost);
    DWORD audioThread = 0;
    std::thread audio([&] {
        audioThread = GetCurrentThreadId();
        for (int round = 0; round < 3; ++round) { // repeated overflows on one thread stay contained
            Block b(round);
            b.trigger(FaultKind::stackOverflow);
            e->processReplacing(e, b.in, b.out, Block::kFrames);
            SHIELD_CHECK(b.passedThrough());
        }
    });
    audio.join();
    checkLog(appData, 3, "VSTProcessReplacing", "0xC00000FD (STACK_OVERFLOW)", audioThread);
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
}

void faultWithoutInputsLeavesSilence() {
    TempAppData appData;
    vst2::AEffect* e = gFaults(quietHost);
    Block b;
    const uint32_t bits = kFaultSampleBits + uint32_t(FaultKind::accessViolation);
    std::memcpy(b.outL.data(), &bits, sizeof bits);
    e->processReplacing(e, nullptr, b.out, Block::kFrames);
    SHIELD_CHECK(b.silent());
    checkLog(appData, 1, "VSTProcessReplacing", "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)", GetCurrentThreadId());
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
}

// After a fault in the process entry the slot is a wire for the rest of its life.
void bypassIsSticky() {
    TempAppData appData;
    vst2::AEffect* e = gFaults(quietHost);
    Block before;
    e->processReplacing(e, before.in, before.out, Block::kFrames);
    SHIELD_CHECK(!before.passedThrough(), "precondition: the effect changes the signal");

    Block faulting;
    faulting.trigger(FaultKind::illegalInstruction);
    e->processReplacing(e, faulting.in, faulting.out, Block::kFrames);
    SHIELD_CHECK(faulting.passedThrough());

    char chunkText[] = "ORVANEZEPHYL_V1:5:0.9,0.9,0.9,0.9";
    const std::function<void()> changes[] = {
        [&] { for (int i = 0; i < 48; ++i) e->setParameter(e, i, float(i % 7) / 6.0f); },
        [&] { e->dispatcher(e, vst2::kSetProgram, 0, 42, nullptr, 0); },
        [&] { e->dispatcher(e, vst2::kSetProgram, 0, 0, nullptr, 0); },
        [&] { e->dispatcher(e, vst2::kSetChunk, 0, intptr_t(sizeof chunkText - 1), chunkText, 0); },
        [&] { e->dispatcher(e, vst2::kSetBypass, 0, 1, nullptr, 0); },
        [&] { e->dispatcher(e, vst2::kSetBypass, 0, 0, nullptr, 0); },
        [&] { e->dispatcher(e, vst2::kMainsChanged, 0, 0, nullptr, 0); },
        [&] { e->dispatcher(e, vst2::kSetSampleRate, 0, 0, nullptr, 96000.0f); },
        [&] { e->dispatcher(e, vst2::kMainsChanged, 0, 1, nullptr, 0); },
    };
    int seed = 1;
    for (const auto& change : changes) {
        change();
        Block b(seed++);
        e->processReplacing(e, b.in, b.out, Block::kFrames);
        SHIELD_CHECK(b.passedThrough(), "after change %d", seed - 1);
    }
    checkLog(appData, 1, "VSTProcessReplacing", "0xC000001D (ILLEGAL_INSTRUCTION)", GetCurrentThreadId());
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
}

// The host's floating-point modes survive a fault that unmasked traps in the middle of a body.
void floatingPointStateIsRestored() {
    TempAppData appData;
    vst2::AEffect* e = gFaults(quietHost);
    const uint32_t hostSse = 0x1F80 | 0x6000; // all masked, round toward zero
    const uint16_t hostX87 = 0x037F;           // all masked, extended precision
    setFp(hostSse, hostX87);

    Block normal;
    e->processReplacing(e, normal.in, normal.out, Block::kFrames);
    SHIELD_CHECK(mxcsr() == hostSse && x87() == hostX87, "normal block: %08X %04X", mxcsr(), x87());

    Block faulting;
    faulting.trigger(FaultKind::floatingPointTrap);
    e->processReplacing(e, faulting.in, faulting.out, Block::kFrames);
    SHIELD_CHECK(mxcsr() == hostSse && x87() == hostX87, "after a process fault: %08X %04X", mxcsr(), x87());

    setFp(hostSse, hostX87);
    SHIELD_CHECK(e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::floatingPointTrap), 0, nullptr, 0) == 0);
    SHIELD_CHECK(mxcsr() == hostSse && x87() == hostX87, "after a dispatcher fault: %08X %04X", mxcsr(), x87());
    setFp(0x1F80, 0x027F);
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
}

void withoutAppDataNothingIsWrittenAndAnswersStayNeutral() {
    TempAppData appData;
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    vst2::AEffect* e = gFaults(quietHost);
    SHIELD_CHECK(e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::accessViolation), 0, nullptr, 0) == 0);
    SHIELD_CHECK(e->getParameter(e, kFaultParameterBase + int32_t(FaultKind::cppException)) == 0.0f);
    Block b;
    b.trigger(FaultKind::integerDivideByZero);
    e->processReplacing(e, b.in, b.out, Block::kFrames);
    SHIELD_CHECK(b.passedThrough());
    SHIELD_CHECK(!std::filesystem::exists(appData.root / "OrvaneAudio"));

    SetEnvironmentVariableW(L"APPDATA", appData.root.c_str()); // the next fault tries again
    e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::accessViolation), 0, nullptr, 0);
    checkLog(appData, 1, "VSTDispatcher", "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)", GetCurrentThreadId());
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
}

// A second fault while a record is being written is skipped, not waited for; faults arriving
// together on two threads never interleave their records.
void concurrentFaults() {
    {
        TempAppData appData;
        vst2::AEffect* e = gFaults(quietHost);
        e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::holdShieldLog), 0, nullptr, 0);
        std::thread audio([&] {
            Block b;
            b.trigger(FaultKind::accessViolation);
            e->processReplacing(e, b.in, b.out, Block::kFrames);
            SHIELD_CHECK(b.passedThrough());
        });
        audio.join();
        SHIELD_CHECK(!std::filesystem::exists(appData.shieldLog()), "the skipped fault wrote nothing");
        e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::releaseShieldLog), 0, nullptr, 0);
        e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::accessViolation), 0, nullptr, 0);
        checkLog(appData, 1, "VSTDispatcher", "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)", GetCurrentThreadId());
        e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
    }
    {
        TempAppData appData;
        vst2::AEffect* e = gFaults(quietHost);
        constexpr int kRounds = 40;
        std::atomic<int> arrived{0};
        auto faulting = [&](bool audio) {
            for (int round = 0; round < kRounds; ++round) {
                arrived.fetch_add(1);
                while (arrived.load() < 2 * (round + 1)) {
                }
                if (audio) {
                    Block b(round);
                    b.trigger(FaultKind::accessViolation);
                    e->processReplacing(e, b.in, b.out, Block::kFrames);
                    SHIELD_CHECK(b.passedThrough());
                } else {
                    SHIELD_CHECK(e->dispatcher(e, kFaultOpcode, int32_t(FaultKind::integerDivideByZero), 0, nullptr,
                                               0) == 0);
                }
            }
        };
        std::thread audio(faulting, true);
        std::thread ui(faulting, false);
        audio.join();
        ui.join();
        const std::vector<std::string> all = lines(readAll(appData.shieldLog()));
        SHIELD_CHECK(all.size() % 8 == 0 && all.size() >= 8 * kRounds && all.size() <= 16 * kRounds, "%zu lines",
                     all.size());
        for (size_t r = 0; r + 7 < all.size(); r += 8) {
            SHIELD_CHECK(all[r + 1] == "  Plugin:    OrvaneZephyl", "record %zu torn", r / 8);
            SHIELD_CHECK(all[r + 7].empty(), "record %zu torn", r / 8);
        }
        e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);
    }
}

// The shipped DLL has no fault-injection path: the triggers are ordinary requests to it.
void shippedDllIgnoresTheTriggers() {
    TempAppData appData;
    vst2::AEffect* e = gShipped(quietHost);
    for (const Kind& k : kKinds) {
        const int32_t kind = int32_t(k.kind);
        SHIELD_CHECK(e->dispatcher(e, kFaultOpcode, kind, 0, nullptr, 0) == 0);
        e->setParameter(e, kFaultParameterBase + kind, 0.5f);
        SHIELD_CHECK(e->getParameter(e, kFaultParameterBase + kind) == 0.0f);
    }
    Block trigger;
    trigger.trigger(FaultKind::accessViolation);
    e->processReplacing(e, trigger.in, trigger.out, Block::kFrames);
    SHIELD_CHECK(!std::filesystem::exists(appData.shieldLog()), "no fault was raised");
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0);

    vst2::AEffect* fresh = gShipped(quietHost);
    Block b;
    fresh->processReplacing(fresh, b.in, b.out, Block::kFrames);
    SHIELD_CHECK(!b.passedThrough(), "the shipped slot processes audio");
    fresh->dispatcher(fresh, vst2::kClose, 0, 0, nullptr, 0);

    // Nothing of the injection code is linked into the shipped module.
    const std::string shipped = readAll(gDllFolder / "OrvaneZephyl.dll");
    const std::string faults = readAll(gDllFolder / "OrvaneZephyl_faults.dll");
    SHIELD_CHECK(faults.find("injected fault") != std::string::npos);
    SHIELD_CHECK(!shipped.empty() && shipped.find("injected fault") == std::string::npos);
}

std::filesystem::path findDllFolder(int argc, wchar_t** argv) {
    if (argc > 1) return argv[1];
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (std::filesystem::path folder = std::filesystem::path(self).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "OrvaneZephyl_faults.dll")) return folder;
        if (folder == folder.parent_path()) break;
    }
    return {};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    shieldtest::installCrashFilter();
    gDllFolder = findDllFolder(argc, argv);
    gFaults = loadPlugin(L"OrvaneZephyl_faults.dll");
    gShipped = loadPlugin(L"OrvaneZephyl.dll");
    shieldtest::run("every fault kind in every entry is contained", everyFaultInEveryEntry);
    shieldtest::run("faults on another thread, repeated overflows", faultsOnAnotherThread);
    shieldtest::run("a fault without inputs leaves silence", faultWithoutInputsLeavesSilence);
    shieldtest::run("the pass-through after a process fault is sticky", bypassIsSticky);
    shieldtest::run("the host's floating-point state is restored", floatingPointStateIsRestored);
    shieldtest::run("without APPDATA nothing is written", withoutAppDataNothingIsWrittenAndAnswersStayNeutral);
    shieldtest::run("concurrent faults write one record at a time", concurrentFaults);
    shieldtest::run("the shipped DLL ignores the triggers", shippedDllIgnoresTheTriggers);
    return shieldtest::finish();
}
