// The Linux editor window in a test host of our own on a virtual X server: the host makes a
// top-level window, opens the editor in it through the formats' entry points and drives it with
// idle calls as a host's timer would. Captures are compared with the off-screen Cairo picture,
// real pointer and key events (XTest) change parameters through the core's host link, and
// open/close cycles are counted with the X-Resource extension.

#include "core/parameters.h"
#include "core/plugin_core.h"
#include "editor/editor_scale.h"
#include "editor/editor_session.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "editor/vault_link.h"
#include "platform/linux/cairo_target.h"
#include "platform/linux/offscreen_host.h"
#include "platform/linux/x11_editor.h"
#include "support/temp_app_data.h"

// Before the X headers, whose macros (None, Bool) would rename gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <thread>
#include <vector>

using namespace zephyl;

namespace {

// The host side of the parameter path: every edit the core reports.
struct RecordingLink : HostLink {
    struct Edit {
        int index;
        float value;
    };
    std::vector<Edit> edits;
    void performEdit(int index, float value) override { edits.push_back({index, value}); }
    bool edited(int index) const {
        for (const Edit& e : edits)
            if (e.index == index) return true;
        return false;
    }
};

// Counts of one kind of resource over every client of the server.
struct ServerResources {
    int clients = 0;
    long windows = 0;
    long pixmaps = 0;
    long cursors = 0;
    long gcs = 0;
    long total = 0;
};

ServerResources serverResources(Display* d) {
    ServerResources r;
    XResClient* clients = nullptr;
    if (!XResQueryClients(d, &r.clients, &clients)) return r;
    const Atom window = XInternAtom(d, "WINDOW", False), pixmap = XInternAtom(d, "PIXMAP", False),
               cursor = XInternAtom(d, "CURSOR", False), gc = XInternAtom(d, "GC", False);
    for (int i = 0; i < r.clients; ++i) {
        int n = 0;
        XResType* types = nullptr;
        if (!XResQueryClientResources(d, clients[i].resource_base, &n, &types)) continue;
        for (int t = 0; t < n; ++t) {
            r.total += types[t].count;
            if (types[t].resource_type == window) r.windows += types[t].count;
            if (types[t].resource_type == pixmap) r.pixmaps += types[t].count;
            if (types[t].resource_type == cursor) r.cursors += types[t].count;
            if (types[t].resource_type == gc) r.gcs += types[t].count;
        }
        XFree(types);
    }
    XFree(clients);
    return r;
}

int openFileDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

int childrenOf(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return -1;
    if (children) XFree(children);
    return static_cast<int>(n);
}

struct Rgb {
    int r, g, b;
};

class X11Editor : public ::testing::Test {
  protected:
    TempAppData appData; // no saved factor; nothing written outside
    RecordingLink link;
    PluginCore core{&link};
    EditorSession session{core};
    VaultLink savedVault = vaultLink();
    Display* d = nullptr;
    Window parent = 0;

    void SetUp() override {
        vaultLink().saveNow = [](EditorSession&) {};
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr) << "no X display (the test runs under xvfb-run)";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(d, &event, &error, &major, &minor));
        parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 2200, 1300, 0, 0, 0x202020);
        XSelectInput(d, parent, StructureNotifyMask);
        XMapWindow(d, parent);
        for (XEvent ev;;) {
            XNextEvent(d, &ev);
            if (ev.type == MapNotify) break;
        }
    }
    void TearDown() override {
        closeLinuxEditor(linuxEditorOf(session));
        if (d) {
            XDestroyWindow(d, parent);
            XCloseDisplay(d);
        }
        vaultLink() = savedVault;
    }

    // Idle calls as a 25 ms host timer makes them, for `ms`.
    void run(LinuxEditor* e, int ms) {
        for (int t = 0; t < ms; t += 25) {
            XSync(d, False);
            idleLinuxEditor(e);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        idleLinuxEditor(e);
    }

    std::vector<Rgb> capture(Window w, int width, int height) {
        XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                                  ZPixmap);
        std::vector<Rgb> pixels;
        if (!image) return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.push_back({static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                                  static_cast<int>(p & 255)});
            }
        XDestroyImage(image);
        return pixels;
    }

    // The same session drawn off-screen at its factor.
    std::vector<Rgb> offscreen(int width, int height) {
        linux_gfx::OffscreenHost host(width, height);
        paintEditor(host, session, nullptr, {0, 0, 0, 0});
        clearKnobFaces(session);
        cairo_surface_t* s = host.window();
        cairo_surface_flush(s);
        std::vector<Rgb> pixels;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t p;
                std::memcpy(&p, data + y * stride + 4 * x, 4);
                pixels.push_back({static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                                  static_cast<int>(p & 255)});
            }
        return pixels;
    }

    void pointerAt(int x, int y) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
    }
    void button(unsigned b, bool down) {
        XTestFakeButtonEvent(d, b, down ? True : False, CurrentTime);
        XSync(d, False);
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
};

