/*
 * Runs the editor in an X11 child window of the host's window, on a display connection of its own.
 * The host drives it by calling the idle function, which drains the events, runs the tick when it
 * is due and then paints the damage gathered meanwhile; nothing is drawn from inside an event.
 * Each editor's window, cursors, surface and layers hang off one record that the session points
 * to, and closing takes them down in a fixed order. The X error handler, the list of connections
 * and the count of open editors are shared by all editors of the process.
 */
#include "platform/linux/x11_editor.h"

#include "editor/editor_frame.h"
#include "editor/editor_platform.h"
#include "editor/editor_scale.h"
#include "editor/editor_session.h"
#include "editor/interaction.h"
#include "editor/typed_entry.h"
#include "platform/linux/cairo_target.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/offscreen_host.h"
#include "update/update_settings.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zephyl {

namespace {

// The editor's tick runs at most this often, whatever the host's timer rate.
constexpr int64_t kMinTickIntervalNs = 20'000'000;
// Two presses of the left button this close in time and place are a double click.
constexpr Time kDoubleClickMs = 500;
// Counted in pixels along each axis separately; a distance of exactly 4 still pairs.
constexpr int kDoubleClickSlop = 4;

// Counts the editors that got as far as having a host; the font cache is dropped when the last of
// them closes.
int gOpenEditors = 0;

// X errors on the editor's own connections are noted and dropped (a host's window that went
// away must not end the process); errors on any other connection go to the handler before ours.
XErrorHandler gPreviousErrorHandler = nullptr;
// The connections whose errors are swallowed. The first one added also brings in the error
// handler.
std::vector<Display*> gEditorDisplays;
// Only grows. openLinuxEditor compares it before and after its requests to learn whether one of
// them failed.
int gIgnoredErrors = 0;

// Xlib has one error handler for the whole process, shared with the host and its other modules, so
// the connection decides whose error this is.
int editorErrorHandler(Display* display, XErrorEvent* error) {
    if (std::find(gEditorDisplays.begin(), gEditorDisplays.end(), display) != gEditorDisplays.end()) {
        ++gIgnoredErrors;
        return 0;
    }
    return gPreviousErrorHandler ? gPreviousErrorHandler(display, error) : 0;
}

// The editor's keys as the Windows virtual keys the editor's key handling speaks.
int virtualKeyOf(KeySym sym) {
    // Each range maps by its distance from the first symbol: XK_5 gives kDigit0 + 5, and both XK_c
    // and XK_C give 'C', as virtual keys have no case. A result of 0 means the key has no
    // counterpart, and onKeyPress drops it.
    if (sym >= XK_0 && sym <= XK_9) return winkey::kDigit0 + static_cast<int>(sym - XK_0);
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return winkey::kNumpad0 + static_cast<int>(sym - XK_KP_0);
    if (sym >= XK_a && sym <= XK_z) return 'A' + static_cast<int>(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z) return 'A' + static_cast<int>(sym - XK_A);
    switch (sym) {
    case XK_BackSpace: return winkey::kBack;
    case XK_Return:
    case XK_KP_Enter: return winkey::kReturn;
    case XK_Escape: return winkey::kEscape;
    // The XK_KP_ arrow symbols come from the keypad when Num Lock is off.
    case XK_Up:
    case XK_KP_Up: return winkey::kUp;
    case XK_Down:
    case XK_KP_Down: return winkey::kDown;
    case XK_KP_Add: return winkey::kAdd;
    case XK_KP_Subtract: return winkey::kSubtract;
    case XK_KP_Decimal:
    case XK_KP_Separator: return winkey::kDecimal;
    // Virtual keys name the key and not the character, so plus and equal, which share a key on a
    // US keyboard, give the same code.
    case XK_plus:
    case XK_equal: return winkey::kOemPlus;
    case XK_minus: return winkey::kOemMinus;
    case XK_period: return winkey::kOemPeriod;
    default: return 0;
    }
}

} // namespace

// Declared ahead because the record points to its host and the host refers back to the record.
class X11WindowHost;

