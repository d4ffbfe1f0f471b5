/*
 * Draws the editor's shared shapes and labels from a few primitives of the target. Buttons and
 * panels build on drawRoundedBox, and button labels go through drawMarkedText, which cuts a line
 * into text runs and marks, measures the runs and places the pieces from left to right by hand.
 * The rounded box, the pill button and the glow test visibility first, so that clipped-away work
 * ends before any path or text is made. No state is kept between calls.
 */
#include "graphics/toolkit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zephyl {

namespace {

enum class Mark { Up, Down, Swap };

struct MarkGlyph {
    std::string_view utf8;
    Mark mark;
    // The room the mark takes in the line, in ems: 0.9 at a 10 px font is 9 px.
    float widthEm;
};

constexpr MarkGlyph kMarks[] = {
    {"\u25B4", Mark::Up, 0.5f}, {"\u25BE", Mark::Down, 0.5f}, {"\u21C4", Mark::Swap, 0.9f}};

// A space's advance as a fraction of the em (0.27 to 0.28 in the editor's families): a measured
// run leaves out its trailing spaces, so the spaces around a mark are counted here.
constexpr float kSpaceEm = 0.275f;

// A run of text (trimmed of its spaces) or a mark, and the room before it.
struct Piece {
    // A view into the caller's string, so a piece must not outlive that text.
    std::string_view text;
    // Null for a run of text; the layout loop tells the two kinds apart by this.
    const MarkGlyph* mark = nullptr;
    float gapBefore = 0.0f;
    // Known at once for a mark; a run holds 0 until drawMarkedText has measured it.
    float width = 0.0f;
};

void fillTriangle(GraphicsTarget& g, PointF a, PointF b, PointF c, const Fill& brush) {
    Path p;
    p.addLine(a, b);
    p.addLine(b, c);
    // Closing the figure supplies the third side.
    p.close();
    g.fillPath(p, brush);
}

// The mark in the box [x, x + width] centred on cy, scaled with the em.
void drawMark(GraphicsTarget& g, const MarkGlyph& m, float x, float width, float cy, float em,
              const Fill& brush) {
    const float mx = x + 0.5f * width;
    // Both triangles are 0.44 em wide and 0.36 em high. At a 10 px em the down mark runs from 1.6
    // px above cy to 2 px below it, and the up mark mirrors that.
    const float hw = 0.22f * em;
    switch (m.mark) {
    case Mark::Down:
        fillTriangle(g, {mx - hw, cy - 0.16f * em}, {mx + hw, cy - 0.16f * em}, {mx, cy + 0.2f * em}, brush);
        break;
    case Mark::Up:
        fillTriangle(g, {mx - hw, cy + 0.16f * em}, {mx + hw, cy + 0.16f * em}, {mx, cy - 0.2f * em}, brush);
        break;
    case Mark::Swap: {
        // An arrow to the right over an arrow to the left.
        const float left = x + 0.06f * em;
        const float right = x + width - 0.06f * em;
        const float head = 0.24f * em;
        const float half = 0.13f * em;
        const float top = cy - 0.17f * em;
        const float bottom = cy + 0.17f * em;
        // The shaft thins with the font but not below 0.9 px: at 10 px, 0.08 em would be 0.8.
        const Pen shaft{brush, std::max(0.9f, 0.08f * em), false};
        // The shaft runs half a pixel into the head, so that smoothing leaves no seam between
        // them.
        g.drawLine({left, top}, {right - head + 0.5f, top}, shaft);
        fillTriangle(g, {right, top}, {right - head, top - half}, {right - head, top + half}, brush);
        g.drawLine({left + head - 0.5f, bottom}, {right, bottom}, shaft);
        fillTriangle(g, {left, bottom}, {left + head, bottom - half}, {left + head, bottom + half}, brush);
        break;
    }
    }
}

// Splits the text at its marks; false when it has none.
bool splitAtMarks(std::string_view text, float em, std::vector<Piece>& pieces) {
    float gap = 0.0f;
    const auto addText = [&](std::string_view run) {
        // In a run of nothing but spaces this first loop takes them all, so none is counted again
        // as trailing. No piece is added then, and the gap carries on to the next one.
        size_t lead = 0;
        while (lead < run.size() && run[lead] == ' ')
            ++lead;
        run.remove_prefix(lead);
        size_t trail = 0;
        while (trail < run.size() && run[run.size() - 1 - trail] == ' ')
            ++trail;
        run.remove_suffix(trail);
        gap += kSpaceEm * em * static_cast<float>(lead);
        if (!run.empty()) {
            pieces.push_back({run, nullptr, gap, 0.0f});
            gap = 0.0f;
        }
        gap += kSpaceEm * em * static_cast<float>(trail);
    };
    size_t pos = 0;
    bool any = false;
    while (pos < text.size()) {
        size_t at = std::string_view::npos;
        const MarkGlyph* found = nullptr;
        for (const MarkGlyph& m : kMarks) {
            const size_t i = text.find(m.utf8, pos);
            // The earliest mark wins. npos is the largest size_t, so a mark that does not occur
            // fails this test.
            if (i < at) {
                at = i;
                found = &m;
            }
        }
        if (!found) break;
        any = true;
        addText(text.substr(pos, at - pos));
        pieces.push_back({{}, found, gap, found->widthEm * em});
        gap = 0.0f;
        pos = at + found->utf8.size();
    }
    // Without a mark the list stays empty and the caller draws the text in one call.
    if (any) addText(text.substr(pos));
    return any;
}

} // namespace

