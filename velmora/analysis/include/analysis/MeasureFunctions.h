// The measurements that need nothing but the window of one buffer. Each takes
// (buffer, parameter, start, count): the parameter is the point interval dt
// in seconds for time readings and the volts scale k (volts per division × 10)
// for voltage readings. They give a value or nothing; a window that does not
// lie inside the buffer, or an empty one, gives nothing.
#ifndef ANALYSIS_MEASUREFUNCTIONS_H
#define ANALYSIS_MEASUREFUNCTIONS_H

#include <optional>

#include "acquisition/SampleSpan.h"

namespace velmora {

// Rising crossings with hysteresis of a sixth of the range about the middle.
// periods is the count of whole periods between the first and the last
// crossing (crossings − 1); 0 or less means too few.
struct RisingEdges {
  int first = -1;
  int last = -1;
  int periods = -1;
};

bool WindowFits(ConstSamples buffer, int start, int count);
RisingEdges FindRisingEdges(ConstSamples buffer, int start, int count);

std::optional<double> MeasureFrequencyOf(ConstSamples buffer, double dt, int start, int count);
std::optional<double> MeasurePeriodOf(ConstSamples buffer, double dt, int start, int count);
std::optional<double> MeasureMeanOf(ConstSamples buffer, double k, int start, int count);
std::optional<double> MeasurePeakToPeakOf(ConstSamples buffer, double k, int start, int count);
// Standard deviation: RMS about the mean.
std::optional<double> MeasureRmsOf(ConstSamples buffer, double k, int start, int count);
std::optional<double> MeasureMinimumOf(ConstSamples buffer, double k, int start, int count);
std::optional<double> MeasureMaximumOf(ConstSamples buffer, double k, int start, int count);
// First complete pulse above min + 2/3 of the range (below min + 1/3 for the
// negative width); a pulse cut by the window start is skipped.
std::optional<double> MeasurePositiveWidthOf(ConstSamples buffer, double dt, int start, int count);
std::optional<double> MeasureNegativeWidthOf(ConstSamples buffer, double dt, int start, int count);
// First 10 %..90 % transition between the given base and top (buffer units);
// falling back below 10 % before reaching 90 % starts it again.
std::optional<double> MeasureRiseTimeOf(ConstSamples buffer, double dt, int start, int count,
                                        double top, double base);
std::optional<double> MeasureFallTimeOf(ConstSamples buffer, double dt, int start, int count,
                                        double top, double base);

}  // namespace velmora

#endif
