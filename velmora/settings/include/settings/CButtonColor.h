// The colours of one button group in one state: text, background and the
// background while pressed. Serialised as three little-endian int32.
#ifndef SETTINGS_CBUTTONCOLOR_H
#define SETTINGS_CBUTTONCOLOR_H

#include <cstddef>
#include <cstdint>

#include "ui/Rect.h"

namespace velmora {

class CButtonColor {
 public:
  static constexpr size_t kSerializedSize = 12;

  CButtonColor() = default;
  CButtonColor(ui::OleColor t, ui::OleColor b, ui::OleColor p) : text(t), background(b), pressed(p) {}

  // out and in hold at least kSerializedSize bytes.
  void WriteBytes(uint8_t* out) const;
  void ReadBytes(const uint8_t* in);

  bool operator==(const CButtonColor& o) const {
    return text == o.text && background == o.background && pressed == o.pressed;
  }
  bool operator!=(const CButtonColor& o) const { return !(*this == o); }

  ui::OleColor text = 0;
  ui::OleColor background = 0;
  ui::OleColor pressed = 0;
};

} // namespace velmora

#endif
