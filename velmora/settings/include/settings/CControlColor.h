// The colours of one group of knobs, lists or labels in one state: text and
// background. Serialised as two little-endian int32.
#ifndef SETTINGS_CCONTROLCOLOR_H
#define SETTINGS_CCONTROLCOLOR_H

#include <cstddef>
#include <cstdint>

#include "ui/Rect.h"

namespace velmora {

class CControlColor {
 public:
  static constexpr size_t kSerializedSize = 8;

  CControlColor() = default;
  CControlColor(ui::OleColor t, ui::OleColor b) : text(t), background(b) {}

  // out and in hold at least kSerializedSize bytes.
  void WriteBytes(uint8_t* out) const;
  void ReadBytes(const uint8_t* in);

  bool operator==(const CControlColor& o) const { return text == o.text && background == o.background; }
  bool operator!=(const CControlColor& o) const { return !(*this == o); }

  ui::OleColor text = 0;
  ui::OleColor background = 0;
};

} // namespace velmora

#endif
