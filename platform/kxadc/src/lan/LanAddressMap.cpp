/*
 * Parses the device map text by splitting it at semicolons and checking the parts of an entry in
 * order: shape, device number, host, port, duplicates; the first failure ends the parse with a
 * reason.
 */
#include "LanAddressMap.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

namespace kxlan {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Digits only, so signs and inner blanks fail; the six-digit limit keeps strtol far from overflow.
bool ParseInt(const std::string& s, long low, long high, int& out) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 6)
    return false;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseAddressMap(const std::string& text, std::map<int, LanAddress>& map, std::string& why) {
  std::map<int, LanAddress> next;
  size_t start = 0;
  // `start` ends at size + 1. A trailing semicolon or an empty text yields just a blank entry,
  // which is skipped, so an empty text gives an empty map and succeeds.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = Trim(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const auto eq = entry.find('=');
    const auto colon = entry.rfind(':');
    int number = 0;
    LanAddress address;
    if (eq == std::string::npos || colon == std::string::npos || colon < eq) {
      why = "'" + entry + "': expected N=HOST:PORT";
      return false;
    }
    if (!ParseInt(Trim(entry.substr(0, eq)), 0, 137, number)) {
      why = "'" + entry + "': device number must be 0 to 137";
      return false;
    }
    address.host = Trim(entry.substr(eq + 1, colon - eq - 1));
    in_addr parsed{};
    // inet_pton only checks the form; the text itself is kept.
    if (inet_pton(AF_INET, address.host.c_str(), &parsed) != 1) {
      why = "'" + entry + "': host must be a dotted IPv4 address";
      return false;
    }
    if (!ParseInt(Trim(entry.substr(colon + 1)), 1, 65533, address.port)) {
      why = "'" + entry + "': port must be 1 to 65533";
      return false;
    }
    // Compares parsed numbers, so 1 and 01 clash.
    if (next.count(number) != 0) {
      why = "'" + entry + "': device " + std::to_string(number) + " given twice";
      return false;
    }
    next[number] = address;
  }
  map = next;
  return true;
}

}  // namespace kxlan
