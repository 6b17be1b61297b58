// The 1176-byte device parameter record exchanged with the acquisition library.
//
// The record belongs to the library's format: the program edits only the fields
// below and keeps every other byte exactly as the library delivered it. Fields
// are little-endian and read and written byte by byte, never by casting.
#ifndef ACQUISITION_DEVICEPARAMBLOCK_H
#define ACQUISITION_DEVICEPARAMBLOCK_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

class DeviceParamBlock {
 public:
  static constexpr size_t kSize = 1176;

  // Offsets of the fields the program uses.
  static constexpr size_t kInputRange1 = 0x3C;      // f32, volts full scale
  static constexpr size_t kInputRange2 = 0x40;      // f32
  static constexpr size_t kCoupling1 = 0x160;       // u16, 0 DC, 1 AC
  static constexpr size_t kCoupling2 = 0x162;       // u16
  static constexpr size_t kWindowSeconds = 0x174;   // f32, one frame (11.5 divisions)
  static constexpr size_t kTriggerLevel = 0x178;    // i16, device codes
  static constexpr size_t kTriggerSlope = 0x17A;    // u16, 0 rising, 1 falling
  static constexpr size_t kTriggerChannel = 0x17C;  // u16, 1 or 2
  static constexpr size_t kTriggerMode = 0x17E;     // u16, 0 auto, 1 normal
  static constexpr size_t kTriggerDelay = 0x180;    // f32, seconds
  static constexpr size_t kPacketsPerFrame = 0x184; // i32, read only
  static constexpr size_t kAcquisitionMode = 0x188; // u16
  static constexpr size_t kValidPerPacket = 0x18A;  // u16, read only
  static constexpr size_t kAverages = 0x18C;        // u16, 4..64

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  static constexpr size_t size() { return kSize; }
  bool operator==(const DeviceParamBlock& o) const { return bytes_ == o.bytes_; }
  bool operator!=(const DeviceParamBlock& o) const { return !(*this == o); }

  // Little-endian access at any offset inside the block.
  uint16_t U16(size_t offset) const;
  void PutU16(size_t offset, uint16_t v);
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  void PutI16(size_t offset, int16_t v) { PutU16(offset, static_cast<uint16_t>(v)); }
  uint32_t U32(size_t offset) const;
  void PutU32(size_t offset, uint32_t v);
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void PutI32(size_t offset, int32_t v) { PutU32(offset, static_cast<uint32_t>(v)); }
  float F32(size_t offset) const;
  void PutF32(size_t offset, float v);

  // Named fields; ch is 1 or 2.
  float InputRange(int ch) const { return F32(ch == 2 ? kInputRange2 : kInputRange1); }
  void SetInputRange(int ch, float volts) { PutF32(ch == 2 ? kInputRange2 : kInputRange1, volts); }
  uint16_t Coupling(int ch) const { return U16(ch == 2 ? kCoupling2 : kCoupling1); }
  void SetCoupling(int ch, uint16_t v) { PutU16(ch == 2 ? kCoupling2 : kCoupling1, v); }
  float WindowSeconds() const { return F32(kWindowSeconds); }
  void SetWindowSeconds(float s) { PutF32(kWindowSeconds, s); }
  int16_t TriggerLevel() const { return I16(kTriggerLevel); }
  void SetTriggerLevel(int16_t code) { PutI16(kTriggerLevel, code); }
  uint16_t TriggerSlope() const { return U16(kTriggerSlope); }
  void SetTriggerSlope(uint16_t v) { PutU16(kTriggerSlope, v); }
  uint16_t TriggerChannel() const { return U16(kTriggerChannel); }
  void SetTriggerChannel(uint16_t v) { PutU16(kTriggerChannel, v); }
  uint16_t TriggerMode() const { return U16(kTriggerMode); }
  void SetTriggerMode(uint16_t v) { PutU16(kTriggerMode, v); }
  float TriggerDelay() const { return F32(kTriggerDelay); }
  void SetTriggerDelay(float s) { PutF32(kTriggerDelay, s); }
  int32_t PacketsPerFrame() const { return I32(kPacketsPerFrame); }
  uint16_t AcquisitionMode() const { return U16(kAcquisitionMode); }
  void SetAcquisitionMode(uint16_t v) { PutU16(kAcquisitionMode, v); }
  uint16_t ValidPerPacket() const { return U16(kValidPerPacket); }
  uint16_t Averages() const { return U16(kAverages); }
  void SetAverages(uint16_t v) { PutU16(kAverages, v); }

 private:
  std::array<uint8_t, kSize> bytes_{};
};

} // namespace velmora

#endif
