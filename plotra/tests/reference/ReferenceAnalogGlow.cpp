/*
 * Draws frames in the pen colour onto a fixed-size canvas, packs it into floats, resamples those
 * to display size and derives the display image from them. The canvas keeps earlier frames until
 * Reset. SetDisplaySize must come before the first Update, as it allocates the resampled and
 * display buffers.
 */
#include "ReferenceAnalogGlow.h"

#include "ReferenceRaster.h"

#include <ipp/Resize.h>

#include <algorithm>

namespace plotra::reference {

namespace {
constexpr int kW = CGlowImage::kCanvasWidth;
constexpr int kH = CGlowImage::kCanvasHeight;
constexpr int kN = CGlowImage::kCanvasPixels;
}  // namespace

ReferenceAnalogGlow::ReferenceAnalogGlow() : canvas(kN), packedFloats(kN, 0.f) {}

void ReferenceAnalogGlow::SetDisplaySize(int width, int height) {
  displayWidth = std::max(width, 0);
  displayHeight = std::max(height, 0);
  resampled.assign(static_cast<size_t>(displayWidth) * static_cast<size_t>(displayHeight), 0.f);
  displayImage.assign(resampled.size(), GlColor{});
}

void ReferenceAnalogGlow::Reset() {
  std::fill(canvas.begin(), canvas.end(), GlColor{});
  std::fill(displayImage.begin(), displayImage.end(), GlColor{});
}

void ReferenceAnalogGlow::Update(const double* xy, int pointCount) {
  for (int p : RasterPixels(xy, pointCount, zeroLevel_)) canvas[static_cast<size_t>(p)] = pen_;
  for (int p = 0; p < kN; ++p) {
    const GlColor& c = canvas[static_cast<size_t>(p)];
    // Products are cut off, not rounded: 0.5 gives 127. The 24 bits fit a float exactly.
    const uint32_t packed = static_cast<uint32_t>(c.r * 255.0) | (static_cast<uint32_t>(c.g * 255.0) << 8) |
                            (static_cast<uint32_t>(c.b * 255.0) << 16);
    packedFloats[static_cast<size_t>(p)] = static_cast<float>(packed);
  }
  if (displayWidth == 0 || displayHeight == 0) return;
  const double xf = static_cast<float>(displayWidth) / 400.f, yf = static_cast<float>(displayHeight) / 300.f;
  // One side smaller than the canvas is enough to choose linear.
  const int interpolation = (displayWidth < kW || displayHeight < kH) ? ipp::InterLinear : ipp::InterNN;
  ipp::Resize_32f_C1R(packedFloats.data(), {kW, kH}, kW * 4, {0, 0, kW, kH}, resampled.data(), displayWidth * 4,
                      {displayWidth, displayHeight}, xf, yf, interpolation);
  for (size_t d = 0; d < displayImage.size(); ++d) {
    const uint32_t v = static_cast<uint32_t>(resampled[d]) & 0xFFFFFFu;
    // The resampled value only decides whether a pixel is lit; lit ones take the current pen, even
    // where an older frame used another colour. Unlit ones lose only their alpha.
    if ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) == 0) displayImage[d].a = 0.f;
    else displayImage[d] = pen_;
  }
}

}  // namespace plotra::reference
