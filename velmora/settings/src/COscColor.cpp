/*
 * Turns a full colour scheme into a fixed run of bytes and back, and finds a single colour by
 * group, enabled state and slot. The slot lookup also serves SetDisabledColour, which spreads one
 * colour over all the disabled groups.
 */
#include "settings/COscColor.h"

#include "settings/ColourPresets.h"

namespace velmora {

void COscColor::SetDefaultColours() { *this = DefaultColourScheme(); }

void COscColor::WriteBytes(uint8_t* out) const {
  // The order of these lists is the byte layout: knobs starts after four button records, at 4 *
  // CButtonColor::kSerializedSize. ReadBytes must walk the same order.
  for (const CButtonColor* b : {&headButtons, &headButtonsDisabled, &buttons, &buttonsDisabled}) {
    b->WriteBytes(out);
    out += CButtonColor::kSerializedSize;
  }
  for (const CControlColor* c : {&knobs, &knobsDisabled, &lists, &listsDisabled, &labels, &labelsDisabled}) {
    c->WriteBytes(out);
    out += CControlColor::kSerializedSize;
  }
  display.WriteBytes(out);
}

COscColor::Bytes COscColor::ToBytes() const {
  Bytes bytes{};
  WriteBytes(bytes.data());
  return bytes;
}

bool COscColor::ReadBytes(const uint8_t* in, size_t size) {
  // Tested before any field is touched, so a null or short buffer leaves the scheme as it was.
  // Bytes beyond kSerializedSize are ignored.
  if (!in || size < kSerializedSize)
    return false;
  for (CButtonColor* b : {&headButtons, &headButtonsDisabled, &buttons, &buttonsDisabled}) {
    b->ReadBytes(in);
    in += CButtonColor::kSerializedSize;
  }
  for (CControlColor* c : {&knobs, &knobsDisabled, &lists, &listsDisabled, &labels, &labelsDisabled}) {
    c->ReadBytes(in);
    in += CControlColor::kSerializedSize;
  }
  display.ReadBytes(in);
  return true;
}

// Returns null when the pressed slot is asked of a group that has only text and background, so
// callers that may pass such a pair must test the result.
const ui::OleColor* COscColor::Slot(ColourGroup g, bool enabled, ColourSlot s) const {
  if (IsButtonGroup(g)) {
    const CButtonColor& b = g == ColourGroup::HeadButtons ? (enabled ? headButtons : headButtonsDisabled)
                                                          : (enabled ? buttons : buttonsDisabled);
    return s == ColourSlot::Text ? &b.text : s == ColourSlot::Background ? &b.background : &b.pressed;
  }
  const CControlColor& c = g == ColourGroup::Knobs  ? (enabled ? knobs : knobsDisabled)
                           : g == ColourGroup::Lists ? (enabled ? lists : listsDisabled)
                                                     : (enabled ? labels : labelsDisabled);
  return s == ColourSlot::Text ? &c.text : s == ColourSlot::Background ? &c.background : nullptr;
}

ui::OleColor* COscColor::Slot(ColourGroup g, bool enabled, ColourSlot s) {
  // The const overload does the lookup; const can be dropped again because this object was reached
  // as non-const.
  return const_cast<ui::OleColor*>(static_cast<const COscColor&>(*this).Slot(g, enabled, s));
}

void COscColor::SetDisabledColour(ColourSlot s, ui::OleColor colour) {
  for (ColourGroup g : kColourGroups) {
    if (s == ColourSlot::Text) {
      *Slot(g, false, ColourSlot::Text) = colour;
    } else {
      // Buttons have no separate disabled pressed colour to choose, so it takes the background
      // colour; the null test skips groups without that slot.
      for (ColourSlot slot : {ColourSlot::Background, ColourSlot::Pressed})
        if (ui::OleColor* c = Slot(g, false, slot))
          *c = colour;
    }
  }
}

bool COscColor::operator==(const COscColor& o) const {
  return headButtons == o.headButtons && headButtonsDisabled == o.headButtonsDisabled &&
         buttons == o.buttons && buttonsDisabled == o.buttonsDisabled && knobs == o.knobs &&
         knobsDisabled == o.knobsDisabled && lists == o.lists && listsDisabled == o.listsDisabled &&
         labels == o.labels && labelsDisabled == o.labelsDisabled && display == o.display;
}

} // namespace velmora
