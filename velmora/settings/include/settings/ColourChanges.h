// Which colours of the sheet's copy of the scheme the user changed: only those
// reach the panel and the display when the sheet ends with OK.
#ifndef SETTINGS_COLOURCHANGES_H
#define SETTINGS_COLOURCHANGES_H

#include <array>

#include "settings/CDispColor.h"
#include "settings/ColourGroup.h"

namespace velmora {

struct ColourChanges {
  std::array<bool, kDisplayColourCount> display{};
  // The enabled colours of each group, by slot.
  std::array<std::array<bool, kColourSlots.size()>, kColourGroups.size()> enabled{};
  // The one disabled text and the one disabled background colour shared by
  // every group.
  bool disabledText = false;
  bool disabledBackground = false;

  bool& Enabled(ColourGroup g, ColourSlot s) {
    return enabled[static_cast<size_t>(g)][static_cast<size_t>(s)];
  }
  bool Enabled(ColourGroup g, ColourSlot s) const {
    return enabled[static_cast<size_t>(g)][static_cast<size_t>(s)];
  }
  // Every colour of the scheme, as taking a whole built-in scheme does.
  void MarkAll();
  bool Any() const;
};

} // namespace velmora

#endif
