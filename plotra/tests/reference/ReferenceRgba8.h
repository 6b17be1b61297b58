#pragma once
// A float RGBA image as GL writes it into 8-bit pixels: each component to
// the nearest of 0..255 (red in the lowest byte). A pixel whose alpha comes
// out 0 is blended away entirely, so it is 0 whatever its colour.
#include "GlColor.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace plotra::reference {

inline uint32_t Unorm8(float c) {
  if (!(c > 0.f)) return 0;
  if (c >= 1.f) return 255;
  return static_cast<uint32_t>(std::nearbyint(c * 255.f));
}

inline std::vector<uint32_t> ToRgba8(const std::vector<GlColor>& image) {
  std::vector<uint32_t> out(image.size(), 0u);
  for (size_t i = 0; i < image.size(); ++i) {
    const GlColor& c = image[i];
    const uint32_t a = Unorm8(c.a);
    if (a != 0) out[i] = Unorm8(c.r) | (Unorm8(c.g) << 8) | (Unorm8(c.b) << 16) | (a << 24);
  }
  return out;
}

}  // namespace plotra::reference
