/*
 * Plays the VST2 host for the tests: it loads the plugin DLL, opens instances through an exported
 * entry and drives them through the function pointers in the effect record that entry returns. The
 * plugin calls back into one static function, which finds its host through a process-wide pointer,
 * so the host loaded last answers for every instance. Transport and call records are shared
 * between the callback and the getters under one mutex, because slots may run on several threads.
 * Slots belong to their host and must not be used after it is gone.
 */
#include "test_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zephyl::testhost {

namespace {
std::atomic<TestHost*> gActiveHost{nullptr};
constexpr unsigned char kMarker = 0xA5;
constexpr size_t kMaxTextBuffer = 256;
constexpr intptr_t kHostVstVersion = 2400;
constexpr int32_t kHostGetVersion = 1;
} // namespace

// Wine maps the Unix root to drive Z by default, so "/tmp/a.dll" becomes "Z:\tmp\a.dll". Any path
// without a leading slash is returned as it is.
std::string toWindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    std::string out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

std::string defaultPluginPath() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("ZEPHYL_PLUGIN_DLL"); env && *env) return toWindowsPath(env);
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // A result of MAX_PATH means the name was cut off. The folder is then left empty, and the
    // candidates below are relative to the current directory.
    std::string dir(exe, n < MAX_PATH ? n : 0);
    // Keeps the trailing separator. With no separator at all, npos + 1 is 0 and the result is
    // empty.
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    for (const char* relative : {"OrvaneZephyl.dll", "..\\..\\OrvaneZephyl.dll"}) {
        const std::string candidate = dir + relative;
        if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) return candidate;
    }
    // The bare name leaves the search to LoadLibrary, whose failure is then reported through the
    // host's error text.
    return "OrvaneZephyl.dll";
}

TestHost::TestHost(const std::string& dllPath) : path(dllPath) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        error = "LoadLibrary(" + path + ") failed with error " + std::to_string(GetLastError());
        return;
    }
    module = handle;
    // Set only after a successful load, so a host that failed to load never takes the callbacks
    // away from a working one.
    gActiveHost.store(this);
}

