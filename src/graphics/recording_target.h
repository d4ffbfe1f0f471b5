#pragma once
// RecordingTarget: a GraphicsTarget that draws nothing and writes every call as one text line
// with its coordinates and colours, so native tests can assert what a painter drew. Numbers are
// printed with up to six significant digits, colours as #AARRGGBB.

#include "graphics/graphics_target.h"

#include <string>
#include <vector>

namespace zephyl {

class RecordingBitmap : public Bitmap {
  public:
    RecordingBitmap(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    std::vector<std::string> log; // what was drawn into this bitmap

  private:
    int w_;
    int h_;
};

class RecordingTarget : public GraphicsTarget {
  public:
    // Writes into `log`, which must outlive the target.
    explicit RecordingTarget(std::vector<std::string>& log) : log_(&log) {}
    RecordingTarget() : log_(&ownLog_) {}

    const std::vector<std::string>& lines() const { return *log_; }
    void clearLines() { log_->clear(); }
    // Measured text width per character, as a fraction of the em size.
    float measureWidthPerEm = 0.6f;
    // When false, createBitmap fails (for failure-path tests).
    bool bitmapsAvailable = true;
    int bitmapsCreated = 0;

    void fillPath(const Path& path, const Fill& fill) override;
    void drawPath(const Path& path, const Pen& pen) override;
    void fillRectangle(RectF r, const Fill& fill) override;
    void drawRectangle(RectF r, const Pen& pen) override;
    void fillEllipse(RectF r, const Fill& fill) override;
    void drawEllipse(RectF r, const Pen& pen) override;
    void drawLine(PointF a, PointF b, const Pen& pen) override;
    void drawArc(RectF bounds, float startDeg, float sweepDeg, const Pen& pen) override;
    using GraphicsTarget::drawText;
    void drawText(std::string_view utf8, const FontSpec& font, RectF layout, const TextFormat& format,
                  const Fill& brush) override;
    SizeF measureText(std::string_view utf8, const FontSpec& font) override;
    std::unique_ptr<Bitmap> createBitmap(int width, int height) override;
    std::unique_ptr<GraphicsTarget> targetFor(Bitmap& bitmap) override;
    void drawBitmap(const Bitmap& bitmap, RectF dest) override;
    void clear(Argb colour) override;
    void setClip(const ClipRegion& region) override;
    void resetClip() override;
    bool isVisible(RectF r) override;
    void pushClip(RectF r) override;
    void popClip() override;
    void setSmoothing(SmoothingMode mode) override;
    void setTextRendering(TextRenderingMode mode) override;
    void setPixelOffset(PixelOffsetMode mode) override;
    void setInterpolation(InterpolationMode mode) override;
    int lastStatus() const override { return 0; }

  private:
    void add(std::string line) { log_->push_back(std::move(line)); }

    std::vector<std::string> ownLog_;
    std::vector<std::string>* log_;
    bool clipped_ = false;
    ClipRegion clip_;
    std::vector<RectF> narrowed_; // the rectangles of the pushed clips, innermost last
};

// Text helpers shared by the recording target and tests.
std::string formatNumber(float v);
std::string formatColour(Argb c);
std::string formatRect(RectF r);
std::string formatFill(const Fill& f);
std::string formatPen(const Pen& p);

} // namespace zephyl
