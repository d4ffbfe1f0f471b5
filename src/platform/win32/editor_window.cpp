#include "platform/win32/editor_window.h"

#include "editor/editor_frame.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "platform/win32/dll_module.h"
#include "platform/win32/gdiplus_target.h"
#include "platform/win32/guarded_window.h"
#include "editor/editor_platform.h"
#include "editor/editor_scale.h"
#include "editor/editor_session.h"
#include "update/update_settings.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace zephyl::win32 {

namespace {

// Dark caption and border for the host's frame window, where the desktop window manager offers
// them; looked up at run time so that systems without it simply keep their frame.
void styleHostFrame(HWND parent) {
    const HWND root = GetAncestor(parent, GA_ROOT);
    HWND target = parent;
    for (;;) {
        const HWND up = GetParent(target);
        if (!up || up == root) break;
        target = up;
    }
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (!dwm) return;
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    auto set =
        reinterpret_cast<SetAttribute>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
    if (set) {
        const struct {
            DWORD attribute;
            DWORD value;
        } attributes[] = {{20, 1}, {19, 1}, {35, 0x000F0A07}, {34, 0x00221B16}, {36, 0x008C8278}};
        for (const auto& a : attributes)
            set(target, a.attribute, &a.value, sizeof(DWORD));
    }
    FreeLibrary(dwm);
}

void releaseLayer(OffscreenLayer& layer) {
    if (!layer.dc && !layer.bitmap) return;
    if (layer.dc && layer.previousBitmap) SelectObject(static_cast<HDC>(layer.dc), layer.previousBitmap);
    if (layer.bitmap) DeleteObject(static_cast<HBITMAP>(layer.bitmap));
    if (layer.dc) DeleteDC(static_cast<HDC>(layer.dc));
    layer = OffscreenLayer{};
}

void releaseEditorResources(EditorSession& session) {
    clearKnobFaces(session);
    releaseCachedFonts();
    releaseLayer(session.editor.backBuffer);
    releaseLayer(session.editor.staticLayer);
    releaseLayer(session.editor.backdrop);
    session.editor.backdropOwner = -1;
}

bool makeLayer(OffscreenLayer& layer, HDC compatible, int w, int h) {
    releaseLayer(layer);
    HDC dc = CreateCompatibleDC(compatible);
    if (!dc) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap || !pixels) {
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(dc);
        return false;
    }
    layer.dc = dc;
    layer.bitmap = bitmap;
    layer.previousBitmap = SelectObject(dc, bitmap);
    layer.pixels = pixels;
    layer.width = w;
    layer.height = h;
    return true;
}

// The header's hide dots: hide the window that frames the editor. A root window not much larger
// than the editor only frames it and is hidden itself; a larger root is the host's main window,
// so only the editor's own parent goes (or the editor, without one).
void hideHostFrame(HWND editor) {
    if (!editor || !IsWindow(editor)) return;
    const HWND root = GetAncestor(editor, GA_ROOT);
    if (root && IsWindow(root)) {
        RECT er{}, rr{};
        GetWindowRect(editor, &er);
        GetWindowRect(root, &rr);
        if ((rr.right - rr.left) - (er.right - er.left) < 140 &&
            (rr.bottom - rr.top) - (er.bottom - er.top) < 140) {
            ShowWindow(root, SW_HIDE);
            return;
        }
    }
    const HWND parent = GetParent(editor);
    ShowWindow(parent && IsWindow(parent) ? parent : editor, SW_HIDE);
}

// The editor draws its layout at the session's factor; a host that makes the window larger gets
// plain background beyond it, so the off-screen layers never grow with the window (a
// 32767-pixel square would ask for 4 GB per layer).
constexpr COLORREF kBeyondDrawnColour = RGB(0x04, 0x06, 0x0B); // the background's lower edge

