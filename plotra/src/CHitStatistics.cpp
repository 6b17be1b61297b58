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

void CHitStatistics::FinishFrame() {
  if (++framesInSlot_ < kFramesPerSlot) return;
  current_ = (current_ + 1) % kSlots;
  framesInSlot_ = 0;
  uint8_t* slot = slots_.data() + static_cast<size_t>(current_) * static_cast<size_t>(pixels_);
  for (int p = 0; p < pixels_; ++p) {
    if (slot[p] != 0) {
      totals_[static_cast<size_t>(p)] = static_cast<uint16_t>(totals_[static_cast<size_t>(p)] - slot[p]);
      slot[p] = 0;
    }
  }
}

uint32_t CHitStatistics::SumOfSlots(int pixel) const {
  uint32_t s = 0;
  for (int k = 0; k < kSlots; ++k) s += Counter(k, pixel);
  return s;
}

}  // namespace plotra
