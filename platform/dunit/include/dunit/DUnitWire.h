// The wire between the data-unit server control (inside the program) and its
// host: length-prefixed frames over a Unix-domain stream socket, every number
// little-endian. README.md describes it for people writing another host.
//
//   u32 length            bytes that follow this field (4 .. limit)
//   u8  version           kWireVersion
//   u8  type              FrameType
//   u16 reserved          0
//   ... payload           length - 4 bytes, laid out per type
#ifndef DUNIT_DUNITWIRE_H
#define DUNIT_DUNITWIRE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dunit {

constexpr uint8_t kWireVersion = 1;
constexpr size_t kFrameHeaderSize = 8;  // length, version, type, reserved

enum class FrameType : uint8_t {
  Hello = 1,    // unit -> host, empty: the unit is there
  Command = 2,  // host -> unit: u32 valueType, u32 command, u32 size, size value bytes
  Show = 3,     // host -> unit: u32 1 show the window, 0 hide it
  Report = 4,   // unit -> host: i32 kind, f32 value
  Values = 5,   // unit -> host: i32 kind, u32 count, count f32
};

// What a unit accepts from a host: a command value of at most this many bytes.
// The program's own parameters are 8 bytes at most; the room beyond is for
// value types the program does not use.
constexpr uint32_t kMaxCommandValueBytes = 4096;
constexpr uint32_t kMaxHostFrameLength = 4 + 12 + kMaxCommandValueBytes;
// What a host accepts from a unit: a value list of up to 4 M values.
constexpr uint32_t kMaxValueCount = 4u << 20;
constexpr uint32_t kMaxUnitFrameLength = 4 + 8 + 4 * kMaxValueCount;
// Bytes of a values frame of count values, its header included.
constexpr size_t ValuesFrameSize(uint32_t count) { return kFrameHeaderSize + 8 + 4 * static_cast<size_t>(count); }

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline float GetF32(const uint8_t* p) {
  const uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Appends the header of a frame with payloadSize bytes to follow.
void PutFrameHeader(std::vector<uint8_t>& out, FrameType type, uint32_t payloadSize);

// Whole frames, ready to write.
std::vector<uint8_t> EncodeHello();
std::vector<uint8_t> EncodeCommand(uint32_t valueType, uint32_t command, const uint8_t* value,
                                   uint32_t size);
std::vector<uint8_t> EncodeShow(bool show);
std::vector<uint8_t> EncodeReport(int32_t kind, float value);
// Appends a values frame to out (no copy of the list beyond the frame itself).
void AppendValues(std::vector<uint8_t>& out, int32_t kind, uint32_t count, const float* values);

}  // namespace dunit

#endif
