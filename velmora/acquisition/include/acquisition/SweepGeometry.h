// Sizes derived from the device after each restart with changed parameters.
#ifndef ACQUISITION_SWEEPGEOMETRY_H
#define ACQUISITION_SWEEPGEOMETRY_H

#include <cstdint>

namespace velmora {

// Samples in one packet of the device; only validPerPacket of them are kept.
constexpr int32_t kPacketSamples = 126;

struct SweepGeometry {
  float windowSeconds = 0.0f;  // one frame, as read back from the device
  int32_t blockSize = 4096;    // samples per channel per block = packetsPerFrame × 126
  int32_t screenPoints = 4096; // frame points covering the 10 screen divisions
  int32_t validPerPacket = 126;
  int32_t frameLength = 4096; // validPerPacket × packetsPerFrame
  int32_t minScreenPoints = 2000;
  int32_t interpFrameLength = 4096; // interpFactor × (frameLength − 1) + 1
  int32_t interpFactor = 1;
  int32_t packetsPerFrame = 0; // known after the first restart
  int32_t centreStart = 0;
  int32_t windowStart = 0;
  int16_t glowGraphs = 10;
  double secondsPerPoint = 0.0; // windowSeconds / frameLength
  int32_t frameCount = 1;       // N: 10 when secondsPerPoint < 2.5e-8, else 1
};

// Below this many seconds per point ten frames are kept and combined.
constexpr double kMultiFrameSecondsPerPoint = 2.5e-8;

} // namespace velmora

#endif
