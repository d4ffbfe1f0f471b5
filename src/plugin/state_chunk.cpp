#include "plugin/state_chunk.h"

#include "plugin/platform_hooks.h"
#include "plugin/plugin_instance.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zephyl {

namespace {
constexpr std::string_view kMagicV2 = "ORVANEZEPHYL_V2:";
constexpr std::string_view kMagicV1 = "ORVANEZEPHYL_V1:";
constexpr size_t kRawFloatBytes = kNumParams * sizeof(float); // 192
constexpr int kFirstLateParameter = param::SubSafe;           // 44..47 predate older texts
constexpr auto kRelaxed = std::memory_order_relaxed;

// ---- Writing: printf-style fixed output, but never through the C locale. ----

void appendInt(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Same digits as "%.<precision>f" in the "C" locale. Values are floats promoted to double, so
// 64 characters hold the largest finite one with six decimals.
void appendFixed(std::string& out, double value, int precision) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec == std::errc())
        out.append(buffer, result.ptr);
    else
        out += '0';
}

// ---- Reading: strtod/sscanf-like prefix parsing, locale-free and bounded by the text. ----

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The position after the white space and the optional sign that a C number conversion skips
// at text[pos]; negative tells which sign it was.
size_t skipSpaceAndSign(std::string_view text, size_t pos, bool& negative) {
    while (pos < text.size() && isCSpace(text[pos]))
        ++pos;
    negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    return pos;
}

// Reads a number at text[pos] as the C library's string-to-double conversion does (leading white
// space, optional sign, decimal or hexadecimal digits, exponent, "inf", "nan"). Returns true and
// advances pos past it when something numeric stands there; otherwise leaves pos alone.
bool parseDouble(std::string_view text, size_t& pos, double& value) {
    bool negative = false;
    size_t p = skipSpaceAndSign(text, pos, negative);
    if (p >= text.size() || text[p] == '+' || text[p] == '-') return false;

    const char* const first = text.data() + p;
    const char* const last = text.data() + text.size();
    double magnitude = 0.0;
    std::from_chars_result result{first, std::errc::invalid_argument};
    char exponentMarker = 'e';
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        (isHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && isHexDigit(first[3])))) {
        result = std::from_chars(first + 2, last, magnitude, std::chars_format::hex);
        exponentMarker = 'p';
    } else {
        result = std::from_chars(first, last, magnitude, std::chars_format::general);
    }
    if (result.ptr == first) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; the C library answers HUGE_VAL or 0.
        const std::string_view matched(first, static_cast<size_t>(result.ptr - first));
        size_t e = matched.find_first_of(exponentMarker == 'p' ? "pP" : "eE");
        const bool underflow = e != std::string_view::npos && e + 1 < matched.size() && matched[e + 1] == '-';
        magnitude = underflow ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    pos = static_cast<size_t>(result.ptr - text.data());
    return true;
}

// Reads a decimal integer at text[pos] as "%d" does (leading white space, optional sign, at least
// one digit), saturated to the int range.
bool parseInt(std::string_view text, size_t& pos, int& value) {
    bool negative = false;
    size_t p = skipSpaceAndSign(text, pos, negative);
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    long long magnitude = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) magnitude = magnitude * 10 + (text[p] - '0');
        ++p;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    value =
        signedValue > INT_MAX ? INT_MAX : (signedValue < INT_MIN ? INT_MIN : static_cast<int>(signedValue));
    pos = p;
    return true;
}

