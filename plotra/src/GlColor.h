#pragma once
// A colour as OpenGL takes it: four single-precision components.
#include <plotra/PlotraTypes.h>

#include <cstdint>

namespace plotra {

struct GlColor {
  float r = 0.f;
  float g = 0.f;
  float b = 0.f;
  float a = 0.f;

  bool IsTransparentBlack() const { return r == 0.f && g == 0.f && b == 0.f && a == 0.f; }
  bool operator==(const GlColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const GlColor& o) const { return !(*this == o); }
};

// Property colours: each byte / 255.9, alpha 1; the high byte is ignored.
GlColor ColorFromOle(OLE_COLOR value);
// Each byte rebuilt as the integer part of component x 255.9 (in double), so
// about half of the byte values read back one lower.
OLE_COLOR ColorToOle(const GlColor& color);

}  // namespace plotra
