#pragma once
// The GraphicsTarget on GDI+ (flat API). Brushes, pens, paths and string formats are made and
// released inside each call; fonts are kept until the editor closes. A failing call leaves its
// status as the last status and drawing goes on. User-interface thread.

#include "graphics/graphics_target.h"

#include <cstdint>
#include <memory>

namespace zephyl::win32 {

// Starts GDI+ the first time any editor asks, once per process (never shut down); returns the
// process-wide token. Safe to call from several instances.
uintptr_t startGdiplusOnce();
// How many times this process has called GdiplusStartup (diagnostics for the tests).
int gdiplusStartupCount();

// Deletes the fonts the targets keep between frames; the editor window calls it when it closes.
void releaseCachedFonts();

// A target drawing into 32 bpp ARGB pixels of w x h with a stride of 4 w (a DIB section's
// pixels). Null when GDI+ cannot wrap them.
std::unique_ptr<GraphicsTarget> makePixelTarget(void* pixels, int w, int h);

} // namespace zephyl::win32