const KnobSpec& knobOf(int parameter) {
    static const auto knobs = buildKnobList(false);
    for (const KnobSpec& k : knobs)
        if (k.parameter == parameter) return k;
    return knobs[0];
}

struct Difference {
    double mean = 0;
    int worst = 0;
    long differing = 0;
};

Difference compare(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    Difference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int t = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
        d.mean += t;
        d.worst = std::max(d.worst, t);
        if (t > 0) ++d.differing;
    }
    d.mean /= static_cast<double>(std::max<size_t>(a.size(), 1));
    return d;
}

} // namespace

// The window shows exactly what the off-screen Cairo host draws for the same state: the same
// layers and drawing, presented through the Xlib surface onto a 24-bit visual.
TEST_F(X11Editor, WindowShowsTheOffscreenPictureAtEachFactor) {
    for (const double factor : {1.0, 1.5}) {
        session.scaleDecided = false;
        session.hostScale = 0;
        LinuxEditor* e = openLinuxEditor(session, parent, factor);
        ASSERT_NE(e, nullptr);
        int w = 0, h = 0;
        linuxEditorSize(session, w, h);
        EXPECT_EQ(w, scaledEditorWidth(static_cast<float>(factor)));
        EXPECT_EQ(h, scaledEditorHeight(static_cast<float>(factor)));
        run(e, 200);
        const std::vector<Rgb> shown = capture(linuxEditorWindow(e), w, h);
        ASSERT_EQ(shown.size(), static_cast<size_t>(w) * h);
        const Difference diff = compare(shown, offscreen(w, h));
        std::printf("X11 window at %.0f%% vs off-screen: mean %.4f, worst %d, %ld pixels differ\n", factor * 100,
                    diff.mean, diff.worst, diff.differing);
        EXPECT_EQ(diff.worst, 0) << factor;
        closeLinuxEditor(e);
        EXPECT_EQ(linuxEditorOf(session), nullptr);
    }
}

// The comparison sees a window that missed its paint (a whole-black capture differs everywhere).
TEST_F(X11Editor, AnUnpaintedWindowFailsTheComparison) {
    LinuxEditor* e = openLinuxEditor(session, parent, 1.0);
    ASSERT_NE(e, nullptr);
    XSync(d, False); // mapped, never idled: nothing drawn but the window's background
    const std::vector<Rgb> shown = capture(linuxEditorWindow(e), 1280, 760);
    const Difference diff = compare(shown, offscreen(1280, 760));
    EXPECT_GT(diff.worst, 100);
    EXPECT_GT(diff.differing, 100000);
}

// A press and drag on a knob, a wheel notch, a double click and typed digits, all as real X
// events, reach the host as edits of that parameter.
TEST_F(X11Editor, RealPointerAndKeyEventsEditThroughTheHostLink) {
    LinuxEditor* e = openLinuxEditor(session, parent, 1.0);
    ASSERT_NE(e, nullptr);
    run(e, 100);
    const KnobSpec& depth = knobOf(param::P_Dpth);
    const float before = core.parameter(param::P_Dpth);
    pointerAt(static_cast<int>(depth.cx), static_cast<int>(depth.cy));
    button(1, true);
    run(e, 50);
    pointerAt(static_cast<int>(depth.cx), static_cast<int>(depth.cy) - 40);
    run(e, 50);
    button(1, false);
    run(e, 50);
    EXPECT_NEAR(core.parameter(param::P_Dpth), std::min(1.0f, before + 40 * 0.00625f), 1e-4f);
    EXPECT_TRUE(link.edited(param::P_Dpth));

    // The wheel over another knob.
    const KnobSpec& rate = knobOf(param::P_Rate);
    link.edits.clear();
    const float rateBefore = core.parameter(param::P_Rate);
    pointerAt(static_cast<int>(rate.cx), static_cast<int>(rate.cy));
    run(e, 50);
    button(4, true);
    button(4, false);
    run(e, 50);
    EXPECT_NEAR(core.parameter(param::P_Rate), rateBefore + 0.025f, 1e-4f);
    EXPECT_TRUE(link.edited(param::P_Rate));

    // A double click resets it.
    button(1, true);
    button(1, false);
    button(1, true);
    button(1, false);
    run(e, 50);
    EXPECT_NEAR(core.parameter(param::P_Rate), resetValue(param::P_Rate), 1e-4f);

    // Typing into the knob last pressed: "25", Return.
    link.edits.clear();
    pointerAt(static_cast<int>(depth.cx), static_cast<int>(depth.cy));
    button(1, true);
    button(1, false);
    run(e, 50);
    key(XK_2);
    key(XK_5);
    key(XK_Return);
    run(e, 50);
    EXPECT_TRUE(link.edited(param::P_Dpth));
    EXPECT_NEAR(core.parameter(param::P_Dpth), 0.25f, 1e-3f);
}

