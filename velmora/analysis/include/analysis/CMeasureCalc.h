// The measurements that keep settings or a work buffer between calls: the
// two-level estimate from a histogram (top, base, and the overshoots and edge
// times built on it) and the phase against the other channel. The main window
// owns one for its whole life.
#ifndef ANALYSIS_CMEASURECALC_H
#define ANALYSIS_CMEASURECALC_H

#include <cstdint>
#include <optional>
#include <vector>

#include "acquisition/SampleSpan.h"

namespace velmora {

struct SignalLevels {
  double top = 0.0;
  double base = 0.0;
};

// Phase difference of two projections (radians) in degrees: g = phiB − phiA
// brought into −π..π, reported as −g/π × 180, so g = π gives −180.
double PhaseDegrees(double phiA, double phiB);

class CMeasureCalc {
 public:
  // The histogram always covers rangeLow..rangeHigh, in 2^resolutionExponent
  // bins over that range (more when the window reaches beyond it).
  double rangeLow = 0.0;
  double rangeHigh = 1.0;
  int32_t resolutionExponent = 8;

  // Top and base of a two-level signal, each the lower edge of the most
  // populated histogram peaks, times scale. Nothing when the window does not
  // fit, the range is empty or the histogram would be unreasonably large.
  std::optional<SignalLevels> EstimateLevels(ConstSamples buffer, int start, int count,
                                             double scale) const;

  std::optional<double> Top(ConstSamples buffer, double k, int start, int count) const;
  std::optional<double> Base(ConstSamples buffer, double k, int start, int count) const;
  // (window maximum − top) × k and (base − window minimum) × k; negative when
  // the estimate lies outside the extremes.
  std::optional<double> PositiveOvershoot(ConstSamples buffer, double k, int start, int count) const;
  std::optional<double> NegativeOvershoot(ConstSamples buffer, double k, int start, int count) const;
  // 10 %..90 % edges between the estimated levels.
  std::optional<double> RiseTime(ConstSamples buffer, double dt, int start, int count) const;
  std::optional<double> FallTime(ConstSamples buffer, double dt, int start, int count) const;

  // Phase of a against b in degrees, positive when a leads: both projected on
  // a cosine and a sine at a's frequency over a's whole periods. Nothing when
  // b carries (almost) nothing at that frequency: flat, missing or unrelated.
  std::optional<double> MeasurePhase(ConstSamples a, ConstSamples b, int start, int count);

  int PhaseBufferLength() const { return static_cast<int>(phase_.size()); }

 private:
  std::vector<double> phase_;
};

}  // namespace velmora

#endif
