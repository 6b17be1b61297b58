// Little-endian int32 colour fields, byte by byte, whatever the host's order.
#ifndef SETTINGS_SRC_COLOURBYTES_H
#define SETTINGS_SRC_COLOURBYTES_H

#include <cstdint>

namespace velmora::colour_bytes {

inline void Put(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t Get(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

} // namespace velmora::colour_bytes

#endif