// Twenty opens and closes leave the server's resources, the parent's children, the process's
// descriptors and the cached fonts as they were.
TEST_F(X11Editor, OpenAndCloseTwentyTimesLeakNothing) {
    {
        LinuxEditor* e = openLinuxEditor(session, parent, 1.0); // fonts and the server warmed
        run(e, 100);
        closeLinuxEditor(e);
    }
    XSync(d, False);
    const ServerResources base = serverResources(d);
    const int fds = openFileDescriptors();
    ServerResources whileOpen;
    for (int i = 0; i < 20; ++i) {
        LinuxEditor* e = openLinuxEditor(session, parent, i % 2 ? 1.5 : 1.0);
        ASSERT_NE(e, nullptr) << i;
        run(e, 50);
        XSync(d, False);
        EXPECT_EQ(childrenOf(d, parent), 1);
        if (i == 0) whileOpen = serverResources(d);
        closeLinuxEditor(e);
        XSync(d, False);
        EXPECT_EQ(childrenOf(d, parent), 0) << i;
    }
    // The server may take a moment to retire the closed connections.
    ServerResources after;
    for (int i = 0; i < 40; ++i) {
        after = serverResources(d);
        if (after.clients == base.clients) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::printf("server: %d clients, %ld windows, %ld pixmaps, %ld cursors, %ld resources; open: +%d clients, "
                "+%ld windows, +%ld cursors; after 20 cycles: %d clients, %ld windows, %ld pixmaps, %ld cursors, %ld "
                "resources\n",
                base.clients, base.windows, base.pixmaps, base.cursors, base.total, whileOpen.clients - base.clients,
                whileOpen.windows - base.windows, whileOpen.cursors - base.cursors, after.clients, after.windows,
                after.pixmaps, after.cursors, after.total);
    EXPECT_EQ(whileOpen.clients, base.clients + 1) << "the editor's own connection";
    EXPECT_GE(whileOpen.windows, base.windows + 1);
    EXPECT_EQ(after.clients, base.clients);
    EXPECT_EQ(after.windows, base.windows);
    EXPECT_EQ(after.pixmaps, base.pixmaps);
    EXPECT_EQ(after.cursors, base.cursors);
    EXPECT_EQ(after.total, base.total);
    EXPECT_EQ(openFileDescriptors(), fds);
}

// A quiet editor paints nothing; moving levels repaint only the live displays, a small part of
// the window; a closed editor and a bad parent are answered without a window.
TEST_F(X11Editor, TheTimerPaintsOnlyWhatChanged) {
    LinuxEditor* e = openLinuxEditor(session, parent, 1.0);
    ASSERT_NE(e, nullptr);
    run(e, 300);
    const LinuxEditorStats settled = linuxEditorStats(e);
    EXPECT_GE(settled.paints, 1);
    run(e, 500);
    EXPECT_EQ(linuxEditorStats(e).paints, settled.paints) << "nothing changes, nothing is painted";

    core.engine.telemetry.meterInL.store(0.3f);
    core.engine.telemetry.meterOutL.store(0.3f);
    const LinuxEditorStats before = linuxEditorStats(e);
    run(e, 500);
    const LinuxEditorStats moving = linuxEditorStats(e);
    const int paints = moving.paints - before.paints;
    ASSERT_GT(paints, 5);
    const double share = static_cast<double>(moving.presentedPixels - before.presentedPixels) / paints / (1280.0 * 760.0);
    std::printf("moving levels: %d paints in 500 ms, %.1f%% of the window each\n", paints, share * 100);
    EXPECT_LT(share, 0.2);

    EXPECT_EQ(openLinuxEditor(session, 0, 1.0), nullptr);
    EXPECT_EQ(linuxEditorFd(nullptr), -1);
    EXPECT_GE(linuxEditorFd(e), 0);
}

// A parent that does not exist is refused without a window and without ending the process.
TEST_F(X11Editor, AMissingParentIsRefused) {
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, gone);
    XSync(d, False);
    EXPECT_EQ(openLinuxEditor(session, gone, 1.0), nullptr);
    EXPECT_EQ(linuxEditorOf(session), nullptr);
    LinuxEditor* e = openLinuxEditor(session, parent, 1.0);
    EXPECT_NE(e, nullptr) << "the next open still works";
}
