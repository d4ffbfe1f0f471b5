#pragma once
// Frames of the editor as a host or a screenshot tool sees them: the editor paints itself into a
// memory DIB through WM_PRINTCLIENT, and the tests read its pixels.

#include "test_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zephyl::testhost {

struct Rgb {
    int r, g, b;
};

struct Frame {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top-down
    Rgb at(int x, int y) const {
        const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                static_cast<int>(p & 255)};
    }
};

inline std::string describe(Rgb c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%d, %d, %d)", c.r, c.g, c.b);
    return buf;
}

// The editor's client area as `draw` puts it into a memory DIB (given the DIB's and the window's
// device contexts); pixels it leaves alone read 0x55555555.
template <typename Draw> Frame clientFrame(HWND editor, Draw draw) {
    Frame f;
    RECT client{};
    GetClientRect(editor, &client);
    f.w = client.right;
    f.h = client.bottom;
    HDC screen = GetDC(editor);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = f.w;
    info.bmiHeader.biHeight = -f.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::memset(bits, 0x55, static_cast<size_t>(f.w) * f.h * 4);
    draw(dc, screen);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    f.pixels.assign(p, p + static_cast<size_t>(f.w) * f.h);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(editor, screen);
    return f;
}

// Asks the editor to paint itself into a memory DIB, as a host or screenshot tool does.
inline Frame capture(HWND editor) {
    return clientFrame(editor, [editor](HDC dc, HDC) {
        SendMessageW(editor, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
}

// What the window shows, read back from its device context.
inline Frame windowPixels(HWND editor) {
    return clientFrame(editor, [editor](HDC dc, HDC window) {
        RECT client{};
        GetClientRect(editor, &client);
        BitBlt(dc, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    });
}

// build/artifacts beside the build folder of the DLL under test (or ZEPHYL_ARTIFACTS_DIR). The
// DLL's path is made absolute first: found from the test program it ends in two ".." steps, and
// dropping names from that text would land in the wrong folder.
inline std::string artifactsDir() {
    if (const char* dir = std::getenv("ZEPHYL_ARTIFACTS_DIR")) return dir;
    const std::string given = toWindowsPath(defaultPluginPath());
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA(given.c_str(), MAX_PATH, full, nullptr);
    std::string dll = n > 0 && n < MAX_PATH ? std::string(full, n) : given;
    for (int up = 0; up < 2; ++up) {
        const size_t cut = dll.find_last_of("\\/");
        if (cut == std::string::npos) return ".";
        dll.resize(cut);
    }
    return dll + "\\artifacts";
}

} // namespace zephyl::testhost
