// Raw device codes to screen heights: the signed 16-bit code range spans one
// screen height (ten divisions), with the sign flipped for an inverted channel.
#ifndef ACQUISITION_RAW_CODE_SCALE_H
#define ACQUISITION_RAW_CODE_SCALE_H

#include <cstdint>

namespace velmora {

constexpr double kCodesPerScreen = 65536.0;

// scale[ch] of the sample buffers: 1.0 for the math channel (index 0),
// +-1/65536 for channel 1 and 2 (negative when inverted).
constexpr double ChannelScale(int channelIndex, bool inverted) {
  if (channelIndex == 0) return 1.0;
  return (inverted ? -1.0 : 1.0) / kCodesPerScreen;
}

// One raw code in screen heights.
constexpr double ScaleCode(int16_t code, double scale) { return code * scale; }

}  // namespace velmora

#endif
