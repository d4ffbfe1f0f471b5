#pragma once
// What the seeded hostile-host tests of every format share: the floating-point state of a host
// that runs with exceptions unmasked, a way to make each plug-in call in that state and see that
// the plug-in gave it back unchanged, hostile float and double bit patterns, state payloads made
// of them, and the check that a value read back from the plug-in is clean (by its bits, so the
// check itself cannot trap). Header only, for the native and the Windows test programs alike.
//
// Some hosts run every thread with invalid, divide-by-zero and overflow unmasked (MXCSR 0x1900,
// x87 control word 0x1332): an ordered comparison with a NaN or a 0/0 inside the plug-in would
// then raise. Natively a raised exception kills the test process (SIGFPE); under wine the
// plug-in's guard catches it and writes the host-shield log, which the tests check is empty.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zephyl::hostile {

struct FpState {
    uint32_t mxcsr = 0; // control bits only
    uint16_t x87 = 0;
};

inline constexpr uint32_t kMxcsrFlags = 0x3F;
inline constexpr FpState kUnmaskedHost{0x1900, 0x1332};

inline FpState currentFpState() {
    FpState s{};
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("stmxcsr %0" : "=m"(s.mxcsr));
    __asm__ __volatile__("fnstcw %0" : "=m"(s.x87));
#endif
    s.mxcsr &= ~kMxcsrFlags;
    return s;
}

inline void setFpState(const FpState& s) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(s.x87));
    __asm__ __volatile__("ldmxcsr %0" : : "m"(s.mxcsr));
#else
    (void)s;
#endif
}

inline bool sameFpState(const FpState& a, const FpState& b) { return a.mxcsr == b.mxcsr && a.x87 == b.x87; }

// The state as the processor keeps it once loaded (reserved x87 bits read back as it likes).
inline FpState loadedFpState(const FpState& s) {
    const FpState previous = currentFpState();
    setFpState(s);
    const FpState loaded = currentFpState();
    setFpState(previous);
    return loaded;
}

// The host's side of every call: each call() runs its body (one call into the plug-in, with
// arguments made beforehand) in the host's state, then counts a call after which the state was
// not the host's, and puts the test's own state back for the test's arithmetic.
class HostFp {
  public:
    explicit HostFp(bool unmasked) : test(currentFpState()), host(unmasked ? loadedFpState(kUnmaskedHost) : test) {}
    template <typename Body> decltype(auto) call(Body&& body) {
        setFpState(host);
        struct Restore {
            HostFp& self;
            ~Restore() {
                if (!sameFpState(currentFpState(), self.host)) ++self.changed;
                ++self.calls;
                setFpState(self.test);
            }
        } restore{*this};
        return body();
    }
    const FpState test, host;
    int changed = 0; // calls after which the host's state was not its own
    int calls = 0;
};

// The two host states every hostile test runs in.
struct HostMode {
    const char* name;
    bool unmasked;
};
inline constexpr HostMode kHostModes[] = {{"DefaultHostState", false}, {"ExceptionsUnmasked", true}};

// Quiet, negative and signalling NaNs, infinities, the smallest and largest denormals of each
// sign, negative zero, huge values, and a few ordinary ones.
inline constexpr uint32_t kHostileFloatBits[] = {
    0x7FC00000u, 0xFFC00000u, 0x7FA00000u, 0xFF800001u, 0x7F800000u, 0xFF800000u, 0x00000001u, 0x80000001u,
    0x007FFFFFu, 0x807FFFFFu, 0x00400000u, 0x80000000u, 0x7149F2CAu, 0xF149F2CAu, 0x3F800001u, 0xBF800000u,
    0x3F000000u, 0x00000000u, 0x3F800000u};
inline constexpr uint64_t kHostileDoubleBits[] = {
    0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF4000000000000ull, 0x7FF0000000000000ull,
    0xFFF0000000000000ull, 0x0000000000000001ull, 0x8000000000000001ull, 0x000FFFFFFFFFFFFFull,
    0x800FFFFFFFFFFFFFull, 0x8000000000000000ull, 0x3810000000000000ull, // 2^-126: a float denormal's edge
    0x3690000000000000ull, // 2^-150: below the smallest float denormal
    0xB690000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x3FF0000000000001ull, 0x3FE0000000000000ull, 0x0000000000000000ull};

