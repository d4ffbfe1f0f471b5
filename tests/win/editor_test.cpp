// The editor in a real parent window under the test host: the editor opcodes, the window and
// its timer, frames captured with WM_PRINTCLIENT and checked pixel by pixel, open/close cycles
// without GDI leaks, GDI+ started once for several editors, and repaint timings.

#include "editor_capture.h"
#include "editor_png.h"
#include "host_window.h"
#include "plugin_fixture.h"
#include "test_host.h"

#include "core/parameters.h"

#define WIN32_LEAN_AND_MEAN
#include <intrin.h>
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

// Counts GdiplusStartup calls made by the plug-in module by replacing its import slot.
std::atomic<int> gStartups{0};
using StartupFn = int(WINAPI*)(ULONG_PTR*, const void*, void*);
StartupFn gRealStartup = nullptr;
int WINAPI countingStartup(ULONG_PTR* token, const void* input, void* output) {
    gStartups.fetch_add(1);
    return gRealStartup(token, input, output);
}

bool hookImport(HMODULE module, const char* dllName, const char* function, void* replacement,
                void** original) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name;
         ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dllName) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protect = 0;
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protect);
            *original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), protect, &protect);
            return true;
        }
    }
    return false;
}

// Live GDI objects of this process. GetGuiResources where it answers (Windows); wine answers 0,
// so there the GDI handle table that wine keeps in the process environment block (16384 entries
// of 24 bytes; byte 14 holds the type of a live object and is cleared when it is deleted, while
// free entries reuse the first field as a list link) is counted instead.
// -1 when neither works.
int countTableEntries() {
    auto* peb = reinterpret_cast<const BYTE*>(__readgsqword(0x60));
    const BYTE* table = peb ? *reinterpret_cast<const BYTE* const*>(peb + 0xF8) : nullptr;
    if (!table) return -1;
    int n = 0;
    for (int i = 0; i < 0x4000; ++i)
        if (table[24 * i + 14] != 0) ++n;
    return n;
}

int liveGdiObjects() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported > 0) return static_cast<int>(reported);
    // Check that the table really follows object creation before trusting it.
    const int before = countTableEntries();
    HBRUSH probes[8];
    for (HBRUSH& b : probes)
        b = CreateSolidBrush(RGB(1, 2, 3));
    const int during = countTableEntries();
    for (HBRUSH b : probes)
        DeleteObject(b);
    if (before < 0 || during != before + 8) {
        std::printf("GDI table check: %d then %d with 8 probe brushes\n", before, during);
        return -1;
    }
    return before;
}

class EditorWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.loaded()) << host.loadError();
        HMODULE module = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(host.exportedEntry("VSTPluginMain")), &module);
        ASSERT_NE(module, nullptr);
        void* original = nullptr;
        gStartups = 0;
        hooked = hookImport(module, "gdiplus.dll", "GdiplusStartup", reinterpret_cast<void*>(countingStartup),
                            &original);
        if (hooked) gRealStartup = reinterpret_cast<StartupFn>(original);
        slot = host.openSlot();
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(parent.handle(), nullptr);
    }

    HWND openEditor(PluginSlot* s, ParentWindow& p) { return static_cast<HWND>(openEditorIn(*s, p)); }

    TestHost host;
    PluginSlot* slot = nullptr;
    ParentWindow parent;
    bool hooked = false;
};

} // namespace