// One open editor. It has no destructor of its own, so the raw handles are released only by
// closeLinuxEditor; the session is held by reference and must outlive it.
struct LinuxEditor {
    EditorSession& session;
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    cairo_surface_t* surface = nullptr; // the window, for Cairo
    // shown is whichever of the three cursors was last set on the window. It owns nothing and is
    // not freed separately.
    Cursor arrow = 0, vertical = 0, hand = 0, shown = 0;
    int width = 0;
    int height = 0;
    // Filled by Expose events, the invalidate calls and rescaling, and emptied by paintDamage.
    std::vector<RectI> damage; // window pixels to repaint
    bool shift = false;
    int64_t lastTickNs = 0;
    Time lastPressTime = 0;
    // Starts far outside the window so that the very first press cannot pair: at x = 0 it is 100
    // pixels away, beyond the slop of 4.
    int lastPressX = -100, lastPressY = -100;
    bool lastPressWasDouble = false;
    X11WindowHost* host = nullptr;
    LinuxEditorStats stats;

    explicit LinuxEditor(EditorSession& s) : session(s) {}
};

// The frame loop's view of the window: Cairo image layers presented onto the Xlib surface.
class X11WindowHost : public linux_gfx::CairoLayerHost {
  public:
    explicit X11WindowHost(LinuxEditor& e) : e_(e) {}
    // The drawn size: the window up to the editor's size at its factor (a larger window shows the
    // background colour set on it beyond).
    int clientWidth() override { return std::min(e_.width, scaledEditorWidth(e_.session.scale)); }
    int clientHeight() override { return std::min(e_.height, scaledEditorHeight(e_.session.scale)); }
    void present(RectI area) override {
        if (!e_.surface) return;
        // copy asks only the source for its image size, so the destination may be an Xlib surface.
        copy(layer(EditorLayer::BackBuffer), e_.surface, area);
        e_.stats.presentedPixels += static_cast<long long>(area.w) * area.h;
    }
    // Only queues the area; the drawing happens at the end of an idle call.
    void invalidate() override { e_.damage.push_back({0, 0, e_.width, e_.height}); }
    void invalidateRect(RectI r) override {
        if (r.w > 0 && r.h > 0) e_.damage.push_back(r);
    }
    void setFocus() override { XSetInputFocus(e_.display, e_.window, RevertToParent, CurrentTime); }
    // Answers from the last event that carried the state, without asking the server.
    bool shiftDown() override { return e_.shift; }

  private:
    LinuxEditor& e_;
};

namespace {

// Paints the gathered damage in one pass, passing both the separate rectangles and the box around
// them.
void paintDamage(LinuxEditor& e) {
    if (e.damage.empty()) return;
    // Starting from an inverted box lets the first rectangle set all four edges. {10, 10, 20, 20}
    // and {50, 40, 10, 10} give edges 10, 10, 60 and 50, thus the box {10, 10, 50, 40}.
    int x0 = e.width, y0 = e.height, x1 = 0, y1 = 0;
    for (const RectI& r : e.damage) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    }
    const ClipRegion region{std::move(e.damage)};
    // A moved-from vector has no specified content, hence the clear. It comes before painting, so
    // an area invalidated while painting is kept for the next call.
    e.damage.clear();
    paintEditor(*e.host, e.session, &region, {x0, y0, x1 - x0, y1 - y0});
    ++e.stats.paints;
    // The order matters: Cairo first hands its pending drawing to Xlib, then Xlib sends its buffer
    // to the server.
    cairo_surface_flush(e.surface);
    XFlush(e.display);
}

void showCursorFor(LinuxEditor& e) {
    const EditorWindow& ed = e.session.editor;
    // A drag wins over hovering, so the arrows stay while the pointer crosses other knobs. The new
    // cursor goes out with the output buffer, which XPending flushes once no events are queued.
    const Cursor want = ed.dragParameter >= 0 || ed.inputMeterDrag || ed.outputMeterDrag ? e.vertical
                        : ed.hoveredKnob >= 0                                            ? e.hand
                                                                                         : e.arrow;
    if (want == e.shown) return;
    XDefineCursor(e.display, e.window, want);
    e.shown = want;
}

