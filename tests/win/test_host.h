#pragma once
// A small VST 2 host for the Windows tests: loads the real plug-in DLL with LoadLibrary, calls its
// entry point with our own host callback and drives each slot the way a host does. The callback
// answers get-time with a transport the test sets (or with null) and records automate calls.
//
// One TestHost is active per process at a time (the callback finds it through a process-wide
// pointer); its recorded state is guarded by a mutex so a test may process on a second thread.

#include "formats/vst2/vst2_abi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zephyl::testhost {

// The plug-in DLL the tests load: the environment variable ZEPHYL_PLUGIN_DLL (CTest sets it for
// each test), else OrvaneZephyl.dll next to the program or two folders up (the build tree's top).
// Unix paths are turned into wine's Z: drive.
std::string defaultPluginPath();
// "/a/b" -> "Z:\a\b"; Windows paths are returned unchanged.
std::string toWindowsPath(const std::string& path);

struct AutomateCall {
    int32_t index;
    float value;  // the opt argument
    intptr_t raw; // the value argument (hosts expect 0)
};

// What the host answers to get-time (opcode 7).
struct Transport {
    double tempoBpm = 120.0;
    double ppqPos = 0.0;
    bool playing = false;
    bool tempoValid = true;
    bool ppqValid = true;
    bool answerNull = false; // answer get-time with a null pointer
};

class PluginSlot;

class TestHost {
  public:
    // Loads the DLL; check loaded() / loadError() before use.
    explicit TestHost(const std::string& dllPath = defaultPluginPath());
    ~TestHost(); // closes the slots still open (opcode 1), then frees the library
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool loaded() const { return module != nullptr; }
    const std::string& loadError() const { return error; }
    const std::string& dllPath() const { return path; }
    // GetProcAddress on the loaded module (null if absent).
    void* exportedEntry(const char* name) const;

    // Calls VSTPluginMain (or the named export) with our callback. Null if the entry is missing
    // or answers null. The slot stays owned by the host.
    PluginSlot* openSlot(const char* entryName = "VSTPluginMain");
    // Same, with a caller-chosen host callback (null is allowed): for callbacks that misbehave.
    vst2::AEffect* callEntry(vst2::HostCallback callback, const char* entryName = "VSTPluginMain");

    // Transport answered to get-time from now on.
    void setTransport(const Transport& transport);
    Transport transport() const;

    // Recorded callback traffic.
    std::vector<AutomateCall> automateCalls() const;
    int timeQueries() const;                      // opcode-7 calls so far
    intptr_t lastTimeRequestMask() const;         // value argument of the last opcode-7 call
    std::vector<int32_t> callbackOpcodes() const; // every opcode in order of arrival
    void clearRecords();

    // The host callback itself, for descriptors made outside openSlot.
    static intptr_t callback(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                             float opt);

  private:
    intptr_t answer(vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                    float opt);

    void* module = nullptr; // HMODULE
    std::string path;
    std::string error;
    std::vector<std::unique_ptr<PluginSlot>> slots;

    mutable std::mutex lock;
    Transport current;
    std::vector<AutomateCall> automations;
    std::vector<int32_t> opcodes;
    int timeQueryCount = 0;
    intptr_t lastMask = 0;
};

// A text answer from one of the string opcodes. The host's buffer is pre-filled with a marker so
// that the test can see how many bytes the plug-in touched.
struct TextAnswer {
    intptr_t result = 0;
    std::string text;        // up to the first zero byte (empty if none was written)
    bool terminated = false; // a zero byte was written within the buffer
    size_t bytesTouched = 0; // one past the last byte that differs from the marker
};

// Planar stereo buffers for one process call.
struct StereoBlock {
    explicit StereoBlock(int frames, float inLeft = 0.0f, float inRight = 0.0f, float outFill = 0.0f);
    int frames;
    std::vector<float> inL, inR, outL, outR;
    float* inputs[2];
    float* outputs[2];
};

// One plug-in slot (a descriptor) as a host drives it.
class PluginSlot {
  public:
    explicit PluginSlot(vst2::AEffect* effect) : effect(effect) {}
    vst2::AEffect* descriptor() const { return effect; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;
    // A string opcode into a buffer of bufferSize bytes (at least 1, at most 256).
    TextAnswer text(int32_t opcode, int32_t index = 0, size_t bufferSize = 256) const;

    std::string parameterName(int32_t index) const { return text(vst2::kGetParamName, index).text; }
    std::string parameterLabel(int32_t index) const { return text(vst2::kGetParamLabel, index).text; }
    std::string parameterDisplay(int32_t index) const { return text(vst2::kGetParamDisplay, index).text; }
    std::string programName(int32_t index) const { return text(vst2::kGetProgramNameIndexed, index).text; }
    intptr_t canDo(const char* query) const;

    void setParameter(int32_t index, float value) const;
    float getParameter(int32_t index) const;

    void processReplacing(float** inputs, float** outputs, int32_t frames) const;
    void processAccumulating(float** inputs, float** outputs, int32_t frames) const;
    void process(StereoBlock& block) const { processReplacing(block.inputs, block.outputs, block.frames); }

    // Opcode 1; afterwards the descriptor is still valid but has no instance.
    intptr_t close();
    bool closed() const { return isClosed; }

  private:
    vst2::AEffect* effect;
    bool isClosed = false;
};

} // namespace zephyl::testhost
