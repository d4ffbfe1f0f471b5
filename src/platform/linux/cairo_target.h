#pragma once
// The GraphicsTarget on Cairo, with fonts from fontconfig through Cairo's FreeType backend.
// Patterns, paths and clips are made inside each call; font faces are kept until
// releaseCachedFonts. A failing call leaves Cairo's status as the last status and drawing goes
// on. User-interface thread.

#include "graphics/graphics_target.h"

#include <cairo.h>

#include <memory>
#include <string>

namespace zephyl::linux_gfx {

// A target drawing into `surface` (referenced while the target lives). Null for a surface in
// an error state.
std::unique_ptr<GraphicsTarget> makeSurfaceTarget(cairo_surface_t* surface);

// The 32-bit premultiplied ARGB image surface of a bitmap a Cairo target made; null for other
// bitmaps.
cairo_surface_t* bitmapSurface(const Bitmap& bitmap);

// The family a request resolves to: the requested one when installed, else the first installed
// of the editor's fallback families, else the system's sans-serif family. Empty when fontconfig
// finds no font at all.
std::string resolvedFamily(const FontSpec& font);

// The family that draws the code point for the request: the resolved family when it holds the
// glyph, else the first family of the chain that does; empty when none does (a box).
std::string familyForCodePoint(const FontSpec& font, char32_t codePoint);

// Releases the font faces the targets keep between frames (the editor window calls it when it
// closes).
void releaseCachedFonts();

} // namespace zephyl::linux_gfx
