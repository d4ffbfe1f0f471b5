/*
 * Keeps each layer of a window as a size and a list of text lines, so that a test can read a
 * frame's drawing back. prepareLayer has to make a layer before layerTarget returns a target for
 * it, and after releaseLayers the next successful prepareLayer reports it fresh. The rest swaps
 * the vault link's save hook for a counter and searches recorded lines.
 */
#include "support/recording_host.h"

#include "editor/editor_session.h"

namespace zephyl::test {

// Sizes, recorded lines and creation counts survive; only the made flags drop.
void RecordingHost::releaseLayers() {
    back.made = false;
    statics.made = false;
    backdrop.made = false;
}

RecordingHost::Layer& RecordingHost::layerOf(EditorLayer layer) {
    switch (layer) {
    case EditorLayer::BackBuffer:
        return back;
    case EditorLayer::Static:
        return statics;
    case EditorLayer::Backdrop:
        break;
    }
    return backdrop;
}

bool RecordingHost::prepareLayer(EditorLayer layer, int w, int h, bool& fresh) {
    Layer& l = layerOf(layer);
    fresh = false;
    if (layer == EditorLayer::Backdrop && !offerBackdrop) return false;
    if (l.made && l.w == w && l.h == h) return true;
    // Reached only when a layer must be made or resized, so an existing layer of the right size is
    // still served.
    if (!layersAvailable) return false;
    l.made = true;
    l.w = w;
    l.h = h;
    ++l.creations;
    fresh = true;
    return true;
}

std::unique_ptr<GraphicsTarget> RecordingHost::layerTarget(EditorLayer layer) {
    Layer& l = layerOf(layer);
    if (!l.made) return nullptr;
    return std::make_unique<RecordingTarget>(l.lines);
}

int VaultSaveCounter::saves = 0;

namespace {
void countSave(EditorSession&) {
    ++VaultSaveCounter::saves;
}
} // namespace

VaultSaveCounter::VaultSaveCounter() : saved_(vaultLink()) {
    // The count restarts with each new counter.
    saves = 0;
    vaultLink().saveNow = countSave;
}

VaultSaveCounter::~VaultSaveCounter() {
    vaultLink() = saved_;
}

int countLines(const std::vector<std::string>& lines, const std::string& needle) {
    int n = 0;
    for (const std::string& s : lines)
        if (s.find(needle) != std::string::npos) ++n;
    return n;
}

std::string findLine(const std::vector<std::string>& lines, const std::string& needle) {
    for (const std::string& s : lines)
        if (s.find(needle) != std::string::npos) return s;
    return {};
}

} // namespace zephyl::test
