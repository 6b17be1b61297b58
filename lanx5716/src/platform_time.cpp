/*
 * Derives a wall-clock and a monotonic counter from clock_gettime.
 */
#include "platform_time.h"

#include <ctime>

namespace lanx {

uint64_t SystemFileTime() {
  constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601 -> 1970 in 100 ns
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds and nanoseconds both become 100 ns units: 1 s plus 500 ns past 1970 adds 10000005.
  return kEpochDifference + static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

uint64_t PerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace lanx
