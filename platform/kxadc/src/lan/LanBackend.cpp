/*
 * Owns the Ethernet devices, built from an environment variable at first and replaced as a whole
 * by Configure; calls find a device by number under the shared lock, and unknown numbers fail.
 */
#include "LanBackend.h"

#include <cstdio>
#include <cstdlib>

namespace kxlan {

LanBackend::LanBackend() {
  const char* text = std::getenv("VELMORA_KXADC_LAN");
  if (text == nullptr || *text == '\0') return;
  std::map<int, LanAddress> map;
  std::string why;
  if (!ParseAddressMap(text, map, why)) {
    std::fprintf(stderr, "kxadc: VELMORA_KXADC_LAN: %s; no Ethernet modules\n", why.c_str());
    return;
  }
  for (auto& [n, address] : map) devices_[n] = std::make_unique<LanDevice>(n, address);
}

LanBackend& LanBackend::Instance() {
  // Built on the first call, once even with several threads; the environment is read then.
  static LanBackend backend;
  return backend;
}

bool LanBackend::Serves(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  return type == kDeviceType && devices_.count(number) != 0;
}

int LanBackend::Configure(const char* text) {
  std::map<int, LanAddress> map;
  std::string why;
  // Parsed before anything is cleared, so a bad text leaves the running devices as they were.
  if (text == nullptr || !ParseAddressMap(text, map, why)) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = text == nullptr ? "no configuration text" : why;
    return 1;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.clear();  // stops, unmaps and closes each
  for (auto& [n, address] : map) devices_[n] = std::make_unique<LanDevice>(n, address);
  lastError_.clear();
  return 0;
}

const char* LanBackend::LastConfigError() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The pointer holds only until Configure next changes lastError_.
  return lastError_.c_str();
}

int LanBackend::Stats(int number, KxLanStats* stats) {
  if (stats == nullptr) return 1;
  return With(number, [stats](LanDevice& d) {
    d.Stats(stats);
    return 0;
  });
}

}  // namespace kxlan