TEST_F(EditorWindowTest, EditorOpcodesOpenAChildWindowAndCloseIt) {
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(slot->dispatch(vst2::kEditGetRect, 0, 0, &rect), 1); // before any window exists
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 760);
    EXPECT_EQ(rect->right, 1280);
    EXPECT_EQ(slot->dispatch(vst2::kEditOpen, 0, 0, nullptr), 0);

    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    wchar_t className[64] = {};
    GetClassNameW(editor, className, 64);
    EXPECT_STREQ(className, L"OrvaneZephylEditorWndClass");
    EXPECT_EQ(GetClassLongPtrW(editor, GCL_STYLE) & CS_DBLCLKS, static_cast<ULONG_PTR>(CS_DBLCLKS));
    const LONG_PTR style = GetWindowLongPtrW(editor, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 760);
    EXPECT_EQ(GetParent(editor), static_cast<HWND>(parent.handle()));

    EXPECT_EQ(SendMessageW(editor, WM_PRINTCLIENT, 0, PRF_CLIENT), 0); // null context: nothing
    EXPECT_EQ(SendMessageW(editor, WM_ERASEBKGND, 0, 0), 1);

    EXPECT_EQ(slot->dispatch(vst2::kEditClose), 1);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(parent.firstChild(), nullptr);
    EXPECT_EQ(slot->dispatch(vst2::kEditClose), 1); // closing a closed editor is harmless
    EXPECT_EQ(slot->dispatch(vst2::kEditIdle), 1);

    // Reopening works, and the host destroying its window takes the editor with it.
    ASSERT_NE(openEditor(slot, parent), nullptr);
    parent.destroy();
    EXPECT_EQ(slot->dispatch(vst2::kEditClose), 1);
}

TEST_F(EditorWindowTest, OpeningTwiceKeepsOneEditorAndAnotherParentGetsIt) {
    HWND first = openEditor(slot, parent);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot->dispatch(vst2::kEditOpen, 0, 0, parent.handle()), 1);
    EXPECT_EQ(static_cast<HWND>(parent.firstChild()), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr); // no second child
    ParentWindow other;
    HWND moved = openEditor(slot, other);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(parent.firstChild(), nullptr);
    EXPECT_EQ(GetParent(moved), static_cast<HWND>(other.handle()));
    EXPECT_EQ(slot->dispatch(vst2::kEditClose), 1);
    EXPECT_EQ(other.firstChild(), nullptr);
}

namespace {
// Counts the editor's paints and timer ticks by subclassing its window.
std::atomic<int> gPaints{0};
std::atomic<int> gTicks{0};
WNDPROC gEditorProc = nullptr;
LRESULT CALLBACK countingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) gPaints.fetch_add(1);
    if (m == WM_TIMER && wp == 101) gTicks.fetch_add(1);
    return CallWindowProcW(gEditorProc, w, m, wp, lp);
}
} // namespace

TEST_F(EditorWindowTest, TimerRepaintsOnlyWhileLevelsMove) {
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    gEditorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingProc)));
    // Let the opening settle first: the first frames, and a background update check whose end
    // repaints the badge, may arrive late on a loaded machine.
    for (int settle = 0; settle < 20; ++settle) {
        gPaints = 0;
        pumpMessagesBounded(100);
        if (gPaints.load() == 0) break;
    }
    gPaints = 0;
    gTicks = 0;
    pumpMessagesBounded(300); // silence and no interaction
    EXPECT_GE(gTicks.load(), 5);
    EXPECT_EQ(gPaints.load(), 0);

    StereoBlock loud(512, 0.5f, 0.5f);
    for (int i = 0; i < 20; ++i)
        slot->process(loud);
    gPaints = 0;
    pumpMessagesBounded(300);
    EXPECT_GE(gPaints.load(), 2); // meters moving: frames keep coming
    slot->dispatch(vst2::kEditClose);
    EXPECT_EQ(parent.firstChild(), nullptr);
}

// Renders the test signal block by block on a thread of its own, paced like a host's audio
// thread, until stopped.
class AudioThread {
  public:
    explicit AudioThread(PluginSlot& slot)
        : worker([this, &slot] {
              StereoBlock block(512);
              for (int b = 0; !stop.load(); ++b) {
                  fillTestSignal(block, b * 512);
                  slot.process(block);
                  Sleep(11); // about one 512-frame block at 44.1 kHz
              }
          }) {}
    ~AudioThread() {
        stop.store(true);
        worker.join();
    }

  private:
    std::atomic<bool> stop{false};
    std::thread worker;
};

