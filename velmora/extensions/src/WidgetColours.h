// The program's own windows draw their widgets in the front panel's colours.
#ifndef EXTENSIONS_WIDGETCOLOURS_H
#define EXTENSIONS_WIDGETCOLOURS_H

#include "panel/PanelColourScheme.h"

namespace velmora {

// Copies the button, list and label colours of the panel's scheme into a
// window's colour record (any record with those seven members).
template <class Colours>
void TakeWidgetColours(const PanelColourScheme& scheme, Colours& c) {
  c.buttonText = scheme.buttons.text;
  c.buttonBackground = scheme.buttons.background;
  c.buttonPressed = scheme.buttons.pressed;
  c.listText = scheme.lists.text;
  c.listBackground = scheme.lists.background;
  c.labelText = scheme.labels.text;
  c.labelBackground = scheme.labels.background;
}

} // namespace velmora

#endif
