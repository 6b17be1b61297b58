/*
 * Works out the bin spacing, unit and upper end of the spectrum's frequency axis. Unusable input
 * leaves an axis without bin spacing set here.
 */
#include "analysis/FrequencyAxis.h"

#include <algorithm>

#include "analysis/FrequencyAnalysis.h"

namespace velmora {

// 0 marks a geometry without a usable time step.
double DisplayPointSeconds(const SweepGeometry& g) {
  if (g.frameLength <= 0 || !(g.windowSeconds > 0.0f))
    return 0.0;
  return static_cast<double>(g.windowSeconds) / g.frameLength / std::max(g.interpFactor, 1);
}

FrequencyAxis MakeFrequencyAxis(int a, int n, double dt, const CScaleTable& frequencyTable) {
  FrequencyAxis axis;
  axis.points = a;
  const int d = SpectrumTransformLength(n);
  if (a <= 0 || d == 0 || !(dt > 0.0))
    return axis;
  // Padding narrows the bins: 1000 points 1 µs apart are transformed as 2048, which gives 488.3
  // Hz.
  axis.binHz = 1.0 / (d * dt);
  const float step = static_cast<float>(axis.binHz);
  const auto& factors = frequencyTable.UnitFactors();
  int u = factors.empty() ? 0 : frequencyTable.UnitIndexFor(step);
  // A step above half the next unit already moves up: with a next factor of 1000, 501 does and 488
  // does not.
  if (u >= 0 && static_cast<size_t>(u) + 1 < factors.size() &&
      step > 0.5f * factors[static_cast<size_t>(u) + 1])
    ++u;
  axis.unit = u;
  if (static_cast<size_t>(u) < factors.size()) {
    axis.unitScale = factors[static_cast<size_t>(u)];
    axis.unitLabel = frequencyTable.UnitLabels()[static_cast<size_t>(u)];
  }
  axis.maximum = a * axis.binHz / axis.unitScale;
  return axis;
}

} // namespace velmora
