#pragma once
// Our own declaration of the 64-bit VST 2 binary interface: only the structures, opcodes and
// flags this plug-in uses. Layouts are pinned by static_asserts so a change that would break
// every host fails to compile instead.

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct AEffect;

using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);

// The plug-in descriptor handed to the host.
struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating process, deprecated by hosts but still installed
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Transport information returned by the host's get-time callback.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// Rectangle returned by the editor-rectangle request.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

constexpr int32_t fourCC(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = fourCC('V', 's', 't', 'P');

// Descriptor flags.
constexpr int32_t kFlagHasEditor = 1;
constexpr int32_t kFlagCanReplacing = 16;
constexpr int32_t kFlagProgramChunks = 32;

// Time-info flags (request mask and validity bits).
constexpr int32_t kTimeTransportPlaying = 1 << 1;
constexpr int32_t kTimePpqPosValid = 1 << 9;
constexpr int32_t kTimeTempoValid = 1 << 10;

// Host callback opcodes.
constexpr int32_t kHostAutomate = 0;
constexpr int32_t kHostGetTime = 7;
constexpr int32_t kHostIoChanged = 13;
constexpr int32_t kHostSizeWindow = 15; // index: width, value: height
constexpr int32_t kHostUpdateDisplay = 42;

// Plug-in dispatcher opcodes used here.
enum Opcode : int32_t {
    kOpen = 0,
    kClose = 1,
    kSetProgram = 2,
    kGetProgram = 3,
    kSetProgramName = 4,
    kGetProgramName = 5,
    kGetParamLabel = 6,
    kGetParamDisplay = 7,
    kGetParamName = 8,
    kSetSampleRate = 10,
    kSetBlockSize = 11,
    kMainsChanged = 12,
    kEditGetRect = 13,
    kEditOpen = 14,
    kEditClose = 15,
    kEditIdle = 19,
    kGetChunk = 23,
    kSetChunk = 24,
    kGetProgramNameIndexed = 29,
    kGetPlugCategory = 35,
    kSetBypass = 44,
    kGetEffectName = 45,
    kGetVendorString = 47,
    kGetProductString = 48,
    kGetVendorVersion = 49,
    kCanDo = 51,
    kGetTailSize = 52,
    kGetVstVersion = 58,
    kEditKeyDown = 59,
};

// Virtual-key codes of the editor key-down request (its value argument); only those the editor
// reads.
enum VirtualKey : int32_t {
    kVkeyBack = 1,
    kVkeyReturn = 4,
    kVkeyEscape = 6,
    kVkeyEnter = 19,
    kVkeyNumpad0 = 24, // through kVkeyNumpad0 + 9
    kVkeyAdd = 35,
    kVkeySubtract = 37,
    kVkeyDecimal = 38,
};

static_assert(sizeof(void*) == 8, "the descriptor layout is the 64-bit one");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(ERect) == 8);

} // namespace vst2
