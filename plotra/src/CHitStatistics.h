#pragma once
// How often each canvas pixel was hit: 100 slots of byte counters, each slot
// taking 15 frames, so the last 1485 to 1499 frames are counted. Beside the
// slots a running total per pixel is kept up to date, so the colouring does
// not need to add up 100 counters for every pixel on every frame.
#include "VectorMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plotra {

class CHitStatistics {
public:
  static constexpr int kSlots = 100;
  static constexpr int kFramesPerSlot = 15;
  static constexpr float kScale = 0.2f;
  // The largest total a pixel can reach: every frame of every slot.
  static constexpr int kMaxTotal = kSlots * kFramesPerSlot;

  // Allocates and clears slots and totals for the given number of pixels,
  // slot 0 current. The frames counted in the current slot are kept, as a
  // reset keeps them: the statistics are freed while another style is shown
  // and come back as a reset would leave them. Throws std::bad_alloc and
  // then leaves everything as it was.
  void Allocate(int pixels);
  // Frees slots and totals (the frames counted are kept).
  void Release();
  size_t AllocatedBytes() const { return VectorBytes(slots_) + VectorBytes(totals_); }
  bool IsAllocated() const { return pixels_ > 0; }
  int Pixels() const { return pixels_; }

  // Every counter := 0, slot 0 becomes current; the frames already counted
  // in the current slot are kept.
  void Clear();

  // One more hit of the pixel in the current slot. Returns true when its
  // total went from 0 to 1.
  bool CountHit(int pixel) {
    ++slots_[static_cast<size_t>(current_) * static_cast<size_t>(pixels_) + static_cast<size_t>(pixel)];
    return ++totals_[static_cast<size_t>(pixel)] == 1;
  }
  // Ends a frame: after 15 frames the next slot becomes current and is cleared
  // (its counts leave the totals); onDrop(pixel) is told of every total that fell.
  template <typename OnDrop>
  void FinishFrame(OnDrop&& onDrop) {
    if (++framesInSlot_ < kFramesPerSlot) return;
    current_ = (current_ + 1) % kSlots;
    framesInSlot_ = 0;
    uint8_t* slot = slots_.data() + static_cast<size_t>(current_) * static_cast<size_t>(pixels_);
    for (int p = 0; p < pixels_; ++p) {
      if (slot[p] != 0) {
        totals_[static_cast<size_t>(p)] = static_cast<uint16_t>(totals_[static_cast<size_t>(p)] - slot[p]);
        slot[p] = 0;
        onDrop(p);
      }
    }
  }
  void FinishFrame() {
    FinishFrame([](int) {});
  }

  int CurrentSlot() const { return current_; }
  int FramesInSlot() const { return framesInSlot_; }
  uint8_t Counter(int slot, int pixel) const {
    return slots_[static_cast<size_t>(slot) * static_cast<size_t>(pixels_) + static_cast<size_t>(pixel)];
  }
  // The sum of the pixel's counters over all slots.
  uint16_t Total(int pixel) const { return totals_[static_cast<size_t>(pixel)]; }
  // The same sum taken the long way, over the 100 slots.
  uint32_t SumOfSlots(int pixel) const;

private:
  int pixels_ = 0;
  int current_ = 0;
  int framesInSlot_ = 0;
  std::vector<uint8_t> slots_;    // kSlots x pixels_
  std::vector<uint16_t> totals_;  // at most 100 x 15
};

}  // namespace plotra
