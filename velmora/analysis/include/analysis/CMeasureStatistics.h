// Running statistics of the five measurement fields: every numeric reading a
// field makes in automatic mode is added on the tick. A field's statistics
// belong to what it measures; they start again when its source, its type or
// the time base changes, and on Reset.
//
// This is the accessor remote control and logging read; the measurement
// dialog shows it.
#ifndef ANALYSIS_CMEASURESTATISTICS_H
#define ANALYSIS_CMEASURESTATISTICS_H

#include <array>
#include <cstdint>

#include "analysis/CHMeasureField.h"
#include "analysis/RunningStatistics.h"

namespace velmora {

// What a field's statistics were gathered on.
struct MeasureStatisticsKey {
  int32_t source = -1;
  int32_t type = -1;
  int32_t timebaseIndex = -1;
  bool operator==(const MeasureStatisticsKey& o) const {
    return source == o.source && type == o.type && timebaseIndex == o.timebaseIndex;
  }
  bool operator!=(const MeasureStatisticsKey& o) const { return !(*this == o); }
};

struct FieldStatistics {
  MeasureStatisticsKey key;
  RunningStatistics values;
};

class CMeasureStatistics {
 public:
  // Field i (0..4) now measures key: a key other than the one gathered so far
  // starts the field afresh, also before its first reading.
  void Follow(int field, const MeasureStatisticsKey& key);
  // A reading of field i on key (following it first); one that is no finite
  // number is left out.
  void Add(int field, const MeasureStatisticsKey& key, double value);
  // Every field, or one, starts afresh (its key is kept until the next reading).
  void Reset();
  void Reset(int field);

  // Field i; an index outside 0..4 gives an empty record.
  const FieldStatistics& Field(int field) const;

 private:
  std::array<FieldStatistics, kMeasureFieldCount> fields_;
};

}  // namespace velmora

#endif
