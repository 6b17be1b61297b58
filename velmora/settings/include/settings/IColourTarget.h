// What the applied colours reach: the graph display and the panel's widget
// groups, and the texts that carry a channel's colour.
#ifndef SETTINGS_ICOLOURTARGET_H
#define SETTINGS_ICOLOURTARGET_H

#include <plotra/DPlotra.h>

#include "settings/ColourGroup.h"
#include "ui/Rect.h"

namespace velmora {

class IColourTarget {
 public:
  virtual ~IColourTarget() = default;
  virtual plotra::_DPlotra& Display() = 0;
  // The channel (0 math, 1, 2) the trigger source takes its level from.
  virtual int TriggerSourceChannel() const = 0;
  // One colour number on the widgets of a group whose enabled state matches.
  virtual void SetGroupColour(ColourGroup group, int number, ui::OleColor colour, bool enabled) = 0;
  // The channel colours changed: the trigger caption, the channels' scale
  // captions and the measurement fields' labels, colours and values again.
  virtual void RefreshChannelTexts() = 0;
};

} // namespace velmora

#endif
