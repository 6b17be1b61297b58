#include "CGlowImage.h"

#include "VectorMemory.h"

#include <ipp/Resize.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace plotra {

namespace {
const GlColor kTransparent{};
uint32_t ToByte(float component) {
  const double v = static_cast<double>(component) * 255.0;
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint32_t>(v);
}
// GL's conversion of a float component to an 8-bit one: to the nearest.
uint32_t ToUnorm8(float component) {
  if (!(component > 0.f)) return 0;
  if (component >= 1.f) return 255;
  return static_cast<uint32_t>(std::lrint(component * 255.f));
}
}  // namespace

CGlowImage::CGlowImage() { penColour_.a = static_cast<float>(std::exp(-0.4)); }

uint32_t CGlowImage::Pack(const GlColor& c) { return ToByte(c.r) | (ToByte(c.g) << 8) | (ToByte(c.b) << 16); }

uint32_t CGlowImage::ToRgba8(const GlColor& c) {
  const uint32_t a = ToUnorm8(c.a);
  if (a == 0) return 0;  // blended away: nothing shows
  return ToUnorm8(c.r) | (ToUnorm8(c.g) << 8) | (ToUnorm8(c.b) << 16) | (a << 24);
}

uint32_t CGlowImage::ColourForHits(uint32_t total, int framesInSlot, const CGlowPalette& palette) {
  float rate = static_cast<float>(total) / static_cast<float>(framesInSlot + 1485);
  rate = std::min(rate, 1.f);
  float v = rate / CHitStatistics::kScale;
  if (v >= 1.f) v = 0.99f;
  if (!(v > 0.f)) return 0;
  return palette.Entry(static_cast<int>(50.f * v));
}

void CGlowImage::AllocateRaster(int style, int width, int height, bool canvases) {
  const size_t displayPixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<float> resampled(displayPixels, 0.f);
  std::vector<uint32_t> display(displayPixels, 0u);
  if (canvases) {
    std::vector<GlColor> canvas;
    std::vector<uint32_t> packedColours, stamps;
    std::vector<float> packedFloats(kCanvasPixels, 0.f);
    std::vector<int> bucketPos, framePixels;
    std::vector<uint16_t> bucketOf;
    std::vector<std::vector<int>> buckets;
    if (style == 1) {
      canvas.assign(kCanvasPixels, kTransparent);
    } else {
      packedColours.assign(kCanvasPixels, 0u);
      stamps.assign(kCanvasPixels, 0u);
      bucketPos.assign(kCanvasPixels, -1);
      framePixels.assign(kCanvasPixels + 1, 0);  // one entry per pixel and a spare
      bucketOf.assign(kCanvasPixels, 0);
      buckets.resize(CHitStatistics::kMaxTotal + 1);
      statistics_.Allocate(kCanvasPixels);  // the last that may throw
    }
    canvas_.swap(canvas);
    packedColours_.swap(packedColours);
    pixelStamps_.swap(stamps);
    packedFloats_.swap(packedFloats);
    bucketPos_.swap(bucketPos);
    framePixels_.swap(framePixels);
    bucketOf_.swap(bucketOf);
    buckets_.swap(buckets);
    analogPixels_.clear();
    analogPackValid_ = false;
    framePixelCount_ = 0;
    frameStamp_ = 0;
    dirtyPixels_.clear();
    changedPixels_.clear();
    coloursShownFor_ = -1;
    recolourAll_ = true;
    allocated_ = true;
  }
  rows_.Reset(height);
  resampled_.swap(resampled);
  displayImage_.swap(display);
  displayStale_ = true;
}

void CGlowImage::ReleaseCanvases() {
  FreeVector(canvas_);
  FreeVector(packedColours_);
  FreeVector(packedFloats_);
  FreeVector(resampled_);
  FreeVector(displayImage_);
  FreeVector(pixelStamps_);
  FreeVector(bucketPos_);
  FreeVector(framePixels_);
  FreeVector(bucketOf_);
  FreeVector(buckets_);
  FreeVector(dirtyPixels_);
  FreeVector(changedPixels_);
  FreeVector(analogPixels_);
  rows_.Release();
  statistics_.Release();
  framePixelCount_ = 0;
  allocated_ = false;
}

size_t CGlowImage::AllocatedBytes() const {
  size_t n = VectorBytes(canvas_) + VectorBytes(packedColours_) + VectorBytes(packedFloats_) +
             VectorBytes(resampled_) + VectorBytes(displayImage_) + VectorBytes(pixelStamps_) +
             VectorBytes(bucketPos_) + VectorBytes(framePixels_) + VectorBytes(bucketOf_) + VectorBytes(buckets_) +
             VectorBytes(dirtyPixels_) + VectorBytes(changedPixels_) + VectorBytes(analogPixels_) +
             statistics_.AllocatedBytes();
  for (const auto& b : buckets_) n += VectorBytes(b);
  return n;
}