TEST_F(EditorWindowTest, CapturedFrameShowsTheLayoutWithLiveValues) {
    slot->setParameter(param::P_Mode, 0.2f); // "4-STG" active
    slot->setParameter(param::DryWet, 0.25f);
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    // DRY / WET MIX dragged 80 px up with real messages: the gold value arc over three quarters.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1120, 498));
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1120, 418));
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(1120, 418));
    ASSERT_NEAR(slot->getParameter(param::DryWet), 0.75f, 1e-6f);
    Frame f;
    {
        AudioThread audio(*slot); // meters and orbit move while the frame is taken
        pumpMessagesBounded(400);
        f = capture(editor);
    }
    ASSERT_EQ(f.w, 1280);
    ASSERT_EQ(f.h, 760);

    CreateDirectoryA(artifactsDir().c_str(), nullptr);
    const std::string png = artifactsDir() + "\\editor.png";
    EXPECT_TRUE(writePng(png, f.pixels.data(), f.w, f.h)) << png;

    // Lit meter segments near the bottom of both meters: cyan on the input, gold on the output.
    const Rgb input = f.at(27, 572);
    const Rgb output = f.at(1235, 572);
    EXPECT_GT(input.b, 170) << describe(input);
    EXPECT_GT(input.b, input.r + 60) << describe(input);
    EXPECT_GT(output.r, 170) << describe(output);
    EXPECT_GT(output.r, output.b + 40) << describe(output);
    // Unlit segments at the top of the input meter.
    const Rgb unlit = f.at(27, 120);
    EXPECT_LT(unlit.b, 60) << describe(unlit);

    // The orbit scope draws its cyan phaser figure over the dark disc.
    int cyan = 0;
    for (int x = 912; x < 988; ++x)
        for (int y = 467; y < 543; ++y) {
            const Rgb c = f.at(x, y);
            if (c.b > 120 && c.b > c.r + 50) ++cyan;
        }
    EXPECT_GT(cyan, 40);

    // Background: a dark blue-black gradient, lighter at the top than at the bottom.
    const Rgb high = f.at(5, 120);
    const Rgb low = f.at(5, 700);
    EXPECT_LE(high.r, 12) << describe(high);
    EXPECT_GT(high.b, high.r) << describe(high);
    EXPECT_GE(high.b, low.b) << describe(high) << describe(low);
    EXPECT_LE(low.b, 14) << describe(low);

    // Section 01's left border is lighter than the body beside it and the background outside.
    const Rgb border = f.at(70, 220);
    const Rgb inside = f.at(76, 220);
    const Rgb outside = f.at(66, 220);
    EXPECT_GT(border.b, inside.b + 10) << describe(border) << describe(inside);
    EXPECT_GT(border.b, outside.b + 10) << describe(border) << describe(outside);

    // The active phaser-mode pill is tinted cyan; an inactive one is the plain pill fill.
    const Rgb active = f.at(141, 101);
    const Rgb inactive = f.at(86, 101);
    EXPECT_GT(active.b - active.r, 20) << describe(active);
    EXPECT_GT(active.g - active.r, 12) << describe(active);
    EXPECT_LT(inactive.b - inactive.r, 20) << describe(inactive);

    // DRY / WET MIX (centre 1120, 498, radius 36): the value arc on radius 34.5 is gold near
    // its start (angle 140) and the track is dark past its end (v = 0.75 ends at 337.5).
    const Rgb arc = f.at(1094, 520);
    EXPECT_GT(arc.r, 150) << describe(arc);
    EXPECT_GT(arc.r, arc.b + 40) << describe(arc);
    const Rgb late = f.at(1144, 473);   // angle 314: still on the value arc
    const Rgb beyond = f.at(1154, 491); // angle 348: past its end, only the dark track
    EXPECT_GT(late.r, 120) << describe(late);
    EXPECT_LT(beyond.r, 80) << describe(beyond);

    // Text appears (the font fallback found a family): the status line has bright pixels.
    int lit = 0;
    for (int x = 16; x < 300; ++x)
        for (int y = 738; y < 752; ++y)
            if (f.at(x, y).r > 90) ++lit;
    EXPECT_GT(lit, 40);
}

