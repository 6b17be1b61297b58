// The colours of the panel widgets and of the display, with their defaults.
// Colours are 0x00BBGGRR. The settings file and the colour sheet arrive later;
// until then every start uses the defaults.
#ifndef PANEL_PANELCOLOURSCHEME_H
#define PANEL_PANELCOLOURSCHEME_H

#include <array>

#include "ui/Rect.h"

namespace velmora {

struct ButtonColours {
  ui::OleColor text, background, pressed;
};
struct ControlColours {
  ui::OleColor text, background;
};

// Widget groups that share colours.
enum class ColourGroup { HeadButtons, Buttons, Knobs, Lists, Labels };

// Display colour entries.
enum DisplayColour : int {
  kDispMath = 0,
  kDispChannel1 = 1,
  kDispChannel2 = 2,
  kDispMarkerX = 3,
  kDispMarkerY = 4,
  kDispDelay = 5,
  kDispGrid = 6,
  kDispBackground = 7,
  kDispCaptions = 8,
};

struct PanelColourScheme {
  ButtonColours headButtons, headButtonsDisabled;
  ButtonColours buttons, buttonsDisabled;
  ControlColours knobs, knobsDisabled;
  ControlColours lists, listsDisabled;
  ControlColours labels, labelsDisabled;
  std::array<ui::OleColor, 9> display;
};

PanelColourScheme DefaultColourScheme();

// The background of the main window.
constexpr ui::OleColor kWindowBackground = ui::MakeRgb(80, 80, 80);

} // namespace velmora

#endif
