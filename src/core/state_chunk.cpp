#include "core/state_chunk.h"

#include "core/factory_presets.h"
#include "core/parameters.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

namespace zephyl {

namespace {
constexpr std::string_view kMagicV2 = "ORVANEZEPHYL_V2:";
constexpr std::string_view kMagicV1 = "ORVANEZEPHYL_V1:";
constexpr std::string_view kMagicStem = "ORVANEZEPHYL_V";
constexpr size_t kRawFloatBytes = kNumParams * sizeof(float); // 192
constexpr int kFirstLateParameter = param::SubSafe;           // 44..47 predate older texts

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
        store(i, cleanNormalised(clampTo(v, 0.0, 1.0)));
        const size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) return;
        pos = comma + 1;
    }
}

// The band record's fields in their order, with the precision the writer uses and the range the
// reader clamps to: one table for both directions.
struct BandFieldSpec {
    int EqBandSettings::* whole;    // an integer field, or
    float EqBandSettings::* real;   // a real one
    bool EqBandSettings::* flag;    // or a 0/1 switch
    int decimals;
    double lowest, highest;
};
constexpr BandFieldSpec kBandFields[] = {
    {&EqBandSettings::type, nullptr, nullptr, 0, -2147483648.0, 2147483647.0}, // the equaliser limits the type
    {nullptr, &EqBandSettings::freqHz, nullptr, 1, 20.0, 20000.0},
    {nullptr, &EqBandSettings::gainDb, nullptr, 2, -24.0, 24.0},
    {nullptr, &EqBandSettings::q, nullptr, 3, 0.1, 18.0},
    {nullptr, nullptr, &EqBandSettings::lfoOn, 0, 0, 1},
    {nullptr, nullptr, &EqBandSettings::lfoSync, 0, 0, 1},
    {&EqBandSettings::lfoDiv, nullptr, nullptr, 0, 0, 15},
    {nullptr, &EqBandSettings::lfoRate, nullptr, 3, 0.01, 20.0},
    {nullptr, &EqBandSettings::lfoDepth, nullptr, 3, 0.0, 1.0},
    {&EqBandSettings::lfoWave, nullptr, nullptr, 0, 0, 5},
};
constexpr int kBandFieldCount = static_cast<int>(std::size(kBandFields));

// "%d,%f,%f,%f,%d,%d,%d,%f,%f,%d" at pos into a record that starts from the reader's defaults:
// the number of fields converted before the first mismatch; the fields not reached keep their
// defaults. Each value is clamped into its field's range.
int parseBandRecord(std::string_view text, size_t pos, EqBandSettings& band) {
    int converted = 0;
    for (const BandFieldSpec& f : kBandFields) {
        if (converted > 0) {
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        if (f.real) {
            double v = 0.0;
            if (!parseDouble(text, pos, v)) break;
            band.*f.real = clampTo(v, f.lowest, f.highest);
        } else {
            int v = 0;
            if (!parseInt(text, pos, v)) break;
            if (f.flag)
                band.*f.flag = v != 0;
            else
                band.*f.whole = clampTo(v, static_cast<int>(f.lowest), static_cast<int>(f.highest));
        }
        ++converted;
    }
    return converted;
}

// The defaults of a band record the text leaves incomplete.
constexpr EqBandSettings kRecordDefaults{.type = 0, .freqHz = 1000.0f, .gainDb = 0.0f, .q = 1.0f, .lfoOn = false,
                                         .lfoSync = true, .lfoDiv = 6, .lfoRate = 1.0f, .lfoDepth = 0.5f, .lfoWave = 0};

void readVersion2(PluginState& state, std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    size_t pos = kMagicV2.size();
    int program = 0;
    if (parseInt(text, pos, program) && program >= 0 && program < kNumPresets) state.program = program;

    // The caller has checked that a colon follows the magic.
    const size_t paramStart = text.find(':', kMagicV2.size()) + 1;
    readValueList(text, paramStart, kNumParams, true, [&](int i, float v) { state.values[static_cast<size_t>(i)] = v;
        state.valuesRead |= uint64_t{1} << i;
    });

    const size_t paramEnd = text.find(':', paramStart);
    if (paramEnd == npos) return;
    const size_t stepStart = paramEnd + 1;
    readValueList(text, stepStart, kGateSteps, true, [&](int j, float v) { state.steps[static_cast<size_t>(j)] = v; });

    const size_t stepEnd = text.find(':', stepStart);
    if (stepEnd == npos) return;
    pos = stepEnd + 1;
    int count = 0;
    if (!parseInt(text, pos, count) || pos >= text.size() || text[pos] != ':') return;
    const size_t bandStart = pos + 1;

    // A project may hold more bands than this instance has right now (four after a program
    // load): the count comes from the text, so every saved band is restored and switched on.
    const int restoredCount = clampTo(count, 0, kMaxEqBands);
    pos = bandStart;
    for (int k = 0; k < count; ++k) {
        if (pos >= text.size() || text[pos] == ':') break;
        EqBandSettings record = kRecordDefaults;
        if (parseBandRecord(text, pos, record) >= 4 && k < restoredCount) {
            state.bands[static_cast<size_t>(k)] = record;
            state.bandsRestored |= 1u << k;
        }
        const size_t semicolon = text.find(';', pos);
        if (semicolon == npos) break;
        pos = semicolon + 1;
    }
    state.bandCount = restoredCount;

    const size_t bandEnd = text.find(':', bandStart);
    if (bandEnd == npos) return;
    pos = bandEnd + 1;
    int throwFlag = 0, bypassFlag = 0;
    if (!parseInt(text, pos, throwFlag) || pos >= text.size() || text[pos] != ',') return;
    ++pos;
    if (!parseInt(text, pos, bypassFlag)) return;
    state.throwEnabled = throwFlag != 0;
    state.userBypass = bypassFlag != 0;
}

void readVersion1(PluginState& state, std::string_view text) {
    size_t pos = kMagicV1.size();
    int program = 0;
    if (!parseInt(text, pos, program)) return;
    if (program >= 0 && program < kNumPresets) state.program = program;
    const size_t colon = text.find(':', kMagicV1.size());
    if (colon == std::string_view::npos) return;
    readValueList(text, colon + 1, kNumParams, false, [&](int i, float v) { state.values[static_cast<size_t>(i)] = v;
        state.valuesRead |= uint64_t{1} << i;
    });
}

void readRawFloats(PluginState& state, const char* data) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (int i = 0; i < kNumParams; ++i) {
        const unsigned char* b = bytes + 4 * i;
        const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        state.values[static_cast<size_t>(i)] = cleanNormalised(std::bit_cast<float>(word));
        state.valuesRead |= uint64_t{1} << i;
    }
}

