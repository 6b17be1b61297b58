/*
 * Converts between packed colours, red in the lowest byte, and float components.
 */
#include "GlColor.h"

namespace plotra {

namespace {
float Component(OLE_COLOR value, int shift) {
  return static_cast<float>(static_cast<double>((value >> shift) & 0xFFu) / 255.9);
}
uint32_t Byte(float component) {
  const double v = static_cast<double>(component) * 255.9;
  // Written as a negated comparison so that NaN also gives 0 instead of reaching the cast below.
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint32_t>(v);
}
}  // namespace

GlColor ColorFromOle(OLE_COLOR value) {
  return GlColor{Component(value, 0), Component(value, 8), Component(value, 16), 1.f};
}

OLE_COLOR ColorToOle(const GlColor& c) { return Byte(c.r) | (Byte(c.g) << 8) | (Byte(c.b) << 16); }

}  // namespace plotra
