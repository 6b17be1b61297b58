// The panel's colour scheme is the settings' COscColor (one type for the
// panel, the colour sheet and the settings file), and the window background.
#ifndef PANEL_PANELCOLOURSCHEME_H
#define PANEL_PANELCOLOURSCHEME_H

#include "settings/COscColor.h"
#include "settings/ColourGroup.h"
#include "settings/ColourPresets.h"

namespace velmora {

using PanelColourScheme = COscColor;

// The background of the main window.
constexpr ui::OleColor kWindowBackground = ui::MakeRgb(80, 80, 80);

} // namespace velmora

#endif
