#pragma once
// Strings and streams as VST3 hands them over: UTF-16 fixed buffers and the host's byte streams.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zephyl::vst3 {

// States larger than this are refused unread: far beyond any chunk text, and a bound on what a
// broken stream can make us allocate.
constexpr size_t kMaxStateBytes = 1u << 20;

// ASCII text into a zero-terminated UTF-16 buffer of `capacity` units, cut to fit.
void copyUtf16(int16_t* out, size_t capacity, std::string_view text);
// ASCII text into a zero-terminated char buffer of `capacity` bytes, cut to fit.
void copyChars(char* out, size_t capacity, std::string_view text);
// A zero-terminated UTF-16 string of at most maxUnits units; units beyond ASCII read as '?'.
std::string fromUtf16(const int16_t* in, size_t maxUnits);

// Reads a host stream (v3_bstream**) to its end; false on a null stream, a read error or more
// than kMaxStateBytes.
bool readStream(void* stream, std::string& out);
// Writes all of text; false when the stream is null or takes less.
bool writeStream(void* stream, const std::string& text);

} // namespace zephyl::vst3
