// The CLAP gui extension on Windows: the existing editor embedded as a child of the host's
// window (win32 API, not floating), 1280 x 760 physical pixels, not resizable. The editor session
// is created with the GUI and kept with the instance, so closing and reopening the GUI keeps the
// editor's state; the editor runs its own timer, so no host timer is asked for.
// Every function is called on the host's main thread and runs inside the host shield's guard.

#include "formats/clap/clap_instance.h"

#include "editor/editor_platform.h"
#include "editor/editor_session.h"
#include "protection/entry_guard.h"

#include <clap/ext/gui.h>

#include <cstring>
#include <memory>

namespace zephyl::clap {

struct ClapEditor {
    explicit ClapEditor(ClapInstance& instance) : session(instance.core) {
        session.vaultSavePending = instance.vaultSaveBeforeSession;
        session.lastEditTime = steadyNowNs();
    }
    EditorSession session;
    void* parent = nullptr; // the host's window, once given
};

namespace {
constexpr uint32_t kEditorWidth = 1280;
constexpr uint32_t kEditorHeight = 760;

template <typename Body> bool guardedGui(const char* component, Body&& body) {
    bool answer = false;
    auto call = [&] { answer = body(); };
    return runGuardedCall(component, call) == GuardOutcome::completed && answer;
}

bool isWin32(const char* api) { return api && std::strcmp(api, CLAP_WINDOW_API_WIN32) == 0; }

bool editorOpen(const ClapEditor& editor) { return editor.session.editorWindow != nullptr; }

void closeWindow(ClapEditor& editor) {
    if (editorOpen(editor) && platformHooks().closeEditor) platformHooks().closeEditor(editor.session);
}

bool openWindow(ClapEditor& editor) {
    if (editorOpen(editor)) return true;
    return editor.parent && platformHooks().openEditor && platformHooks().openEditor(editor.session, editor.parent);
}

ClapEditor* editorOf(const clap_plugin_t* plugin) {
    ClapInstance* instance = instanceOf(plugin);
    return instance ? instance->editor : nullptr;
}

bool guiIsApiSupported(const clap_plugin_t*, const char* api, bool floating) { return isWin32(api) && !floating; }

bool guiGetPreferredApi(const clap_plugin_t*, const char** api, bool* floating) {
    if (!api || !floating) return false;
    *api = CLAP_WINDOW_API_WIN32;
    *floating = false;
    return true;
}

bool guiCreate(const clap_plugin_t* plugin, const char* api, bool floating) {
    return guardedGui("clap.gui.create", [&] {
        ClapInstance* instance = instanceOf(plugin);
        if (!instance || !isWin32(api) || floating) return false;
        if (!instance->editor) instance->editor = new ClapEditor(*instance);
        return true;
    });
}

// The window goes; the session (the editor's state) stays with the instance.
void guiDestroy(const clap_plugin_t* plugin) {
    guardedGui("clap.gui.destroy", [&] {
        if (ClapEditor* editor = editorOf(plugin)) {
            closeWindow(*editor);
            editor->parent = nullptr;
        }
        return true;
    });
}

// The editor is drawn at one size for now.
bool guiSetScale(const clap_plugin_t*, double) { return false; }

bool guiGetSize(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) {
    if (!editorOf(plugin) || !width || !height) return false;
    *width = kEditorWidth;
    *height = kEditorHeight;
    return true;
}

bool guiCanResize(const clap_plugin_t*) { return false; }
bool guiGetResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; }

bool guiAdjustSize(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height) {
    return guiGetSize(plugin, width, height);
}

bool guiSetSize(const clap_plugin_t* plugin, uint32_t width, uint32_t height) {
    return editorOf(plugin) && width == kEditorWidth && height == kEditorHeight;
}

bool guiSetParent(const clap_plugin_t* plugin, const clap_window_t* window) {
    return guardedGui("clap.gui.set_parent", [&] {
        ClapEditor* editor = editorOf(plugin);
        if (!editor || !window || !isWin32(window->api) || !window->win32) return false;
        if (editor->parent != window->win32) closeWindow(*editor);
        editor->parent = window->win32;
        return openWindow(*editor);
    });
}

bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
void guiSuggestTitle(const clap_plugin_t*, const char*) {}

// A hidden editor is closed (its drawing resources freed); show opens it in the same parent.
bool guiShow(const clap_plugin_t* plugin) {
    return guardedGui("clap.gui.show", [&] {
        ClapEditor* editor = editorOf(plugin);
        return editor && openWindow(*editor);
    });
}

bool guiHide(const clap_plugin_t* plugin) {
    return guardedGui("clap.gui.hide", [&] {
        ClapEditor* editor = editorOf(plugin);
        if (!editor) return false;
        closeWindow(*editor);
        return true;
    });
}

const clap_plugin_gui_t kGui{guiIsApiSupported, guiGetPreferredApi, guiCreate,       guiDestroy,
                             guiSetScale,       guiGetSize,         guiCanResize,    guiGetResizeHints,
                             guiAdjustSize,     guiSetSize,         guiSetParent,    guiSetTransient,
                             guiSuggestTitle,   guiShow,            guiHide};
} // namespace

const void* guiExtension() { return &kGui; }

void destroyEditor(ClapInstance& instance) {
    if (!instance.editor) return;
    closeWindow(*instance.editor);
    delete instance.editor;
    instance.editor = nullptr;
}

void editorStateChanged(ClapInstance& instance, StateChange what) {
    if (instance.editor)
        instance.editor->session.noteStateChange(what);
    else if (what == StateChange::ParameterEdit || what == StateChange::ProgramLoaded)
        instance.vaultSaveBeforeSession = true;
}

} // namespace zephyl::clap
