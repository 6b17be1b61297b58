#pragma once
// The afterglow raster of one trace: fixed 400 x 300 canvases that frames are
// rasterised into, and the display image resampled to the plot size.
//
// Analog style accumulates every drawn pixel in the canvas. Digital style
// counts how often each pixel was hit (CHitStatistics) and colours it from
// the palette by its hit rate. Images are stored bottom-up: pixel (x, y) is
// element y * width + x, row 0 at y = 0.
//
// The digital path does its per-frame work only on the pixels that matter:
// the pixels of the latest frame, the pixels that carry a count or a colour,
// and the display pixels whose source colour changed. The pictures it leaves
// are the same as those of a full pass over every pixel.
#include "CGlowPalette.h"
#include "CHitStatistics.h"
#include "GlColor.h"
#include "RowChanges.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace plotra {

class CGlowImage {
public:
  static constexpr int kCanvasWidth = 400;
  static constexpr int kCanvasHeight = 300;
  static constexpr int kCanvasPixels = kCanvasWidth * kCanvasHeight;

  CGlowImage();

  // The plot area changed to w x h pixels: the display is reallocated and
  // cleared. The canvases of the chosen style are allocated on the first
  // call. false (and nothing changed) when memory runs out.
  bool SetDisplaySize(int width, int height);
  // 0 finite, 1 analog, 2 digital. Only the raster styles keep canvases,
  // each only its own: choosing a style allocates what it needs (once a plot
  // size is known) and frees the rest. false when memory runs out; the
  // raster then stays off until a size or style change succeeds.
  bool SetStyle(int style);
  int Style() const { return style_; }
  bool HasCanvases() const { return allocated_; }
  // Bytes held for the raster (canvases, statistics, display).
  size_t AllocatedBytes() const;

  void SetPenColour(const GlColor& colour) { penColour_ = colour; }
  const GlColor& PenColour() const { return penColour_; }
  bool IsDigital() const { return style_ == 2; }
  void SetZeroLevel(double zeroLevel) { zeroLevel_ = zeroLevel; }
  double ZeroLevel() const { return zeroLevel_; }

  // Digital: every counter := 0, slot 0 current. Otherwise: canvas and
  // display image := transparent black.
  void Reset();

  CGlowPalette& Palette() { return palette_; }
  const CGlowPalette& Palette() const { return palette_; }

  // Rasterise the frame into the canvas and rebuild the display (analog).
  void UpdateAnalog(const double* xy, int pointCount);
  // Rasterise the frame into the frame image, count it, colour and rebuild
  // the display (digital).
  void UpdateDigital(const double* xy, int pointCount);

  int CanvasWidth() const { return kCanvasWidth; }
  int CanvasHeight() const { return kCanvasHeight; }
  int DisplayWidth() const { return displayWidth_; }
  int DisplayHeight() const { return displayHeight_; }
  const std::vector<GlColor>& Canvas() const { return canvas_; }
  // The latest digital frame: the pen where it drew, transparent elsewhere.
  // Built on request from the list of lit pixels (the raster itself keeps
  // no image of it).
  std::vector<GlColor> FrameImage() const;
  const std::vector<uint32_t>& PackedColours() const { return packedColours_; }
  const std::vector<float>& PackedFloats() const { return packedFloats_; }
  const std::vector<float>& Resampled() const { return resampled_; }
  // What is drawn on screen: 8-bit RGBA (red in the lowest byte), the
  // values GL would write for the float colours, 0 where nothing shows.
  const std::vector<uint32_t>& DisplayImage() const { return displayImage_; }
  const CHitStatistics& Statistics() const { return statistics_; }
  // Which rows of the display changed, for a copy kept in a texture.
  const RowChanges& DisplayRows() const { return rows_; }

  // Packed colour of a canvas pixel: each byte = integer part of component x 255.
  static uint32_t Pack(const GlColor& c);
  // A float colour as GL stores it in an 8-bit RGBA pixel.
  static uint32_t ToRgba8(const GlColor& c);
  // The display pixel a digital packed colour shows.
  static uint32_t DigitalRgba8(uint32_t packed) { return (packed & 0xFFFFFFu) ? (packed & 0xFFFFFFu) | 0xFF000000u : 0u; }
  // The palette colour for a hit total, frames counted in the current slot.
  static uint32_t ColourForHits(uint32_t total, int framesInSlot, const CGlowPalette& palette);
  // Scale factors of the resampling, computed in single precision.
  double XFactor() const { return static_cast<float>(displayWidth_) / static_cast<float>(kCanvasWidth); }
  double YFactor() const { return static_cast<float>(displayHeight_) / static_cast<float>(kCanvasHeight); }

