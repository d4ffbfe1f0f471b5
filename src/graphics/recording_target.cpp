/*
 * Turns drawing calls into text lines, built by the format helpers and appended to the target's
 * log. Beside the log the target keeps a clip state, which setClip, resetClip, pushClip and
 * popClip update and isVisible reads. A RecordingBitmap carries a log of its own, and targetFor
 * returns a target that writes there, so off-screen drawing stays apart from the lines of the
 * target that made the bitmap.
 */
#include "graphics/recording_target.h"

#include <cmath>
#include <cstdio>

namespace zephyl {

std::string formatNumber(float v) {
    char buf[32];
    if (std::fabs(v) < 5e-6f) v = 0.0f; // no "-0" or 1e-07 noise in the lines
    // Six digits hide float rounding: 0.1f widens to about 0.1000000015 as a double yet prints as
    // 0.1, and 12.0f prints as 12.
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
    return buf;
}

std::string formatColour(Argb c) {
    char buf[16];
    // Padding to eight digits keeps a zero alpha visible: 0x00FF0000 gives #00FF0000.
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(c));
    return buf;
}

std::string formatRect(RectF r) {
    return "(" + formatNumber(r.x) + "," + formatNumber(r.y) + "," + formatNumber(r.w) + "," +
           formatNumber(r.h) + ")";
}

static std::string formatPoint(PointF p) {
    return "(" + formatNumber(p.x) + "," + formatNumber(p.y) + ")";
}

std::string formatFill(const Fill& f) {
    switch (f.kind) {
    case FillKind::Solid:
        return "solid " + formatColour(f.colour);
    case FillKind::LinearGradient:
        return "linear " + formatPoint(f.from) + formatColour(f.fromColour) + "->" + formatPoint(f.to) +
               formatColour(f.toColour);
    case FillKind::PathGradient:
        return "pathGradient centre " + formatColour(f.colour) + " surround " +
               formatColour(f.surroundColour);
    }
    // Reached only by a kind outside the enumeration, since each case above returns.
    return "?";
}

std::string formatPen(const Pen& p) {
    // A round-capped pen of width 2 in opaque white reads: pen 2 solid #FFFFFFFF round.
    return "pen " + formatNumber(p.width) + " " + formatFill(p.fill) + (p.roundCaps ? " round" : "");
}

static std::string formatPath(const Path& path) {
    std::string s = "{";
    for (const PathElement& e : path.elements) {
        // The string starts with the opening brace, so a size above 1 means an element is already
        // there and needs a separating space. An empty path comes out as {}.
        if (s.size() > 1) s += " ";
        switch (e.kind) {
        case PathElementKind::Arc:
            // The plus sign is a fixed separator, not part of the number: start 180 with sweep -90
            // reads 180+-90.
            s += "arc" + formatRect(e.rect) + " " + formatNumber(e.startDeg) + "+" + formatNumber(e.sweepDeg);
            break;
        case PathElementKind::Rectangle:
            s += "rect" + formatRect(e.rect);
            break;
        case PathElementKind::Ellipse:
            s += "ellipse" + formatRect(e.rect);
            break;
        case PathElementKind::Line:
            s += "line" + formatPoint(e.a) + formatPoint(e.b);
            break;
        case PathElementKind::Close:
            s += "close";
            break;
        }
    }
    return s + "}";
}

static const char* alignName(TextAlign a) {
    switch (a) {
    case TextAlign::Near:
        return "near";
    case TextAlign::Centre:
        return "centre";
    case TextAlign::Far:
        return "far";
    }
    return "?";
}

void RecordingTarget::fillPath(const Path& path, const Fill& fill) {
    add("fillPath " + formatPath(path) + " " + formatFill(fill));
}
void RecordingTarget::drawPath(const Path& path, const Pen& pen) {
    add("drawPath " + formatPath(path) + " " + formatPen(pen));
}
void RecordingTarget::fillRectangle(RectF r, const Fill& fill) {
    add("fillRect " + formatRect(r) + " " + formatFill(fill));
}
void RecordingTarget::drawRectangle(RectF r, const Pen& pen) {
    add("drawRect " + formatRect(r) + " " + formatPen(pen));
}
void RecordingTarget::fillEllipse(RectF r, const Fill& fill) {
    add("fillEllipse " + formatRect(r) + " " + formatFill(fill));
}
void RecordingTarget::drawEllipse(RectF r, const Pen& pen) {
    add("drawEllipse " + formatRect(r) + " " + formatPen(pen));
}
void RecordingTarget::drawLine(PointF a, PointF b, const Pen& pen) {
    add("drawLine " + formatPoint(a) + formatPoint(b) + " " + formatPen(pen));
}
void RecordingTarget::drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) {
    // Returning before add means a skipped arc leaves no line. The magnitude counts, so a sweep of
    // -0.05 is dropped like 0.05.
    if (std::fabs(sweepDeg) < 0.1f) return; // as the GDI+ target does
    add("drawArc " + formatRect(bounds) + " " + formatNumber(startDeg) + "+" + formatNumber(sweepDeg) + " " +
        formatPen(pen));
}

