/*
 * Stores the record as raw bytes and builds each number from them by shifts, so the layout does
 * not depend on the host's byte order. Floats travel through the 32-bit accessors as bit patterns.
 * Offsets are not checked, so a field must end within kSize.
 */
#include "ParamRecord.h"

#include <cstring>

namespace kxsim {

ParamRecord::ParamRecord() = default;

// Fields not set here stay zero, since the byte array starts zeroed.
ParamRecord ParamRecord::Defaults(int number, uint32_t serial) {
  ParamRecord r;
  r.SetI32(offsets::kType, 13);
  r.SetI32(offsets::kNumber, number);
  r.SetU32(offsets::kSerial, serial);
  r.SetF32(offsets::kRange1, 4.0f);
  r.SetF32(offsets::kRange2, 4.0f);
  r.SetU16(offsets::kCoupling1, 0);
  r.SetU16(offsets::kCoupling2, 0);
  r.SetF32(offsets::kWindow, 2.875e-3f);  // 0.25 ms per division over 11.5 divisions
  r.SetI16(offsets::kTriggerLevel, 0);
  r.SetU16(offsets::kTriggerSlope, 0);
  r.SetU16(offsets::kTriggerSource, 1);
  r.SetU16(offsets::kTriggerMode, 0);
  r.SetF32(offsets::kDelay, 0.0f);
  // Agrees with ChooseGeometry: 2.875 ms at the top rate would be 287500 samples, so the layout is
  // capped at 64 × 126 = 8064.
  r.SetI32(offsets::kPacketsPerFrame, 64);
  r.SetU16(offsets::kAcquisitionMode, 2);
  r.SetU16(offsets::kValidPerPacket, 126);
  r.SetU16(offsets::kAverages, 4);
  return r;
}

void ParamRecord::CopyFrom(const void* src) { std::memcpy(bytes_.data(), src, kSize); }
void ParamRecord::CopyTo(void* dst) const { std::memcpy(dst, bytes_.data(), kSize); }

uint16_t ParamRecord::U16(size_t o) const {
  return static_cast<uint16_t>(bytes_[o] | (bytes_[o + 1] << 8));
}

// Widening before the shift keeps a high top byte out of the sign bit of an int.
uint32_t ParamRecord::U32(size_t o) const {
  return static_cast<uint32_t>(bytes_[o]) | (static_cast<uint32_t>(bytes_[o + 1]) << 8) |
         (static_cast<uint32_t>(bytes_[o + 2]) << 16) |
         (static_cast<uint32_t>(bytes_[o + 3]) << 24);
}

float ParamRecord::F32(size_t o) const {
  uint32_t bits = U32(o);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void ParamRecord::SetU16(size_t o, uint16_t v) {
  bytes_[o] = static_cast<uint8_t>(v);
  bytes_[o + 1] = static_cast<uint8_t>(v >> 8);
}

void ParamRecord::SetU32(size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[o + i] = static_cast<uint8_t>(v >> (8 * i));
}

void ParamRecord::SetF32(size_t o, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  SetU32(o, bits);
}

}  // namespace kxsim
