/*
 * Takes one pending command from a command source and decodes its value into a RemoteCommand as a
 * double, an integer and a float. Read asks for the size, enlarges the buffer in record_ if
 * needed, fetches the command and decodes it by value type. The buffer is reused by later calls
 * and freed by the destructor; *out is written only on success.
 */
#include "panel/CRemoteCommandReader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace velmora {

namespace {

int32_t Truncate(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return CRemoteCommandReader::kNoIndex;
  return static_cast<int32_t>(v);
}

float Single(double v) {
  if (std::isnan(v))
    return std::numeric_limits<float>::quiet_NaN();
  // Converting a double outside float's range is undefined in C++, so such values become
  // infinities first.
  if (v > FLT_MAX)
    return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX)
    return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

} // namespace

CRemoteCommandReader::CRemoteCommandReader()
    : allocate_([](size_t size) { return new (std::nothrow) uint8_t[size]; }) {}

CRemoteCommandReader::~CRemoteCommandReader() {
  delete[] record_.buffer;
}

bool CRemoteCommandReader::Read(dunit::IDUnitCommandSource& source, RemoteCommand* out) {
  int32_t size = 0;
  if (source.GetPendingSize(&size) != 0 || size < 0)
    return false;
  if (record_.capacity < static_cast<uint32_t>(size)) {
    delete[] record_.buffer;
    record_.buffer = allocate_(static_cast<size_t>(size));
    record_.capacity = record_.buffer ? static_cast<uint32_t>(size) : 0;
    if (!record_.buffer) {
      source.ReadCommand(&record_); // no room: the server drops it
      return false;
    }
  }
  if (source.ReadCommand(&record_) != 0)
    return false;

  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values arrive little-endian");
  double v = 0.0;
  const uint32_t have = record_.size;
  switch (record_.valueType) {
  case dunit::kValueI32: {
    if (have < 4)
      return false;
    int32_t i;
    std::memcpy(&i, record_.buffer, 4);
    v = i;
    break;
  }
  case dunit::kValueF32: {
    if (have < 4)
      return false;
    float x;
    std::memcpy(&x, record_.buffer, 4);
    v = x;
    break;
  }
  case dunit::kValueF64:
    if (have < 8)
      return false;
    std::memcpy(&v, record_.buffer, 8);
    break;
  default:
    return false;
  }
  out->code = record_.command;
  out->valueType = record_.valueType;
  out->v = v;
  out->n = Truncate(v);
  out->f = Single(v);
  return true;
}

} // namespace velmora
