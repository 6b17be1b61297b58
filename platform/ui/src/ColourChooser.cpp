/*
 * Passes a colour request to the current back end, or returns a default answer without one.
 */
#include "ui/ColourChooser.h"

#include "ui/UiBackend.h"

namespace ui {

ColourChooserAnswer ChooseColour(CWnd* owner, const ColourChooserRequest& request) {
  UiBackend* b = CurrentBackend();
  return b ? b->ShowColourChooser(owner, request) : ColourChooserAnswer{};
}

} // namespace ui
