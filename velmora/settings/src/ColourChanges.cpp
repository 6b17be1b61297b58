/*
 * Records which colours were edited, with flags for display entries, for enabled groups by slot,
 * and two shared by all disabled colours.
 */
#include "settings/ColourChanges.h"

namespace velmora {

void ColourChanges::MarkAll() {
  display.fill(true);
  for (auto& group : enabled)
    group.fill(true);
  disabledText = disabledBackground = true;
}

bool ColourChanges::Any() const {
  for (bool d : display)
    if (d)
      return true;
  for (const auto& group : enabled)
    for (bool s : group)
      if (s)
        return true;
  return disabledText || disabledBackground;
}

} // namespace velmora
