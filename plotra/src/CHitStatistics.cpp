/*
 * Sets up, frees, clears and adds up the per-pixel hit counters, leaving framesInSlot_ untouched
 * throughout.
 */
#include "CHitStatistics.h"

#include <algorithm>

namespace plotra {

void CHitStatistics::Allocate(int pixels) {
  // Slot k of pixel p is element k * pixels + p. Both vectors are built before the swaps, as
  // building may throw.
  std::vector<uint8_t> slots(static_cast<size_t>(kSlots) * static_cast<size_t>(pixels), 0);
  std::vector<uint16_t> totals(static_cast<size_t>(pixels), 0);
  slots_.swap(slots);
  totals_.swap(totals);
  pixels_ = pixels;
  current_ = 0;
}

void CHitStatistics::Release() {
  FreeVector(slots_);
  FreeVector(totals_);
  pixels_ = 0;
  current_ = 0;
}

void CHitStatistics::Clear() {
  std::fill(slots_.begin(), slots_.end(), uint8_t{0});
  std::fill(totals_.begin(), totals_.end(), uint16_t{0});
  current_ = 0;
}

uint32_t CHitStatistics::SumOfSlots(int pixel) const {
  uint32_t s = 0;
  for (int k = 0; k < kSlots; ++k) s += Counter(k, pixel);
  return s;
}

}  // namespace plotra