FontSpec makeFont(std::string_view family, float sizePx, FontStyle style) {
    return FontSpec{std::string(family), sizePx, style};
}

void drawRoundedBox(GraphicsTarget& g, float x, float y, float w, float h, float radius,
                    const std::optional<Fill>& fill, const std::optional<Pen>& pen) {
    // A box outside the clip changes no pixel; under wine even a clipped-away path costs its
    // region arithmetic.
    const float m = pen ? pen->width : 0.0f;
    // The tested box is grown by the full pen width, so a stroke that spills over the edge still
    // counts as visible.
    if (!g.isVisible({x - m, y - m, w + 2.0f * m, h + 2.0f * m})) return;
    // The cap keeps opposite corners from overlapping: a 40 by 20 box with radius 15 gets d = 20
    // and becomes a capsule.
    const float d = std::min({2.0f * radius, w, h});
    Path path;
    if (d <= 0.5f) {
        path.addRectangle({x, y, w, h});
    } else {
        // Only the corners are added, clockwise from the top left. Each arc starts on the side
        // where the one before ended, so the straight sides come from joining the arcs and from
        // close(); another order would cross the figure.
        path.addArc({x, y, d, d}, 180.0f, 90.0f);
        path.addArc({x + w - d, y, d, d}, 270.0f, 90.0f);
        path.addArc({x + w - d, y + h - d, d, d}, 0.0f, 90.0f);
        path.addArc({x, y + h - d, d, d}, 90.0f, 90.0f);
        path.close();
    }
    if (fill) g.fillPath(path, *fill);
    if (pen) g.drawPath(path, *pen);
}

void drawPillButton(GraphicsTarget& g, float x, float y, float w, float h, std::string_view text, bool active,
                    bool gold, bool hover, float fontSizePx, float cornerRadius) {
    // The text stays inside the box (one line, trimmed), so a box outside the clip is skipped
    // whole: laying the text out is the dear part under wine, clipped or not.
    if (!g.isVisible({x - 1.25f, y - 1.25f, w + 2.5f, h + 2.5f})) return;
    Fill fill;
    Pen pen;
    if (active) {
        const Argb base = gold ? palette::kGoldAccent : palette::kCyanAccent;
        fill = Fill::solid(withAlpha(base, 0x2A));
        pen = Pen::solid(withAlpha(base, 0xDC), 1.25f);
    } else {
        fill = Fill::solid(hover ? palette::kPillFillHover : palette::kPillFill);
        pen = Pen::solid(hover ? palette::kPillBorderHover : palette::kPillBorder, 1.0f);
    }
    drawRoundedBox(g, x, y, w, h, cornerRadius, fill, pen);
    // The box is already drawn here, so an empty label still leaves a plain button.
    if (text.empty()) return;

    const Argb colour = active ? (gold ? palette::kGoldLight : palette::kCyanLight)
                               : (hover ? palette::kBrightText : palette::kSecondaryText);
    // The label's box is 2 px narrower at either side than the button, so a long text is cut
    // before it meets the border.
    TextFormat format = TextFormat::centred();
    format.ellipsis = true;
    format.noWrap = true;
    drawMarkedText(g, text, makeFont(kEditorFont, fontSizePx, active ? FontStyle::Bold : FontStyle::Regular),
                   {x + 2.0f, y, w - 4.0f, h}, format, Fill::solid(colour));
}

