#pragma once
// The module's ADC sample rates. The host picks one with the low 16 bits of the
// word at command offset 188 (word752 of the driver's block): code i selects
// kSampleRates[i] samples per second on every active channel; codes past the
// table take its slowest rate. Code 0, the power-on value, is the top rate.

#include <array>
#include <cstddef>
#include <cstdint>

namespace modsim {

inline constexpr std::array<double, 13> kSampleRates = {
    1e6, 5e5, 2e5, 1e5, 5e4, 2e4, 1e4, 5e3, 2e3, 1e3, 500.0, 200.0, 100.0};

inline double sampleRateOfCode(std::uint16_t code) {
  return kSampleRates[code < kSampleRates.size() ? code : kSampleRates.size() - 1];
}

} // namespace modsim
