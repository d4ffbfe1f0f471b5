#pragma once
// The editor's X11 window: a child of the host's window (the XID a format hands over), on its
// own Xlib connection, drawn with Cairo from the off-screen layers onto an Xlib surface. It has
// no thread and no timer of its own: the format calls idleLinuxEditor from its host's timer or
// run loop (CLAP timer or fd support, VST3 IRunLoop, LV2 idle), which reads the X events, runs
// the editor's 25 ms tick and paints what was invalidated. User-interface thread.

#include <cstdint>

namespace zephyl {

struct EditorSession;
struct LinuxEditor;

// Opens the editor in `parentXid`. `hostScale` is the host's factor (CLAP set_scale, VST3
// content scale); 0 or less when it offers none. Null when no display or window could be had.
// A session keeps at most one editor: opening again closes the previous one first.
LinuxEditor* openLinuxEditor(EditorSession& session, unsigned long parentXid, double hostScale);

// One host timer or idle call: pending X events, the editor's tick (at most once per 20 ms, so a
// 60 Hz host does not run the animations fast) and the repaint of what changed.
void idleLinuxEditor(LinuxEditor* editor);

// The X connection's file descriptor, for hosts that call idleLinuxEditor when it is readable
// (besides their timer); -1 for a null editor.
int linuxEditorFd(const LinuxEditor* editor);

// Destroys the window, its surfaces and cursors and closes the connection; null is ignored.
void closeLinuxEditor(LinuxEditor* editor);

// The editor window's size in pixels at the session's factor (decided on first use, so a
// format can answer a size query before the editor opens).
void linuxEditorSize(EditorSession& session, int& width, int& height);

// The host's new factor: the window takes the new size unless the user picked a factor; true
// when the size changed (the format tells its host).
bool setLinuxEditorScale(EditorSession& session, double hostScale);

// The editor's own window (0 for a null editor).
unsigned long linuxEditorWindow(const LinuxEditor* editor);

// What the editor painted since it opened: paints, and window pixels presented.
struct LinuxEditorStats {
    int paints = 0;
    long long presentedPixels = 0;
};
LinuxEditorStats linuxEditorStats(const LinuxEditor* editor);

// The editor of a session, null when it has none open.
LinuxEditor* linuxEditorOf(const EditorSession& session);

// Makes the editor's platform requests (repaint, resize, the screen's size) and the Linux
// services (the settings folder under $XDG_CONFIG_HOME, https pages through xdg-open) reach
// this layer. Runs when the module loads; idempotent.
void installLinuxEditorHooks();

} // namespace zephyl
