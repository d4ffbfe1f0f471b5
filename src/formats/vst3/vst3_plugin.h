#pragma once
// The VST3 adapter: one audio module (the component, which processes) and its edit controller,
// two objects as the format intends, each with its own state. The component owns the plug-in
// core and is its HostLink; the controller mirrors the core's parameters from the component's
// state and from the values the host sets, and presents the parameter list, the program list and
// (where the platform layer can open one) the editor.
//
// Threads, as the format defines them: the host's user-interface thread calls everything except
// IAudioProcessor::process, which runs on its audio thread; reference counting may come from
// either. A reference count shared by every face of an object; a release when the count is
// already 0 answers 0 without freeing twice.

#include "core/plugin_core.h"
#include "editor/editor_session.h"
#include "formats/vst3/vst3_abi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zephyl::vst3 {

// Identity of the two classes; fixed for good, hosts store them in projects.
extern const v3_tuid kComponentClassId;
extern const v3_tuid kControllerClassId;

// Parameter ids: 0..47 the parameter table, then the program change and the bypass.
constexpr v3_param_id kProgramParamId = 48;
constexpr v3_param_id kBypassParamId = 49;
constexpr int32_t kParamCount = 50;
constexpr int32_t kProgramListId = 1;

// Program index <-> the program parameter's normalised value (160 steps).
int programFromNormalised(double value);
double normalisedFromProgram(int program);

// Whether a connection point is one of this module's (a component's or a controller's), so that
// an address a link message carries is taken only when it names one of ours.
bool isComponentConnection(const void* face);
bool isControllerConnection(const void* face);

class Vst3Controller;
class Vst3Component;
class Vst3View;

class Vst3Component final : public HostLink {
  public:
    Vst3Component();
    ~Vst3Component() override;

    // query_interface for any of the faces (the count: addRef / dropRef).
    v3_result queryInterface(const v3_tuid iid, void** obj);

    // HostLink: the core's host, in VST3 terms. Edits and state changes from the editor reach
    // the connected controller (user-interface thread); time comes from the block's context.
    void beginEdit(int index) override;
    void performEdit(int index, float value) override;
    void endEdit(int index) override;
    void latencyChanged() override;
    HostTime hostTime() override;
    void stateChanged(StateChange what) override;

    // User-interface thread.
    EditorSession& editorSession();
    // The link to the controller (both sides), and the connection the host made.
    void link(Vst3Controller* controller);
    void unlink();
    void disconnect();

    // Audio thread: one process call.
    v3_result process(v3_process_data* data);

    Face<Vst3Component> componentFace{};
    Face<Vst3Component> processorFace{};
    Face<Vst3Component> connectionFace{};
    Face<Vst3Component> contextFace{};
    std::atomic<uint32_t> refs{1};

    PluginCore core;
    std::unique_ptr<EditorSession> session; // destroyed before the core it refers to
    void* hostContext = nullptr;             // the host's unknown, referenced while initialised
    void* peerPoint = nullptr;               // the controller's connection point, referenced
    Vst3Controller* peer = nullptr;          // the controller, once the link is known
    int inputChannels = 2;
    bool active = false;
    double setupRate = 44100.0; // the last rate setupProcessing accepted
    bool loadingFromHost = false;

  private:
    struct Point {
        int32_t offset;
        int32_t order;
        v3_param_id id;
        float value;
    };
    void collectPoints(v3_param_changes** changes, int32_t frames);
    void applyPoint(const Point& point);

    // The context of the block being processed (audio thread only).
    bool timeTempoValid = false;
    bool timePpqValid = false;
    bool timePlaying = false;
    double timeTempo = 120.0;
    double timePpq = 0.0;
    double blockRate = 44100.0;
    int32_t segmentStart = 0;
    // Sample-accurate parameter points of one block; more than this many are applied at its end.
    static constexpr int32_t kMaxPoints = 2048;
    std::array<Point, kMaxPoints> points{};
    int32_t pointCount = 0;
};

class Vst3Controller {
  public:
    Vst3Controller();
    ~Vst3Controller();

    v3_result queryInterface(const v3_tuid iid, void** obj);

    // User-interface thread.
    double normalised(v3_param_id id) const;
    v3_result setNormalised(v3_param_id id, double value);
    std::string valueText(v3_param_id id, double value) const;
    bool valueFromText(v3_param_id id, const std::string& text, double& value) const;
    // Reads a state text over the mirror (component state or the controller's own); false when
    // it is refused or was only partly read.
    bool readMirror(const char* data, size_t size);
    // The component's state changed behind the host's back (the editor loaded a program or a
    // preset): mirror it and ask the host to read the values again.
    void mirrorComponent();
    // Tells the host when the component's latency differs from the one it was last told.
    void checkLatency();
    void restart(int32_t flags);
    void link(Vst3Component* component);
    void unlink();
    void disconnect();

    // The host's component handler (may be null) and the edits of the editor forwarded to it.
    void beginEdit(v3_param_id id);
    void performEdit(v3_param_id id, double value);
    void endEdit(v3_param_id id);

    Face<Vst3Controller> controllerFace{};
    Face<Vst3Controller> connectionFace{};
    Face<Vst3Controller> unitFace{};
    std::atomic<uint32_t> refs{1};

    PluginState mirror;
    void* hostContext = nullptr;
    void* handler = nullptr;   // v3_component_handler**, referenced
    void* peerPoint = nullptr; // the component's connection point, referenced
    Vst3Component* peer = nullptr;
    Vst3View* view = nullptr; // the open view, if any (it references us)
    uint32_t reportedLatency = 0;
};

// The editor view (IPlugView). Opened only where the platform layer can embed the editor.
class Vst3View {
  public:
    explicit Vst3View(Vst3Controller& controller);
    ~Vst3View();

    v3_result queryInterface(const v3_tuid iid, void** obj);
    bool open(void* parent);
    void close();

    Face<Vst3View> viewFace{};
    std::atomic<uint32_t> refs{1};
    Vst3Controller* controller; // referenced while the view lives; null once it lets go
    EditorSession* openSession = nullptr;
    void* frame = nullptr;
};

// Whether the platform layer can embed the editor (the view's platform type on this system).
bool editorAvailable();
// A new view for the controller, or null (no editor here, or no component linked).
Vst3View* createView(Vst3Controller& controller);

// Builds the connection message that tells a peer behind a host's proxy who we are, and reads
// one; both objects live in this module, so the address is passed with the module's token.
void* makeLinkMessage(void* sender);
void* senderOfLinkMessage(void* message);

// The module's factory (a static object; reference counting never frees it).
void* pluginFactory();

} // namespace zephyl::vst3
