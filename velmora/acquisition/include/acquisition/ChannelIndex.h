// Channel numbering shared by every part of the oscilloscope: 0 is the math
// channel, 1 and 2 the inputs. Per-channel arrays always have three elements.
#ifndef ACQUISITION_CHANNELINDEX_H
#define ACQUISITION_CHANNELINDEX_H

#include <array>

namespace velmora {

enum ChannelIndex : int {
  kMathChannel = 0,
  kChannel1 = 1,
  kChannel2 = 2,
};

constexpr int kChannelCount = 3;

// One-letter labels on the display, in index order.
inline constexpr std::array<const char*, kChannelCount> kChannelLabels = {"M", "1", "2"};
// The math channel in composed texts.
inline constexpr const char* kMathChannelName = "Мат.";
// Prefix of an input channel in scale captions ("К1", "К2").
inline constexpr const char* kInputChannelPrefix = "К";

inline bool IsInputChannel(int ch) {
  return ch == kChannel1 || ch == kChannel2;
}

} // namespace velmora

#endif
