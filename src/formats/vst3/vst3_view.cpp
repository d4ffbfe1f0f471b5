// The editor view (IPlugView): the existing editor embedded in the host's window of the native
// platform type, at its fixed 1280 x 760. It shows the linked component's core, whose edits
// reach the host through the controller. The platform layer opens the window; where it has no
// editor to offer (Linux, for now) the controller creates no view. User-interface thread.

#include "editor/editor_platform.h"
#include "formats/vst3/vst3_guard.h"
#include "formats/vst3/vst3_plugin.h"

#include <cstring>

namespace zephyl::vst3 {

namespace {
constexpr int32_t kEditorWidth = 1280;
constexpr int32_t kEditorHeight = 760;

Vst3View* viewOf(void* self) { return ownerOf<Vst3View>(self); }

v3_result V3_API platformTypeSupported(void* self, const char* type) {
    return viewOf(self) && type && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_NATIVE) == 0 ? V3_OK : V3_FALSE;
}
v3_result V3_API attached(void* self, void* parent, const char* type) {
    Vst3View* v = viewOf(self);
    if (!v || !parent || !type || std::strcmp(type, V3_VIEW_PLATFORM_TYPE_NATIVE) != 0) return V3_INVALID_ARG;
    return guarded("VST3 view attached", V3_INTERNAL_ERR, [&] { return v->open(parent) ? V3_OK : V3_FALSE; });
}
v3_result V3_API removed(void* self) {
    Vst3View* v = viewOf(self);
    if (!v) return V3_INVALID_ARG;
    return guarded("VST3 view removed", V3_INTERNAL_ERR, [&] {
        v->close();
        return V3_OK;
    });
}
v3_result V3_API onWheel(void*, float) { return V3_FALSE; }
v3_result V3_API onKey(void*, int16_t, int16_t, int16_t) { return V3_FALSE; }
v3_result V3_API viewSize(void* self, v3_view_rect* rect) {
    if (!viewOf(self) || !rect) return V3_INVALID_ARG;
    *rect = {0, 0, kEditorWidth, kEditorHeight};
    return V3_OK;
}
v3_result V3_API onSize(void* self, v3_view_rect* rect) { return viewOf(self) && rect ? V3_OK : V3_INVALID_ARG; }
v3_result V3_API onFocus(void*, v3_bool) { return V3_OK; }
v3_result V3_API setFrame(void* self, v3_plugin_frame** frame) {
    Vst3View* v = viewOf(self);
    if (!v) return V3_INVALID_ARG;
    v->frame = frame; // not referenced: the host keeps its frame alive while it is set
    return V3_OK;
}
v3_result V3_API canResize(void*) { return V3_FALSE; }
v3_result V3_API checkSizeConstraint(void* self, v3_view_rect* rect) {
    if (!viewOf(self) || !rect) return V3_INVALID_ARG;
    rect->right = rect->left + kEditorWidth;
    rect->bottom = rect->top + kEditorHeight;
    return V3_OK;
}

const v3_plugin_view_cpp kViewTable{{queryEntry<Vst3View>, refEntry<Vst3View>, unrefEntry<Vst3View>},
                                    {platformTypeSupported, attached, removed, onWheel, onKey, onKey, viewSize,
                                     onSize, onFocus, setFrame, canResize, checkSizeConstraint}};
} // namespace

bool editorAvailable() { return platformHooks().openEditor != nullptr; }

Vst3View* createView(Vst3Controller& controller) {
    if (!editorAvailable() || !controller.peer || controller.view) return nullptr;
    return new Vst3View(controller);
}

Vst3View::Vst3View(Vst3Controller& owner) : controller(&owner) {
    viewFace = {&kViewTable, this};
    addRef(controller);
    controller->view = this;
}

Vst3View::~Vst3View() {
    close();
    if (controller) {
        controller->view = nullptr;
        dropRef(controller);
    }
}

v3_result Vst3View::queryInterface(const v3_tuid iid, void** obj) {
    return answerQuery(this, iid, obj, {{v3_funknown_iid, &viewFace}, {v3_plugin_view_iid, &viewFace}});
}

bool Vst3View::open(void* parent) {
    if (openSession) return false;
    if (!controller || !controller->peer || !platformHooks().openEditor) return false;
    EditorSession& session = controller->peer->editorSession();
    if (!platformHooks().openEditor(session, parent)) return false;
    openSession = &session;
    return true;
}

void Vst3View::close() {
    if (!openSession) return;
    EditorSession* session = openSession;
    openSession = nullptr;
    if (platformHooks().closeEditor) platformHooks().closeEditor(*session);
}

} // namespace zephyl::vst3
