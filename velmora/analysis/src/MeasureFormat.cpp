/*
 * Turns measured numbers into reading texts. Frequency and phase are scaled by their own size,
 * whereas times and voltages also pass on the current scale setting. A frequency or phase of
 * exactly 0 shows as unknown.
 */
#include "analysis/MeasureFormat.h"

#include "acquisition/FormatScaledRes.h"

namespace velmora {

std::string FormatFrequency(const CScaleTable& frequency, double hz) {
  if (hz == 0.0) return kUnknownReading;
  return frequency.FormatScaled(hz);
}

std::string FormatTime(const CScaleTable& secondsPerDiv, double seconds,
                       double currentSecondsPerDiv) {
  return FormatScaledRes(secondsPerDiv, seconds, currentSecondsPerDiv);
}

std::string FormatVoltage(const CScaleTable& voltsPerDiv, double volts, double currentVoltsPerDiv) {
  return FormatScaledRes(voltsPerDiv, volts, currentVoltsPerDiv);
}

std::string FormatPhase(const CScaleTable& degrees, double deg) {
  if (deg == 0.0) return kUnknownReading;
  return degrees.FormatScaled(deg);
}

}  // namespace velmora
