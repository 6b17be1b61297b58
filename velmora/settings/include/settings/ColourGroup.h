// The five groups of panel widgets that share colours, the colour slots of a
// group, and which widget colour number each slot goes to.
#ifndef SETTINGS_COLOURGROUP_H
#define SETTINGS_COLOURGROUP_H

#include <array>

#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxindicatorctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"

namespace velmora {

// Head buttons top the panel columns; knobs are the numeric input fields,
// lists the selection fields and labels the text displays.
enum class ColourGroup { HeadButtons, Buttons, Knobs, Lists, Labels };
constexpr std::array<ColourGroup, 5> kColourGroups = {
    ColourGroup::HeadButtons, ColourGroup::Buttons, ColourGroup::Knobs, ColourGroup::Lists,
    ColourGroup::Labels};

// Only the two button groups have a pressed colour.
enum class ColourSlot { Text, Background, Pressed };
constexpr std::array<ColourSlot, 3> kColourSlots = {ColourSlot::Text, ColourSlot::Background,
                                                    ColourSlot::Pressed};

constexpr bool IsButtonGroup(ColourGroup g) {
  return g == ColourGroup::HeadButtons || g == ColourGroup::Buttons;
}

// The widget's colour number for a slot of its group; 0 where the group has no
// such slot.
constexpr int ColourNumber(ColourGroup g, ColourSlot s) {
  switch (g) {
  case ColourGroup::HeadButtons:
  case ColourGroup::Buttons:
    return s == ColourSlot::Text         ? ui::CKxbuttonctrl1::kColourText
           : s == ColourSlot::Background ? ui::CKxbuttonctrl1::kColourBackground
                                         : ui::CKxbuttonctrl1::kColourPressed;
  case ColourGroup::Knobs:
    return s == ColourSlot::Text         ? ui::CKxindicatorctrl1::kColourText
           : s == ColourSlot::Background ? ui::CKxindicatorctrl1::kColourBackground
                                         : 0;
  case ColourGroup::Lists:
    return s == ColourSlot::Text         ? ui::CKxregulatorctrl1::kColourText
           : s == ColourSlot::Background ? ui::CKxregulatorctrl1::kColourBackground
                                         : 0;
  case ColourGroup::Labels:
    return s == ColourSlot::Text         ? ui::CTextdispctrl1::kColourText
           : s == ColourSlot::Background ? ui::CTextdispctrl1::kColourBackground
                                         : 0;
  }
  return 0;
}

} // namespace velmora

#endif
