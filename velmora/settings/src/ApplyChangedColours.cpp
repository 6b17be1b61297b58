#include "settings/ApplyChangedColours.h"

#include "acquisition/DisplayTextFields.h"

namespace velmora {

void ApplyChangedColours(const COscColor& edited, const ColourChanges& changes, COscColor& scheme,
                         IColourTarget& target) {
  plotra::_DPlotra& display = target.Display();
  auto take = [&](int entry) {
    scheme.display[static_cast<size_t>(entry)] = edited.display[static_cast<size_t>(entry)];
    return scheme.display[static_cast<size_t>(entry)];
  };
  bool displayChanged = false;

  if (changes.display[kDispGrid])
    display.put_ClrGrid(take(kDispGrid));
  if (changes.display[kDispBackground])
    display.put_ClrBgr(take(kDispBackground));

  bool channelChanged = false;
  for (int k = kDispMath; k <= kDispChannel2; ++k)
    if (changes.display[static_cast<size_t>(k)]) {
      display.SetChannelColor(k, take(k));
      channelChanged = true;
    }
  if (channelChanged) {
    // The level marker wears its source's colour as the display holds it.
    display.put_ClrSynchLevel(display.GetChannelColor(target.TriggerSourceChannel()));
    target.RefreshChannelTexts();
  }

  if (changes.display[kDispMarkerX])
    display.put_ClrMarkerX(take(kDispMarkerX));
  if (changes.display[kDispMarkerY])
    display.put_ClrMarkerY(take(kDispMarkerY));
  if (changes.display[kDispDelay])
    display.put_ClrDelay(take(kDispDelay));
  // The sheet has no swatch for the captions; a built-in scheme brings one.
  if (changes.display[kDispCaptions]) {
    const ui::OleColor c = take(kDispCaptions);
    display.SetTextFieldTxtColor(kTimebaseCaptionField, c);
    display.SetTextFieldTxtColor(kDelayCaptionFieldIndex, c);
  }
  for (bool d : changes.display)
    displayChanged = displayChanged || d;

  for (ColourGroup g : kColourGroups)
    for (ColourSlot s : kColourSlots) {
      ui::OleColor* slot = scheme.Slot(g, true, s);
      if (!slot || !changes.Enabled(g, s))
        continue;
      *slot = *edited.Slot(g, true, s);
      target.SetGroupColour(g, ColourNumber(g, s), *slot, true);
    }

  // One disabled text and one disabled background colour for every group,
  // as the sheet edits them (its head-button row); the buttons' pressed slot
  // follows the background.
  const ui::OleColor disabledText = edited.headButtonsDisabled.text;
  const ui::OleColor disabledBackground = edited.headButtonsDisabled.background;
  for (ColourGroup g : kColourGroups) {
    if (changes.disabledText) {
      *scheme.Slot(g, false, ColourSlot::Text) = disabledText;
      target.SetGroupColour(g, ColourNumber(g, ColourSlot::Text), disabledText, false);
    }
    if (changes.disabledBackground)
      for (ColourSlot s : {ColourSlot::Background, ColourSlot::Pressed})
        if (ui::OleColor* slot = scheme.Slot(g, false, s)) {
          *slot = disabledBackground;
          target.SetGroupColour(g, ColourNumber(g, s), disabledBackground, false);
        }
  }

  if (displayChanged)
    display.Refresh();
}

} // namespace velmora
