#pragma once
// The samples of one channel: a ring of the last frames the host handed over,
// the visible window, the drawing style and the afterglow raster.
//
// Each frame holds pointCount interleaved x, y pairs. The x values are evenly
// spaced from 0 to about 1 and written by the trace itself; the host supplies
// y values only, in world units.
#include "CGlowImage.h"
#include "CHistoryRaster.h"
#include "CImageTexture.h"
#include "GlColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace plotra {

struct PlotRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool operator==(const PlotRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// One frame of the history as the drawing sees it.
struct FrameToDraw {
  const double* points;  // interleaved x, y of the whole frame
  float alpha;           // fading of older frames
  int32_t first;         // first vertex drawn
  int32_t count;         // vertices drawn; 0 or less draws nothing
  size_t slot;           // its place in the ring (what its caches are kept by)
};

class CChannelTrace {
public:
  static constexpr int32_t kStyleDots = 0;
  static constexpr int32_t kStyleVects = 1;

  CChannelTrace();

  // Samples beyond this many plot units lie far outside any window: they are
  // held there, so every path clips them alike.
  static constexpr double kSampleLimit = 1e4;
  // What a stored sample becomes: NaN and ±inf a gap (NaN), a huge value
  // ±kSampleLimit, anything else itself.
  static double StoredSample(double v) {
    return std::isfinite(v) ? std::clamp(v, -kSampleLimit, kSampleLimit) : kGap;
  }
  static constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

  // Store one frame of pointCount y values (null: the ring advances only).
  void StoreFrame(const double* y);
  // Store one frame read from a ring buffer of length values from start on.
  void StoreFrameCyclic(const double* buffer, int32_t length, int32_t start);

  // These three allocate; when memory runs out they return false and leave
  // the trace as it was.
  bool SetPointCount(int32_t n);
  bool SetHistoryCount(int32_t n);
  void SetGlowStyle(int32_t style);
  void SetFirstVisible(int32_t i);
  void SetVisibleCount(int32_t n);
  void SetGraphStyle(uint32_t style);
  void SetTraceColor(const GlColor& colour);
  void SetZeroLevel(double zeroLevel);
  bool SetPlotRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void ResetGlow();

  // The frames in drawing order, oldest first, with their alphas and the
  // visible window; what DrawTrace hands to the vertex arrays.
  std::vector<FrameToDraw> FramesToDraw() const;
  // alpha of the i-th frame from the oldest of historyCount frames.
  static float HistoryAlpha(int32_t i, int32_t historyCount);

  // Draws the frame history and the afterglow raster into the current GL
  // context, clipped to the plot rectangle. With `envelope` line-strip
  // frames are drawn as one picture of the history (CHistoryRaster); where
  // that picture cannot be kept, a frame with more than twice as many
  // visible points as the plot has pixel columns is drawn as the envelope
  // of each column (the steps between columns and each column's
  // lowest-to-highest span), which lights the same pixels at a fraction of
  // the cost.
  void DrawTrace(bool envelope) const;
  // GL objects of the drawing (the afterglow and history textures):
  // ReleaseGl deletes them in the current context; ForgetGl drops them when
  // that context is gone or another one is used.
  void ReleaseGl() const;
  void ForgetGl() const;
  uint32_t GlowTexture() const { return glowTexture_.Id(); }
  uint32_t HistoryTexture() const { return historyTexture_.Id(); }
  // Memory the history picture holds (0 while the frames are drawn by GL).
  size_t HistoryRasterBytes() const { return history_.AllocatedBytes(); }
  // The vertex indices the envelope drawing uses for one frame, as pairs
  // for GL_LINES: window column of a point = floor(scale * x + offset); the
  // frame is dense when it has more than twice as many points as the plot
  // (`columns` wide) has columns. Empty when the frame is drawn whole. With
  // a row mapping (window row = floor(yScale * y + yOffset), yScale not 0)
  // steps between columns that light no pixel of their own are left out.
  static void EnvelopeIndices(const double* xy, int32_t first, int32_t count, int32_t columns, double scale,
                              double offset, std::vector<uint32_t>* out, double yScale = 0.0,
                              double yOffset = 0.0);

  // The envelope's segments as GL_LINES vertex pairs (x, y) from its
  // index pairs and the row mapping; a span over two rows or more ends
  // just past its end pixel's row and takes the place of its run. Empty
  // without a row mapping.
  static void EnvelopeVertices(const double* xy, const std::vector<uint32_t>& pairs, double scale, double offset,
                               double yScale, double yOffset, std::vector<float>* out);

  const std::vector<std::vector<double>>& Frames() const { return frames_; }
  // The newest frame.
  const std::vector<double>& NewestFrame() const { return frames_[static_cast<size_t>(writeIndex_)]; }
  int32_t PointCount() const { return pointCount_; }
  int32_t WriteIndex() const { return writeIndex_; }
  int32_t HistoryCount() const { return historyCount_; }
  int32_t GraphStyle() const { return graphStyle_; }
  double ZeroLevel() const { return zeroLevel_; }
  int32_t FirstVisible() const { return firstVisible_; }
  int32_t VisibleCount() const { return visibleCount_; }
  const GlColor& Colour() const { return colour_; }
  float LineWidth() const { return lineWidth_; }
  const PlotRect& GetPlotRect() const { return plotRect_; }
  int32_t GlowStyle() const { return glowStyle_; }
  const CGlowImage& Glow() const { return glow_; }

private:
  void Advance();
  void WriteXValues();
  void AfterStore();

  std::vector<std::vector<double>> frames_;
  int32_t pointCount_ = 2;
  CGlowImage glow_;
  int32_t writeIndex_ = 0;
  int32_t historyCount_ = 1;
  int32_t graphStyle_ = kStyleVects;
  double zeroLevel_ = 0.0;
  int32_t firstVisible_ = 0;
  int32_t visibleCount_ = 2;
  GlColor colour_;
  float lineWidth_ = 1.0f;
  PlotRect plotRect_;
  int32_t glowStyle_ = 0;
  // Envelopes are kept per frame slot until the slot is stored again, the
  // frames are laid out anew, or the visible window or pixel grid changes:
  // a paint without new data does not scan the frames again.
  struct EnvelopeCacheEntry {
    uint64_t layout = ~uint64_t{0};
    uint64_t serial = 0;
    int32_t first = 0, count = 0, columns = 0;
    double scale = 0.0, offset = 0.0, yScale = 0.0, yOffset = 0.0;
    std::vector<uint32_t> indices;
    std::vector<float> vertices;  // what is drawn when the rows are known
  };
  void MarkSlotStored(int32_t slot) {
    if (slotSerials_.size() < frames_.size()) slotSerials_.resize(frames_.size(), 0);
    slotSerials_[static_cast<size_t>(slot)] = ++storeSerial_;
  }
  uint64_t SlotSerial(size_t slot) const { return slot < slotSerials_.size() ? slotSerials_[slot] : 0; }
  const std::vector<uint32_t>& CachedEnvelope(size_t slot, const FrameToDraw& f, int32_t columns, double scale,
                                              double offset, double yScale, double yOffset) const;
  // The runs of samples between gaps in a frame's visible window, as
  // (first, count); empty when the window has no gap. Kept per slot like
  // the envelopes.
  struct GapCacheEntry {
    uint64_t layout = ~uint64_t{0};
    uint64_t serial = 0;
    int32_t first = 0, count = 0;
    std::vector<std::pair<int32_t, int32_t>> runs;
  };
  const std::vector<std::pair<int32_t, int32_t>>& CachedRuns(size_t slot, const FrameToDraw& f) const;
  mutable std::vector<GapCacheEntry> gapCache_;

  bool DrawGlowTexture(int width, int height) const;
  bool DrawHistoryRaster(const std::vector<FrameToDraw>& frames, const WindowMapping& mapping, int width,
                         int height) const;
  mutable CImageTexture glowTexture_;
  mutable CHistoryRaster history_;
  mutable CImageTexture historyTexture_;
  struct HistoryRefusal {
    uint64_t layout = ~uint64_t{0};
    int width = -1, height = -1;
    bool operator==(const HistoryRefusal& o) const {
      return layout == o.layout && width == o.width && height == o.height;
    }
  };
  mutable HistoryRefusal historyRefused_;

  uint64_t storeSerial_ = 0;
  uint64_t layoutSerial_ = 0;
  std::vector<uint64_t> slotSerials_;
  mutable std::vector<EnvelopeCacheEntry> envelopeCache_;
};

}  // namespace plotra
