// DriverConfig: process-wide constants, fixed at start.
#pragma once

#include <cstdint>

namespace lanx {

// Defaults copied into the Driver at start; familyCode is passed on to build the names of the
// shared objects.
struct DriverConfig {
  const char* familyCode = "5716";
  int dataPortOffset = 1;
  int dacPortOffset = 2;
  int adcMinPackets = 64;
  int dacMinBlocks = 2;
  int adcWordsPerPacketMax = 504;
  int dacWordsPerBlockMax = 512;
  uint32_t adcRingSize = 1048576;
  uint32_t dacRingSize = 1048576;
};

constexpr int kDeviceCount = 138;
constexpr int kDefaultTimeoutMs = 10000;
// Added to a caller's limited wait: 10000 ms gives up after 11000 ms.
constexpr int kCompletionGraceMs = 1000;

}  // namespace lanx
