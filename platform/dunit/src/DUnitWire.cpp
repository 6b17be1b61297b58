/*
 * Builds the frames of the socket protocol as byte vectors. Each encoder first writes the common
 * header with its payload size, then the payload fields in wire order, so the announced size and
 * the bytes that follow must be kept in step.
 */
#include "dunit/DUnitWire.h"

namespace dunit {

void PutFrameHeader(std::vector<uint8_t>& out, FrameType type, uint32_t payloadSize) {
  // The length leaves out its own four bytes but counts the four after it: a Show frame with 4
  // payload bytes announces 8.
  PutU32(out, 4 + payloadSize);
  out.push_back(kWireVersion);
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(0);
  out.push_back(0);
}

std::vector<uint8_t> EncodeHello() {
  std::vector<uint8_t> out;
  PutFrameHeader(out, FrameType::Hello, 0);
  return out;
}

std::vector<uint8_t> EncodeCommand(uint32_t valueType, uint32_t command, const uint8_t* value,
                                   uint32_t size) {
  std::vector<uint8_t> out;
  PutFrameHeader(out, FrameType::Command, 12 + size);
  PutU32(out, valueType);
  PutU32(out, command);
  PutU32(out, size);
  if (size) out.insert(out.end(), value, value + size);
  return out;
}

std::vector<uint8_t> EncodeShow(bool show) {
  std::vector<uint8_t> out;
  PutFrameHeader(out, FrameType::Show, 4);
  PutU32(out, show ? 1 : 0);
  return out;
}

std::vector<uint8_t> EncodeReport(int32_t kind, float value) {
  std::vector<uint8_t> out;
  PutFrameHeader(out, FrameType::Report, 8);
  PutU32(out, static_cast<uint32_t>(kind));
  PutF32(out, value);
  return out;
}

void AppendValues(std::vector<uint8_t>& out, int32_t kind, uint32_t count, const float* values) {
  const size_t at = out.size();
  PutFrameHeader(out, FrameType::Values, 8 + 4 * count);
  PutU32(out, static_cast<uint32_t>(kind));
  PutU32(out, count);
  // Makes room for the floats in one step; the copy then starts after the header and the 8 bytes
  // of kind and count.
  out.resize(at + ValuesFrameSize(count));
  // IEEE singles are little-endian on every platform this builds for.
  static_assert(sizeof(float) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "f32 values");
  if (count) std::memcpy(out.data() + at + kFrameHeaderSize + 8, values, 4 * static_cast<size_t>(count));
}

}  // namespace dunit