float clampTo(double v, double lo, double hi) {
    if (!(v >= lo)) return static_cast<float>(lo); // below, and NaN
    return static_cast<float>(v > hi ? hi : v);
}
int clampTo(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A comma-separated list of numbers from `start`: each read (0 when nothing numeric stands
// there), clamped to 0..1 and handed to `store` in order. Stops after `maxCount` values, at the
// end of the text, when no further comma follows, and (when asked) at a colon where a value
// should begin.
template <class Store>
void readValueList(std::string_view text, size_t start, int maxCount, bool stopAtColon, Store&& store) {
    size_t pos = start;
    for (int i = 0; i < maxCount; ++i) {
        if (pos >= text.size() || (stopAtColon && text[pos] == ':')) return;
        size_t numberEnd = pos;
        double v = 0.0;
        if (!parseDouble(text, numberEnd, v)) v = 0.0;
        store(i, clampTo(v, 0.0, 1.0));
        const size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) return;
        pos = comma + 1;
    }
}

struct BandRecord {
    int type = 0;
    double freq = 1000.0, gain = 0.0, q = 1.0;
    int lfoOn = 0, lfoSync = 1, lfoDiv = 6;
    double lfoRate = 1.0, lfoDepth = 0.5;
    int lfoWave = 0;
};

// "%d,%f,%f,%f,%d,%d,%d,%f,%f,%d" at pos: the number of fields converted before the first
// mismatch; the fields not reached keep their defaults.
int parseBandRecord(std::string_view text, size_t pos, BandRecord& r) {
    int* const ints[] = {&r.type,    nullptr,   nullptr, nullptr, &r.lfoOn,
                         &r.lfoSync, &r.lfoDiv, nullptr, nullptr, &r.lfoWave};
    double* const reals[] = {nullptr, &r.freq, &r.gain,    &r.q,        nullptr,
                             nullptr, nullptr, &r.lfoRate, &r.lfoDepth, nullptr};
    int converted = 0;
    for (int field = 0; field < 10; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        const bool ok =
            ints[field] ? parseInt(text, pos, *ints[field]) : parseDouble(text, pos, *reals[field]);
        if (!ok) break;
        ++converted;
    }
    return converted;
}

void storeBand(EqBand& band, const BandRecord& r) {
    storeBandSettings(band, {.type = r.type,
                             .freqHz = clampTo(r.freq, 20.0, 20000.0),
                             .gainDb = clampTo(r.gain, -24.0, 24.0),
                             .q = clampTo(r.q, 0.1, 18.0),
                             .lfoOn = r.lfoOn != 0,
                             .lfoSync = r.lfoSync != 0,
                             .lfoDiv = clampTo(r.lfoDiv, 0, 15),
                             .lfoRate = clampTo(r.lfoRate, 0.01, 20.0),
                             .lfoDepth = clampTo(r.lfoDepth, 0.0, 1.0),
                             .lfoWave = clampTo(r.lfoWave, 0, 5)});
}

void readVersion2(PluginInstance& instance, std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    size_t pos = kMagicV2.size();
    int program = 0;
    if (parseInt(text, pos, program) && program >= 0 && program < kNumPresets)
        instance.currentProgram = program;

    // The caller has checked that a colon follows the magic.
    const size_t paramStart = text.find(':', kMagicV2.size()) + 1;
    readValueList(text, paramStart, kNumParams, true,
                  [&](int i, float v) { storeParameter(instance, i, v); });

    const size_t paramEnd = text.find(':', paramStart);
    if (paramEnd == npos) return;
    const size_t stepStart = paramEnd + 1;
    readValueList(text, stepStart, kGateSteps, true,
                  [&](int j, float v) { instance.engine.setGateStep(j, v); });

    const size_t stepEnd = text.find(':', stepStart);
    if (stepEnd == npos) return;
    pos = stepEnd + 1;
    int count = 0;
    if (!parseInt(text, pos, count) || pos >= text.size() || text[pos] != ':') return;
    const size_t bandStart = pos + 1;

    // A project may hold more bands than this instance has right now (four after a program
    // load): the count comes from the text, so every saved band is restored and switched on.
    const int restoredCount = clampTo(count, 0, kMaxEqBands);
    Equaliser& eq = instance.engine.eq;
    pos = bandStart;
    for (int k = 0; k < count; ++k) {
        if (pos >= text.size() || text[pos] == ':') break;
        BandRecord record;
        if (parseBandRecord(text, pos, record) >= 4 && k < restoredCount)
            storeBand(eq.bands[static_cast<size_t>(k)], record);
        const size_t semicolon = text.find(';', pos);
        if (semicolon == npos) break;
        pos = semicolon + 1;
    }
    eq.bandCount.store(restoredCount, kRelaxed);

    const size_t bandEnd = text.find(':', bandStart);
    if (bandEnd == npos) return;
    pos = bandEnd + 1;
    int throwFlag = 0, bypassFlag = 0;
    if (!parseInt(text, pos, throwFlag) || pos >= text.size() || text[pos] != ',') return;
    ++pos;
    if (!parseInt(text, pos, bypassFlag)) return;
    instance.throwEnabled = throwFlag != 0;
    instance.userBypass.store(bypassFlag != 0, kRelaxed);
}

void readVersion1(PluginInstance& instance, std::string_view text) {
    size_t pos = kMagicV1.size();
    int program = 0;
    if (!parseInt(text, pos, program)) return;
    if (program >= 0 && program < kNumPresets) instance.currentProgram = program;
    const size_t colon = text.find(':', kMagicV1.size());
    if (colon == std::string_view::npos) return;
    readValueList(text, colon + 1, kNumParams, false,
                  [&](int i, float v) { storeParameter(instance, i, v); });
}

void readRawFloats(PluginInstance& instance, const char* data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (int i = 0; i < kNumParams; ++i) {
        const unsigned char* b = bytes + 4 * i;
        const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        storeParameter(instance, i, clampTo(static_cast<double>(std::bit_cast<float>(word)), 0.0, 1.0));
    }
}
} // namespace