void onButtonPress(LinuxEditor& e, const XButtonEvent& b) {
    EditorSession& s = e.session;
    WindowHost& host = *e.host;
    const float x = static_cast<float>(b.x);
    const float y = static_cast<float>(b.y);
    // In X the state is that of the modifiers just before the event, which is right for a button
    // but not for the Shift key itself; onKeyPress sets that one by hand.
    e.shift = (b.state & ShiftMask) != 0;
    switch (b.button) {
    case Button1: {
        // As the Windows window class with double clicks: the second press of a pair is the
        // double click, a third starts over.
        const bool dbl = !e.lastPressWasDouble && b.time - e.lastPressTime <= kDoubleClickMs &&
                         std::abs(b.x - e.lastPressX) <= kDoubleClickSlop &&
                         std::abs(b.y - e.lastPressY) <= kDoubleClickSlop;
        e.lastPressTime = b.time;
        e.lastPressX = b.x;
        e.lastPressY = b.y;
        e.lastPressWasDouble = dbl;
        if (dbl)
            editorDoubleClick(s, host, x, y);
        else
            editorLeftButtonDown(s, host, x, y);
        break;
    }
    case Button3: editorRightButtonDown(s, host, x, y); break;
    // The X core protocol reports wheel steps as presses of buttons 4 (up) and 5 (down).
    case Button4: editorWheel(s, host, x, y, 1.0f); break;
    case Button5: editorWheel(s, host, x, y, -1.0f); break;
    default: break;
    }
}

void onKeyPress(LinuxEditor& e, XKeyEvent& k) {
    char text[8];
    KeySym sym = NoSymbol;
    // The symbol comes back with Shift applied, so Shift and "=" arrive as XK_plus. The text
    // itself is not used.
    XLookupString(&k, text, sizeof text, &sym, nullptr);
    if (sym == XK_Shift_L || sym == XK_Shift_R) {
        e.shift = true;
        return;
    }
    if (const int vk = virtualKeyOf(sym)) editorKeyDown(e.session, *e.host, vk);
}

void handleEvent(LinuxEditor& e, XEvent& ev) {
    if (ev.xany.window != e.window) return;
    switch (ev.type) {
    case Expose:
        // Rectangles of one exposure arrive as separate events and are just collected, since
        // painting waits until the queue is empty.
        e.damage.push_back({ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height});
        break;
    case ConfigureNotify:
        // Moves are reported by this event too and are skipped here. Cairo does not notice a
        // resized window by itself and has to be told the size.
        if (ev.xconfigure.width != e.width || ev.xconfigure.height != e.height) {
            e.width = ev.xconfigure.width;
            e.height = ev.xconfigure.height;
            cairo_xlib_surface_set_size(e.surface, e.width, e.height);
        }
        break;
    case ButtonPress: onButtonPress(e, ev.xbutton); break;
    case ButtonRelease:
        e.shift = (ev.xbutton.state & ShiftMask) != 0;
        if (ev.xbutton.button == Button1)
            editorLeftButtonUp(e.session, *e.host, static_cast<float>(ev.xbutton.x), static_cast<float>(ev.xbutton.y));
        showCursorFor(e);
        break;
    case MotionNotify:
        e.shift = (ev.xmotion.state & ShiftMask) != 0;
        editorMouseMove(e.session, *e.host, static_cast<float>(ev.xmotion.x), static_cast<float>(ev.xmotion.y));
        showCursorFor(e);
        break;
    case KeyPress: onKeyPress(e, ev.xkey); break;
    case KeyRelease: {
        // Index 0 reads the key's unshifted symbol, whatever modifiers the event still lists.
        const KeySym sym = XLookupKeysym(&ev.xkey, 0);
        if (sym == XK_Shift_L || sym == XK_Shift_R) e.shift = false;
        break;
    }
    default: break;
    }
}

