// Lines typed at dunit-host: a refused line always has a reason, and a command
// carries exactly the bytes of its value type.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HostLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    const std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    const dunit_host::HostLine l = dunit_host::ParseHostLine(line);
    if (l.kind == dunit_host::HostLine::Kind::Error && l.error.empty()) __builtin_trap();
    if (l.kind == dunit_host::HostLine::Kind::Command && l.value.size() != (l.valueType == 5 ? 8u : 4u))
      __builtin_trap();
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return 0;
}
