#pragma once
// A WindowHost without a window: the editor's layers and the picture it presents are Cairo image
// surfaces, for captures of the Linux drawing and for tests. User-interface thread.

#include "editor/editor_frame.h"

#include <cairo.h>

#include <array>
#include <string>

namespace zephyl::linux_gfx {

// The editor's layers as Cairo image surfaces, with block copies between them; a window host
// adds where the back buffer is presented. User-interface thread.
class CairoLayerHost : public WindowHost {
  public:
    CairoLayerHost() = default;
    ~CairoLayerHost() override;
    CairoLayerHost(const CairoLayerHost&) = delete;
    CairoLayerHost& operator=(const CairoLayerHost&) = delete;

    bool prepareLayer(EditorLayer layer, int w, int h, bool& fresh) override;
    std::unique_ptr<GraphicsTarget> layerTarget(EditorLayer layer) override;
    void copyStaticToBack(RectI area) override;
    void copyLayer(EditorLayer from, EditorLayer to, RectI area) override;
    uint64_t tickCountMs() override;
    int64_t steadyNowNs() override;

    // The layer's surface, null before it was made.
    cairo_surface_t* layer(EditorLayer layer) const;
    // Releases every layer (the window closes).
    void releaseLayers();

  protected:
    // Copies `area` of `from` onto `to` at the same position, only where `from` has pixels.
    static void copy(cairo_surface_t* from, cairo_surface_t* to, RectI area);

  private:
    std::array<cairo_surface_t*, 3> layers_{}; // by EditorLayer
};

class OffscreenHost : public CairoLayerHost {
  public:
    OffscreenHost(int width, int height);
    ~OffscreenHost() override;

    int clientWidth() override { return width_; }
    int clientHeight() override { return height_; }
    void present(RectI area) override;
    void invalidate() override { ++invalidations; }
    void invalidateRect(RectI) override { ++invalidations; }

    // What the window shows: the presented areas of the back buffer over opaque black.
    cairo_surface_t* window() const { return window_; }
    // Writes the window's picture as a PNG; false when it cannot.
    bool writePng(const std::string& path) const;

    int invalidations = 0;

  private:
    int width_;
    int height_;
    cairo_surface_t* window_;
};

} // namespace zephyl::linux_gfx