// The size of the editor's window at its factor; the host's frame follows through the format.
void resizeToScale(LinuxEditor& e) {
    const int w = scaledEditorWidth(e.session.scale);
    const int h = scaledEditorHeight(e.session.scale);
    XResizeWindow(e.display, e.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // The size is recorded at once instead of waiting for ConfigureNotify, so the next paint
    // already uses it; the matching event then finds nothing to change.
    e.width = w;
    e.height = h;
    cairo_xlib_surface_set_size(e.surface, w, h);
    e.damage.push_back({0, 0, w, h});
    XFlush(e.display);
}

// The screen's size for the default factor, and Xft.dpi as the desktop's own factor.
bool screenSize(Display* display, int& width, int& height, float& systemScale) {
    const int screen = DefaultScreen(display);
    width = DisplayWidth(display, screen);
    height = DisplayHeight(display, screen);
    // Stays 0 when the desktop gives no usable value. 144 dpi gives 1.5, while text that atof
    // reads as 0, or anything outside 48 to 480, is ignored.
    systemScale = 0.0f;
    if (const char* dpi = XGetDefault(display, "Xft", "dpi")) {
        const float value = static_cast<float>(std::atof(dpi));
        if (value >= 48.0f && value <= 480.0f) systemScale = value / 96.0f;
    }
    return width > 0 && height > 0;
}

bool screenWorkArea(void* nearWindow, int& width, int& height, float& systemScale) {
    // The pointer has to be a LinuxEditor, whose connection is reused. With null, a temporary
    // connection is opened just for the question.
    if (auto* e = static_cast<LinuxEditor*>(nearWindow)) return screenSize(e->display, width, height, systemScale);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const bool known = screenSize(display, width, height, systemScale);
    XCloseDisplay(display);
    return known;
}

} // namespace

