/*
 * Counts how many recent frames lit each canvas pixel and turns that share into a palette colour.
 * Update rasterises a frame, adds it to the current slot of a ring of 100 and, when a picture is
 * wanted, colours the sums and scales them to the display. SetDisplaySize must come before such an
 * Update, because it sizes the buffers the scaling writes to.
 */
#include "ReferenceDigitalGlow.h"

#include "ReferenceRaster.h"

#include <ipp/Resize.h>

#include <algorithm>

namespace plotra::reference {

namespace {
constexpr int kW = CGlowImage::kCanvasWidth;
constexpr int kH = CGlowImage::kCanvasHeight;
constexpr int kN = CGlowImage::kCanvasPixels;
}  // namespace

ReferenceDigitalGlow::ReferenceDigitalGlow()
    : frameImage(kN), slots(static_cast<size_t>(100) * kN, 0), packedColours(kN, 0), packedFloats(kN, 0.f) {
  palette_.Build();
}

void ReferenceDigitalGlow::SetDisplaySize(int width, int height) {
  displayWidth = std::max(width, 0);
  displayHeight = std::max(height, 0);
  resampled.assign(static_cast<size_t>(displayWidth) * static_cast<size_t>(displayHeight), 0.f);
  displayImage.assign(resampled.size(), GlColor{});
}

void ReferenceDigitalGlow::Reset() {
  std::fill(slots.begin(), slots.end(), uint8_t{0});
  current = 0;
}

void ReferenceDigitalGlow::Update(const double* xy, int pointCount, bool picture) {
  std::fill(frameImage.begin(), frameImage.end(), GlColor{});
  // RasterPixels may name a pixel twice; painting first and counting afterwards adds at most 1 per
  // pixel and frame.
  for (int p : RasterPixels(xy, pointCount, zeroLevel_)) frameImage[static_cast<size_t>(p)] = pen_;
  uint8_t* slot = slots.data() + static_cast<size_t>(current) * kN;
  for (int p = 0; p < kN; ++p)
    if (!frameImage[static_cast<size_t>(p)].IsTransparentBlack()) ++slot[p];
  // A slot takes 15 frames, so its bytes stay at 15 or less; the next slot is cleared before
  // anything is counted into it.
  if (++framesInSlot == 15) {
    current = (current + 1) % 100;
    framesInSlot = 0;
    std::fill_n(slots.data() + static_cast<size_t>(current) * kN, kN, uint8_t{0});
  }
  if (!picture) return;
  for (int p = 0; p < kN; ++p) {
    uint32_t s = 0;
    for (int k = 0; k < 100; ++k) s += slots[static_cast<size_t>(k) * kN + static_cast<size_t>(p)];
    // The other 99 slots stand for 99 * 15 = 1485 frames. A pixel lit in 149 of 1490 has rate 0.1,
    // v 0.5 and entry 25; from rate 0.2 up it gets entry 49.
    float rate = static_cast<float>(s) / static_cast<float>(framesInSlot + 1485);
    rate = std::min(rate, 1.f);
    float v = rate / 0.2f;
    if (v >= 1.f) v = 0.99f;
    packedColours[static_cast<size_t>(p)] = v > 0.f ? palette_.Entry(static_cast<int>(50.f * v)) : 0u;
  }
  for (int p = 0; p < kN; ++p)
    packedFloats[static_cast<size_t>(p)] = static_cast<float>(packedColours[static_cast<size_t>(p)]);
  if (displayWidth == 0 || displayHeight == 0) return;
  const double xf = static_cast<float>(displayWidth) / 400.f, yf = static_cast<float>(displayHeight) / 300.f;
  // Nearest neighbour copies packed values whole; averaging would mix the bytes of different
  // colours.
  ipp::Resize_32f_C1R(packedFloats.data(), {kW, kH}, kW * 4, {0, 0, kW, kH}, resampled.data(), displayWidth * 4,
                      {displayWidth, displayHeight}, xf, yf, ipp::InterNN);
  for (size_t d = 0; d < displayImage.size(); ++d) {
    const uint32_t v = static_cast<uint32_t>(resampled[d]) & 0xFFFFFFu;
    const uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    displayImage[d] = r + g + b == 0 ? GlColor{}
                                     : GlColor{static_cast<float>(r) / 255.f, static_cast<float>(g) / 255.f,
                                               static_cast<float>(b) / 255.f, 1.f};
  }
}

}  // namespace plotra::reference
