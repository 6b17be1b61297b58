/*
 * Supplies the built-in colours of the panel, for enabled and disabled widgets of each group and
 * for the display. Both button groups have three colours, the other groups two.
 */
#include "panel/PanelColourScheme.h"

namespace velmora {

PanelColourScheme DefaultColourScheme() {
  using ui::MakeRgb;
  const ui::OleColor greyText = MakeRgb(200, 200, 200);
  const ui::OleColor greyBack = MakeRgb(128, 128, 128);
  PanelColourScheme s;
  s.headButtons = {MakeRgb(128, 255, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)};
  s.headButtonsDisabled = {greyText, greyBack, greyBack};
  s.buttons = {MakeRgb(0, 128, 0), MakeRgb(0, 0, 0), MakeRgb(0, 64, 0)};
  s.buttonsDisabled = {greyText, greyBack, greyBack};
  s.knobs = {MakeRgb(218, 165, 32), MakeRgb(0, 0, 0)};
  s.knobsDisabled = {greyText, greyBack};
  s.lists = {MakeRgb(0, 128, 0), MakeRgb(0, 0, 0)};
  s.listsDisabled = {greyText, greyBack};
  s.labels = {MakeRgb(255, 255, 0), MakeRgb(0, 0, 0)};
  s.labelsDisabled = {greyText, greyBack};
  // ApplyColours picks entries by the kDisp constants, so the order here must agree with them.
  s.display = {MakeRgb(255, 0, 0),     MakeRgb(240, 230, 140), MakeRgb(135, 206, 250),
               MakeRgb(255, 0, 0),     MakeRgb(0, 0, 255),     MakeRgb(240, 230, 140),
               MakeRgb(105, 105, 105), MakeRgb(0, 0, 0),       MakeRgb(255, 255, 255)};
  return s;
}

} // namespace velmora
