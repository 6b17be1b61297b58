// The persisted part of a measurement field: for each of the three modes
// (automatic, vertical cursors, horizontal cursors) a source and a type. A
// source 0 is channel 1, 1 channel 2, anything else no source.
#ifndef ANALYSIS_CSAVEMEASUREFIELD_H
#define ANALYSIS_CSAVEMEASUREFIELD_H

#include <cstdint>

namespace velmora {

class CSaveMeasureField {
 public:
  virtual ~CSaveMeasureField() = default;

  // Members in their stored order.
  int32_t autoSource = 0;
  int32_t vertSource = 0;
  int32_t horzSource = 0;
  int32_t autoType = 0;  // MeasureType, 0..16
  int32_t vertType = 0;  // cursor readout, 0..7
  int32_t horzType = 0;  // level readout, 0..3
};

// The channel a source code measures: 1 for 0, 2 for 1, -1 (none) otherwise.
// The math channel is never a source.
inline int SourceChannel(int32_t source) {
  return source == 0 ? 1 : source == 1 ? 2 : -1;
}

}  // namespace velmora

#endif
