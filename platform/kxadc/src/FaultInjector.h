// Makes chosen exported functions fail from their Nth call on, counted since the
// configuration was applied.
#ifndef KXADC_FAULT_INJECTOR_H
#define KXADC_FAULT_INJECTOR_H

#include <cstdint>
#include <map>
#include <vector>

#include "SimConfig.h"

namespace kxsim {

class FaultInjector {
 public:
  void Reset(const std::vector<FaultRule>& rules);
  // Counts one call; true when this call must fail.
  bool CountCall(KxFunction function, int device);

 private:
  std::vector<FaultRule> rules_;
  uint64_t calls_[static_cast<size_t>(KxFunction::Count)] = {};
  std::map<std::pair<int, int>, uint64_t> callsPerDevice_;
};

}  // namespace kxsim

#endif
