#pragma once
// A WindowHost for native tests: layers are recording bitmaps, block copies, invalidations and
// input-service requests are logged, and both clocks and the Shift key are set by the test.

#include "editor/editor_frame.h"
#include "graphics/recording_target.h"
#include "editor/vault_link.h"

#include <string>
#include <vector>

namespace zephyl::test {

class RecordingHost : public WindowHost {
  public:
    int width = 1280;
    int height = 760;
    uint64_t tickMs = 0;
    int64_t nowNs = 0;
    bool layersAvailable = true;

    struct Layer {
        bool made = false;
        int w = 0;
        int h = 0;
        std::vector<std::string> lines; // drawing since the last take
        int creations = 0;
    };
    Layer back;
    Layer statics;
    std::vector<RectI> staticCopies;
    // The centre display's backdrop layer is offered only when a test asks for it, so that the others see
    // every primitive of a frame in the back buffer's recording.
    bool offerBackdrop = false;
    Layer backdrop;
    struct LayerCopy {
        EditorLayer from;
        EditorLayer to;
        RectI area;
    };
    std::vector<LayerCopy> layerCopies;
    std::vector<RectI> presents;
    int invalidations = 0;               // whole-window invalidations
    std::vector<RectI> invalidatedRects; // single rectangles
    // Input services: the Shift key the test holds, and what the window was asked to do.
    bool shift = false;
    bool control = false;
    int focusRequests = 0;
    int captures = 0;
    int releases = 0;
    int hideRequests = 0;

    // What the window layer does on close: the layers are released.
    void releaseLayers();

    Layer& layerOf(EditorLayer layer);

    int clientWidth() override { return width; }
    int clientHeight() override { return height; }
    bool prepareLayer(EditorLayer layer, int w, int h, bool& fresh) override;
    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) override;
    void copyStaticToBack(RectI area) override { staticCopies.push_back(area); }
    void copyLayer(EditorLayer from, EditorLayer to, RectI area) override {
        layerCopies.push_back({from, to, area});
    }
    void present(RectI area) override { presents.push_back(area); }
    void invalidate() override { ++invalidations; }
    void invalidateRect(RectI r) override { invalidatedRects.push_back(r); }
    void setFocus() override { ++focusRequests; }
    void captureMouse() override { ++captures; }
    void releaseMouse() override { ++releases; }
    bool shiftDown() override { return shift; }
    bool controlDown() override { return control; }
    void hideHostWindow() override { ++hideRequests; }
    uint64_t tickCountMs() override { return tickMs; }
    int64_t steadyNowNs() override { return nowNs; }
};

// While it lives, the editor's immediate crash-vault saves are counted instead of written.
class VaultSaveCounter {
  public:
    VaultSaveCounter();
    ~VaultSaveCounter();
    VaultSaveCounter(const VaultSaveCounter&) = delete;
    VaultSaveCounter& operator=(const VaultSaveCounter&) = delete;
    static int saves;

  private:
    VaultLink saved_;
};

// Lines containing `needle`.
int countLines(const std::vector<std::string>& lines, const std::string& needle);
// The first line containing `needle`, or "" when none does.
std::string findLine(const std::vector<std::string>& lines, const std::string& needle);

} // namespace zephyl::test
