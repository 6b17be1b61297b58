/*
 * Fills the 50-entry colour table in five bands of ten entries, each band ramping one colour
 * component by a square root.
 */
#include "CGlowPalette.h"

#include <cmath>

namespace plotra {

namespace {
uint32_t S(float t) { return static_cast<uint32_t>(std::sqrt(static_cast<double>(t)) * 255.9); }
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
}  // namespace

void CGlowPalette::Build() {
  if (built_) return;
  // Entry 49 gives b = 4.9, so green is sqrt(0.1) * 255.9, cut to 80, beside full red.
  for (int i = 0; i < kEntries; ++i) {
    const float b = 5.f * static_cast<float>(i) / 50.f;
    uint32_t packed;
    if (b < 1.f) packed = Pack(0, 0, S(b));
    else if (b < 2.f) packed = Pack(0, S(b - 1.f), 255);
    else if (b < 3.f) packed = Pack(0, 255, S(3.f - b));
    else if (b < 4.f) packed = Pack(S(b - 3.f), 255, 0);
    else packed = Pack(255, S(5.f - b), 0);
    entries_[static_cast<size_t>(i)] = packed;
  }
  built_ = true;
}

}  // namespace plotra
