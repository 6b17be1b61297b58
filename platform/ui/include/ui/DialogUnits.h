// Dialog units: layouts are given in units of the dialog font (a quarter of its
// average character width horizontally, an eighth of its height vertically),
// so a window keeps its proportions whatever font the platform has.
#ifndef UI_DIALOGUNITS_H
#define UI_DIALOGUNITS_H

#include "ui/Rect.h"

namespace ui {

// Average character width and height of the dialog font, in pixels.
struct DialogBaseUnits {
  int x = 6;
  int y = 13;
};

// The current back end's base units (the defaults without a back end).
DialogBaseUnits CurrentDialogBaseUnits();

int DialogUnitsToPixelsX(int du, const DialogBaseUnits& base);
int DialogUnitsToPixelsY(int du, const DialogBaseUnits& base);
// A rectangle given as left, top, width, height in dialog units.
Rect DialogRectToPixels(int left, int top, int width, int height, const DialogBaseUnits& base);

} // namespace ui

#endif
