/*
 * Copies the colours marked as changed from an edited scheme into the kept one and passes each on
 * to the graph display or the panel widgets as it goes. Display entries come first, then the
 * enabled widget colours, then the disabled pair that the groups share. Entries without a mark
 * keep the value scheme already had.
 */
#include "settings/ApplyChangedColours.h"

#include "acquisition/DisplayTextFields.h"

namespace velmora {

void ApplyChangedColours(const COscColor& edited, const ColourChanges& changes, COscColor& scheme,
                         IColourTarget& target) {
  plotra::_DPlotra& display = target.Display();
  // Updates scheme and returns the stored value, so the scheme and the display cannot end up with
  // different colours.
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
  // k serves as both the palette entry and the display's channel number, so these entries must
  // stay consecutive and in channel order.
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
      // A null slot means the group lacks that colour, so a mark set by MarkAll is passed over
      // here.
      ui::OleColor* slot = scheme.Slot(g, true, s);
      if (!slot || !changes.Enabled(g, s))
        continue;
      *slot = *edited.Slot(g, true, s);
      target.SetGroupColour(g, ColourNumber(g, s), *slot, true);
    }

  // The sheet edits one disabled text and one disabled background for every
  // group, in its head-button row.
  if (changes.disabledText)
    scheme.SetDisabledColour(ColourSlot::Text, edited.headButtonsDisabled.text);
  if (changes.disabledBackground)
    scheme.SetDisabledColour(ColourSlot::Background, edited.headButtonsDisabled.background);
  // Must follow both SetDisabledColour calls: the colours sent to the widgets are read from
  // scheme, not from edited.
  for (ColourGroup g : kColourGroups)
    for (ColourSlot s : kColourSlots) {
      const bool changed = s == ColourSlot::Text ? changes.disabledText : changes.disabledBackground;
      if (const ui::OleColor* slot = scheme.Slot(g, false, s); slot && changed)
        target.SetGroupColour(g, ColourNumber(g, s), *slot, false);
    }

  // One redraw covers all the display changes; widget-only changes skip it.
  if (displayChanged)
    display.Refresh();
}

} // namespace velmora
