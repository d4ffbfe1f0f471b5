// The update control panel on Win32: a topmost pop-up tool window with a rounded region, painted
// double-buffered through GDI+ at its scale, answering its input table, with its own message
// loop; and the update flow's hooks: the badge and banner press, and the editor timer's poll.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/win32/update_panel_win32.h"

#include "platform/win32/gdiplus_target.h"
#include "platform/win32/guarded_window.h"
#include "editor/editor_platform.h"
#include "editor/editor_session.h"
#include "services/os_services.h"
#include "update/update_flow.h"

#include <windowsx.h>

#include <cmath>

namespace zephyl::win32 {

namespace {

// Looks the module up by this function's own address, because inside a plug-in DLL
// GetModuleHandleW(nullptr) names the host program instead. The reference count is left unchanged,
// so callers have nothing to release.
HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&moduleInstance)), &module))
        return module;
    return GetModuleHandleW(nullptr);
}

// Prefers the monitor holding the owner and, without a live owner, the one under the cursor. If
// the monitor query fails it falls back to the primary screen's full size, then to 1920 by 1080,
// so the scale is never computed from an empty area.
RECT workAreaFor(HWND owner) {
    HMONITOR monitor = nullptr;
    if (owner && IsWindow(owner)) {
        monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    int w = GetSystemMetrics(SM_CXSCREEN);
    int h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0) w = 1920;
    if (h <= 0) h = 1080;
    return RECT{0, 0, w, h};
}

// Bounds what dpiFor accepts, so a zero from a failed query moves on to the next source.
bool usableDpi(UINT dpi) {
    return dpi >= 72 && dpi <= 480;
}

// Per-window and system DPI queries exist only on newer systems: looked up at run time.
int dpiFor(HWND owner) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    using WindowDpi = UINT(WINAPI*)(HWND);
    using SystemDpi = UINT(WINAPI*)();
    // Tries the owner's own DPI, then the system's, then the screen device context, and ends at
    // 96, the Windows value for 100 percent scaling.
    if (user && owner && IsWindow(owner)) {
        auto query =
            reinterpret_cast<WindowDpi>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
        if (query && usableDpi(query(owner))) return static_cast<int>(query(owner));
    }
    if (user) {
        auto query =
            reinterpret_cast<SystemDpi>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForSystem")));
        if (query && usableDpi(query())) return static_cast<int>(query());
    }
    HDC screen = GetDC(nullptr);
    const int logical = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return usableDpi(static_cast<UINT>(logical)) ? logical : 96;
}

// Null before WM_NCCREATE stores the pointer and again after WM_NCDESTROY clears it.
update::UpdatePanelParams* paramsOf(HWND window) {
    return reinterpret_cast<update::UpdatePanelParams*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The result must be stored before DestroyWindow, which delivers WM_NCDESTROY before it returns.
// The done flag then ends the loop in showUpdatePanel. params belongs to that function's caller
// and outlives the window.
void finish(HWND window, update::UpdatePanelParams& params, int result) {
    params.result = result;
    params.done = true;
    DestroyWindow(window);
}

// Draws the whole panel into an off-screen bitmap and copies it over in one step, which avoids
// flicker. BeginPaint and EndPaint stay paired even when nothing can be drawn; otherwise the area
// stays invalid and WM_PAINT keeps coming.
void paintPanel(HWND window, const update::UpdatePanelParams& params) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (dc && w > 0 && h > 0) {
        HDC memory = CreateCompatibleDC(dc);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so the first row in pixels is the top row
        // of the panel.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        HBITMAP bitmap =
            memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
        if (bitmap && pixels) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            if (std::unique_ptr<GraphicsTarget> target = makePixelTarget(pixels, w, h)) {
                target->setSmoothing(SmoothingMode::HighQuality);
                target->setTextRendering(TextRenderingMode::ClearTypeGridFit);
                update::paintUpdatePanel(*update::scaledTarget(*target, params.scale), params);
            }
            BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
            // A bitmap cannot be deleted while it is selected into a device context, so the
            // previous one goes back first.
            SelectObject(memory, previous);
        }
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
    }
    EndPaint(window, &ps);
}

