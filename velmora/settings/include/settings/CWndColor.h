// One window colour, serialised as one little-endian int32. Kept beside the
// scheme's classes; the scheme itself does not hold one.
#ifndef SETTINGS_CWNDCOLOR_H
#define SETTINGS_CWNDCOLOR_H

#include <cstddef>
#include <cstdint>

#include "ui/Rect.h"

namespace velmora {

class CWndColor {
 public:
  static constexpr size_t kSerializedSize = 4;

  CWndColor() = default;
  explicit CWndColor(ui::OleColor c) : colour(c) {}

  void WriteBytes(uint8_t* out) const;
  void ReadBytes(const uint8_t* in);

  bool operator==(const CWndColor& o) const { return colour == o.colour; }

  ui::OleColor colour = 0;
};

} // namespace velmora

#endif
