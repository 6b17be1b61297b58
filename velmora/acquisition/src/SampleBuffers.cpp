/*
 * Blanks or frees the sample storage. ClearDisplay keeps the buffer sizes, while Release swaps
 * with empty vectors because clear() would keep the capacity.
 */
#include "acquisition/SampleBuffers.h"

#include <algorithm>

namespace velmora {

void SampleBuffers::ClearDisplay() {
  for (auto& d : display)
    std::fill(d.begin(), d.end(), 0.0);
  holdsSamples = false;
  rollFilled = 0;
}

void SampleBuffers::Release() {
  for (auto& d : display)
    std::vector<double>().swap(d);
  for (auto& f : rawFrames)
    Frames().swap(f);
  for (auto& f : interpFrames)
    Frames().swap(f);
  std::vector<float>().swap(exportWaveform);
  frameIndex = 0;
  holdsSamples = false;
  rollFilled = 0;
}

} // namespace velmora
