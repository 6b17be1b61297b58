// The frequency axis of the spectrum graphs, taken from the bins themselves:
// a points, bin j at j / (d × dt), so the axis spans a × that bin spacing.
#ifndef ANALYSIS_FREQUENCYAXIS_H
#define ANALYSIS_FREQUENCYAXIS_H

#include <string>

#include "acquisition/CScaleTable.h"
#include "acquisition/SweepGeometry.h"

namespace velmora {

struct FrequencyAxis {
  int points = 0;         // a, the output array's length
  double binHz = 0.0;     // spacing of the bins
  int unit = 0;           // index into the frequency table's units
  double unitScale = 1.0; // hertz per axis unit
  std::string unitLabel;  // "Гц", "кГц", "МГц"
  double maximum = 0.0;   // points × binHz in axis units
};

// Spacing of the display points: the raw sample period over the interpolation
// factor (not windowSeconds / interpFrameLength, which is short by one raw
// interval per frame).
double DisplayPointSeconds(const SweepGeometry& g);

// The axis for output arrays of a points from display buffers of n points
// spaced dt apart. Unit: the largest whose scale does not exceed the bin
// spacing, or the next one up when the spacing is above half its scale.
FrequencyAxis MakeFrequencyAxis(int a, int n, double dt, const CScaleTable& frequencyTable);

} // namespace velmora

#endif
