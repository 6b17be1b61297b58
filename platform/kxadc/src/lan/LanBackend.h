// The device numbers served by Ethernet modules, behind one lock.
#ifndef KXADC_LAN_BACKEND_H
#define KXADC_LAN_BACKEND_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "LanDevice.h"

namespace kxlan {

class LanBackend {
 public:
  static constexpr int kDeviceType = 13;

  LanBackend();  // reads $VELMORA_KXADC_LAN
  static LanBackend& Instance();

  bool Serves(int type, int number);
  int Configure(const char* text);
  const char* LastConfigError();
  int Stats(int number, KxLanStats* stats);

  // Runs `call` on device `number` under the lock.
  template <typename F>
  int With(int number, F call) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(number);
    return it == devices_.end() ? 1 : call(*it->second);
  }

 private:
  std::mutex mutex_;
  std::map<int, std::unique_ptr<LanDevice>> devices_;
  std::string lastError_;
};

}  // namespace kxlan

#endif
