#include "CGlowImage.h"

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
}  // namespace

CGlowImage::CGlowImage() { penColour_.a = static_cast<float>(std::exp(-0.4)); }

uint32_t CGlowImage::Pack(const GlColor& c) { return ToByte(c.r) | (ToByte(c.g) << 8) | (ToByte(c.b) << 16); }

GlColor CGlowImage::UnpackDigital(uint32_t packed) {
  const uint32_t r = packed & 0xFFu, g = (packed >> 8) & 0xFFu, b = (packed >> 16) & 0xFFu;
  if (r + g + b == 0) return kTransparent;
  return GlColor{static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f, static_cast<float>(b) / 255.f, 1.f};
}

uint32_t CGlowImage::ColourForHits(uint32_t total, int framesInSlot, const CGlowPalette& palette) {
  float rate = static_cast<float>(total) / static_cast<float>(framesInSlot + 1485);
  rate = std::min(rate, 1.f);
  float v = rate / CHitStatistics::kScale;
  if (v >= 1.f) v = 0.99f;
  if (!(v > 0.f)) return 0;
  return palette.Entry(static_cast<int>(50.f * v));
}

bool CGlowImage::SetDisplaySize(int width, int height) {
  const int w = std::max(width, 0);
  const int h = std::max(height, 0);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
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
    std::vector<float> resampled(n, 0.f);
    std::vector<GlColor> display(n, kTransparent);
    const double xf = static_cast<float>(w) / static_cast<float>(kCanvasWidth);
    const double yf = static_cast<float>(h) / static_cast<float>(kCanvasHeight);
    std::vector<Span> columns = spans(w, xf, kCanvasWidth);
    std::vector<Span> rows = spans(h, yf, kCanvasHeight);
    if (canvas_.empty()) {
      std::vector<GlColor> canvas(kCanvasPixels, kTransparent), frame(kCanvasPixels, kTransparent);
      std::vector<uint32_t> packedColours(kCanvasPixels, 0u), stamps(kCanvasPixels, 0u);
      std::vector<float> packedFloats(kCanvasPixels, 0.f);
      std::vector<int> bucketPos(kCanvasPixels, -1), framePixels(kCanvasPixels + 1, 0);
      std::vector<uint16_t> bucketOf(kCanvasPixels, 0);
      CHitStatistics statistics;
      statistics.Allocate(kCanvasPixels);
      canvas_.swap(canvas);
      frameImage_.swap(frame);
      packedColours_.swap(packedColours);
      pixelStamps_.swap(stamps);
      packedFloats_.swap(packedFloats);
      bucketPos_.swap(bucketPos);
      framePixels_.swap(framePixels);  // room for one entry per pixel and a spare
      bucketOf_.swap(bucketOf);
      statistics_ = std::move(statistics);
    }
    resampled_.swap(resampled);
    displayImage_.swap(display);
    columnSpans_.swap(columns);
    rowSpans_.swap(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  displayWidth_ = w;
  displayHeight_ = h;
  displayStale_ = true;
  return true;
}

void CGlowImage::Reset() {
  if (canvas_.empty()) return;
  if (digital_) {
    statistics_.Clear();
    // Pixels keep their colour until the next colouring finds them at 0.
    std::vector<int> tracked;
    for (size_t t = 1; t < buckets_.size(); ++t) tracked.insert(tracked.end(), buckets_[t].begin(), buckets_[t].end());
    for (int p : tracked) {
      Place(p, 0);
      dirtyPixels_.push_back(p);
    }
  } else {
    std::fill(canvas_.begin(), canvas_.end(), kTransparent);
    std::fill(displayImage_.begin(), displayImage_.end(), kTransparent);
    analogPackValid_ = false;
  }
  displayStale_ = true;
}

void CGlowImage::UpdateAnalog(const double* xy, int pointCount) {
  if (canvas_.empty()) return;
  const GlColor pen = penColour_;
  analogPixels_.clear();
  Rasterise(xy, pointCount, zeroLevel_, [this, &pen](int p) {
    canvas_[static_cast<size_t>(p)] = pen;
    analogPixels_.push_back(p);
  });

  // packedFloats mirrors the canvas; only the pixels just drawn can differ,
  // unless something else wrote it since the last full packing.
  if (analogPackValid_) {
    for (int p : analogPixels_)
      packedFloats_[static_cast<size_t>(p)] = static_cast<float>(Pack(canvas_[static_cast<size_t>(p)]));
  } else {
    for (int p = 0; p < kCanvasPixels; ++p)
      packedFloats_[static_cast<size_t>(p)] = static_cast<float>(Pack(canvas_[static_cast<size_t>(p)]));
    analogPackValid_ = true;
  }
  if (displayWidth_ == 0 || displayHeight_ == 0) return;
  const int interpolation =
      (displayWidth_ < kCanvasWidth || displayHeight_ < kCanvasHeight) ? ipp::InterLinear : ipp::InterNN;
  ipp::Resize_32f_C1R(packedFloats_.data(), {kCanvasWidth, kCanvasHeight}, kCanvasWidth * 4,
                      {0, 0, kCanvasWidth, kCanvasHeight}, resampled_.data(), displayWidth_ * 4,
                      {displayWidth_, displayHeight_}, XFactor(), YFactor(), interpolation);
  // Red + green + blue is 0 exactly when the low three bytes are.
  for (size_t d = 0; d < displayImage_.size(); ++d) {
    if ((static_cast<uint32_t>(resampled_[d]) & 0xFFFFFFu) == 0) displayImage_[d].a = 0.f;
    else displayImage_[d] = pen;
  }
}

void CGlowImage::UpdateDigital(const double* xy, int pointCount) {
  if (frameImage_.empty()) return;
  analogPackValid_ = false;  // packedFloats now carries palette colours
  // The frame image holds the latest frame only: clear what the last one lit.
  for (size_t i = 0; i < framePixelCount_; ++i) frameImage_[static_cast<size_t>(framePixels_[i])] = kTransparent;
  framePixelCount_ = 0;
  const GlColor pen = penColour_;
  // The pen is never transparent black (its alpha is fixed), so a pixel is
  // lit once it is set; a stamp per pixel tells the first setting of a frame.
  if (++frameStamp_ == 0) {
    std::fill(pixelStamps_.begin(), pixelStamps_.end(), 0u);
    frameStamp_ = 1;
  }
  const uint32_t stamp = frameStamp_;
  GlColor* image = frameImage_.data();
  uint32_t* stamps = pixelStamps_.data();
  // Every pixel is listed once per frame, without a branch on repeats.
  int* listed = framePixels_.data();
  size_t count = 0;
  Rasterise(xy, pointCount, zeroLevel_, [&](int p) {
    image[p] = pen;
    const uint32_t previous = stamps[p];
    stamps[p] = stamp;
    listed[count] = p;
    count += previous != stamp ? 1 : 0;
  });
  // A transparent pen lights nothing, so nothing is counted.
  framePixelCount_ = pen.IsTransparentBlack() ? 0 : count;

  // Count the lit pixels into the current slot.
  for (size_t i = 0; i < framePixelCount_; ++i) {
    const int p = framePixels_[i];
    statistics_.CountHit(p);
    Place(p, statistics_.Total(p));
  }
  statistics_.FinishFrame([this](int p) {
    Place(p, statistics_.Total(p));
    dirtyPixels_.push_back(p);
  });

  // The colour depends only on the total and the frames in the current slot.
  // A pixel needs new colour when its total changed or when its total now
  // maps to another colour; all others keep theirs, as a full pass would.
  const int frames = statistics_.FramesInSlot();
  if (!coloursBuilt_) BuildHitColours();
  hitColours_ = &coloursByFrames_[static_cast<size_t>(frames)];
  if (coloursShownFor_ < 0) {
    for (const auto& bucket : buckets_)
      for (int p : bucket) Recolour(p);
  } else if (coloursShownFor_ != frames) {
    for (uint16_t t : ChangedTotals(coloursShownFor_, frames))
      for (int p : buckets_[t]) Recolour(p);
  }
  coloursShownFor_ = frames;
  for (size_t i = 0; i < framePixelCount_; ++i) Recolour(framePixels_[i]);  // totals changed by this frame
  for (int p : dirtyPixels_) Recolour(p);
  dirtyPixels_.clear();
  // Total 0 means colour 0: such pixels need no tracking any more.
  for (int p : buckets_[0]) bucketPos_[static_cast<size_t>(p)] = -1;
  buckets_[0].clear();

  if (displayStale_) RebuildDigitalDisplay();
  else UpdateChangedDisplayPixels();
  changedPixels_.clear();
}

void CGlowImage::Place(int pixel, uint16_t total) {
  const size_t p = static_cast<size_t>(pixel);
  if (bucketPos_[p] >= 0) {
    if (bucketOf_[p] == total) return;
    std::vector<int>& from = buckets_[bucketOf_[p]];
    const int last = from.back();
    from[static_cast<size_t>(bucketPos_[p])] = last;
    bucketPos_[static_cast<size_t>(last)] = bucketPos_[p];
    from.pop_back();
  }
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
  for (size_t d = 0; d < displayImage_.size(); ++d)
    displayImage_[d] = UnpackDigital(static_cast<uint32_t>(resampled_[d]) & 0xFFFFFFu);
}

void CGlowImage::UpdateChangedDisplayPixels() {
  for (int p : changedPixels_) {
    const Span& cols = columnSpans_[static_cast<size_t>(p % kCanvasWidth)];
    const Span& rows = rowSpans_[static_cast<size_t>(p / kCanvasWidth)];
    const uint32_t packed = packedColours_[static_cast<size_t>(p)];
    const GlColor colour = UnpackDigital(packed);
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
