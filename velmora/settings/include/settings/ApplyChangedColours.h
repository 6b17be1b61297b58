// The colour sheet ended with OK: every colour the user changed goes into the
// program's scheme and to the widgets and display parts that show it.
#ifndef SETTINGS_APPLYCHANGEDCOLOURS_H
#define SETTINGS_APPLYCHANGEDCOLOURS_H

#include "settings/COscColor.h"
#include "settings/ColourChanges.h"
#include "settings/IColourTarget.h"

namespace velmora {

// edited is the sheet's copy, changes its flags; colours not flagged stay as
// they are in scheme and on screen. Disabled colours reach only the widgets
// that are disabled now, enabled colours only those enabled now.
void ApplyChangedColours(const COscColor& edited, const ColourChanges& changes, COscColor& scheme,
                         IColourTarget& target);

} // namespace velmora

#endif
