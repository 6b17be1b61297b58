#pragma once
// Change tracking of an image kept in memory for a copy kept elsewhere (a
// texture): the layout serial changes whenever the image is reallocated,
// the change serial with every change of its pixels, and each row carries
// the change serial of its last change.
#include "VectorMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plotra {

class RowChanges {
public:
  // A new image of `height` rows: every row counts as unchanged since the
  // new layout. Allocates (std::bad_alloc leaves the tracking as it was).
  void Reset(int height) {
    std::vector<uint64_t> rows(static_cast<size_t>(height > 0 ? height : 0), 0);
    rows_.swap(rows);
    ++layoutSerial_;
  }
  void Release() {
    FreeVector(rows_);
    ++layoutSerial_;
  }
  void Mark(int first, int end) {
    if (first < 0) first = 0;
    if (end > static_cast<int>(rows_.size())) end = static_cast<int>(rows_.size());
    if (first >= end) return;
    ++changeSerial_;
    for (int y = first; y < end; ++y) rows_[static_cast<size_t>(y)] = changeSerial_;
  }
  void MarkAll() { Mark(0, static_cast<int>(rows_.size())); }
  // The rows changed after `since` as [first, end); first == end when none.
  void Since(uint64_t since, int* first, int* end) const {
    int lo = 0, hi = 0;
    for (int y = 0; y < static_cast<int>(rows_.size()); ++y) {
      if (rows_[static_cast<size_t>(y)] <= since) continue;
      if (lo == hi) lo = y;
      hi = y + 1;
    }
    *first = lo;
    *end = hi;
  }
  uint64_t LayoutSerial() const { return layoutSerial_; }
  uint64_t ChangeSerial() const { return changeSerial_; }
  size_t Bytes() const { return VectorBytes(rows_); }

private:
  uint64_t layoutSerial_ = 0;
  uint64_t changeSerial_ = 0;
  std::vector<uint64_t> rows_;
};

}  // namespace plotra