// Fills what `area` holds outside the drawn size with the plain background.
void fillBeyondDrawnSize(HDC dc, const RECT& area, const EditorSession& session) {
    const LONG drawnWidth = scaledEditorWidth(session.scale);
    const LONG drawnHeight = scaledEditorHeight(session.scale);
    if (!dc || (area.right <= drawnWidth && area.bottom <= drawnHeight)) return;
    HBRUSH brush = CreateSolidBrush(kBeyondDrawnColour);
    if (!brush) return;
    const RECT right{std::max<LONG>(area.left, drawnWidth), area.top, area.right, area.bottom};
    const RECT below{area.left, std::max<LONG>(area.top, drawnHeight), std::min<LONG>(area.right, drawnWidth),
                     area.bottom};
    for (const RECT& r : {right, below})
        if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The frame loop's view of this window: layers in the session, presenting into `targetDc`. Its
// size is the client area up to the drawn size.
class Win32WindowHost : public WindowHost {
  public:
    Win32WindowHost(HWND window, HDC targetDc, EditorSession& session)
        : window_(window), dc_(targetDc), instance_(session) {}

    int clientWidth() override {
        return std::min<int>(clientRect().right - clientRect().left, scaledEditorWidth(instance_.scale));
    }
    int clientHeight() override {
        return std::min<int>(clientRect().bottom - clientRect().top, scaledEditorHeight(instance_.scale));
    }

    bool prepareLayer(EditorLayer which, int w, int h, bool& fresh) override {
        OffscreenLayer& layer = layerOf(which);
        fresh = false;
        if (layer.dc && layer.pixels && layer.width == w && layer.height == h) return true;
        if (!makeLayer(layer, dc_, w, h)) return false; // retried on the next paint
        fresh = true;
        return true;
    }

    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer which) override {
        const OffscreenLayer& layer = layerOf(which);
        GdiFlush(); // GDI block copies into the DIB must land before GDI+ touches its pixels
        return makePixelTarget(layer.pixels, layer.width, layer.height);
    }

    void copyStaticToBack(RectI a) override {
        BitBlt(static_cast<HDC>(instance_.editor.backBuffer.dc), a.x, a.y, a.w, a.h,
               static_cast<HDC>(instance_.editor.staticLayer.dc), a.x, a.y, SRCCOPY);
    }

    void copyLayer(EditorLayer from, EditorLayer to, RectI a) override {
        BitBlt(static_cast<HDC>(layerOf(to).dc), a.x, a.y, a.w, a.h, static_cast<HDC>(layerOf(from).dc), a.x,
               a.y, SRCCOPY);
    }

    void present(RectI a) override {
        if (dc_)
            BitBlt(dc_, a.x, a.y, a.w, a.h, static_cast<HDC>(instance_.editor.backBuffer.dc), a.x, a.y,
                   SRCCOPY);
    }

    void invalidate() override { InvalidateRect(window_, nullptr, FALSE); }
    void invalidateRect(RectI a) override {
        const RECT r{a.x, a.y, a.x + a.w, a.y + a.h};
        InvalidateRect(window_, &r, FALSE);
    }
    void setFocus() override { SetFocus(window_); }
    void captureMouse() override { SetCapture(window_); }
    void releaseMouse() override { ReleaseCapture(); }
    bool shiftDown() override { return GetKeyState(VK_SHIFT) < 0; }
    bool controlDown() override { return GetKeyState(VK_CONTROL) < 0; }
    void hideHostWindow() override { hideHostFrame(window_); }
    uint64_t tickCountMs() override { return GetTickCount64(); }
    int64_t steadyNowNs() override { return zephyl::steadyNowNs(); }

  private:
    RECT clientRect() {
        RECT r{};
        GetClientRect(window_, &r);
        return r;
    }
    OffscreenLayer& layerOf(EditorLayer which) {
        switch (which) {
        case EditorLayer::BackBuffer:
            return instance_.editor.backBuffer;
        case EditorLayer::Static:
            return instance_.editor.staticLayer;
        case EditorLayer::Backdrop:
            break;
        }
        return instance_.editor.backdrop;
    }

    HWND window_;
    HDC dc_;
    EditorSession& instance_;
};

bool regionToRects(HRGN region, ClipRegion& out) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return false;
    std::vector<unsigned char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == 0) return false;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        out.rects.push_back(
            {rects[i].left, rects[i].top, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top});
    return true;
}

void onPaint(HWND window, EditorSession& session) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int kind = region ? GetUpdateRgn(window, region, FALSE) : ERROR;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    ClipRegion clip;
    const bool haveRegion = kind != ERROR && regionToRects(region, clip);
    if (dc) {
        Win32WindowHost host(window, dc, session);
        const RECT& r = ps.rcPaint;
        paintEditor(host, session, haveRegion ? &clip : nullptr,
                    {r.left, r.top, r.right - r.left, r.bottom - r.top});
        fillBeyondDrawnSize(dc, r, session);
    }
    EndPaint(window, &ps);
    if (region) DeleteObject(region);
}

// The per-monitor DPI calls, looked up at run time: systems before them report none and the
// editor keeps the work-area rule alone.
UINT windowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    using GetDpiForSystemFn = UINT(WINAPI*)();
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return 0;
    static const auto forWindow =
        reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    static const auto forSystem =
        reinterpret_cast<GetDpiForSystemFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForSystem")));
    if (window && forWindow) return forWindow(window);
    return forSystem ? forSystem() : 0;
}

