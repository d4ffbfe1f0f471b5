/*
 * Each UTF conversion calls Windows twice, once for the length and once to fill the string, and
 * returns early on empty text because the API rejects a zero length.
 */
#pragma once
// UTF-8 <-> UTF-16 for the Win32 calls, and the byte-by-byte widening used for URLs and
// manifest texts, which are ASCII.

#include <windows.h>

#include <string>

namespace zephyl::win32 {

inline std::wstring widenBytes(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    // The unsigned type prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (unsigned char c : text)
        wide.push_back(static_cast<wchar_t>(c));
    return wide;
}

inline std::wstring wideFromNarrow(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed conversion still yields text, one character per byte, whereas narrowFromWide
    // returns an empty string.
    if (n <= 0) return widenBytes(text);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

inline std::string narrowFromWide(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return {};
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr,
                        nullptr);
    return narrow;
}

} // namespace zephyl::win32
