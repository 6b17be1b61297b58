// One module record: identity, sample ring, read and write positions and its
// parameter record.
#ifndef ACQUISITION_CDEVICEINFO_H
#define ACQUISITION_CDEVICEINFO_H

#include <cstdint>

#include "acquisition/DeviceParamBlock.h"

namespace velmora {

// The only device type the program probes.
constexpr int32_t kDeviceType = 13;
// Device numbers probed: 0 to 29.
constexpr int32_t kMaxDevices = 30;
// Ring length asked of the library, in samples (channels interleaved).
constexpr int32_t kRingSamples = 0x100000;

struct CDeviceInfo {
  int32_t type = -1; // 13 when the device answered
  int32_t number = -1;
  uint32_t serial = 0xFFFFFFFFu;
  int16_t* ringBuffer = nullptr; // owned by the library
  int32_t ringSize = 0;          // samples
  int32_t readPosition = 0;      // next ring index to read
  int32_t writePosition = 0;     // next display index in roll mode
  int32_t reserved = 0;
  DeviceParamBlock params;

  DeviceParamBlock* paramsPtr() { return &params; }

  // Takes the first six fields (type to readPosition) of o; the positions then
  // start again at 0. The parameter record is left alone.
  void CopyIdentityFrom(const CDeviceInfo& o) {
    type = o.type;
    number = o.number;
    serial = o.serial;
    ringBuffer = o.ringBuffer;
    ringSize = o.ringSize;
    readPosition = 0;
    writePosition = 0;
  }
};

} // namespace velmora

#endif