// The untouched editor of a fresh instance, as the reference of the Linux drawing target: the
// full frame and its 40 x 40 tile means (one pixel per tile), which tests/unit/data keeps a copy
// of. A frame with text, lit panels and no unpainted pixels.
TEST_F(EditorWindowTest, DefaultFrameIsWrittenWithItsTileMeans) {
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    pumpMessagesBounded(200);
    const Frame f = capture(editor);
    ASSERT_EQ(f.w, 1280);
    ASSERT_EQ(f.h, 760);
    constexpr int kTile = 40;
    const int tw = f.w / kTile;
    const int th = f.h / kTile;
    std::vector<uint32_t> tiles(static_cast<size_t>(tw) * th);
    int unpainted = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            int sum[3] = {0, 0, 0};
            for (int y = ty * kTile; y < (ty + 1) * kTile; ++y)
                for (int x = tx * kTile; x < (tx + 1) * kTile; ++x) {
                    const Rgb c = f.at(x, y);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    if (f.pixels[static_cast<size_t>(y) * f.w + x] == 0x55555555u) ++unpainted;
                }
            uint32_t mean = 0;
            for (int k = 0; k < 3; ++k)
                mean = (mean << 8) | static_cast<uint32_t>((sum[k] + kTile * kTile / 2) / (kTile * kTile));
            tiles[static_cast<size_t>(ty) * tw + tx] = mean;
        }
    EXPECT_EQ(unpainted, 0);
    CreateDirectoryA(artifactsDir().c_str(), nullptr);
    EXPECT_TRUE(writePng(artifactsDir() + "\\editor_default.png", f.pixels.data(), f.w, f.h));
    EXPECT_TRUE(writePng(artifactsDir() + "\\editor_default_tiles.png", tiles.data(), tw, th));
    // The preset display's text is drawn (bright pixels inside its pill).
    int lit = 0;
    for (int x = 396; x < 700; ++x)
        for (int y = 16; y < 32; ++y)
            if (f.at(x, y).r > 90) ++lit;
    EXPECT_GT(lit, 40);
}

TEST_F(EditorWindowTest, OpeningAndClosingAHundredTimesLeaksNoGdiObjects) {
    ASSERT_NE(openEditor(slot, parent), nullptr);
    slot->dispatch(vst2::kEditClose);
    pumpPendingMessages();
    const int gdiBefore = liveGdiObjects();
    ASSERT_GE(gdiBefore, 0) << "no way to count GDI objects here";
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(slot->dispatch(vst2::kEditOpen, 0, 0, parent.handle()), 1) << i;
        pumpPendingMessages();
        HWND editor = static_cast<HWND>(parent.firstChild());
        ASSERT_NE(editor, nullptr);
        UpdateWindow(editor); // layers, knob faces and a full frame each time
        if (i % 10 == 0) capture(editor);
        ASSERT_EQ(slot->dispatch(vst2::kEditClose), 1);
    }
    pumpPendingMessages();
    const int gdiAfter = liveGdiObjects();
    std::printf("GDI objects %d -> %d over 100 open/close cycles\n", gdiBefore, gdiAfter);
    EXPECT_LE(gdiAfter, gdiBefore + 2);
    EXPECT_EQ(parent.firstChild(), nullptr);
}

TEST_F(EditorWindowTest, AnOpenEditorHoldsItsLayersAndClosingReleasesThem) {
    const int closed = liveGdiObjects();
    ASSERT_GE(closed, 0);
    ASSERT_NE(openEditor(slot, parent), nullptr);
    const int open = liveGdiObjects();
    EXPECT_GE(open, closed + 4); // two memory contexts and two DIB sections at least
    slot->dispatch(vst2::kEditClose);
    pumpPendingMessages();
    EXPECT_LE(liveGdiObjects(), closed + 2);
}

// Private bytes of this process (the plug-in's layers live in it); 0 when unknown.
size_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof(counters)))
        return 0;
    return counters.PrivateUsage;
}

