// Control lines typed at the module simulator (or given with --fault): every
// line parses into a command or is refused with a reason.
#include <cstdint>
#include <string>

#include "ControlCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string error;
    if (!modsim::parseControl(text.substr(start, end - start), &error) && error.empty())
      __builtin_trap();
    start = end + 1;
  }
  return 0;
}
