// The nine colours of the graph display, by entry. Serialised as nine
// little-endian int32 in entry order.
#ifndef SETTINGS_CDISPCOLOR_H
#define SETTINGS_CDISPCOLOR_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/Rect.h"

namespace velmora {

// Display colour entries; 0..2 are also the channel indexes.
enum DisplayColour : int {
  kDispMath = 0,
  kDispChannel1 = 1, // also the first text colour of the display's text fields
  kDispChannel2 = 2,
  kDispMarkerX = 3, // vertical (time) cursors
  kDispMarkerY = 4, // horizontal (level) cursors
  kDispDelay = 5,
  kDispGrid = 6,
  kDispBackground = 7,
  kDispCaptions = 8, // time base, delay and position captions
};
constexpr size_t kDisplayColourCount = 9;

class CDispColor {
 public:
  static constexpr size_t kSerializedSize = 4 * kDisplayColourCount;

  ui::OleColor& operator[](size_t i) { return colours[i]; }
  const ui::OleColor& operator[](size_t i) const { return colours[i]; }

  // out and in hold at least kSerializedSize bytes.
  void WriteBytes(uint8_t* out) const;
  void ReadBytes(const uint8_t* in);

  bool operator==(const CDispColor& o) const { return colours == o.colours; }
  bool operator!=(const CDispColor& o) const { return !(*this == o); }

  std::array<ui::OleColor, kDisplayColourCount> colours{};
};

} // namespace velmora

#endif
