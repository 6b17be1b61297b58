// The Ethernet module's ADC sample rates per channel; the index is the rate
// code the host sends in the low 16 bits of word752 (command offset 188).
#ifndef LANCLIENT_MODULE_RATES_H
#define LANCLIENT_MODULE_RATES_H

#include <array>

namespace lanclient {

inline constexpr std::array<double, 13> kModuleRates = {
    1e6, 5e5, 2e5, 1e5, 5e4, 2e4, 1e4, 5e3, 2e3, 1e3, 500.0, 200.0, 100.0};

// The code of `rate`, or -1 when the module has no such rate.
inline int RateCodeOf(double rate) {
  for (size_t i = 0; i < kModuleRates.size(); ++i)
    if (kModuleRates[i] == rate) return static_cast<int>(i);
  return -1;
}

}  // namespace lanclient

#endif