  // Rasterises the polyline of a frame (interleaved x, y) onto the 400 x 300
  // canvas grid, calling set(pixelIndex) for every pixel it lights. Point 0
  // only starts the first segment; segments of less than 2 pixels in both
  // directions, and vertical ones at column 0, are skipped. A point that is
  // no number is a gap: no segment reaches it or leaves it, and the point
  // after it only starts the next segment, as point 0 does.
  template <typename SetPixel>
  static void Rasterise(const double* xy, int pointCount, double zeroLevel, SetPixel&& set);

private:
  // Coordinates far outside the canvas are held at this distance, so that
  // wild sample values cannot overflow the conversion to integers; the loops
  // below visit only the canvas part of a segment.
  static constexpr int64_t kFar = 1000000000;
  static int64_t ToCanvas(double v) {
    if (!(v > -static_cast<double>(kFar))) return -kFar;  // also NaN
    if (v > static_cast<double>(kFar)) return kFar;
    return static_cast<int64_t>(v);  // truncation toward zero
  }
  static bool Inside(int64_t x, int64_t y) { return x >= 0 && x < kCanvasWidth && y >= 0 && y < kCanvasHeight; }
  template <typename SetPixel>
  static void Segment(int64_t ax, int64_t ay, int64_t bx, int64_t by, SetPixel& set);

  // Reallocates the display for width x height and, with `canvases`, allocates
  // the canvases of the style, all cleared. Throws std::bad_alloc and then
  // changes nothing.
  void AllocateRaster(int style, int width, int height, bool canvases);
  void ReleaseCanvases();
  bool Reduced() const { return displayWidth_ < kCanvasWidth || displayHeight_ < kCanvasHeight; }
  void RebuildAnalogDisplay();
  void Place(int pixel, uint16_t total);
  void Recolour(int pixel);
  void BuildHitColours();
  const std::vector<uint16_t>& ChangedTotals(int fromFrames, int toFrames) const;
  void RebuildDigitalDisplay();
  void UpdateChangedDisplayPixels();

  void MarkRows(int first, int end) { rows_.Mark(first, end); }
  void MarkAllRows() { rows_.MarkAll(); }

  RowChanges rows_;
  int style_ = 0;
  bool sized_ = false;      // a plot size was given
  bool allocated_ = false;  // the canvases of style_ exist
  int displayWidth_ = kCanvasWidth;
  int displayHeight_ = kCanvasHeight;
  GlColor penColour_;
  double zeroLevel_ = 0.0;

  std::vector<GlColor> canvas_;       // analog
  std::vector<uint32_t> packedColours_;  // digital
  std::vector<float> packedFloats_;
  std::vector<float> resampled_;
  std::vector<uint32_t> displayImage_;
  CHitStatistics statistics_;
  CGlowPalette palette_;

  // Analog bookkeeping: the pixels whose packed value the latest frame
  // changed, whether packedFloats holds the packed canvas, and the pen the
  // display's lit pixels show (a new pen repaints them all).
  std::vector<int> analogPixels_;
  bool analogPackValid_ = false;
  uint32_t analogDisplayPen_ = 0;

  // Digital bookkeeping.
  std::vector<int> framePixels_;     // pixels lit in the latest frame (the first framePixelCount_)
  size_t framePixelCount_ = 0;
  GlColor framePen_;                 // the pen the latest frame was drawn with
  std::vector<uint32_t> pixelStamps_;
  uint32_t frameStamp_ = 0;
  // Pixels grouped by their hit total, for the totals whose colour changes
  // with the frames counted in the current slot, so that a frame recolours
  // only the pixels whose total changed and those whose total maps to
  // another colour than on the previous frame.
  std::vector<std::vector<int>> buckets_;
  std::vector<int> bucketPos_;       // index in its bucket, -1 when not tracked
  std::vector<uint16_t> bucketOf_;   // the bucket it sits in
  std::vector<int> dirtyPixels_;     // total changed since the last colouring
  // Palette colour per hit total, one table for each count of frames in the
  // current slot, and for each change of that count the totals whose colour
  // differs; built once with the palette.
  std::array<std::vector<uint32_t>, CHitStatistics::kFramesPerSlot> coloursByFrames_;
  std::array<std::vector<uint16_t>, CHitStatistics::kFramesPerSlot * CHitStatistics::kFramesPerSlot>
      changedTotals_;
  std::vector<uint8_t> sensitiveTotal_;  // 1 where the colour of a total depends on those frames
  bool coloursBuilt_ = false;
  bool recolourAll_ = true;  // every pixel is coloured anew at the next frame
  const std::vector<uint32_t>* hitColours_ = nullptr;
  int coloursShownFor_ = -1;  // frames count the tracked pixels are coloured for, -1 none
  std::vector<int> changedPixels_;   // packed colour changed since the display was updated
  bool displayStale_ = true;         // the display must be rebuilt from every pixel
  // For each source column (row): the display columns (rows) that show it.
  struct Span {
    int first = 0;
    int end = 0;
  };
  std::vector<Span> columnSpans_;
  std::vector<Span> rowSpans_;
};

