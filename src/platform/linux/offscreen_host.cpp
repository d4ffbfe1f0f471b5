/*
 * Keeps the editor's drawing layers as Cairo image surfaces and copies areas between them, and
 * offers a host whose window is one more image. A layer has to be prepared before a target can be
 * made for it. Drawing then reaches the back buffer directly or by copies, and present moves the
 * finished area to the window image. Missing layers make the copies do nothing.
 */
#include "platform/linux/offscreen_host.h"

#include "platform/linux/cairo_target.h"

#include <chrono>

namespace zephyl::linux_gfx {

namespace {

// The enumerator's value is the slot in layers_, unchecked, so the array must grow with any layer
// added to the enum.
size_t index(EditorLayer layer) {
    return static_cast<size_t>(layer);
}

} // namespace

CairoLayerHost::~CairoLayerHost() {
    releaseLayers();
}

// Clearing each slot allows repeated calls: closing the X11 editor releases the layers, and the
// host's destructor then runs this again.
void CairoLayerHost::releaseLayers() {
    for (cairo_surface_t*& s : layers_) {
        if (s) cairo_surface_destroy(s);
        s = nullptr;
    }
}

cairo_surface_t* CairoLayerHost::layer(EditorLayer layer) const {
    return layers_[index(layer)];
}

// Cairo gets at least 1 by 1 pixel, while clientWidth and clientHeight still report the sizes as
// given, so 0 stays 0 there.
OffscreenHost::OffscreenHost(int width, int height)
    : width_(width), height_(height),
      window_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width > 0 ? width : 1, height > 0 ? height : 1)) {}

OffscreenHost::~OffscreenHost() {
    cairo_surface_destroy(window_);
}

// A layer of the same size keeps its pixels and fresh stays false. Going from 400x300 to 800x600
// replaces the surface, loses the old picture and sets fresh, so the caller knows to redraw it
// all.
bool CairoLayerHost::prepareLayer(EditorLayer layer, int w, int h, bool& fresh) {
    fresh = false;
    if (w <= 0 || h <= 0) return false;
    cairo_surface_t*& s = layers_[index(layer)];
    if (s && cairo_image_surface_get_width(s) == w && cairo_image_surface_get_height(s) == h) return true;
    if (s) cairo_surface_destroy(s);
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports a failed creation through the status of a non-null surface, so that surface is
    // dropped and the slot nulled; layerTarget then returns null.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        s = nullptr;
        return false;
    }
    fresh = true;
    return true;
}

// A target made before prepareLayer replaces the surface goes on drawing into the old one, so ask
// for it after preparing.
std::unique_ptr<GraphicsTarget> CairoLayerHost::layerTarget(EditorLayer layer) {
    cairo_surface_t* s = layers_[index(layer)];
    return s ? makeSurfaceTarget(s) : nullptr;
}

void CairoLayerHost::copy(cairo_surface_t* from, cairo_surface_t* to, RectI area) {
    if (!from || !to) return;
    cairo_t* cr = cairo_create(to);
    // SOURCE replaces the destination's pixels, alpha included, where the default operator would
    // blend translucent ones over what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    // Only where the source has pixels: a smaller layer leaves the rest of the area alone.
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(from), cairo_image_surface_get_height(from));
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    cairo_rectangle(cr, area.x, area.y, area.w, area.h);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void CairoLayerHost::copyStaticToBack(RectI area) {
    copy(layers_[index(EditorLayer::Static)], layers_[index(EditorLayer::BackBuffer)], area);
}

void CairoLayerHost::copyLayer(EditorLayer from, EditorLayer to, RectI area) {
    copy(layers_[index(from)], layers_[index(to)], area);
}

void OffscreenHost::present(RectI area) {
    copy(layer(EditorLayer::BackBuffer), window_, area);
}

// The steady clock has no fixed epoch, so only differences between two readings mean something.
uint64_t CairoLayerHost::tickCountMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int64_t CairoLayerHost::steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OffscreenHost::writePng(const std::string& path) const {
    cairo_surface_flush(window_);
    return cairo_surface_write_to_png(window_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace zephyl::linux_gfx
