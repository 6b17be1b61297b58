// Windows time bases on this platform.
#pragma once

#include <cstdint>

namespace lanx {

// 100 ns units since 1601-01-01 from the real-time clock.
uint64_t SystemFileTime();
// Monotonic counter in nanoseconds; its frequency is kPerformanceFrequency.
uint64_t PerformanceCounter();
constexpr uint64_t kPerformanceFrequency = 1000000000ull;

}  // namespace lanx
