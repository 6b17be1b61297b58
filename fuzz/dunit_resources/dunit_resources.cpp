// A program file as dunit-host --resources reads it: any bytes, taken as an
// ELF file; the resources found have names shorter than their 24-byte field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dunit/DUnitResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<dunit::DUnitResource> found;
  std::string why;
  if (dunit::ReadDUnitResources(data, size, &found, &why)) {
    for (const auto& r : found)
      if (r.name.size() >= dunit::kResourceNameBytes) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();  // a refusal always has a reason
  }
  return 0;
}
