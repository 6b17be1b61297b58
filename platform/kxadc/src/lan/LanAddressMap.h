// The device numbers served by Ethernet modules: "N=HOST:PORT[;N=HOST:PORT...]"
// with N a device number 0..137 (the driver's device numbers), HOST a dotted
// IPv4 address and PORT the module's command port 1..65533 (data and DAC
// follow at PORT + 1 and + 2). Blanks around entries are ignored.
#ifndef KXADC_LAN_ADDRESS_MAP_H
#define KXADC_LAN_ADDRESS_MAP_H

#include <map>
#include <string>

namespace kxlan {

struct LanAddress {
  std::string host;
  int port = 0;
};

// False with `why` set (and `map` unchanged) when the text is malformed.
bool ParseAddressMap(const std::string& text, std::map<int, LanAddress>& map, std::string& why);

}  // namespace kxlan

#endif
