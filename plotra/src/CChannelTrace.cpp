/*
 * Keeps the last frames of a channel in a ring and prepares them for drawing. A store first moves
 * writeIndex_ to the next slot, then writes y values beside the x values already there; StoreFrame
 * also passes the frame to the afterglow. FramesToDraw walks the ring from the oldest slot to the
 * newest, adding fading and the visible window. The store and layout serials tell the drawing's
 * caches when a slot or the whole layout has changed.
 */
#include "CChannelTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace plotra {

namespace {
// About 0.67; it replaces whatever alpha the trace colour carries when the glow pen is set.
const float kPenAlpha = static_cast<float>(std::exp(-0.4));
}

CChannelTrace::CChannelTrace() : frames_(1, std::vector<double>(4, 0.0)) {}

void CChannelTrace::Advance() {
  if (++writeIndex_ >= historyCount_) writeIndex_ = 0;
  MarkSlotStored(writeIndex_);
}

void CChannelTrace::StoreFrame(const double* y) {
  Advance();
  if (!y || pointCount_ <= 2) return;
  double* frame = frames_[static_cast<size_t>(writeIndex_)].data();
  for (int32_t k = 0; k < pointCount_; ++k) frame[2 * k + 1] = StoredSample(y[k]);
  AfterStore();
}

void CChannelTrace::StoreFrameCyclic(const double* buffer, int32_t length, int32_t start) {
  Advance();
  // An empty ring has nothing to read; a negative start reads from 0.
  if (!buffer || length < 1 || pointCount_ <= 2) return;
  double* frame = frames_[static_cast<size_t>(writeIndex_)].data();
  int32_t index = start < 0 ? 0 : start;
  for (int32_t k = 0; k < pointCount_; ++k) {
    // Also catches a start past the end, which begins at 0 and is not taken modulo. Length 5 and
    // start 3 read 3, 4, 0, 1 and so on.
    if (index >= length) index = 0;
    frame[2 * k + 1] = StoredSample(buffer[index]);
    ++index;
  }
}

void CChannelTrace::AfterStore() {
  if (glowStyle_ == 0) return;
  glow_.Palette().Build();
  const double* frame = frames_[static_cast<size_t>(writeIndex_)].data();
  if (glowStyle_ == 1) glow_.UpdateAnalog(frame, pointCount_);
  else if (glowStyle_ == 2) glow_.UpdateDigital(frame, pointCount_);
}

void CChannelTrace::WriteXValues() {
  ++layoutSerial_;
  const double step = pointCount_ > 1 ? 1.0 / (pointCount_ - 1) : 0.0;
  for (auto& frame : frames_) {
    double x = 0.0;
    for (int32_t k = 0; k < pointCount_; ++k) {
      frame[2 * static_cast<size_t>(k)] = x;
      x += step;
    }
  }
}

bool CChannelTrace::SetPointCount(int32_t n) {
  if (n < 1) n = 1;
  const size_t size = 2 * static_cast<size_t>(n);
  const size_t oldSize = 2 * static_cast<size_t>(pointCount_);
  size_t done = 0;
  try {
    for (; done < frames_.size(); ++done) frames_[done].resize(size, 0.0);
  } catch (const std::bad_alloc&) {
    // Every frame keeps pointCount points: shrinking back cannot fail.
    for (size_t i = 0; i < done; ++i) frames_[i].resize(oldSize);
    return false;
  }
  pointCount_ = n;
  WriteXValues();
  return true;
}