constexpr UINT kDpiChanged = 0x02E0;             // WM_DPICHANGED, to top-level windows
constexpr UINT kDpiChangedAfterParent = 0x02E3;  // WM_DPICHANGED_AFTERPARENT, to children

// The work area of the monitor that shows `near` (the primary one when null) and its factor.
bool monitorWorkArea(void* nearWindow, int& width, int& height, float& systemScale) {
    const HWND window = static_cast<HWND>(nearWindow);
    const HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                    : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return false;
    width = info.rcWork.right - info.rcWork.left;
    height = info.rcWork.bottom - info.rcWork.top;
    const UINT dpi = windowDpi(window);
    systemScale = dpi > 0 ? static_cast<float>(dpi) / 96.0f : 0.0f;
    return true;
}

// Gives the editor window the size of its factor and asks the host's frame to follow.
void applyEditorSize(HWND window, EditorSession& session) {
    const int w = scaledEditorWidth(session.scale);
    const int h = scaledEditorHeight(session.scale);
    if (session.requestHostResize) session.requestHostResize(w, h);
    SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

// The monitor's DPI changed (the window moved to another monitor, or the user changed the
// setting): without a pick of the user's or a host's factor, the editor follows it.
void followWindowDpi(HWND window, EditorSession& session) {
    if (session.hostScale > 0.0f || savedEditorScale() > 0.0f) return;
    int w = 0, h = 0;
    float system = 0.0f;
    if (!monitorWorkArea(window, w, h, system) || system <= 0.0f) return;
    const float scale = fittingScale(w, h, system);
    if (scale == session.scale) return;
    session.scale = scale;
    applyEditorSize(window, session);
}

// Background check of the release manifest when automatic checks are on; a check still running
// from an earlier opening is left to finish instead.
void startAutomaticUpdateCheck(EditorSession& session) {
    if (session.updateClient.autoCheck)
        session.updateClient.startCheck(update::readReleaseSettings().releaseHost, update::kManifestPath);
}

// The pointer position of a mouse message: the signed low and high words of lParam.
PointF pointerOf(LPARAM lParam) {
    return {static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam))};
}

// Pointer and keyboard input, handed to the portable interaction.
bool handleInputMessage(HWND window, EditorSession& session, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT& result) {
    Win32WindowHost host(window, nullptr, session);
    const PointF p = pointerOf(lParam);
    result = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
        editorLeftButtonDown(session, host, p.x, p.y);
        return true;
    case WM_MOUSEMOVE:
        editorMouseMove(session, host, p.x, p.y);
        return true;
    case WM_LBUTTONUP:
        editorLeftButtonUp(session, host, p.x, p.y);
        return true;
    case WM_LBUTTONDBLCLK:
        editorDoubleClick(session, host, p.x, p.y);
        return true;
    case WM_RBUTTONDOWN:
        editorRightButtonDown(session, host, p.x, p.y);
        return true;
    case WM_MOUSEWHEEL: {
        // The wheel reports screen coordinates.
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &screen);
        const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
        editorWheel(session, host, static_cast<float>(screen.x), static_cast<float>(screen.y), notches);
        return true;
    }
    case WM_KEYDOWN:
        return editorKeyDown(session, host, static_cast<int>(wParam));
    default:
        return false;
    }
}

// The window procedure's body; ZephylWndProc runs it inside the host shield's guard.
LRESULT editorWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* session = static_cast<EditorSession*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(session));
        if (!session) return 0;
        session->editor.gdiplusToken = startGdiplusOnce();
        SetTimer(window, kEditorTimerId, kEditorTimerMs, nullptr);
        startAutomaticUpdateCheck(*session);
        return 0;
    }
    auto* session = reinterpret_cast<EditorSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!session) return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_PAINT:
        onPaint(window, *session);
        return 0;
    case WM_PRINTCLIENT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (!dc) return 0;
        RECT r{};
        GetClientRect(window, &r);
        Win32WindowHost host(window, dc, *session);
        paintEditor(host, *session, nullptr, {r.left, r.top, r.right - r.left, r.bottom - r.top});
        fillBeyondDrawnSize(dc, r, *session);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case kDpiChanged:
    case kDpiChangedAfterParent:
        followWindowDpi(window, *session);
        return 0;
    case WM_TIMER:
        if (wParam == kEditorTimerId) {
            Win32WindowHost host(window, nullptr, *session);
            editorTick(*session, host);
        }
        return 0;
    case WM_DESTROY:
        KillTimer(window, kEditorTimerId);
        session->updateClient.cancelWork(); // a check or update flow of this opening ends with it
        releaseEditorResources(*session);
        session->editorWindow = nullptr;
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        break;
    }
    LRESULT result = 0;
    if (handleInputMessage(window, *session, message, wParam, lParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

intptr_t guardedEditorBody(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return editorWindowProcedure(static_cast<HWND>(window), message, wParam, lParam);
}

} // namespace

namespace {
// Set once an editor has registered the class, so that an unload without an editor does not
// bring up the window system just to unregister nothing.
bool gEditorClassRegistered = false;
} // namespace

LRESULT CALLBACK ZephylWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return guardedWindowMessage(guardedEditorBody, window, message, wParam, lParam);
}

