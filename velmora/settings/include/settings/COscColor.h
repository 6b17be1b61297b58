// The colour scheme of the front panel and the display: 33 colours, 0x00BBGGRR.
//
// Members in file order: the enabled and disabled colours of the head buttons
// and of the other buttons, then those of the knobs, the lists and the labels,
// then the display's nine. Its serialised form is those members in that order,
// 132 bytes of little-endian int32, which the settings file carries as is.
#ifndef SETTINGS_COSCCOLOR_H
#define SETTINGS_COSCCOLOR_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/CButtonColor.h"
#include "settings/CControlColor.h"
#include "settings/CDispColor.h"
#include "settings/ColourGroup.h"

namespace velmora {

class COscColor {
 public:
  static constexpr size_t kSerializedSize =
      4 * CButtonColor::kSerializedSize + 6 * CControlColor::kSerializedSize + CDispColor::kSerializedSize;
  using Bytes = std::array<uint8_t, kSerializedSize>;

  // The built-in scheme: green on black panel, black display.
  void SetDefaultColours();

  // out holds at least kSerializedSize bytes.
  void WriteBytes(uint8_t* out) const;
  Bytes ToBytes() const;
  // Takes the first kSerializedSize bytes; with fewer the scheme stays as it
  // was and the answer is false.
  bool ReadBytes(const uint8_t* in, size_t size);

  // A group's colour in a slot, enabled or disabled; null for the pressed slot
  // of knobs, lists and labels.
  ui::OleColor* Slot(ColourGroup g, bool enabled, ColourSlot s);
  const ui::OleColor* Slot(ColourGroup g, bool enabled, ColourSlot s) const;
  // The disabled colours as the sheet edits them: one text (slot Text) or one
  // background (slot Background) for every group, the buttons' pressed slot
  // following the background.
  void SetDisabledColour(ColourSlot s, ui::OleColor colour);

  bool operator==(const COscColor& o) const;
  bool operator!=(const COscColor& o) const { return !(*this == o); }

  CButtonColor headButtons, headButtonsDisabled;
  CButtonColor buttons, buttonsDisabled;
  CControlColor knobs, knobsDisabled;   // input fields
  CControlColor lists, listsDisabled;   // selection fields
  CControlColor labels, labelsDisabled; // text displays
  CDispColor display;
};

static_assert(COscColor::kSerializedSize == 132, "the settings file's colour section");

} // namespace velmora

#endif