void drawMarkedText(GraphicsTarget& g, std::string_view text, const FontSpec& font, RectF layout,
                    const TextFormat& format, const Fill& brush) {
    const float em = font.sizePx;
    std::vector<Piece> pieces;
    if (!splitAtMarks(text, em, pieces)) return g.drawText(text, font, layout, format, brush);

    float total = 0.0f;
    for (Piece& p : pieces) {
        if (!p.mark) p.width = g.measureText(p.text, font).w;
        // Gaps count toward the total, so alignment places the line as a whole and not just its
        // visible pieces.
        total += p.gapBefore + p.width;
    }
    float x = layout.x;
    // Near needs no case, as x already stands at the left edge. A line of 40 centred in a box of
    // 60 starts 10 px in.
    if (format.align == TextAlign::Centre) x += 0.5f * (layout.w - total);
    if (format.align == TextAlign::Far) x += layout.w - total;
    // Too long for its box: from the box's left edge, the first run trimmed to what is left.
    float overflow = 0.0f;
    // A width of 0 stands for no box at all, as for text drawn from a point, so nothing is trimmed
    // then.
    if (layout.w > 0.0f && total > layout.w) {
        x = layout.x;
        overflow = total - layout.w;
    }
    // One height for the whole line, taken from a fixed letter, so runs and marks share the same
    // top whatever they contain.
    const float lineH = g.measureText("L", font).h;
    float top = layout.y;
    if (format.lineAlign == TextAlign::Centre) top += 0.5f * (layout.h - lineH);
    if (format.lineAlign == TextAlign::Far) top += layout.h - lineH;
    // Marks sit on the middle of the capitals, a little below the middle of the line box.
    const float cy = top + 0.56f * lineH;

    for (const Piece& p : pieces) {
        x += p.gapBefore;
        if (p.mark) {
            drawMark(g, *p.mark, x, p.width, cy, em, brush);
            x += p.width;
            continue;
        }
        if (overflow > 0.0f) {
            // The first run gives up the whole overflow: 50 px wide with 20 too many, it is drawn
            // in 30. Clearing the overflow afterwards leaves later runs at full width, and x moves
            // by the trimmed width so they close up.
            const float room = std::max(0.0f, p.width - overflow);
            TextFormat trimmed{TextAlign::Near, TextAlign::Near, format.ellipsis, true};
            g.drawText(p.text, font, {x, top, room, lineH}, trimmed, brush);
            x += room;
            overflow = 0.0f;
            continue;
        }
        // Drawn from a point rather than in a box of the measured width, where a rounding error
        // could cut or wrap the run.
        g.drawText(p.text, font, {x, top, 0.0f, 0.0f}, TextFormat{}, brush);
        x += p.width;
    }
}

void drawPanel(GraphicsTarget& g, float x, float y, float w, float h, const char* title, bool gold,
               const char* subtitle, float cornerRadius) {
    const float r = cornerRadius;
    drawRoundedBox(g, x, y, w, h, r,
                   Fill::linear({x, y}, palette::kPanelTop, {x, y + h}, palette::kPanelBottom),
                   Pen::solid(palette::kPanelBorder, 1.0f));
    // Inset by the radius so that the line stays on the straight part of the top edge, just under
    // the border.
    g.drawLine({x + r, y + 1.0f}, {x + w - r, y + 1.0f}, Pen::solid(palette::kPanelHighlight, 1.0f));

    if (title && *title) {
        g.fillRectangle({x + 11.0f, y + 10.5f, 3.0f, 11.5f},
                        Fill::solid(gold ? palette::kGoldAccent : palette::kCyanAccent));
        g.drawText(title, makeFont(kEditorFont, 10.0f, FontStyle::Bold), {x + 19.0f, y + 9.5f, 0.0f, 0.0f},
                   TextFormat{}, palette::kPanelTitle);
    }
    if (subtitle && *subtitle) {
        // Far alignment in a box 10 px in from both sides makes the subtitle end 10 px before the
        // panel's right edge.
        TextFormat far;
        far.align = TextAlign::Far;
        g.drawText(subtitle, makeFont(kEditorFont, 8.5f, FontStyle::Bold),
                   {x + 10.0f, y + 10.0f, w - 20.0f, 14.0f}, far,
                   gold ? palette::kGoldAccent : palette::kMutedText);
    }
}