TestHost::~TestHost() {
    // Closing runs code in the DLL and may call back, so it comes while the library is loaded and
    // this host is still active.
    for (auto& slot : slots)
        if (!slot->closed()) slot->close();
    slots.clear();
    TestHost* self = this;
    // Clears the pointer only if it still names this host, since a later one may have replaced it.
    // A failed exchange overwrites its first argument, hence the local copy.
    gActiveHost.compare_exchange_strong(self, nullptr);
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* TestHost::exportedEntry(const char* name) const {
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

vst2::AEffect* TestHost::callEntry(vst2::HostCallback hostCallback, const char* entryName) {
    using Entry = vst2::AEffect* (*)(vst2::HostCallback);
    auto entry = reinterpret_cast<Entry>(exportedEntry(entryName));
    if (!entry) return nullptr;
    return entry(hostCallback);
}

PluginSlot* TestHost::openSlot(const char* entryName) {
    vst2::AEffect* effect = callEntry(&TestHost::callback, entryName);
    if (!effect) return nullptr;
    slots.push_back(std::make_unique<PluginSlot>(effect));
    // The vector holds owning pointers, so this address stays valid when more slots are opened.
    return slots.back().get();
}

void TestHost::setTransport(const Transport& transport) {
    std::lock_guard<std::mutex> guard(lock);
    current = transport;
}

Transport TestHost::transport() const {
    std::lock_guard<std::mutex> guard(lock);
    return current;
}

std::vector<AutomateCall> TestHost::automateCalls() const {
    std::lock_guard<std::mutex> guard(lock);
    // A copy made under the lock, so the caller can go through it while another thread records
    // more calls.
    return automations;
}

int TestHost::timeQueries() const {
    std::lock_guard<std::mutex> guard(lock);
    return timeQueryCount;
}

intptr_t TestHost::lastTimeRequestMask() const {
    std::lock_guard<std::mutex> guard(lock);
    return lastMask;
}

std::vector<int32_t> TestHost::callbackOpcodes() const {
    std::lock_guard<std::mutex> guard(lock);
    return opcodes;
}

// Only the records are reset; the transport stays as it was set.
void TestHost::clearRecords() {
    std::lock_guard<std::mutex> guard(lock);
    automations.clear();
    opcodes.clear();
    timeQueryCount = 0;
    lastMask = 0;
}

intptr_t TestHost::callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                            float opt) {
    TestHost* host = gActiveHost.load();
    // The version is answered even with no active host.
    if (!host) return opcode == kHostGetVersion ? kHostVstVersion : 0;
    return host->answer(effect, opcode, index, value, ptr, opt);
}

intptr_t TestHost::answer(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    std::lock_guard<std::mutex> guard(lock);
    // Recorded before the switch, so opcodes that get the default answer are listed too.
    opcodes.push_back(opcode);
    switch (opcode) {
    case vst2::kHostAutomate:
        automations.push_back({index, opt, value});
        return 0;
    case kHostGetVersion:
        return kHostVstVersion;
    case vst2::kHostGetTime: {
        ++timeQueryCount;
        lastMask = value;
        // The query and its mask are already recorded, so tests can see a request that was
        // answered with null.
        if (current.answerNull) return 0;
        // A host fills the record per call; one record per calling thread, so slots processing on
        // different threads never read each other's (or a half-written) record.
        thread_local vst2::VstTimeInfo timeInfo;
        timeInfo = vst2::VstTimeInfo{};
        timeInfo.sampleRate = 44100.0;
        timeInfo.tempo = current.tempoBpm;
        timeInfo.ppqPos = current.ppqPos;
        timeInfo.timeSigNumerator = 4;
        timeInfo.timeSigDenominator = 4;
        int32_t flags = 0;
        // Tempo and position are filled in either way; only these flags tell the plugin whether to
        // believe them.
        if (current.playing) flags |= vst2::kTimeTransportPlaying;
        if (current.tempoValid) flags |= vst2::kTimeTempoValid;
        if (current.ppqValid) flags |= vst2::kTimePpqPosValid;
        timeInfo.flags = flags;
        return reinterpret_cast<intptr_t>(&timeInfo);
    }
    default:
        return 0;
    }
}

// The pointer tables refer to the vectors' own storage, so resizing a vector later could leave
// them dangling.
StereoBlock::StereoBlock(int frameCount, float inLeft, float inRight, float outFill)
    : frames(frameCount), inL(static_cast<size_t>(frameCount), inLeft),
      inR(static_cast<size_t>(frameCount), inRight), outL(static_cast<size_t>(frameCount), outFill),
      outR(static_cast<size_t>(frameCount), outFill), inputs{inL.data(), inR.data()}, outputs{outL.data(),
                                                                                              outR.data()} {}

intptr_t PluginSlot::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

TextAnswer PluginSlot::text(int32_t opcode, int32_t index, size_t bufferSize) const {
    // 0 becomes 1 and 1000 becomes 256. The size is not passed to the plugin; it only limits where
    // a terminator is accepted.
    bufferSize = std::clamp<size_t>(bufferSize, 1, kMaxTextBuffer);
    unsigned char buffer[kMaxTextBuffer];
    std::memset(buffer, kMarker, sizeof buffer);
    TextAnswer a;
    a.result = dispatch(opcode, index, 0, buffer, 0.0f);
    // Scans the full 256 bytes, not just bufferSize, so writes past the expected size show up.
    // "abc" with its terminator gives 4.
    for (size_t i = 0; i < sizeof buffer; ++i)
        if (buffer[i] != kMarker) a.bytesTouched = i + 1;
    // A terminator beyond bufferSize does not count, and the text then stays empty.
    const void* zero = std::memchr(buffer, 0, bufferSize);
    if (zero) {
        a.terminated = true;
        a.text.assign(reinterpret_cast<const char*>(buffer),
                      static_cast<size_t>(static_cast<const unsigned char*>(zero) - buffer));
    }
    return a;
}

intptr_t PluginSlot::canDo(const char* query) const {
    return dispatch(vst2::kCanDo, 0, 0, const_cast<char*>(query), 0.0f);
}

void PluginSlot::setParameter(int32_t index, float value) const {
    effect->setParameter(effect, index, value);
}

float PluginSlot::getParameter(int32_t index) const {
    return effect->getParameter(effect, index);
}

void PluginSlot::processReplacing(float** inputs, float** outputs, int32_t frames) const {
    effect->processReplacing(effect, inputs, outputs, frames);
}

void PluginSlot::processAccumulating(float** inputs, float** outputs, int32_t frames) const {
    effect->process(effect, inputs, outputs, frames);
}

intptr_t PluginSlot::close() {
    const intptr_t r = dispatch(vst2::kClose);
    // Lets the host's destructor skip this slot, so the plugin is not closed twice.
    isClosed = true;
    return r;
}

} // namespace zephyl::testhost