// A text that begins with the magic's stem but names a version this build does not know: a
// later plug-in's state, which must be refused rather than read as raw floats.
bool namesUnknownVersion(std::string_view text) {
    return text.starts_with(kMagicStem) && !text.starts_with(kMagicV2) && !text.starts_with(kMagicV1);
}
} // namespace

std::string writeStateChunk(const PluginState& state) {
    std::string out;
    out.reserve(1600);
    out += kMagicV2;
    appendInt(out, state.program);
    out += ':';
    for (float v : state.values) {
        appendFixed(out, v, 6);
        out += ',';
    }
    out += ':';
    for (float level : state.steps) {
        appendFixed(out, level, 4);
        out += ',';
    }
    out += ':';
    const int count = clampTo(state.bandCount, 0, kMaxEqBands);
    appendInt(out, count);
    out += ':';
    for (int k = 0; k < count; ++k) {
        const EqBandSettings& band = state.bands[static_cast<size_t>(k)];
        for (int f = 0; f < kBandFieldCount; ++f) {
            const BandFieldSpec& field = kBandFields[f];
            if (field.real)
                appendFixed(out, band.*field.real, field.decimals);
            else if (field.flag)
                appendInt(out, band.*field.flag ? 1 : 0);
            else
                appendInt(out, band.*field.whole);
            out += f + 1 < kBandFieldCount ? ',' : ';';
        }
    }
    out += ':';
    appendInt(out, state.throwEnabled ? 1 : 0);
    out += ',';
    appendInt(out, state.userBypass ? 1 : 0);
    out += ':';
    return out;
}

ChunkRead readStateChunk(const char* data, size_t size, PluginState& state) {
    if (!data || size == 0) return ChunkRead::Refused;
    // Our own bounded copy of the text: the host's buffer need not be terminated.
    const void* nul = std::memchr(data, '\0', size);
    const size_t textLength = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    const std::string text(data, textLength);
    const std::string_view view(text);
    if (namesUnknownVersion(view)) return ChunkRead::Refused;

    // Texts that predate the last four parameters load with them off, and the reset holds even
    // when the text then turns out unreadable.
    state.valuesRead = 0;
    state.bandsRestored = 0;
    for (int i = kFirstLateParameter; i < kNumParams; ++i) {
        state.values[static_cast<size_t>(i)] = 0.0f;
        state.valuesRead |= uint64_t{1} << i;
    }
    if (view.starts_with(kMagicV2)) {
        if (view.find(':', kMagicV2.size()) == std::string_view::npos) return ChunkRead::ResetOnly;
        readVersion2(state, view);
        return ChunkRead::Loaded;
    }
    if (view.starts_with(kMagicV1)) {
        readVersion1(state, view);
        return ChunkRead::Loaded;
    }
    if (size >= kRawFloatBytes) {
        readRawFloats(state, data);
        return ChunkRead::Loaded;
    }
    return ChunkRead::ResetOnly;
}

} // namespace zephyl