TEST_F(EditorWindowTest, AWindowLargerThanTheLayoutShowsPlainBackgroundBeyondIt) {
    const HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    const Frame normal = capture(editor);
    ASSERT_EQ(normal.w, 1280);
    ASSERT_TRUE(SetWindowPos(editor, nullptr, 0, 0, 1400, 820, SWP_NOZORDER | SWP_NOACTIVATE));
    pumpPendingMessages();
    const Frame large = capture(editor);
    ASSERT_EQ(large.w, 1400);
    ASSERT_EQ(large.h, 820);
    const struct {
        int x, y;
    } beyond[] = {{1280, 0}, {1399, 400}, {1300, 819}, {0, 760}, {640, 819}};
    for (const auto& p : beyond) {
        const Rgb c = large.at(p.x, p.y);
        EXPECT_TRUE(c.r == 4 && c.g == 6 && c.b == 11) << p.x << "," << p.y << ": " << describe(c);
    }
    int differing = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1280; ++x)
            differing += large.pixels[static_cast<size_t>(y) * 1400 + x] != normal.pixels[static_cast<size_t>(y) * 1280 + x];
    EXPECT_LT(differing, 1280 * 760 / 100) << "the layout is drawn as at its own size";
    slot->dispatch(vst2::kEditClose);
}

TEST_F(EditorWindowTest, AbsurdWindowSizesCostNoMemory) {
    const HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pumpPendingMessages();
    const size_t before = privateBytes();
    const int gdiBefore = liveGdiObjects();
    for (const int side : {5000, 32767}) {
        ASSERT_TRUE(SetWindowPos(editor, nullptr, 0, 0, side, side, SWP_NOZORDER | SWP_NOACTIVATE)) << side;
        RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pumpPendingMessages();
        // A layer of the window's size would be 100 MB at 5000 square and 4 GB at 32767 square.
        if (before > 0) {
            EXPECT_LT(privateBytes(), before + (32u << 20)) << side;
        }
        if (gdiBefore >= 0) {
            EXPECT_LE(liveGdiObjects(), gdiBefore + 2) << side;
        }
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(editor, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0) << side;
    }
    // Back at its own size, the editor draws its whole layout again.
    ASSERT_TRUE(SetWindowPos(editor, nullptr, 0, 0, 1280, 760, SWP_NOZORDER | SWP_NOACTIVATE));
    const Frame f = capture(editor);
    ASSERT_EQ(f.w, 1280);
    EXPECT_NE(f.pixels[0], 0x55555555u);
    EXPECT_NE(f.pixels.back(), 0x55555555u);
    slot->dispatch(vst2::kEditClose);
}

TEST_F(EditorWindowTest, TwoOpenEditorsStartGdiplusOnce) {
    ASSERT_TRUE(hooked) << "GdiplusStartup import not found";
    PluginSlot* second = host.openSlot();
    ASSERT_NE(second, nullptr);
    ParentWindow otherParent;
    HWND a = openEditor(slot, parent);
    HWND b = openEditor(second, otherParent);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gStartups.load(), 1);
    // Closing one leaves GDI+ running for the other, which still draws its picture.
    slot->dispatch(vst2::kEditClose);
    const Frame f = capture(b);
    EXPECT_GT(f.at(141, 101).b - f.at(141, 101).r, 20);
    second->dispatch(vst2::kEditClose);
    ASSERT_NE(openEditor(slot, parent), nullptr);
    EXPECT_EQ(gStartups.load(), 1);
}