template <typename SetPixel>
void CGlowImage::Segment(int64_t ax, int64_t ay, int64_t bx, int64_t by, SetPixel& set) {
  const int64_t dx = bx - ax;
  const int64_t dy = by - ay;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  if (adx < 2 && ady < 2) return;
  if (ax == 0 && bx == 0) return;
  if (adx > ady) {
    if (ax >= bx) return;  // frames run left to right
    const int64_t x0 = ax > 0 ? ax : 0;
    const int64_t x1 = bx < kCanvasWidth ? bx : kCanvasWidth;
    for (int64_t x = x0; x < x1; ++x) {
      const double yv = static_cast<double>(x - ax) * static_cast<double>(dy) / static_cast<double>(dx) +
                        static_cast<double>(ay);
      const int64_t y = static_cast<int64_t>(yv);
      if (y >= 0 && y < kCanvasHeight) set(static_cast<int>(y * kCanvasWidth + x));
    }
  } else {
    const double e = static_cast<double>(dx) / static_cast<double>(ady);
    const int64_t lo = ay < by ? ay : by;
    const int64_t hi = ay < by ? by : ay;
    const int64_t y0 = lo > 0 ? lo : 0;
    const int64_t y1 = hi < kCanvasHeight ? hi : kCanvasHeight;
    if (dx == 0) {  // a vertical run: every row at column ax, as the formula gives
      if (ax < 0 || ax >= kCanvasWidth) return;
      for (int64_t y = y0; y < y1; ++y) set(static_cast<int>(y * kCanvasWidth + ax));
      return;
    }
    for (int64_t y = y0; y < y1; ++y) {
      const int64_t dyy = y - ay < 0 ? ay - y : y - ay;
      const int64_t x = static_cast<int64_t>(static_cast<double>(dyy) * e + static_cast<double>(ax));
      if (x >= 0 && x < kCanvasWidth) set(static_cast<int>(y * kCanvasWidth + x));
    }
  }
}

template <typename SetPixel>
void CGlowImage::Rasterise(const double* xy, int pointCount, double zeroLevel, SetPixel&& set) {
  if (!xy || pointCount <= 0) return;
  auto gap = [xy](int k) { return std::isnan(xy[2 * k]) || std::isnan(xy[2 * k + 1]); };
  bool started = !gap(0);
  int64_t ax = ToCanvas(kCanvasWidth * xy[0]);
  int64_t ay = ToCanvas(kCanvasHeight * (xy[1] + zeroLevel));
  // A dense frame has many points per canvas column. The segments between
  // points of one column (1..399: column 0 draws no vertical segment) each
  // light a run of rows that holds their end point and reaches their start
  // point's row (or the row next to it), so together they light one run
  // from the lowest to the highest row any of them lights. Such a chain is
  // gathered without a branch per point and its run lit once; this avoids
  // the mispredicted branches of short random segments. Every other
  // segment is drawn one by one.
  int64_t chainColumn = -1, chainLow = 0, chainHigh = -1;
  auto flush = [&]() {
    if (chainColumn < 0) return;
    const int64_t lo = chainLow > 0 ? chainLow : 0;
    const int64_t hi = chainHigh < kCanvasHeight - 1 ? chainHigh : kCanvasHeight - 1;
    for (int64_t y = lo; y <= hi; ++y) set(static_cast<int>(y * kCanvasWidth + chainColumn));
    chainColumn = -1;
  };
  for (int k = 1; k < pointCount; ++k) {
    if (gap(k)) {
      flush();
      started = false;
      continue;
    }
    const int64_t bx = ToCanvas(kCanvasWidth * xy[2 * k]);
    const int64_t by = ToCanvas(kCanvasHeight * (xy[2 * k + 1] + zeroLevel));
    if (started && bx == ax && bx > 0 && bx < kCanvasWidth) {
      // The rows this segment lights: up [ay, by], down [by, ay - 1], and
      // the end point alone when it moves less than 2 rows.
      // Masks instead of branches: the direction of a noisy step is random.
      const int64_t dy = by - ay;
      const int64_t steep = -static_cast<int64_t>(static_cast<uint64_t>(dy + 1) > 2);  // |dy| >= 2
      const int64_t down = dy >> 63;                                                   // dy < 0
      const int64_t low = by + ((ay - by) & steep & ~down);
      const int64_t high = by + ((ay - 1 - by) & steep & down);
      if (chainColumn != bx) {
        flush();
        chainColumn = bx;
        chainLow = low;
        chainHigh = high;
      } else {
        chainLow = low < chainLow ? low : chainLow;
        chainHigh = high > chainHigh ? high : chainHigh;
      }
    } else {
      flush();
      if (started) {
        if (Inside(bx, by)) set(static_cast<int>(by * kCanvasWidth + bx));
        Segment(ax, ay, bx, by, set);
      }
    }
    started = true;
    ax = bx;
    ay = by;
  }
  flush();
}

}  // namespace plotra
