#include "MemoryBudget.h"

#include "CGlowImage.h"

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace plotra {

namespace {
// Per trace: four canvases of 16 + 16 + 4 + 4 bytes a pixel and 100 slots of
// byte counters.
constexpr uint64_t kRasterBytes = static_cast<uint64_t>(CGlowImage::kCanvasPixels) * (40 + 100);
constexpr uint64_t kPointBytes = 2 * sizeof(double);
}  // namespace

uint64_t TraceMemoryBytes(size_t channels, int32_t history, int32_t points) {
  // At most 32767 channels of 32767 frames of 100 000 points: far inside 64 bits.
  const uint64_t perTrace =
      static_cast<uint64_t>(std::max(history, 1)) * static_cast<uint64_t>(std::max(points, 1)) * kPointBytes +
      kRasterBytes;
  return static_cast<uint64_t>(std::max<size_t>(channels, 1)) * perTrace;
}

uint64_t TraceMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 4;
}

bool TraceMemoryFits(size_t channels, int32_t history, int32_t points, uint64_t budget) {
  return TraceMemoryBytes(channels, history, points) <= budget;
}

}  // namespace plotra