bool CGlowImage::SetStyle(int style) {
  if (style != style_) ReleaseCanvases();  // first, so the two styles never coexist
  style_ = style;
  if (style_ == 1 || style_ == 2) {
    if (sized_ && !allocated_) {
      try {
        AllocateRaster(style_, displayWidth_, displayHeight_, true);
      } catch (const std::bad_alloc&) {
        ReleaseCanvases();
        return false;
      }
    }
  } else if (allocated_) {
    ReleaseCanvases();
  }
  return true;
}

bool CGlowImage::SetDisplaySize(int width, int height) {
  const int w = std::max(width, 0);
  const int h = std::max(height, 0);
  // Where each canvas column and row lands under nearest-neighbour resize.
  auto spans = [](int dstLength, double factor, int srcLength) {
    std::vector<Span> s(static_cast<size_t>(srcLength), Span{0, 0});
    for (int d = 0; d < dstLength; ++d) {
      Span& span = s[static_cast<size_t>(ipp::NearestSourceIndex(d, factor, srcLength))];
      if (span.end == span.first) span.first = d;
      span.end = d + 1;
    }
    return s;
  };
  try {
    const double xf = static_cast<float>(w) / static_cast<float>(kCanvasWidth);
    const double yf = static_cast<float>(h) / static_cast<float>(kCanvasHeight);
    std::vector<Span> columns = spans(w, xf, kCanvasWidth);
    std::vector<Span> rows = spans(h, yf, kCanvasHeight);
    if (style_ == 1 || style_ == 2) AllocateRaster(style_, w, h, !allocated_);
    columnSpans_.swap(columns);
    rowSpans_.swap(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  displayWidth_ = w;
  displayHeight_ = h;
  sized_ = true;
  displayStale_ = true;
  return true;
}

void CGlowImage::Reset() {
  if (!allocated_) return;
  if (style_ == 2) {
    statistics_.Clear();
    // Pixels keep their colour until the next colouring finds them at 0.
    for (auto& bucket : buckets_) bucket.clear();
    std::fill(bucketPos_.begin(), bucketPos_.end(), -1);
    dirtyPixels_.clear();
    recolourAll_ = true;
  } else {
    std::fill(canvas_.begin(), canvas_.end(), kTransparent);
    std::fill(displayImage_.begin(), displayImage_.end(), 0u);
    MarkAllRows();
    analogPackValid_ = false;
  }
  displayStale_ = true;
}

std::vector<GlColor> CGlowImage::FrameImage() const {
  std::vector<GlColor> image(kCanvasPixels, kTransparent);
  for (size_t i = 0; i < framePixelCount_; ++i) image[static_cast<size_t>(framePixels_[i])] = framePen_;
  return image;
}

void CGlowImage::UpdateAnalog(const double* xy, int pointCount) {
  if (!allocated_ || style_ != 1) return;
  const GlColor pen = penColour_;
  // Each pixel the frame changes is listed once (a repeat finds the pen).
  analogPixels_.clear();
  Rasterise(xy, pointCount, zeroLevel_, [this, &pen](int p) {
    GlColor& c = canvas_[static_cast<size_t>(p)];
    if (c != pen) {
      c = pen;
      analogPixels_.push_back(p);
    }
  });

  // packedFloats mirrors the canvas; only the pixels just drawn can differ,
  // unless it was cleared since the last full packing. Of those, only the
  // ones whose packed value changed are kept for the display.
  size_t changed = 0;
  if (analogPackValid_) {
    for (int p : analogPixels_) {
      const float v = static_cast<float>(Pack(canvas_[static_cast<size_t>(p)]));
      if (v != packedFloats_[static_cast<size_t>(p)]) {
        packedFloats_[static_cast<size_t>(p)] = v;
        analogPixels_[changed++] = p;
      }
    }
    analogPixels_.resize(changed);
  } else {
    for (int p = 0; p < kCanvasPixels; ++p)
      packedFloats_[static_cast<size_t>(p)] = static_cast<float>(Pack(canvas_[static_cast<size_t>(p)]));
    analogPackValid_ = true;
    displayStale_ = true;
  }
  if (displayWidth_ == 0 || displayHeight_ == 0) return;
  // Lit display pixels show the pen of the latest frame: a new pen, a new
  // size or a reset repaint every pixel, and so does a reduction (each
  // display pixel then mixes several canvas pixels). Otherwise each display
  // pixel shows one canvas pixel, and only those of changed ones change.
  const uint32_t pen8 = ToRgba8(pen);
  if (displayStale_ || Reduced() || pen8 != analogDisplayPen_) {
    RebuildAnalogDisplay();
    analogDisplayPen_ = pen8;
    displayStale_ = false;
    return;
  }
  for (int p : analogPixels_) {
    const Span& cols = columnSpans_[static_cast<size_t>(p % kCanvasWidth)];
    const Span& rows = rowSpans_[static_cast<size_t>(p / kCanvasWidth)];
    const float value = packedFloats_[static_cast<size_t>(p)];
    const uint32_t shown = (static_cast<uint32_t>(value) & 0xFFFFFFu) == 0 ? 0u : pen8;
    MarkRows(rows.first, rows.end);
    for (int y = rows.first; y < rows.end; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(displayWidth_);
      for (int x = cols.first; x < cols.end; ++x) {
        resampled_[row + static_cast<size_t>(x)] = value;
        displayImage_[row + static_cast<size_t>(x)] = shown;
      }
    }
  }
}

void CGlowImage::RebuildAnalogDisplay() {
  const int interpolation = Reduced() ? ipp::InterLinear : ipp::InterNN;
  ipp::Resize_32f_C1R(packedFloats_.data(), {kCanvasWidth, kCanvasHeight}, kCanvasWidth * 4,
                      {0, 0, kCanvasWidth, kCanvasHeight}, resampled_.data(), displayWidth_ * 4,
                      {displayWidth_, displayHeight_}, XFactor(), YFactor(), interpolation);
  // Red + green + blue is 0 exactly when the low three bytes are.
  const uint32_t pen8 = ToRgba8(penColour_);
  for (size_t d = 0; d < displayImage_.size(); ++d)
    displayImage_[d] = (static_cast<uint32_t>(resampled_[d]) & 0xFFFFFFu) == 0 ? 0u : pen8;
  MarkAllRows();
}

void CGlowImage::UpdateDigital(const double* xy, int pointCount) {
  if (!allocated_ || style_ != 2) return;
  framePixelCount_ = 0;
  const GlColor pen = penColour_;
  framePen_ = pen;
  // The pen is never transparent black (its alpha is fixed), so a pixel is
  // lit once it is set; a stamp per pixel tells the first setting of a frame.
  if (++frameStamp_ == 0) {
    std::fill(pixelStamps_.begin(), pixelStamps_.end(), 0u);
    frameStamp_ = 1;
  }
  const uint32_t stamp = frameStamp_;
  uint32_t* stamps = pixelStamps_.data();
  // Every pixel is listed once per frame, without a branch on repeats.
  int* listed = framePixels_.data();
  size_t count = 0;
  Rasterise(xy, pointCount, zeroLevel_, [&](int p) {
    const uint32_t previous = stamps[p];
    stamps[p] = stamp;
    listed[count] = p;
    count += previous != stamp ? 1 : 0;
  });
  // A transparent pen lights nothing, so nothing is counted.
  framePixelCount_ = pen.IsTransparentBlack() ? 0 : count;

  if (!coloursBuilt_) BuildHitColours();
  // The colour depends only on the total and the frames in the current slot
  // once this frame is counted. A pixel needs new colour when its total
  // changed or when its total now maps to another colour; all others keep
  // theirs, as a full pass would.
  const int frames = statistics_.FramesInSlot() + 1 < CHitStatistics::kFramesPerSlot ? statistics_.FramesInSlot() + 1 : 0;
  hitColours_ = &coloursByFrames_[static_cast<size_t>(frames)];
  // Count the lit pixels into the current slot and colour them in the same
  // pass; a pixel whose total falls when a slot is cleared below is
  // coloured again.
  for (size_t i = 0; i < framePixelCount_; ++i) {
    const int p = framePixels_[i];
    statistics_.CountHit(p);
    Place(p, statistics_.Total(p));
    Recolour(p);
  }
  statistics_.FinishFrame([this](int p) {
    Place(p, statistics_.Total(p));
    dirtyPixels_.push_back(p);
  });

  if (recolourAll_) {
    for (int p = 0; p < kCanvasPixels; ++p) Recolour(p);
    recolourAll_ = false;
  } else if (coloursShownFor_ != frames) {
    for (uint16_t t : ChangedTotals(coloursShownFor_, frames))
      for (int p : buckets_[t]) Recolour(p);
  }
  coloursShownFor_ = frames;
  for (int p : dirtyPixels_) Recolour(p);
  dirtyPixels_.clear();

  if (displayStale_) RebuildDigitalDisplay();
  else UpdateChangedDisplayPixels();
  changedPixels_.clear();
}

void CGlowImage::Place(int pixel, uint16_t total) {
  const size_t p = static_cast<size_t>(pixel);
  // Only totals whose colour depends on the frames counted in the current
  // slot are tracked; most pixels sit elsewhere and cost one look-up.
  const bool track = sensitiveTotal_[total] != 0;
  if (bucketPos_[p] >= 0) {
    if (track && bucketOf_[p] == total) return;
    std::vector<int>& from = buckets_[bucketOf_[p]];
    const int last = from.back();
    from[static_cast<size_t>(bucketPos_[p])] = last;
    bucketPos_[static_cast<size_t>(last)] = bucketPos_[p];
    from.pop_back();
    bucketPos_[p] = -1;
  }
  if (!track) return;
  std::vector<int>& to = buckets_[total];
  bucketPos_[p] = static_cast<int>(to.size());
  bucketOf_[p] = total;
  to.push_back(pixel);
}

void CGlowImage::BuildHitColours() {
  palette_.Build();
  for (int f = 0; f < CHitStatistics::kFramesPerSlot; ++f) {
    auto& table = coloursByFrames_[static_cast<size_t>(f)];
    table.resize(CHitStatistics::kMaxTotal + 1);
    for (uint32_t t = 0; t < table.size(); ++t) table[t] = ColourForHits(t, f, palette_);
  }
  sensitiveTotal_.assign(CHitStatistics::kMaxTotal + 1, 0);
  for (uint32_t t = 1; t < sensitiveTotal_.size(); ++t)
    for (int f = 1; f < CHitStatistics::kFramesPerSlot; ++f)
      if (coloursByFrames_[static_cast<size_t>(f)][t] != coloursByFrames_[0][t]) sensitiveTotal_[t] = 1;
  for (int from = 0; from < CHitStatistics::kFramesPerSlot; ++from) {
    for (int to = 0; to < CHitStatistics::kFramesPerSlot; ++to) {
      auto& changed = changedTotals_[static_cast<size_t>(from * CHitStatistics::kFramesPerSlot + to)];
      changed.clear();
      for (uint32_t t = 0; t <= static_cast<uint32_t>(CHitStatistics::kMaxTotal); ++t)
        if (coloursByFrames_[static_cast<size_t>(from)][t] != coloursByFrames_[static_cast<size_t>(to)][t])
          changed.push_back(static_cast<uint16_t>(t));
    }
  }
  coloursBuilt_ = true;
}

const std::vector<uint16_t>& CGlowImage::ChangedTotals(int fromFrames, int toFrames) const {
  return changedTotals_[static_cast<size_t>(fromFrames * CHitStatistics::kFramesPerSlot + toFrames)];
}

void CGlowImage::Recolour(int pixel) {
  const size_t p = static_cast<size_t>(pixel);
  const uint32_t packed = (*hitColours_)[statistics_.Total(pixel)];
  if (packed != packedColours_[p]) {
    packedColours_[p] = packed;
    packedFloats_[p] = static_cast<float>(packed);
    changedPixels_.push_back(pixel);
  }
}

void CGlowImage::RebuildDigitalDisplay() {
  for (int p = 0; p < kCanvasPixels; ++p)
    packedFloats_[static_cast<size_t>(p)] = static_cast<float>(packedColours_[static_cast<size_t>(p)]);
  displayStale_ = false;
  if (displayWidth_ == 0 || displayHeight_ == 0) return;
  ipp::Resize_32f_C1R(packedFloats_.data(), {kCanvasWidth, kCanvasHeight}, kCanvasWidth * 4,
                      {0, 0, kCanvasWidth, kCanvasHeight}, resampled_.data(), displayWidth_ * 4,
                      {displayWidth_, displayHeight_}, XFactor(), YFactor(), ipp::InterNN);
  for (size_t d = 0; d < displayImage_.size(); ++d) displayImage_[d] = DigitalRgba8(static_cast<uint32_t>(resampled_[d]));
  MarkAllRows();
}

void CGlowImage::UpdateChangedDisplayPixels() {
  for (int p : changedPixels_) {
    const Span& cols = columnSpans_[static_cast<size_t>(p % kCanvasWidth)];
    const Span& rows = rowSpans_[static_cast<size_t>(p / kCanvasWidth)];
    const uint32_t packed = packedColours_[static_cast<size_t>(p)];
    const uint32_t colour = DigitalRgba8(packed);
    MarkRows(rows.first, rows.end);
    const float value = packedFloats_[static_cast<size_t>(p)];
    for (int y = rows.first; y < rows.end; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(displayWidth_);
      for (int x = cols.first; x < cols.end; ++x) {
        resampled_[row + static_cast<size_t>(x)] = value;
        displayImage_[row + static_cast<size_t>(x)] = colour;
      }
    }
  }
}

}  // namespace plotra
