// The record a pending command is read into (server method 4). The caller owns
// it and its value buffer; the server copies the command's value into the
// buffer when the capacity holds it.
#ifndef DUNIT_DUNITCOMMANDRECORD_H
#define DUNIT_DUNITCOMMANDRECORD_H

#include <cstdint>

namespace dunit {

// Value types of a command.
constexpr int32_t kValueI32 = 3;
constexpr int32_t kValueF32 = 4;
constexpr int32_t kValueF64 = 5;

struct DUnitCommandRecord {
  int32_t valueType = 0;
  int32_t command = 0;
  int32_t ownsBuffer = 1;
  int32_t reserved[2] = {0, 0};
  uint32_t capacity = 0;      // bytes at buffer
  uint8_t* buffer = nullptr;  // the caller's
  uint32_t size = 0;          // bytes of the value the last read put there
};

}  // namespace dunit

#endif
