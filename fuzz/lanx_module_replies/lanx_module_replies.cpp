// A module's replies on the command channel (1024 bytes each): the first
// contact and the status replies after it refresh the device information
// block, whatever the module sends; a parameter command built from the
// refreshed block stays inside its 1024 bytes.
#include <cstdint>
#include <cstring>

#include "device_info_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lanx::DeviceInfoBlock info{};
  uint8_t reply[lanx::kCommandSize];
  uint32_t serial = 0;
  uint32_t stamps[4] = {};
  bool contacted = false;
  for (size_t at = 0; at < size; at += lanx::kCommandSize) {
    std::memset(reply, 0, sizeof reply);
    const size_t n = size - at < lanx::kCommandSize ? size - at : lanx::kCommandSize;
    std::memcpy(reply, data + at, n);
    if (!contacted) {
      if (lanx::FirstContact(info, reply, serial) != 0)
        return 0;
      contacted = true;
    } else {
      lanx::ParseReply(info, reply, stamps);
    }
  }
  uint8_t command[lanx::kCommandSize];
  lanx::BuildParameterCommand(info, 1, 0, command);
  lanx::DeviceInfoBlock caller = info;
  (void)lanx::ApplyPutInfo(info, caller);
  lanx::ApplyPutData(info, caller);
  return 0;
}