// Opens the editor inside the host's window, or returns the one already open there. On failure it
// returns null and leaves the session without an editor window.
LinuxEditor* openLinuxEditor(EditorSession& session, unsigned long parentXid, double hostScale) {
    installLinuxEditorHooks();
    if (parentXid == 0) return nullptr;
    // An editor asked for under a different parent is closed and built anew, not moved.
    if (LinuxEditor* open = linuxEditorOf(session)) {
        if (open->parent == parentXid) return open;
        closeLinuxEditor(open);
    }
    // Zero means the host named no factor, as when the openEditor hook calls this.
    if (hostScale > 0.0) setHostEditorScale(session, static_cast<float>(hostScale));
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    // The handler and the list entry are in place before the first request that could fail on this
    // connection.
    if (gEditorDisplays.empty()) gPreviousErrorHandler = XSetErrorHandler(editorErrorHandler);
    gEditorDisplays.push_back(display);

    auto* e = new LinuxEditor(session);
    e->display = display;
    e->parent = parentXid;
    session.editorWindow = e;
    decideEditorScale(session);
    e->width = scaledEditorWidth(session.scale);
    e->height = scaledEditorHeight(session.scale);

    // The parent's visual and depth, so the window can live in any host's window.
    XWindowAttributes parentAttributes{};
    const int errorsBefore = gIgnoredErrors;
    const bool parentKnown = XGetWindowAttributes(display, parentXid, &parentAttributes) != 0;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x0004060B; // the background's lower edge, beyond the drawing
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask;
    if (parentKnown)
        e->window = XCreateWindow(display, parentXid, 0, 0, static_cast<unsigned>(e->width),
                                  static_cast<unsigned>(e->height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // Requests are only buffered, and their errors arrive later. This round trip makes the server
    // answer them all, so a refused window shows in gIgnoredErrors on the next line.
    XSync(display, False);
    if (!parentKnown || !e->window || gIgnoredErrors != errorsBefore) {
        // Works on the half-built record: it skips the handles that are still zero, and the open
        // count too, since no host exists yet.
        closeLinuxEditor(e);
        return nullptr;
    }
    ++gOpenEditors;
    e->host = new X11WindowHost(*e);
    // The window was created with its parent's visual, so the parent's visual describes its pixels
    // to Cairo.
    e->surface = cairo_xlib_surface_create(display, e->window, parentAttributes.visual, e->width, e->height);
    e->arrow = XCreateFontCursor(display, XC_left_ptr);
    e->vertical = XCreateFontCursor(display, XC_sb_v_double_arrow);
    e->hand = XCreateFontCursor(display, XC_hand2);
    XDefineCursor(display, e->window, e->arrow);
    e->shown = e->arrow;
    XMapWindow(display, e->window);
    XFlush(display);
    e->lastTickNs = e->host->steadyNowNs();
    return e;
}

// Events come first, then the tick, then the paint, so one pass shows the result of both input and
// animation. Nothing moves or repaints unless the host keeps calling this.
void idleLinuxEditor(LinuxEditor* e) {
    if (!e || !e->host) return;
    while (XPending(e->display) > 0) {
        XEvent ev;
        XNextEvent(e->display, &ev);
        handleEvent(*e, ev);
    }
    const int64_t now = e->host->steadyNowNs();
    if (now - e->lastTickNs >= kMinTickIntervalNs) {
        // Set to now and not advanced by one interval, so a host that stalls for 100 ms gets one
        // tick afterwards, not five.
        e->lastTickNs = now;
        editorTick(e->session, *e->host);
    }
    paintDamage(*e);
}

// Lets a host wait for events on the connection; -1 when there is none.
int linuxEditorFd(const LinuxEditor* e) {
    return e && e->display ? ConnectionNumber(e->display) : -1;
}

// Undoes openLinuxEditor from any stage it reached. The pointer is invalid afterwards.
void closeLinuxEditor(LinuxEditor* e) {
    if (!e) return;
    if (e->session.editorWindow == e) e->session.editorWindow = nullptr;
    if (e->host) {
        e->host->releaseLayers();
        delete e->host;
        clearKnobFaces(e->session);
        if (--gOpenEditors == 0) linux_gfx::releaseCachedFonts();
    }
    // The surface draws through the connection, so it has to go before the display is closed.
    if (e->surface) cairo_surface_destroy(e->surface);
    if (e->display) {
        if (e->window) XDestroyWindow(e->display, e->window);
        for (const Cursor c : {e->arrow, e->vertical, e->hand})
            if (c) XFreeCursor(e->display, c);
        // Brings in late errors, such as for a window that vanished with its parent, while the
        // connection is still listed and the handler drops them.
        XSync(e->display, False);
        XCloseDisplay(e->display);
        gEditorDisplays.erase(std::remove(gEditorDisplays.begin(), gEditorDisplays.end(), e->display),
                              gEditorDisplays.end());
        if (gEditorDisplays.empty() && XSetErrorHandler(gPreviousErrorHandler) != editorErrorHandler)
            XSetErrorHandler(nullptr); // someone replaced ours meanwhile: leave theirs
    }
    delete e;
}

// Needs no open window, so a host can ask for the size before it creates its frame.
void linuxEditorSize(EditorSession& session, int& width, int& height) {
    const float scale = decideEditorScale(session);
    width = scaledEditorWidth(scale);
    height = scaledEditorHeight(scale);
}

// Without an open editor the factor is still stored in the session, and the window is resized only
// when there is one.
bool setLinuxEditorScale(EditorSession& session, double hostScale) {
    if (!setHostEditorScale(session, static_cast<float>(hostScale))) return false;
    if (LinuxEditor* e = linuxEditorOf(session)) resizeToScale(*e);
    return true;
}

LinuxEditorStats linuxEditorStats(const LinuxEditor* e) {
    return e ? e->stats : LinuxEditorStats{};
}

unsigned long linuxEditorWindow(const LinuxEditor* e) {
    return e ? e->window : 0;
}

// The cast relies on this layer being the one that sets editorWindow; it is null when no editor is
// open.
LinuxEditor* linuxEditorOf(const EditorSession& session) {
    return static_cast<LinuxEditor*>(session.editorWindow);
}

void installLinuxEditorHooks() {
    // The static's initializer runs once, so the calls at module load and from every opening
    // install the hooks a single time.
    static const bool installed = [] {
        installLinuxServices();
        PlatformHooks& hooks = platformHooks();
        hooks.openEditor = [](EditorSession& s, void* parent) {
            // The parent's X window id travels inside the pointer argument and is turned back into
            // a number, never dereferenced.
            return openLinuxEditor(s, reinterpret_cast<uintptr_t>(parent), 0.0) != nullptr;
        };
        hooks.closeEditor = [](EditorSession& s) { closeLinuxEditor(linuxEditorOf(s)); };
        hooks.repaintEditor = [](EditorSession& s) {
            if (LinuxEditor* e = linuxEditorOf(s)) e->host->invalidate();
        };
        hooks.resizeEditor = [](EditorSession& s) {
            if (LinuxEditor* e = linuxEditorOf(s)) resizeToScale(*e);
        };
        hooks.screenWorkArea = screenWorkArea;
        hooks.runUpdateFlow = [](EditorSession&) { openReleasePage(); };
        return true;
    }();
    (void)installed;
}

namespace {
// In place as soon as a module that uses this layer loads.
[[maybe_unused]] const bool kHooksInstalled = (installLinuxEditorHooks(), true);
} // namespace

} // namespace zephyl
