/*
 * Reads and writes 16-bit, 32-bit and float fields at byte offsets in a fixed-size block. Values
 * are assembled byte by byte, low byte first, so the layout depends neither on the host's byte
 * order nor on alignment. The float pair goes through the 32-bit pair and relies on its bounds
 * assert.
 */
#include "acquisition/DeviceParamBlock.h"

#include <cassert>
#include <cstring>

namespace velmora {

uint16_t DeviceParamBlock::U16(size_t offset) const {
  assert(offset + 2 <= kSize);
  return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

void DeviceParamBlock::PutU16(size_t offset, uint16_t v) {
  assert(offset + 2 <= kSize);
  // 0x1234 is stored as 0x34 followed by 0x12.
  bytes_[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t DeviceParamBlock::U32(size_t offset) const {
  assert(offset + 4 <= kSize);
  return static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
}

void DeviceParamBlock::PutU32(size_t offset, uint32_t v) {
  assert(offset + 4 <= kSize);
  for (int i = 0; i < 4; ++i)
    bytes_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

float DeviceParamBlock::F32(size_t offset) const {
  const uint32_t bits = U32(offset);
  float f;
  // Copies the bit pattern instead of converting the number: 1.0f travels as 0x3F800000.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void DeviceParamBlock::PutF32(size_t offset, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(offset, bits);
}

} // namespace velmora
