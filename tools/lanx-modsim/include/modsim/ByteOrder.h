/*
 * Gives bounds-checked access to numeric fields at byte offsets in a buffer. Each access goes
 * through one range test, and values are put together or taken apart by shifts, so offsets need no
 * alignment. Floats travel as their 32-bit pattern through the integer functions.
 */
#pragma once
// Little-endian field access over byte spans. Every protocol field of the
// module is read and written through these, never by copying raw bytes into
// an integer, so the code does not depend on the host's byte order.
// Out-of-range accesses read 0 and write nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace modsim {

struct ConstBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Converts to ConstBytes by itself, so a writable span can be passed to the read functions.
// Neither span owns its memory.
struct MutableBytes {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  operator ConstBytes() const { return ConstBytes{data, size}; }
};

// Subtracts instead of adding offset + width, which could wrap for a huge offset. With size 1024,
// offset 1022 and width 4, the test is 4 <= 2 and fails.
inline bool fits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && width <= size - offset;
}

inline std::uint8_t readU8(ConstBytes b, std::size_t off) {
  return fits(b.size, off, 1) ? b.data[off] : 0;
}

inline std::uint16_t readU16(ConstBytes b, std::size_t off) {
  if (!fits(b.size, off, 2))
    return 0;
  return static_cast<std::uint16_t>(b.data[off] | (b.data[off + 1] << 8));
}

inline std::uint32_t readU32(ConstBytes b, std::size_t off) {
  if (!fits(b.size, off, 4))
    return 0;
  // Widened before the shift, since a byte promotes to int and 0x80 << 24 does not fit a 32-bit
  // one.
  return static_cast<std::uint32_t>(b.data[off]) |
         (static_cast<std::uint32_t>(b.data[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b.data[off + 2]) << 16) |
         (static_cast<std::uint32_t>(b.data[off + 3]) << 24);
}

inline std::uint64_t readU64(ConstBytes b, std::size_t off) {
  // Tests all 8 bytes first; otherwise a field cut in half would return its low word as a value.
  if (!fits(b.size, off, 8))
    return 0;
  return static_cast<std::uint64_t>(readU32(b, off)) |
         (static_cast<std::uint64_t>(readU32(b, off + 4)) << 32);
}

inline float readF32(ConstBytes b, std::size_t off) {
  const std::uint32_t bits = readU32(b, off);
  float value;
  // memcpy moves the bits without breaking the aliasing rules, as a pointer cast would.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void writeU8(MutableBytes b, std::size_t off, std::uint8_t v) {
  if (fits(b.size, off, 1))
    b.data[off] = v;
}

inline void writeU16(MutableBytes b, std::size_t off, std::uint16_t v) {
  if (!fits(b.size, off, 2))
    return;
  b.data[off] = static_cast<std::uint8_t>(v);
  b.data[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void writeU32(MutableBytes b, std::size_t off, std::uint32_t v) {
  // Tested before the first byte is stored, so a field that fits in part leaves the buffer
  // unchanged.
  if (!fits(b.size, off, 4))
    return;
  for (int i = 0; i < 4; ++i)
    b.data[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void writeU64(MutableBytes b, std::size_t off, std::uint64_t v) {
  if (!fits(b.size, off, 8))
    return;
  for (int i = 0; i < 8; ++i)
    b.data[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Gives the bit pattern and not a rounded number: 1.0f becomes 0x3F800000, which writeF32 stores
// as 00 00 80 3F.
inline std::uint32_t f32Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline void writeF32(MutableBytes b, std::size_t off, float v) {
  writeU32(b, off, f32Bits(v));
}

} // namespace modsim
