// The colours of the scheme the display set-up and the captions use: the three
// channel traces (entries 0 math, 1, 2) and the caption text fields (entry 8).
// The colour scheme implements this; until it is loaded the defaults serve.
#ifndef ACQUISITION_DISPLAYCOLOURS_H
#define ACQUISITION_DISPLAYCOLOURS_H

#include <array>

#include <plotra/PlotraTypes.h>

#include "acquisition/ChannelIndex.h"

namespace velmora {

class IDisplayColours {
 public:
  virtual ~IDisplayColours() = default;
  // Trace colour of channel k (0 math, 1, 2).
  virtual plotra::OLE_COLOR ChannelColour(int k) const = 0;
  // Text colour of the time-base, delay and position captions.
  virtual plotra::OLE_COLOR CaptionColour() const = 0;
};

// Plain values, starting at the scheme's defaults.
struct DisplayColours final : IDisplayColours {
  std::array<plotra::OLE_COLOR, kChannelCount> channel = {
      plotra::MakeOleColor(255, 0, 0), plotra::MakeOleColor(240, 230, 140),
      plotra::MakeOleColor(135, 206, 250)};
  plotra::OLE_COLOR caption = plotra::MakeOleColor(255, 255, 255);

  plotra::OLE_COLOR ChannelColour(int k) const override {
    return k >= 0 && k < kChannelCount ? channel[k] : caption;
  }
  plotra::OLE_COLOR CaptionColour() const override { return caption; }
};

}  // namespace velmora

#endif
