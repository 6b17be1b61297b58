/*
 * Keeps entries in insertion order and, separately, a back-to-front list of channel indices, so
 * restacking channels never renumbers an entry.
 */
#include "CDispRegistry.h"

#include <algorithm>

namespace plotra {

void CDispRegistry::Clear() {
  entries_.clear();
  drawOrder_.clear();
  captured_ = -1;
  hovered_ = -1;
}

int32_t CDispRegistry::Add(int32_t kind, CMarker* marker, double* target, int32_t field) {
  tagDISPREC rec;
  // The size before the push is the new position; Clear restarts it at 0, so indices held from
  // before go stale.
  rec.index = static_cast<int32_t>(entries_.size());
  rec.kind = kind;
  rec.marker = marker;
  rec.target = target;
  rec.field = field;
  entries_.push_back(rec);
  if (kind == kDispChannel) drawOrder_.push_back(rec.index);
  return rec.index;
}

void CDispRegistry::BringToTop(int32_t entry) {
  auto it = std::find(drawOrder_.begin(), drawOrder_.end(), entry);
  // Indices of other kinds are never in this list, so they change nothing.
  if (it == drawOrder_.end()) return;
  drawOrder_.erase(it);
  drawOrder_.push_back(entry);
}

}  // namespace plotra
