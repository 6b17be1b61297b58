// The 1176-byte module parameter record, read and written field by field in
// little-endian order (never by casting into the buffer).
#ifndef KXADC_PARAM_RECORD_H
#define KXADC_PARAM_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "kxadc/kxadc.h"

namespace kxsim {

namespace offsets {
constexpr size_t kType = 0x00;            // i32, 13 (our own header, not read by callers)
constexpr size_t kNumber = 0x04;          // i32
constexpr size_t kSerial = 0x08;          // u32
constexpr size_t kRange1 = 0x3C;          // f32 volts full scale
constexpr size_t kRange2 = 0x40;
constexpr size_t kCoupling1 = 0x160;      // u16 0 DC, 1 AC
constexpr size_t kCoupling2 = 0x162;
constexpr size_t kWindow = 0x174;         // f32 seconds per frame
constexpr size_t kTriggerLevel = 0x178;   // i16 code
constexpr size_t kTriggerSlope = 0x17A;   // u16 0 rising, 1 falling
constexpr size_t kTriggerSource = 0x17C;  // u16 channel 1 or 2
constexpr size_t kTriggerMode = 0x17E;    // u16 0 auto, 1 normal
constexpr size_t kDelay = 0x180;          // f32 seconds
constexpr size_t kPacketsPerFrame = 0x184;// i32
constexpr size_t kAcquisitionMode = 0x188;// u16 0 average, 1 peak, 2 sample
constexpr size_t kValidPerPacket = 0x18A; // u16
constexpr size_t kAverages = 0x18C;       // u16
}  // namespace offsets

class ParamRecord {
 public:
  static constexpr size_t kSize = KXADC_PARAM_BLOCK_SIZE;

  ParamRecord();

  // The record a freshly configured module reports.
  static ParamRecord Defaults(int number, uint32_t serial);

  void CopyFrom(const void* src);
  void CopyTo(void* dst) const;

  uint16_t U16(size_t offset) const;
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const;
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  float F32(size_t offset) const;

  void SetU16(size_t offset, uint16_t v);
  void SetI16(size_t offset, int16_t v) { SetU16(offset, static_cast<uint16_t>(v)); }
  void SetU32(size_t offset, uint32_t v);
  void SetI32(size_t offset, int32_t v) { SetU32(offset, static_cast<uint32_t>(v)); }
  void SetF32(size_t offset, float v);

 private:
  std::array<uint8_t, kSize> bytes_{};
};

}  // namespace kxsim

#endif