void RecordingTarget::drawText(std::string_view utf8, const FontSpec& font, RectF layout,
                               const TextFormat& format, const Fill& brush) {
    // The text is copied between the quotes without escaping, so the line shows its bytes exactly
    // as the painter passed them.
    std::string line = "drawText \"" + std::string(utf8) + "\" font " + font.family + " " +
                       formatNumber(font.sizePx) + (font.style == FontStyle::Bold ? " bold" : " regular") +
                       " " + formatRect(layout) + " " + alignName(format.align) + "/" +
                       alignName(format.lineAlign);
    if (format.ellipsis) line += " ellipsis";
    if (format.noWrap) line += " nowrap";
    // A solid brush is written as the bare colour, without the word solid that formatFill puts
    // before it in the lines for shapes. Expected lines for text have to allow for that.
    add(line + " " + (brush.kind == FillKind::Solid ? formatColour(brush.colour) : formatFill(brush)));
}

SizeF RecordingTarget::measureText(std::string_view utf8, const FontSpec& font) {
    size_t chars = 0;
    // Counts code points rather than bytes: UTF-8 continuation bytes have the bits 10xxxxxx and
    // are passed over, so the pair C3 A9 counts as one character.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++chars;
    // Family and style play no part, which keeps the result the same on every machine. With the
    // default factor, five characters at 10 px measure 0.6 * 10 * 5 = 30 wide and 1.2 * 10 = 12
    // high.
    return {measureWidthPerEm * font.sizePx * static_cast<float>(chars), 1.2f * font.sizePx};
}

std::unique_ptr<Bitmap> RecordingTarget::createBitmap(int width, int height) {
    // Logged before the checks, so a refused request still leaves its line, while bitmapsCreated
    // counts only the bitmaps handed out.
    add("createBitmap " + std::to_string(width) + "x" + std::to_string(height));
    if (!bitmapsAvailable || width <= 0 || height <= 0) return nullptr;
    ++bitmapsCreated;
    return std::make_unique<RecordingBitmap>(width, height);
}

std::unique_ptr<GraphicsTarget> RecordingTarget::targetFor(Bitmap& bitmap) {
    // Only a RecordingBitmap has a log to write into; for another kind of Bitmap the answer is
    // null.
    auto* recording = dynamic_cast<RecordingBitmap*>(&bitmap);
    if (!recording) return nullptr;
    // The new target starts unclipped and with default settings; it takes over neither
    // measureWidthPerEm nor bitmapsAvailable from this one.
    return std::make_unique<RecordingTarget>(recording->log);
}

void RecordingTarget::drawBitmap(const Bitmap& bitmap, RectF dest) {
    add("drawBitmap " + std::to_string(bitmap.width()) + "x" + std::to_string(bitmap.height()) + " " +
        formatRect(dest));
}

void RecordingTarget::clear(Argb colour) {
    add("clear " + formatColour(colour));
}

void RecordingTarget::setClip(const ClipRegion& region) {
    // Set even for an empty region: isVisible then finds no rectangle to match and answers false,
    // whereas an unset flag would mean no clip at all.
    clipped_ = true;
    clip_ = region;
    std::string line = "setClip";
    for (const RectI& r : region.rects)
        line += " " + formatRect({float(r.x), float(r.y), float(r.w), float(r.h)});
    add(line);
}

void RecordingTarget::resetClip() {
    clipped_ = false;
    clip_.rects.clear();
    add("resetClip");
}

void RecordingTarget::pushClip(RectF r) {
    narrowed_.push_back(r);
    add("pushClip " + formatRect(r));
}

void RecordingTarget::popClip() {
    // A pop with nothing pushed leaves the state alone but is still recorded, so a test can see
    // the unmatched call.
    if (!narrowed_.empty()) narrowed_.pop_back();
    add("popClip");
}

bool RecordingTarget::isVisible(RectF r) {
    // The comparisons are strict and, unlike ClipCopy::mayShow, add no slack: against a pushed
    // rectangle spanning x 0 to 10, a rectangle starting at 10 is hidden and one starting at 9.5
    // passes in x.
    for (const RectF& n : narrowed_)
        if (!(r.x < n.x + n.w && r.x + r.w > n.x && r.y < n.y + n.h && r.y + r.h > n.y)) return false;
    if (!clipped_) return true;
    for (const RectI& c : clip_.rects) {
        if (r.x < float(c.x + c.w) && r.x + r.w > float(c.x) && r.y < float(c.y + c.h) &&
            r.y + r.h > float(c.y))
            return true;
    }
    return false;
}

void RecordingTarget::setSmoothing(SmoothingMode mode) {
    // The std::string is needed for the joining: the conditional yields a plain char pointer, and
    // two of those can't be added.
    add(std::string("smoothing ") + (mode == SmoothingMode::None ? "none" : "highQuality"));
}
void RecordingTarget::setTextRendering(TextRenderingMode mode) {
    add(std::string("textRendering ") + (mode == TextRenderingMode::ClearTypeGridFit ? "clearTypeGridFit"
                                         : mode == TextRenderingMode::AntiAlias      ? "antiAlias"
                                                                                     : "default"));
}
void RecordingTarget::setPixelOffset(PixelOffsetMode mode) {
    add(std::string("pixelOffset ") + (mode == PixelOffsetMode::HighQuality ? "highQuality" : "default"));
}
void RecordingTarget::setInterpolation(InterpolationMode mode) {
    add(std::string("interpolation ") +
        (mode == InterpolationMode::HighQualityBicubic ? "highQualityBicubic" : "default"));
}

} // namespace zephyl