bool openEditorWindow(EditorSession& session, void* parent) {
    const HWND parentWindow = static_cast<HWND>(parent);
    if (!parentWindow) return false;
    // A host that asks twice keeps the one editor; asked with another parent, the editor moves
    // there by being made anew (a second child would be orphaned and keep its timer running).
    const HWND existing = static_cast<HWND>(session.editorWindow);
    if (existing && IsWindow(existing)) {
        if (GetParent(existing) == parentWindow) return true;
        closeEditorWindow(session);
    }
    styleHostFrame(parentWindow);
    // The factor the rectangle query decided, unless the parent's monitor says otherwise (and
    // neither the user nor the host chose one).
    const float reported = session.scaleDecided ? session.scale : 0.0f;
    if (session.hostScale <= 0.0f && savedEditorScale() <= 0.0f) {
        int workWidth = 0, workHeight = 0;
        float system = 0.0f;
        if (monitorWorkArea(parentWindow, workWidth, workHeight, system)) {
            session.scale = fittingScale(workWidth, workHeight, system > 0.0f ? system : 1.0f);
            session.scaleDecided = true;
        }
    }
    decideEditorScale(session);

    const HMODULE module = pluginModule();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ZephylWndProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kEditorWindowClass;
    if (!RegisterClassExW(&wc)) {
        // Registered by an earlier open: fine. A host that unloaded and reloaded the module can
        // leave a registration whose procedure points into the old image; Windows keeps a DLL's
        // classes after it unloads, so replace such a stale class instead of reusing it.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(WNDCLASSEXW);
        if (GetClassInfoExW(module, kEditorWindowClass, &existing) && existing.lpfnWndProc != ZephylWndProc &&
            UnregisterClassW(kEditorWindowClass, module))
            RegisterClassExW(&wc);
    }
    gEditorClassRegistered = true;

    const HWND window =
        CreateWindowExW(0, kEditorWindowClass, L"OrvaneZephyl", WS_CHILD | WS_VISIBLE, 0, 0,
                        scaledEditorWidth(session.scale), scaledEditorHeight(session.scale), parentWindow, nullptr,
                        module, &session);
    session.editorWindow = window;
    if (window && reported > 0.0f && reported != session.scale && session.requestHostResize)
        session.requestHostResize(scaledEditorWidth(session.scale), scaledEditorHeight(session.scale));
    return window != nullptr;
}

void closeEditorWindow(EditorSession& session) {
    const HWND window = static_cast<HWND>(session.editorWindow);
    if (window && IsWindow(window)) {
        KillTimer(window, kEditorTimerId);
        DestroyWindow(window);
    }
    session.editorWindow = nullptr;
    releaseEditorResources(session);
}

void repaintEditorWindow(EditorSession& session) {
    const HWND window = static_cast<HWND>(session.editorWindow);
    if (window && IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
}

void resizeEditorWindow(EditorSession& session) {
    const HWND window = static_cast<HWND>(session.editorWindow);
    if (!window || !IsWindow(window)) return;
    // The host was asked already (pickEditorScale); the window itself follows.
    const int w = scaledEditorWidth(session.scale);
    const int h = scaledEditorHeight(session.scale);
    SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
}

void unregisterEditorWindowClass() {
    if (gEditorClassRegistered) UnregisterClassW(kEditorWindowClass, pluginModule());
    gEditorClassRegistered = false;
}

void installEditorHooks() {
    PlatformHooks& hooks = platformHooks();
    hooks.openEditor = openEditorWindow;
    hooks.closeEditor = closeEditorWindow;
    hooks.repaintEditor = repaintEditorWindow;
    hooks.resizeEditor = resizeEditorWindow;
    hooks.screenWorkArea = monitorWorkArea;
    hooks.tickCountMs = [] { return static_cast<uint64_t>(GetTickCount64()); };
}

namespace {
// The hooks are in place as soon as the module's static objects are constructed (DLL load).
[[maybe_unused]] const bool kHooksInstalled = (installEditorHooks(), true);
} // namespace

} // namespace zephyl::win32
