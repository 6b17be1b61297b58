// The built-in schemes the colour sheet offers to start from.
#ifndef SETTINGS_COLOURPRESETS_H
#define SETTINGS_COLOURPRESETS_H

#include "settings/COscColor.h"

namespace velmora {

// The scheme a first start has.
COscColor DefaultColourScheme();
// For printed pages and bright rooms: white display with a dark grid, dark
// traces and captions that stand apart, and a light panel.
COscColor LightPrintColourScheme();

} // namespace velmora

#endif