LRESULT panelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first message that carries the params pointer given to CreateWindowExW. Windows sends
    // WM_GETMINMAXINFO even earlier, which is why a null pointer below means default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    update::UpdatePanelParams* params = paramsOf(window);
    if (!params) return DefWindowProcW(window, message, wParam, lParam);
    const float scale = params->scale > 0 ? params->scale : 1.0f;
    // Mouse positions arrive in window pixels while the hit tests use unscaled layout units. At
    // scale 1.5, pixel 151 becomes 100.67 and is cut to 100.
    const auto layoutX = [scale](LPARAM l) {
        return static_cast<float>(static_cast<int>(GET_X_LPARAM(l) / scale));
    };
    const auto layoutY = [scale](LPARAM l) {
        return static_cast<float>(static_cast<int>(GET_Y_LPARAM(l) / scale));
    };

    switch (message) {
    case WM_PAINT:
        paintPanel(window, *params);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_MOUSEMOVE: {
        const update::PanelHover hover = update::panelHoverAt(layoutX(lParam), layoutY(lParam));
        // Repaints only when the hovered item changes, not on every mouse move.
        if (hover != params->hover) {
            params->hover = hover;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        switch (update::panelPressAt(layoutX(lParam), layoutY(lParam))) {
        case update::PanelPress::Yes:
            finish(window, *params, msgbox::kAnswerYes);
            break;
        case update::PanelPress::No:
            finish(window, *params, msgbox::kAnswerNo);
            break;
        case update::PanelPress::Cancel:
            finish(window, *params, msgbox::kAnswerCancel);
            break;
        case update::PanelPress::MoveWindow:
            // Lets Windows drag the captionless window as if its title bar had been pressed. The
            // capture has to be released first, and the send returns only when the drag is over.
            ReleaseCapture();
            SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            break;
        case update::PanelPress::None:
            break;
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) finish(window, *params, msgbox::kAnswerCancel);
        if (wParam == VK_RETURN) finish(window, *params, msgbox::kAnswerYes);
        return 0;
    case WM_CLOSE:
        finish(window, *params, msgbox::kAnswerCancel);
        return 0;
    // Also reached when the window is destroyed without finish, for example together with its
    // owner. Setting done here still ends the message loop, and the cleared pointer keeps later
    // messages away from params.
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        params->done = true;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Adapts panelProcedure to the plain integer and pointer types that guardedWindowMessage takes.
intptr_t guardedPanelBody(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return panelProcedure(static_cast<HWND>(window), message, wParam, lParam);
}

// The procedure Windows calls. Its address also serves as the identity check in
// registerPanelClass.
LRESULT CALLBACK UpdatePanelWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return guardedWindowMessage(guardedPanelBody, window, message, wParam, lParam);
}

bool registerPanelClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = UpdatePanelWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kUpdatePanelClass;
    if (RegisterClassExW(&wc)) return true;
    // Registered by an earlier panel; one left by an unloaded copy of the module points into the
    // old image and is replaced (Windows keeps a DLL's classes after it unloads).
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (!GetClassInfoExW(instance, kUpdatePanelClass, &existing)) return false;
    // The same procedure address means the class belongs to this loaded module and can be reused
    // as it is.
    if (existing.lpfnWndProc == UpdatePanelWndProc) return true;
    // Unregistering fails while a window of the old class still exists; the result is then false
    // and no panel is shown.
    return UnregisterClassW(kUpdatePanelClass, instance) && RegisterClassExW(&wc);
}

// This and showForOwner turn the update flow's void pointer owner into an HWND, so the flow itself
// needs no Windows types.
float scaleForOwner(void* owner) {
    return updatePanelScale(static_cast<HWND>(owner));
}

int showForOwner(void* owner, update::UpdatePanelParams& params) {
    return showUpdatePanel(static_cast<HWND>(owner), params);
}

// The editor's badge or banner was pressed: the flow's check starts on a worker.
void startUpdateFlowFromEditor(EditorSession& session) {
    update::startUpdateFlow(session.updateClient);
}

// The editor's timer: the flow moves on, its panel owned by the editor window.
void pollUpdateFlowFromEditor(EditorSession& session) {
    if (session.updateClient.currentFlowPhase() == OrvaneUpdateShield::FlowPhase::Idle) return;
    HWND owner = static_cast<HWND>(session.editorWindow);
    if (!owner) owner = GetActiveWindow();
    if (!owner) owner = GetForegroundWindow();
    update::pollUpdateFlow(session.updateClient, owner, {scaleForOwner, showForOwner});
}

[[maybe_unused]] const bool kFlowHookInstalled =
    (platformHooks().runUpdateFlow = startUpdateFlowFromEditor,
     platformHooks().pollUpdateFlow = pollUpdateFlowFromEditor, true);

} // namespace

// Combines the work area with the DPI so that the scale reflects both the space available and the
// display's density.
float updatePanelScale(HWND owner) {
    const RECT work = workAreaFor(owner);
    return update::panelScaleFrom(work.right - work.left, work.bottom - work.top, dpiFor(owner));
}

int showUpdatePanel(HWND owner, update::UpdatePanelParams& params) {
    startGdiplusOnce();
    const HINSTANCE instance = moduleInstance();
    if (!registerPanelClass(instance)) return -1;

    // The caller sets params.scale beforehand; window size, painting, corner radius and mouse
    // mapping all depend on that one value.
    const int w = update::panelPixels(update::kPanelWidth, params.scale);
    const int h = update::panelPixels(update::kPanelHeight, params.scale);
    RECT around{};
    if (owner && IsWindow(owner))
        GetWindowRect(owner, &around);
    else
        around = workAreaFor(owner);
    // Centres the panel on the owner, or on the work area without one. An owner from 100 to 1300
    // and a panel 400 wide give 100 + (1200 - 400) / 2 = 500.
    const int x = around.left + ((around.right - around.left) - w) / 2;
    const int y = around.top + ((around.bottom - around.top) - h) / 2;

    // Cleared before creation because params may be reused and messages already reach the window
    // procedure inside CreateWindowExW; clearing it afterwards could erase a close.
    params.done = false;
    const HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kUpdatePanelClass,
                                        L"Orvane Audio Suite Update Control", WS_POPUP | WS_VISIBLE, x, y, w,
                                        h, owner, nullptr, instance, &params);
    if (!window) return -1;
    const int corner = static_cast<int>(12 * params.scale);
    // The region's right and bottom edges are exclusive, hence the extra pixel. After a successful
    // SetWindowRgn the system owns the region, so it is deleted here only on failure.
    if (HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, corner, corner))
        if (!SetWindowRgn(window, region, TRUE)) DeleteObject(region);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);

    MSG message;
    while (!params.done && IsWindow(window)) {
        // The null window filter takes messages for every window of this thread, so the host's own
        // windows keep working while the panel is open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The host is quitting: close the panel and leave the quit message for its own loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            if (IsWindow(window)) DestroyWindow(window);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (IsWindow(window)) DestroyWindow(window);
    // When the loop ends without finish, this is still the value the caller placed in params.
    return params.result;
}

} // namespace zephyl::win32
