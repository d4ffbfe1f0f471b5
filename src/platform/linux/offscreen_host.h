#pragma once
// A WindowHost without a window: the editor's layers and the picture it presents are Cairo image
// surfaces, for captures of the Linux drawing and for tests. User-interface thread.

#include "editor/editor_frame.h"

#include <cairo.h>

#include <array>
#include <string>

namespace zephyl::linux_gfx {

class OffscreenHost : public WindowHost {
  public:
    OffscreenHost(int width, int height);
    ~OffscreenHost() override;
    OffscreenHost(const OffscreenHost&) = delete;
    OffscreenHost& operator=(const OffscreenHost&) = delete;

    int clientWidth() override { return width_; }
    int clientHeight() override { return height_; }
    bool prepareLayer(EditorLayer layer, int w, int h, bool& fresh) override;
    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) override;
    void copyStaticToBack(RectI area) override;
    void copyLayer(EditorLayer from, EditorLayer to, RectI area) override;
    void present(RectI area) override;
    void invalidate() override { ++invalidations; }
    void invalidateRect(RectI) override { ++invalidations; }
    uint64_t tickCountMs() override;
    int64_t steadyNowNs() override;

    // What the window shows: the presented areas of the back buffer over opaque black.
    cairo_surface_t* window() const { return window_; }
    // Writes the window's picture as a PNG; false when it cannot.
    bool writePng(const std::string& path) const;

    int invalidations = 0;

  private:
    void copy(cairo_surface_t* from, cairo_surface_t* to, RectI area);

    int width_;
    int height_;
    std::array<cairo_surface_t*, 3> layers_{}; // by EditorLayer
    cairo_surface_t* window_;
};

} // namespace zephyl::linux_gfx
