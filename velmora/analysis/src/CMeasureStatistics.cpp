/*
 * Collects the values of each measurement field together with the selection they belong to. Add
 * goes through Follow, so a changed key empties the field before the new value counts. An invalid
 * field number is ignored on writing and reads as an empty record.
 */
#include "analysis/CMeasureStatistics.h"

#include <cmath>
#include <cstddef>

namespace velmora {

namespace {
bool ValidField(int field) { return field >= 0 && field < kMeasureFieldCount; }
}  // namespace

void CMeasureStatistics::Follow(int field, const MeasureStatisticsKey& key) {
  if (!ValidField(field)) return;
  FieldStatistics& f = fields_[static_cast<std::size_t>(field)];
  if (f.key != key) {
    f.key = key;
    f.values.Reset();
  }
}

void CMeasureStatistics::Add(int field, const MeasureStatisticsKey& key, double value) {
  if (!ValidField(field)) return;
  Follow(field, key);
  // Not a number: it would stay in the mean and σ until the next reset.
  if (std::isfinite(value)) fields_[static_cast<std::size_t>(field)].values.Add(value);
}

// The keys stay, so collecting goes on from empty under the same selection.
void CMeasureStatistics::Reset() {
  for (FieldStatistics& f : fields_) f.values.Reset();
}

void CMeasureStatistics::Reset(int field) {
  if (ValidField(field)) fields_[static_cast<std::size_t>(field)].values.Reset();
}

const FieldStatistics& CMeasureStatistics::Field(int field) const {
  // Static, so the returned reference outlives the call.
  static const FieldStatistics kEmpty;
  return ValidField(field) ? fields_[static_cast<std::size_t>(field)] : kEmpty;
}

}  // namespace velmora
