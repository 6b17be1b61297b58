#include "CHitStatistics.h"

#include <algorithm>

namespace plotra {

void CHitStatistics::Allocate(int pixels) {
  pixels_ = pixels;
  slots_.assign(static_cast<size_t>(kSlots) * static_cast<size_t>(pixels), 0);
  totals_.assign(static_cast<size_t>(pixels), 0);
  current_ = 0;
  framesInSlot_ = 0;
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
