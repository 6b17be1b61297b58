#include "settings/ColourPresets.h"

namespace velmora {

using ui::MakeRgb;

COscColor DefaultColourScheme() {
  COscColor s;
  s.headButtons = {MakeRgb(128, 255, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)};
  s.buttons = {MakeRgb(0, 128, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)};
  s.knobs = {MakeRgb(218, 165, 32), MakeRgb(0, 0, 0)};
  s.lists = {MakeRgb(0, 128, 0), MakeRgb(0, 0, 0)};
  s.labels = {MakeRgb(255, 255, 0), MakeRgb(0, 0, 0)};
  s.SetDisabledColour(ColourSlot::Text, MakeRgb(200, 200, 200));
  s.SetDisabledColour(ColourSlot::Background, MakeRgb(128, 128, 128));
  s.display.colours = {MakeRgb(255, 0, 0),     MakeRgb(240, 230, 140), MakeRgb(135, 206, 250),
                       MakeRgb(255, 0, 0),     MakeRgb(0, 0, 255),     MakeRgb(240, 230, 140),
                       MakeRgb(105, 105, 105), MakeRgb(0, 0, 0),       MakeRgb(255, 255, 255)};
  return s;
}

COscColor LightPrintColourScheme() {
  COscColor s;
  s.headButtons = {MakeRgb(0, 0, 128), MakeRgb(235, 235, 235), MakeRgb(190, 205, 235)};
  s.buttons = {MakeRgb(0, 0, 0), MakeRgb(245, 245, 245), MakeRgb(200, 220, 200)};
  s.knobs = {MakeRgb(128, 64, 0), MakeRgb(255, 255, 255)};
  s.lists = {MakeRgb(0, 90, 0), MakeRgb(255, 255, 255)};
  s.labels = {MakeRgb(0, 0, 0), MakeRgb(215, 215, 215)};
  // Disabled widgets fade into the light panel but stay readable.
  s.SetDisabledColour(ColourSlot::Text, MakeRgb(150, 150, 150));
  s.SetDisabledColour(ColourSlot::Background, MakeRgb(228, 228, 228));
  // Traces, cursors and the delay marker each in a hue of their own, dark
  // enough to read on white and apart in a grey print.
  s.display.colours = {MakeRgb(190, 0, 0),   MakeRgb(0, 0, 200),    MakeRgb(0, 120, 0),
                       MakeRgb(150, 0, 150), MakeRgb(0, 120, 140),  MakeRgb(140, 70, 0),
                       MakeRgb(90, 90, 90),  MakeRgb(255, 255, 255), MakeRgb(0, 0, 0)};
  return s;
}

} // namespace velmora
