#pragma once
// The draggable objects of one control: which marker or text field lies
// under the pointer, which one is being dragged, and in which order the
// channels are drawn (the last one clicked on top).
#include "CMarker.h"

#include <cstdint>
#include <vector>

namespace plotra {

enum DispKind : int32_t {
  kDispNone = 0,
  kDispYMarker = 1,
  kDispXMarker = 2,
  kDispSynchLevel = 3,
  kDispDelay = 4,
  kDispChannel = 5,
  kDispTextField = 7,
};

struct tagDISPREC {
  int32_t index = 0;           // own position in the entries
  int32_t kind = kDispNone;
  CMarker* marker = nullptr;   // kinds 1 to 5
  double* target = nullptr;    // where a drag writes (kinds 1 to 5)
  int32_t field = -1;          // text-field index (kind 7)
};

class CDispRegistry {
public:
  // Forgets every entry; nothing hovered or captured.
  void Clear();
  // Appends an entry; channel entries also go to the end of the draw order.
  int32_t Add(int32_t kind, CMarker* marker, double* target, int32_t field = -1);
  // Moves a channel entry to the end of the draw order (drawn on top).
  void BringToTop(int32_t entry);

  const std::vector<tagDISPREC>& Entries() const { return entries_; }
  const tagDISPREC& Entry(int32_t i) const { return entries_[static_cast<size_t>(i)]; }
  bool Valid(int32_t i) const { return i >= 0 && static_cast<size_t>(i) < entries_.size(); }
  const std::vector<int32_t>& DrawOrder() const { return drawOrder_; }
  int32_t Captured() const { return captured_; }
  void SetCaptured(int32_t i) { captured_ = i; }
  int32_t Hovered() const { return hovered_; }
  void SetHovered(int32_t i) { hovered_ = i; }

private:
  std::vector<tagDISPREC> entries_;
  std::vector<int32_t> drawOrder_;
  int32_t captured_ = -1;
  int32_t hovered_ = -1;
};

}  // namespace plotra