// The timer repaints only what changed, piece by piece, while audio plays on another thread;
// what the window shows then must be the picture a whole repaint of the same moment draws.
TEST_F(EditorWindowTest, PartialRepaintsWhileAudioPlaysShowTheWholeFramesPicture) {
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    // The EQ editor in the centre, then the waterfall, whose rows all move on every tick over
    // the box and grid copied in from their layer.
    for (const int tabX : {0, 688}) {
        if (tabX > 0) {
            SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tabX, 76));
            SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(tabX, 76));
        }
        {
            AudioThread audio(*slot);
            pumpMessagesBounded(1500);
        }
        for (int round = 0; round < 3; ++round) {
            pumpMessagesBounded(round == 0 ? 0 : 200); // the meters fall, the dots keep moving
            UpdateWindow(editor);                      // the last tick's areas are painted
            const Frame shown = windowPixels(editor);
            const Frame whole = capture(editor);
            ASSERT_EQ(shown.w, whole.w);
            ASSERT_EQ(shown.h, whole.h);
            // Only the part of the window on the desktop can be read back.
            RECT onScreen{};
            GetWindowRect(editor, &onScreen);
            const int w = std::min(shown.w, GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(onScreen.left));
            const int h = std::min(shown.h, GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(onScreen.top));
            ASSERT_GT(w, 900); // the meters, the centre section and most of the orbit
            ASSERT_GT(h, 600);
            int differing = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((shown.pixels[static_cast<size_t>(y) * shown.w + x] & 0xFFFFFF) !=
                        (whole.pixels[static_cast<size_t>(y) * whole.w + x] & 0xFFFFFF)) {
                        if (differing++ == 0) firstX = x, firstY = y;
                    }
            EXPECT_EQ(differing, 0) << "tab at x " << tabX << ", round " << round << ", first at (" << firstX
                                    << ", " << firstY << ")";
        }
    }
    slot->dispatch(vst2::kEditClose);
}

TEST_F(EditorWindowTest, RepaintTimings) {
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    auto ms = [&] { return 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / frequency.QuadPart; };

    // First paint after an open: static layer, knob faces and the dynamic blocks.
    slot->dispatch(vst2::kEditClose);
    slot->dispatch(vst2::kEditOpen, 0, 0, parent.handle());
    editor = static_cast<HWND>(parent.firstChild());
    QueryPerformanceCounter(&t0);
    UpdateWindow(editor);
    QueryPerformanceCounter(&t1);
    const double first = ms();

    constexpr int kRuns = 10;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) {
        InvalidateRect(editor, nullptr, FALSE);
        UpdateWindow(editor);
    }
    QueryPerformanceCounter(&t1);
    const double full = ms() / kRuns;

    const RECT knob{1120 - 72, 498 - 74, 1120 + 72, 498 + 74}; // DRY / WET MIX knob's area
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) {
        InvalidateRect(editor, &knob, FALSE);
        UpdateWindow(editor);
    }
    QueryPerformanceCounter(&t1);
    const double knobRegion = ms() / kRuns;

    const RECT small{300, 300, 310, 310};
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) {
        InvalidateRect(editor, &small, FALSE);
        UpdateWindow(editor);
    }
    QueryPerformanceCounter(&t1);
    const double tiny = ms() / kRuns;
    std::printf("editor repaint: first after open %.1f ms, full frame %.1f ms, knob region %.1f ms, "
                "10x10 region %.1f ms\n",
                first, full, knobRegion, tiny);

    // The areas the timer repaints while audio plays.
    const struct {
        const char* name;
        RECT area;
    } live[] = {{"no painter (1 x 1 px of background)", {3, 400, 4, 401}},
                {"input meter", {10, 56, 62, 734}},
                {"input meter levels", {12, 86, 60, 648}},
                {"orbit", {866, 432, 1034, 574}},
                {"centre display", {434, 58, 846, 384}},
                {"EQ plot (the live spectrum)", {445, 93, 836, 256}},
                {"gate editor", {444, 538, 836, 708}},
                {"one gate step column (a playhead move repaints two)", {570, 542, 593, 702}},
                {"orbit scope disc", {908, 463, 992, 547}},
                {"master status pills", {866, 666, 1200, 693}}};
    for (const auto& l : live) {
        QueryPerformanceCounter(&t0);
        for (int i = 0; i < kRuns; ++i) {
            InvalidateRect(editor, &l.area, FALSE);
            UpdateWindow(editor);
        }
        QueryPerformanceCounter(&t1);
        std::printf("editor repaint: %s %.1f ms\n", l.name, ms() / kRuns);
    }

    // The four live areas a tick used to repaint whole while audio plays with the EQ editor
    // shown (both meters' levels, the scope disc and the EQ plot), together as one update region.
    const RECT tick[] = {{12, 86, 60, 648}, {1220, 86, 1268, 648}, {908, 463, 992, 547}, {445, 93, 836, 256}};
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) {
        for (const RECT& r : tick)
            InvalidateRect(editor, &r, FALSE);
        UpdateWindow(editor);
    }
    QueryPerformanceCounter(&t1);
    std::printf("editor repaint: the four live areas together %.1f ms\n", ms() / kRuns);

    // With the waterfall shown: its area, which a tick repaints whole while levels move.
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(688, 76));
    SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(688, 76));
    UpdateWindow(editor);
    const RECT waterfall{444, 92, 836, 358};
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < kRuns; ++i) {
        InvalidateRect(editor, &waterfall, FALSE);
        UpdateWindow(editor);
    }
    QueryPerformanceCounter(&t1);
    std::printf("editor repaint: the waterfall (what a tick repaints of it) %.1f ms\n", ms() / kRuns);
    slot->dispatch(vst2::kEditClose);
}