bool CChannelTrace::SetHistoryCount(int32_t n) {
  if (n < 1) n = 1;
  const size_t target = static_cast<size_t>(n);
  // Everything that allocates comes first, so a failure changes nothing.
  std::vector<std::vector<double>> added;
  try {
    if (target > frames_.size()) {
      added.reserve(target - frames_.size());
      const std::vector<double>& newest = frames_[static_cast<size_t>(writeIndex_)];
      for (size_t i = frames_.size(); i < target; ++i) added.push_back(newest);
    }
    // Reserved here so that push_back below cannot allocate after the ring has been reordered.
    frames_.reserve(target);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t kept = frames_.size();
  // With four slots and writeIndex_ 1 the order becomes 2, 3, 0, 1. Shrinking to two then drops 2
  // and 3, the oldest; growing appends copies of the newest.
  if (kept > 1) {
    // Age order: the slot after writeIndex is the oldest.
    std::rotate(frames_.begin(), frames_.begin() + (static_cast<size_t>(writeIndex_) + 1) % kept, frames_.end());
  }
  if (target < frames_.size())
    frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(frames_.size() - target));
  for (auto& frame : added) frames_.push_back(std::move(frame));
  historyCount_ = n;
  writeIndex_ = n - 1;
  // Frames may now sit in other slots, so the layout serial must move on or the caches kept by
  // slot would show the wrong frames.
  WriteXValues();
  glow_.SetPenColour(GlColor{colour_.r, colour_.g, colour_.b, kPenAlpha});
  ResetGlow();
  return true;
}

void CChannelTrace::SetGlowStyle(int32_t style) {
  glowStyle_ = style;
  // Out of memory the raster stays off until the next size or style change.
  glow_.SetStyle(style);
  ResetGlow();
}

void CChannelTrace::SetFirstVisible(int32_t i) { firstVisible_ = std::clamp(i, 0, std::max(pointCount_ - 1, 0)); }

void CChannelTrace::SetVisibleCount(int32_t n) { visibleCount_ = std::clamp(n, 0, pointCount_); }

void CChannelTrace::SetGraphStyle(uint32_t style) {
  if (style < 2) graphStyle_ = static_cast<int32_t>(style);
}

void CChannelTrace::SetTraceColor(const GlColor& colour) {
  colour_ = colour;
  glow_.SetPenColour(GlColor{colour.r, colour.g, colour.b, kPenAlpha});
}

void CChannelTrace::SetZeroLevel(double zeroLevel) {
  zeroLevel_ = zeroLevel;
  glow_.SetZeroLevel(zeroLevel);
}

bool CChannelTrace::SetPlotRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Differences in 64 bits: any rectangle a host hands over is safe.
  const int64_t w = static_cast<int64_t>(x1) - x0;
  const int64_t h = static_cast<int64_t>(y1) - y0;
  constexpr int64_t kMax = INT32_MAX;
  // plotRect_ changes only once the glow raster has accepted its new size, so a failure keeps the
  // old rectangle; inverted corners count as size 0.
  if (!glow_.SetDisplaySize(static_cast<int>(std::clamp<int64_t>(w, 0, kMax)),
                            static_cast<int>(std::clamp<int64_t>(h, 0, kMax))))
    return false;
  plotRect_ = PlotRect{x0, y0, x1, y1};
  return true;
}

void CChannelTrace::ResetGlow() { glow_.Reset(); }

float CChannelTrace::HistoryAlpha(int32_t i, int32_t historyCount) {
  // tau is a quarter of the history. Of 10 frames the newest gets 1, the one before it exp(-0.4) =
  // 0.67 and the oldest exp(-3.6) = 0.03.
  const double tau = static_cast<double>(historyCount) / 10.0 * 2.5;
  return static_cast<float>(std::exp(-static_cast<double>(historyCount - i - 1) / tau));
}

std::vector<FrameToDraw> CChannelTrace::FramesToDraw() const {
  std::vector<FrameToDraw> out;
  out.reserve(static_cast<size_t>(historyCount_));
  int32_t count = visibleCount_;
  // The window is not clamped again when pointCount_ shrinks: with first 200, visible 50 and 100
  // points left, count becomes -100, which draws nothing.
  if (firstVisible_ + visibleCount_ >= pointCount_) count = pointCount_ - firstVisible_;
  for (int32_t i = 0; i < historyCount_; ++i) {
    const size_t slot = static_cast<size_t>((writeIndex_ + 1 + i) % historyCount_);
    // The pointer refers into frames_, so the list is good only until the frames are resized or
    // the ring is rebuilt.
    out.push_back(FrameToDraw{frames_[slot].data(), HistoryAlpha(i, historyCount_), firstVisible_, count, slot});
  }
  return out;
}

}  // namespace plotra