void drawHeaderDot(GraphicsTarget& g, float x, float y, float radius, Argb colour, bool dim, bool halo) {
    const float r = radius;
    // The halo is painted before the dot, which then covers its middle and leaves a soft ring 3 px
    // wide.
    if (halo) {
        const float rh = r + 3.0f;
        g.fillEllipse({x - rh, y - rh, 2.0f * rh, 2.0f * rh}, Fill::solid(withAlpha(colour, 0x3C)));
    }
    g.fillEllipse({x - r, y - r, 2.0f * r, 2.0f * r}, Fill::solid(dim ? withAlpha(colour, 0x64) : colour));
    // The rim is drawn half a pixel inside the disc, so its 0.7 px stroke does not widen the dot.
    g.drawEllipse({x - r + 0.5f, y - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f},
                  Pen::solid(0x6EFFFFFF, 0.7f));
}

void drawScrew(GraphicsTarget& g, float x, float y) {
    constexpr float r = 3.8f;
    const RectF disc{x - r, y - r, 2.0f * r, 2.0f * r};
    g.fillEllipse(disc, Fill::solid(0xFF10151E));
    g.drawEllipse(disc, Pen::solid(0x9B38465A, 1.0f));
    g.drawLine({x - 2.0f, y - 2.0f}, {x + 2.0f, y + 2.0f}, Pen::solid(0x8C4E5C70, 1.0f));
}

void drawBackground(GraphicsTarget& g, float w, float h) {
    g.fillRectangle({0.0f, 0.0f, w, h}, Fill::linear({0.0f, 0.0f}, 0xFF070A11, {0.0f, h}, 0xFF04060B));
    // The glow reaches from above the window to 0.4 h, so it must come before the opaque header
    // bar that covers its upper part.
    drawGlow(g, 0.15f * w, -0.15f * h, 0.7f * w, 0.55f * h, 0x1248A8DA);
    g.fillRectangle({0.0f, 0.0f, w, 48.0f},
                    Fill::linear({0.0f, 0.0f}, 0xFF0D121C, {0.0f, 48.0f}, 0xFF080B12));
    g.drawLine({0.0f, 48.0f}, {w, 48.0f}, Pen::solid(0x962A3A52, 1.0f));
    // Half a pixel in, the one-pixel stroke falls on the outermost row and column of pixels
    // instead of straddling the edge.
    g.drawRectangle({0.5f, 0.5f, w - 1.0f, h - 1.0f}, Pen::solid(0x732A384C, 1.0f));
    drawScrew(g, 9.0f, h - 9.0f);
    drawScrew(g, w - 9.0f, h - 9.0f);
}

void drawTitleBlock(GraphicsTarget& g, float x, float y, float s) {
    g.fillRectangle({x, y, 3.5f, 27.0f}, Fill::solid(0xFF70C6EA));
    g.fillRectangle({x + 5.5f, y, 2.5f, 27.0f}, Fill::solid(0xFFD69860));

    const FontSpec word = makeFont(kEditorFont, s, FontStyle::Bold);
    g.drawText("ORVANE", word, {x + 13.0f, y - 3.5f, 0.0f, 0.0f}, TextFormat{},
               Fill::linear({x + 12.0f, y - 3.0f}, 0xFFF0F8FF, {x + 112.0f, y + 20.0f}, 0xFF88D0EE));

    // The second word is placed by the measured width of the first, so the two stay together at
    // any word size; the dot and the tag then follow from the second width.
    const float w1 = g.measureText("ORVANE", word).w;
    const float w2 = g.measureText("ZEPHYL", word).w;
    const float x2 = x + 13.0f + w1 - 4.0f;
    g.drawText("ZEPHYL", word, {x2, y - 3.5f, 0.0f, 0.0f}, TextFormat{},
               Fill::linear({x2, y - 3.0f}, 0xFFEEC484, {x2 + w2 + 4.0f, y + 20.0f}, 0xFFC48452));

    g.fillEllipse({x2 + w2 + 6.0f, y + 5.0f, 4.2f, 4.2f}, Fill::solid(0xFFD69860));
    g.drawText("ANALOG MODULATOR", makeFont(kEditorFont, 8.0f, FontStyle::Bold),
               {x2 + w2 + 14.0f, y + 2.0f, 0, 0}, TextFormat{}, 0xFF8AA0BA);
    g.drawText("HYBRID PHASER  \u2022  THRU-ZERO FLANGER  \u2022  24-BAND EQ",
               makeFont(kEditorFont, 8.3f, FontStyle::Regular), {x + 13.0f, y + 17.5f, 0, 0}, TextFormat{},
               0xFF72849C);
}

void drawGlow(GraphicsTarget& g, float x, float y, float w, float h, Argb centreColour) {
    if (!g.isVisible({x, y, w, h})) return;
    Path path;
    path.addEllipse({x, y, w, h});
    g.fillPath(path, Fill::pathGradient(centreColour, 0x00000000));
}

} // namespace zephyl
