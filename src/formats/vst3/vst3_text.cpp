/*
 * Converts between byte strings and the host's fixed-size buffers, and moves state text through
 * the host's byte streams in chunks. The copy functions cut to fit and always leave room for the
 * terminator; the stream functions loop, because one call may transfer less than it was asked to.
 */
#include "formats/vst3/vst3_text.h"

#include "formats/vst3/vst3_abi.h"

#include <algorithm>

namespace zephyl::vst3 {

void copyUtf16(int16_t* out, size_t capacity, std::string_view text) {
    if (!out || capacity == 0) return;
    const size_t n = std::min(text.size(), capacity - 1);
    // Going through unsigned char keeps a byte such as 0xE9 at unit 0x00E9; a signed char would
    // extend it to 0xFFE9.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(static_cast<unsigned char>(text[i]));
    out[n] = 0;
}

void copyChars(char* out, size_t capacity, std::string_view text) {
    if (!out || capacity == 0) return;
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = '\0';
}

std::string fromUtf16(const int16_t* in, size_t maxUnits) {
    std::string text;
    if (!in) return text;
    for (size_t i = 0; i < maxUnits && in[i] != 0; ++i) {
        const auto unit = static_cast<uint16_t>(in[i]);
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

bool readStream(void* stream, std::string& out) {
    out.clear();
    if (!stream || !*static_cast<void**>(stream)) return false;
    const v3_bstream& s = api<v3_bstream>(stream);
    char buffer[4096];
    for (;;) {
        int32_t got = 0;
        // A failed read after some bytes counts as the end of the stream; a failed first read
        // returns false.
        if (s.read(stream, buffer, static_cast<int32_t>(sizeof buffer), &got) != V3_OK) return !out.empty();
        if (got <= 0) return true;
        if (got > static_cast<int32_t>(sizeof buffer)) return false; // a stream that overstates
        // Tested before appending, so out never exceeds kMaxStateBytes; exactly that many bytes
        // still pass.
        if (out.size() + static_cast<size_t>(got) > kMaxStateBytes) return false;
        out.append(buffer, static_cast<size_t>(got));
    }
}

bool writeStream(void* stream, const std::string& text) {
    if (!stream || !*static_cast<void**>(stream)) return false;
    const v3_bstream& s = api<v3_bstream>(stream);
    size_t done = 0;
    while (done < text.size()) {
        int32_t wrote = 0;
        const auto n = static_cast<int32_t>(std::min<size_t>(text.size() - done, 1u << 16));
        if (s.write(stream, const_cast<char*>(text.data() + done), n, &wrote) != V3_OK || wrote <= 0) return false;
        // Capped at n, so a stream that claims to have taken more can't push done past
        // text.size().
        done += static_cast<size_t>(std::min(wrote, n));
    }
    return true;
}

} // namespace zephyl::vst3