namespace {
// Time the editor's window procedure spends on its timer ticks and paints.
LARGE_INTEGER gFrequency;
std::atomic<long long> gPaintCounts{0};
std::atomic<long long> gTickCounts{0};
std::atomic<int> gTimedPaints{0};
std::atomic<int> gTimedTicks{0};
WNDPROC gTimedProc = nullptr;
LRESULT CALLBACK timingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT && m != WM_TIMER) return CallWindowProcW(gTimedProc, w, m, wp, lp);
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const LRESULT r = CallWindowProcW(gTimedProc, w, m, wp, lp);
    QueryPerformanceCounter(&t1);
    (m == WM_PAINT ? gPaintCounts : gTickCounts).fetch_add(t1.QuadPart - t0.QuadPart);
    (m == WM_PAINT ? gTimedPaints : gTimedTicks).fetch_add(1);
    return r;
}
} // namespace

// The share of the host's UI thread the editor takes while audio plays and the meters move:
// the time spent in its timer ticks and paints over the wall time. Printed for bench/README.md.
TEST_F(EditorWindowTest, UiThreadLoadWhileAudioPlays) {
    HWND editor = openEditor(slot, parent);
    ASSERT_NE(editor, nullptr);
    QueryPerformanceFrequency(&gFrequency);
    gTimedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(timingProc)));
    AudioThread audio(*slot);
    // The editor opens on the EQ editor; the waterfall, whose rows all move on every tick, after.
    const struct {
        const char* centre;
        int tabX;
    } views[] = {{"EQ editor", 0}, {"waterfall", 688}};
    for (const auto& view : views) {
        if (view.tabX > 0) {
            SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(view.tabX, 76));
            SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(view.tabX, 76));
        }
        pumpMessagesBounded(500); // meters rising, or the whole window after the tab change
        gPaintCounts = 0;
        gTickCounts = 0;
        gTimedPaints = 0;
        gTimedTicks = 0;
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        pumpMessagesBounded(3000);
        QueryPerformanceCounter(&t1);
        const double wallMs = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / gFrequency.QuadPart;
        const double paintMs = 1000.0 * static_cast<double>(gPaintCounts.load()) / gFrequency.QuadPart;
        const double timerMs = 1000.0 * static_cast<double>(gTickCounts.load()) / gFrequency.QuadPart;
        const double busyMs = paintMs + timerMs;
        const int paints = gTimedPaints.load();
        const int ticks = gTimedTicks.load();
        std::printf("UI thread with audio playing, %s: %d ticks and %d paints in %.0f ms, %.1f ms per tick "
                    "(timer %.2f ms, paint %.1f ms), busy %.1f %%\n",
                    view.centre, ticks, paints, wallMs, ticks > 0 ? busyMs / ticks : 0.0,
                    ticks > 0 ? timerMs / ticks : 0.0, paints > 0 ? paintMs / paints : 0.0,
                    100.0 * busyMs / wallMs);
        EXPECT_GT(paints, 0) << "the meters keep the editor repainting";
    }
    SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gTimedProc));
    slot->dispatch(vst2::kEditClose);
}
