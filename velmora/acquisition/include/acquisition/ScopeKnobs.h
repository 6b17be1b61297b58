// The panel knobs the display side reads and writes: the three channel
// positions (math, 1, 2), the trigger level and the horizontal position. The
// main window owns them; a missing knob (null) leaves values unrounded and
// counts as two decimals.
#ifndef ACQUISITION_SCOPEKNOBS_H
#define ACQUISITION_SCOPEKNOBS_H

#include <array>

#include "acquisition/ChannelIndex.h"
#include "ui/CKxindicatorctrl1.h"

namespace velmora {

struct ScopeKnobs {
  std::array<ui::CKxindicatorctrl1*, kChannelCount> position{};
  ui::CKxindicatorctrl1* level = nullptr;
  ui::CKxindicatorctrl1* horizontal = nullptr;
};

// Decimals a knob shows (its property 15).
int KnobDecimals(const ui::CKxindicatorctrl1* knob);
// Writes v into the knob and returns what it holds (clamped and rounded).
float WriteKnob(ui::CKxindicatorctrl1* knob, double v);

}  // namespace velmora

#endif
