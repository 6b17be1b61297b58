#include "ui/DialogUnits.h"

#include "ui/UiBackend.h"

namespace ui {

DialogBaseUnits CurrentDialogBaseUnits() {
  UiBackend* b = CurrentBackend();
  return b ? b->BaseUnits() : DialogBaseUnits{};
}

// The framework rounds down: MulDiv would round to nearest, which only moves
// edges by a pixel; truncation keeps neighbouring controls from overlapping.
int DialogUnitsToPixelsX(int du, const DialogBaseUnits& base) {
  return du * base.x / 4;
}

int DialogUnitsToPixelsY(int du, const DialogBaseUnits& base) {
  return du * base.y / 8;
}

Rect DialogRectToPixels(int left, int top, int width, int height, const DialogBaseUnits& base) {
  Rect r;
  r.left = DialogUnitsToPixelsX(left, base);
  r.top = DialogUnitsToPixelsY(top, base);
  r.right = DialogUnitsToPixelsX(left + width, base);
  r.bottom = DialogUnitsToPixelsY(top + height, base);
  return r;
}

} // namespace ui
