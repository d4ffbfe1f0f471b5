#pragma once
// The drawing toolkit: the editor's palette, its one typeface and the shared painters (rounded
// box, pill button, section panel, header dot, screw, window background, title block, radial
// glow). Every painter draws through a GraphicsTarget it does not own. User-interface thread.

#include "graphics/graphics_target.h"

#include <optional>
#include <string_view>

namespace zephyl {

namespace palette {
constexpr Argb kCyanAccent = 0xFF6EC4E8;
constexpr Argb kCyanLight = 0xFFA2E0F8;
constexpr Argb kGoldAccent = 0xFFE2BC7A;
constexpr Argb kGoldLight = 0xFFF6DAA2;
constexpr Argb kPanelTitle = 0xFFCEDAEA;
constexpr Argb kMutedText = 0xFF5C6C84;
constexpr Argb kSecondaryText = 0xFF8C9CB4;
constexpr Argb kBrightText = 0xFFE4ECF8;
constexpr Argb kKnobCaption = 0xFF8898B0;
constexpr Argb kKnobValue = 0xFFE0EAF6;
constexpr Argb kKnobTrack = 0xFF1E2838;
constexpr Argb kPillFill = 0xFF0E131D;
constexpr Argb kPillFillHover = 0xFF151D2B;
constexpr Argb kPillBorder = 0xAF2A384E;
constexpr Argb kPillBorderHover = 0xAF567698;
constexpr Argb kPanelTop = 0xFF0D111A;
constexpr Argb kPanelBottom = 0xFF090C13;
constexpr Argb kPanelBorder = 0xB4222E42;
constexpr Argb kPanelHighlight = 0x1EB4D6F6;
constexpr Argb kPowerDot = 0xFF34D399;
constexpr Argb kAmberDot = 0xFFF5B848;
constexpr Argb kRedDot = 0xFFEF6262;
} // namespace palette

// The colour's RGB with another alpha.
constexpr Argb withAlpha(Argb colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The editor's typeface.
constexpr const char* kEditorFont = "Segoe UI";

// Families tried, in this order, after the requested family and the generic sans-serif family
// could not be created (under wine both of those are missing, which would leave no text at all).
constexpr const char* kFontFallbacks[] = {"Tahoma", "Arial", "Liberation Sans", "DejaVu Sans"};

// A font request in pixel units; the target resolves and releases it per call.
FontSpec makeFont(std::string_view family, float sizePx, FontStyle style);

// Four 90-degree corner arcs of diameter min(2 radius, w, h) and a closed figure; a plain
// rectangle when that diameter is 0.5 or less. Filled first, then stroked.
void drawRoundedBox(GraphicsTarget& g, float x, float y, float w, float h, float radius,
                    const std::optional<Fill>& fill, const std::optional<Pen>& pen);

// A rounded button with centred one-line text (ellipsis when too long). Active buttons are
// tinted cyan or gold and ignore hover.
void drawPillButton(GraphicsTarget& g, float x, float y, float w, float h, std::string_view text, bool active,
                    bool gold, bool hover, float fontSizePx, float cornerRadius);

// A section panel: gradient body, border, top highlight, optional title with accent bar and
// optional right-aligned subtitle (null or empty: none).
void drawPanel(GraphicsTarget& g, float x, float y, float w, float h, const char* title, bool gold,
               const char* subtitle, float cornerRadius);

// A round header dot centred on (x, y), optionally dimmed and with a hover halo.
void drawHeaderDot(GraphicsTarget& g, float x, float y, float radius, Argb colour, bool dim, bool halo);

// A small slotted screw head centred on (x, y).
void drawScrew(GraphicsTarget& g, float x, float y);

// Window background of w x h: gradient, top glow, header bar, border and two screws.
void drawBackground(GraphicsTarget& g, float w, float h);

// The "ORVANE ZEPHYL" wordmark with its bars, tag and subtitle; s is the word size in pixels.
void drawTitleBlock(GraphicsTarget& g, float x, float y, float s);

// One line of text in which the marks that no common typeface is sure to hold (the small up and
// down triangles U+25B4 and U+25BE, the left-right arrows U+21C4) are drawn as paths between the
// text's runs, so that no fallback font shows them as boxes. Aligned in `layout` as drawText
// does; only the first run is trimmed when the line is too long. Text without marks is drawn by
// one drawText call as it is.
void drawMarkedText(GraphicsTarget& g, std::string_view text, const FontSpec& font, RectF layout,
                    const TextFormat& format, const Fill& brush);

// A radial glow on the ellipse (x, y, w, h): centre colour fading to transparent at its edge.
void drawGlow(GraphicsTarget& g, float x, float y, float w, float h, Argb centreColour);

} // namespace zephyl