inline std::vector<float> hostileFloats() {
    std::vector<float> v;
    for (uint32_t b : kHostileFloatBits) v.push_back(std::bit_cast<float>(b));
    return v;
}
inline std::vector<double> hostileDoubles() {
    std::vector<double> v;
    for (uint64_t b : kHostileDoubleBits) v.push_back(std::bit_cast<double>(b));
    for (uint32_t b : kHostileFloatBits) v.push_back(static_cast<double>(std::bit_cast<float>(b)));
    return v;
}

// Texts a host may type or hand over for a value: NaN, infinities, denormals, negative zero.
inline const std::vector<std::string>& hostileTexts() {
    static const std::vector<std::string> texts = {"nan", "-nan", "NaN", "inf", "-inf", "1e-40", "-1e-40", "1e-310",
                                                   "-0", "-0.0", "4.9e-324", "1e39", "-1e39", "0x1p-149", "1e-45 %",
                                                   "-1e-38 dB", "nan Hz"};
    return texts;
}

// State payloads made of hostile values: the raw-float form (48 little-endian words) and the text
// form with non-numbers, denormals and negative zero in place of the values. A reader may refuse
// one; whatever it loads must read back clean.
inline std::vector<std::string> hostileStatePayloads(int paramCount = 48) {
    std::vector<std::string> payloads;
    constexpr size_t kPatterns = sizeof(kHostileFloatBits) / sizeof(kHostileFloatBits[0]);
    for (size_t shift = 0; shift < kPatterns; shift += 3) {
        std::string raw(static_cast<size_t>(paramCount) * 4, '\0');
        for (int i = 0; i < paramCount; ++i) {
            const uint32_t bits = kHostileFloatBits[(static_cast<size_t>(i) + shift) % kPatterns];
            std::memcpy(&raw[static_cast<size_t>(i) * 4], &bits, 4);
        }
        payloads.push_back(raw);
    }
    const char* const words[] = {"nan", "-nan", "inf", "-inf", "1e-40", "-1e-40", "-0.000000", "1.4e-45",
                                 "-1.4e-45", "1e-310", "3.4e39", "0x1p-140"};
    for (const char* prefix : {"ORVANEZEPHYL_V2:3:", "ORVANEZEPHYL_V1:3:"}) {
        std::string text = prefix;
        for (int i = 0; i < paramCount; ++i) text += std::string(words[static_cast<size_t>(i) % std::size(words)]) + ",";
        text += ":";
        for (int s = 0; s < 16; ++s) text += std::string(words[static_cast<size_t>(s) % std::size(words)]) + ",";
        text += ":0::0,0:";
        payloads.push_back(text);
    }
    return payloads;
}

// A value the host may be shown: +0 or a normal number in (0, 1], decided on the bits alone.
inline bool cleanUnit(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (bits == 0) return true;
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    return (bits >> 63) == 0 && exponent != 0 && bits <= 0x3FF0000000000000ull;
}
inline bool cleanUnit(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0 || ((bits >> 31) == 0 && (bits & 0x7F800000u) != 0 && bits <= 0x3F800000u);
}

// The 48 values of a saved state text ("ORVANEZEPHYL_V2:" program ":" values ...): each written
// as a plain number in 0..1, no sign, no NaN or infinity, and clean when read back.
inline bool stateTextValuesClean(const std::string& text, int paramCount = 48) {
    const std::string magic = "ORVANEZEPHYL_V2:";
    if (text.compare(0, magic.size(), magic) != 0) return false;
    const size_t valuesAt = text.find(':', magic.size());
    if (valuesAt == std::string::npos) return false;
    size_t at = valuesAt + 1;
    for (int i = 0; i < paramCount; ++i) {
        const size_t comma = text.find(',', at);
        if (comma == std::string::npos) return false;
        const std::string field = text.substr(at, comma - at);
        if (field.empty() || field.find_first_not_of("0123456789.") != std::string::npos) return false;
        if (!cleanUnit(std::strtod(field.c_str(), nullptr))) return false;
        at = comma + 1;
    }
    return text.compare(at, 1, ":") == 0;
}

// An output sample a host may be given: finite, decided on the bits.
inline bool finiteSample(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Open file descriptors of this process (0 where the system does not count them this way).
inline size_t openFileDescriptors() {
#ifdef _WIN32
    return 0;
#else
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error); !error && it != std::filesystem::directory_iterator();
         it.increment(error))
        ++count;
    return count;
#endif
}

} // namespace zephyl::hostile
