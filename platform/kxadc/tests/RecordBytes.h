// Little-endian field access on a raw parameter record, written independently of
// the library's own helpers so the tests check the byte layout itself.
#ifndef KXADC_TESTS_RECORD_BYTES_H
#define KXADC_TESTS_RECORD_BYTES_H

#include <array>
#include <cstdint>
#include <cstring>

#include "kxadc/kxadc.h"

namespace kxtest {

using Record = std::array<uint8_t, KXADC_PARAM_BLOCK_SIZE>;

// Builds the value from bytes with shifts, so the result does not depend on host byte order: 78 56
// 34 12 reads as 0x12345678. The top byte is widened to uint32_t first, because as an int a byte
// of 0x80 or more would be shifted into the sign bit. Nothing checks the offset; o + 3 must lie
// inside the record.
inline uint32_t U32(const Record& r, size_t o) {
  return r[o] | (r[o + 1] << 8) | (r[o + 2] << 16) | (static_cast<uint32_t>(r[o + 3]) << 24);
}
inline int32_t I32(const Record& r, size_t o) { return static_cast<int32_t>(U32(r, o)); }
inline uint16_t U16(const Record& r, size_t o) { return static_cast<uint16_t>(r[o] | (r[o + 1] << 8)); }
inline int16_t I16(const Record& r, size_t o) { return static_cast<int16_t>(U16(r, o)); }
// Copies the bit pattern with memcpy, since casting the pointer would break aliasing rules and
// might read at an unaligned address.
inline float F32(const Record& r, size_t o) {
  uint32_t bits = U32(r, o);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline void SetU32(Record& r, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void SetI32(Record& r, size_t o, int32_t v) { SetU32(r, o, static_cast<uint32_t>(v)); }
inline void SetU16(Record& r, size_t o, uint16_t v) {
  r[o] = static_cast<uint8_t>(v);
  r[o + 1] = static_cast<uint8_t>(v >> 8);
}
inline void SetI16(Record& r, size_t o, int16_t v) { SetU16(r, o, static_cast<uint16_t>(v)); }
inline void SetF32(Record& r, size_t o, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  SetU32(r, o, bits);
}

// Byte offsets into the record. They carry no type, so the caller must choose the accessor of the
// right width.
constexpr size_t kRange1 = 0x3C, kRange2 = 0x40, kCoupling1 = 0x160, kCoupling2 = 0x162,
                 kWindow = 0x174, kLevel = 0x178, kSlope = 0x17A, kSource = 0x17C,
                 kTrigMode = 0x17E, kDelay = 0x180, kPackets = 0x184, kAcqMode = 0x188,
                 kValid = 0x18A, kAverages = 0x18C;

}  // namespace kxtest

#endif
