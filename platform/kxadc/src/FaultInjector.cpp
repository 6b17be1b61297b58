#include "FaultInjector.h"

namespace kxsim {

void FaultInjector::Reset(const std::vector<FaultRule>& rules) {
  rules_ = rules;
  for (auto& c : calls_) c = 0;
  callsPerDevice_.clear();
}

bool FaultInjector::CountCall(KxFunction function, int device) {
  const int f = static_cast<int>(function);
  uint64_t all = ++calls_[f];
  // Only numbers a configuration can name are counted apiece, so stray numbers
  // from a caller cannot grow the table.
  uint64_t mine = (device >= 0 && device <= 1023) ? ++callsPerDevice_[{f, device}] : 0;
  bool fail = false;
  for (const FaultRule& r : rules_) {
    if (r.function != function) continue;
    if (r.device < 0 ? all >= r.fromCall : (r.device == device && mine >= r.fromCall)) fail = true;
  }
  return fail;
}

}  // namespace kxsim
