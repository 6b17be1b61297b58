// What the spectrum window keeps between runs: which channel graphs are shown,
// the weighting window and the state block of each graph (index 0, the math
// channel, has a graph state slot but no graph).
#ifndef ANALYSIS_FREQUENCYWINDOWSAVES_H
#define ANALYSIS_FREQUENCYWINDOWSAVES_H

#include <array>
#include <cstdint>

#include "acquisition/ChannelIndex.h"
#include "ui/CGridgl.h"

namespace velmora {

class CSpectrSaves {
 public:
  std::array<int32_t, kChannelCount> shown = {0, 1, 0};
  int32_t windowIndex = 0;
  std::array<ui::CGridgl::StateBlock, kChannelCount> graphStates{};
};

} // namespace velmora

#endif
