// A small panel button that shows a colour (its colour number 2) and names it
// in its tool tip as #RRGGBB. Clicking it asks its handler to choose a new one.
#ifndef UI_CCOLOURSWATCH_H
#define UI_CCOLOURSWATCH_H

#include <string>

#include "ui/CKxbuttonctrl1.h"

namespace ui {

class CColourSwatch : public CKxbuttonctrl1 {
 public:
  explicit CColourSwatch(CWnd* parent = nullptr, int id = 0);

  OleColor Colour() const { return GetColour(kColourBackground); }
  // The colour shown, also while pressed.
  void ShowColour(OleColor colour);
  // "#RRGGBB" of the colour shown.
  std::string ToolTip() const;
};

// "#RRGGBB" of a 0x00BBGGRR colour.
std::string ColourHexText(OleColor colour);

} // namespace ui

#endif
