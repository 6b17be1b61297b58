/*
 * A button that shows one colour, resting or pressed, and names it in its tool tip as hexadecimal
 * text.
 */
#include "ui/CColourSwatch.h"

#include <cstdio>

namespace ui {

CColourSwatch::CColourSwatch(CWnd* parent, int id) : CKxbuttonctrl1(parent, id) {}

void CColourSwatch::ShowColour(OleColor colour) {
  SetColour(kColourBackground, colour);
  SetColour(kColourPressed, colour);
}

std::string CColourSwatch::ToolTip() const { return ColourHexText(Colour()); }

std::string ColourHexText(OleColor colour) {
  // Room for the hash sign, six digits and the NUL.
  char text[8];
  // Red is the lowest byte, so 0x1E140A reads #0A141E.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
  return text;
}

} // namespace ui
