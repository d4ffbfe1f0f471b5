// The Windows layer of the FEEDBACK button driven directly: the BMP writer on a small bitmap of
// known pixels (row order, padding, colour order, failures), the clipboard with text beyond
// ASCII, and the registry and volume reads behind the machine id.

#include "shield_support.h"

#include "feedback/feedback_relay.h"
#include "platform/win32/feedback_win32.h"
#include "services/os_services.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zephyl;
using shieldtest::readAll;

namespace {

// A 3 x 2 top-down 32-bit DIB selected into a memory DC, as the editor's back buffer is.
struct SmallLayer {
    SmallLayer() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = -2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        // Top row red, green, blue; bottom row white, black, grey (0x00RRGGBB).
        const uint32_t pixels[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
        std::memcpy(bits, pixels, sizeof pixels);
        GdiFlush();
    }
    ~SmallLayer() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

} // namespace

TEST(FeedbackBitmap, WritesTheBackBufferAs24BitBottomUpRows) {
    shieldtest::TempAppData folder;
    SmallLayer layer;
    const std::filesystem::path file = folder.root / "shot.bmp";
    ASSERT_TRUE(win32::saveBitmapAsBmp(layer.bitmap, layer.dc, file));
    const std::string bmp = readAll(file);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12u); // 9 bytes of pixels padded to 12 per row
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const std::string rows = bmp.substr(54);
    // Bottom row first, each pixel blue, green, red.
    const std::string expected("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80\0\0\0"
                               "\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\0\0\0",
                               24);
    EXPECT_EQ(rows, expected);
}

TEST(FeedbackBitmap, MissingHandlesOrAnUnwritableFileFail) {
    shieldtest::TempAppData folder;
    SmallLayer layer;
    EXPECT_FALSE(win32::saveBitmapAsBmp(nullptr, layer.dc, folder.root / "a.bmp"));
    EXPECT_FALSE(win32::saveBitmapAsBmp(layer.bitmap, nullptr, folder.root / "b.bmp"));
    EXPECT_FALSE(win32::saveBitmapAsBmp(layer.bitmap, layer.dc, folder.root / "missing" / "c.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "a.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder.root / "b.bmp"));
}

TEST(FeedbackClipboard, TextArrivesInTheAnsiCodePage) {
    const std::string text = "### Report (`id`)\n- **Local Report File**: `C:\\Users\\Jos\xC3\xA9\\r.json`\n";
    ASSERT_TRUE(win32::copyTextToClipboard(nullptr, text));
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::string pasted;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        pasted = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    // What the ANSI code page makes of the UTF-8 "é".
    wchar_t e = 0xE9;
    char ansi[4] = {};
    WideCharToMultiByte(CP_ACP, 0, &e, 1, ansi, sizeof ansi, nullptr, nullptr);
    EXPECT_EQ(pasted, "### Report (`id`)\n- **Local Report File**: `C:\\Users\\Jos" + std::string(ansi) +
                          "\\r.json`\n");
}

TEST(FeedbackMachine, RegistryAndVolumeGiveAStableId) {
    OsServices& os = platformOsServices();
    const std::string guid = os.machineGuid();
    EXPECT_EQ(guid.size(), 36u) << guid;
    uint32_t serial = 0;
    EXPECT_TRUE(os.systemVolumeSerial(serial));
    const std::string id = machineId();
    EXPECT_EQ(id, machineIdFrom({guid, true, serial}));
    EXPECT_EQ(machineId(), id);
}
