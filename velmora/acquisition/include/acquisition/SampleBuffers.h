// The program-wide sample buffers, frames and per-channel scale factors.
// Samples are doubles in screen heights (device code / 65536).
#ifndef ACQUISITION_SAMPLEBUFFERS_H
#define ACQUISITION_SAMPLEBUFFERS_H

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/ChannelIndex.h"

namespace velmora {

constexpr double kCodeScale = 1.0 / 65536.0;
constexpr int kExportValueCount = 5;

// Scale of a raw code of an input channel; inverted channels flip the sign.
inline double ChannelScale(bool inverted) {
  return inverted ? -kCodeScale : kCodeScale;
}

struct SampleBuffers {
  using Frames = std::vector<std::vector<double>>;

  std::array<std::vector<double>, kChannelCount> display; // interpFrameLength each
  std::array<Frames, kChannelCount> rawFrames;            // N × frameLength (channels 1, 2)
  std::array<Frames, kChannelCount> interpFrames;         // N × interpFrameLength (channels 1, 2)
  std::array<double, kChannelCount> scale = {1.0, kCodeScale, kCodeScale};
  int32_t frameIndex = 0; // frame that the next block fills, 0..N−1
  std::array<float, kExportValueCount> exportValues{};
  std::vector<float> exportWaveform; // 2 × screenPoints in remote mode

  // Whether a block has reached the display buffers since they were last
  // cleared (a restart, an inversion): until then they hold no signal, and a
  // reading of them would pass zeros off as a 0 V input.
  bool holdsSamples = false;
  // Roll mode: the display buffers are rings, written up to rollEnd
  // (exclusive); the newest rollFilled points of each hold samples.
  bool rolling = false;
  int32_t rollEnd = 0;
  int32_t rollFilled = 0;

  // Zeros in every display buffer, lengths kept; no samples held.
  void ClearDisplay();
  // Frees every buffer and frame (at exit).
  void Release();
};

} // namespace velmora

#endif