std::string writeStateChunk(const PluginInstance& instance) {
    std::string out;
    out.reserve(1600);
    out += kMagicV2;
    appendInt(out, instance.currentProgram);
    out += ':';
    for (int i = 0; i < kNumParams; ++i) {
        appendFixed(out, instance.paramValues[static_cast<size_t>(i)].load(kRelaxed), 6);
        out += ',';
    }
    out += ':';
    for (int j = 0; j < kGateSteps; ++j) {
        appendFixed(out, instance.engine.gateStepLevel(j), 4);
        out += ',';
    }
    out += ':';
    const Equaliser& eq = instance.engine.eq;
    const int count = clampTo(eq.bandCount.load(kRelaxed), 0, kMaxEqBands);
    appendInt(out, count);
    out += ':';
    for (int k = 0; k < count; ++k) {
        const EqBand& b = eq.bands[static_cast<size_t>(k)];
        appendInt(out, b.type.load(kRelaxed));
        out += ',';
        appendFixed(out, b.freq.load(kRelaxed), 1);
        out += ',';
        appendFixed(out, b.gain.load(kRelaxed), 2);
        out += ',';
        appendFixed(out, b.q.load(kRelaxed), 3);
        out += ',';
        appendInt(out, b.lfoOn.load(kRelaxed) ? 1 : 0);
        out += ',';
        appendInt(out, b.lfoSync.load(kRelaxed) ? 1 : 0);
        out += ',';
        appendInt(out, b.lfoDiv.load(kRelaxed));
        out += ',';
        appendFixed(out, b.lfoRate.load(kRelaxed), 3);
        out += ',';
        appendFixed(out, b.lfoDepth.load(kRelaxed), 3);
        out += ',';
        appendInt(out, b.lfoWave.load(kRelaxed));
        out += ';';
    }
    out += ':';
    appendInt(out, instance.throwEnabled ? 1 : 0);
    out += ',';
    appendInt(out, instance.userBypass.load(kRelaxed) ? 1 : 0);
    out += ':';
    return out;
}

bool readStateChunk(PluginInstance& instance, const char* data, size_t size) {
    if (!data || size == 0) return false;
    for (int i = kFirstLateParameter; i < kNumParams; ++i)
        storeParameter(instance, i, 0.0f);

    // Our own bounded copy of the text: the host's buffer need not be terminated.
    const void* nul = std::memchr(data, '\0', size);
    const size_t textLength = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    const std::string text(data, textLength);
    const std::string_view view(text);

    bool ok = true;
    if (view.starts_with(kMagicV2)) {
        if (view.find(':', kMagicV2.size()) == std::string_view::npos) return false;
        readVersion2(instance, view);
        instance.eqCurveDirty = true;
    } else if (view.starts_with(kMagicV1)) {
        readVersion1(instance, view);
    } else if (size >= kRawFloatBytes) {
        readRawFloats(instance, data);
    } else {
        ok = false;
    }
    if (ok && instance.editorWindow && platformHooks().repaintEditor) platformHooks().repaintEditor(instance);
    return ok;
}

} // namespace zephyl
