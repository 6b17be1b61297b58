// The examination of a settings file that was read whole: two tests reject
// it, the rest bring single values into the ranges of the panel's knobs and
// lists. Each correction is described, so a tool can say what would change.
#ifndef SETTINGS_CHECKSAVES_H
#define SETTINGS_CHECKSAVES_H

#include <array>
#include <string>
#include <vector>

#include "acquisition/ScopeConstants.h"
#include "analysis/CursorReadoutTexts.h"
#include "settings/CGlobalSaves.h"

namespace velmora {

// What the panel allows: knob limits (properties 11 and 10) and list item
// counts (property 14), read from the panel's widgets at start-up.
struct SettingsLimits {
  struct Range {
    float min = 0.0f, max = 0.0f;
  };
  std::array<Range, 3> position; // math, channel 1, channel 2
  Range horizontalPosition, triggerLevel;
  // The four cursors, in divisions: the screen, where the markers can be.
  Range cursor{-kDivisionsPerScreen / 2.0f, kDivisionsPerScreen / 2.0f};
  std::array<int, 3> couplingCount{}, probeCount{}; // index 1 and 2 used
  int mathOperationCount = 0, triggerSourceCount = 0, triggerSlopeCount = 0, triggerModeCount = 0,
      acquisitionModeCount = 0, averagesCount = 0, persistenceCount = 0, interpolationCount = 0;
  int sourceNameCount = static_cast<int>(kMeasureSourceTexts.size());
};

// The limits the panel's widgets get from the program's own tables.
SettingsLimits PanelSettingsLimits();

struct SettingsCheck {
  bool accepted = false;
  std::string rejection;                // why, when not accepted
  std::vector<std::string> corrections; // "field: old → new", in check order
};

SettingsCheck CheckSaves(CGlobalSaves& saves, const SettingsLimits& limits);

} // namespace velmora

#endif
