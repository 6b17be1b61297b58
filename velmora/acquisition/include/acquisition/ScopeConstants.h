// Fixed display and panel constants (held beside the settings, never stored),
// the time-base thresholds and the conversion between divisions and the
// display's screen fractions.
#ifndef ACQUISITION_SCOPECONSTANTS_H
#define ACQUISITION_SCOPECONSTANTS_H

#include <cstdint>

namespace velmora {

// Borders of the display around its plot area, in plot units.
constexpr float kDisplayBorderTop = 0.1f;
constexpr float kDisplayBorderLeft = 0.1f;
constexpr float kDisplayBorderRight = 0.3f;
constexpr float kDisplayBorderBottom = 0.2f;

// Channel-position knobs.
constexpr float kPositionKnobMin = -99.99f;
constexpr float kPositionKnobMax = 99.99f;
constexpr int16_t kPositionKnobDigits = 4;
constexpr int16_t kPositionKnobDecimals = 2;

// Volts per division for a 1x probe; a 10x probe multiplies both by 10.
constexpr float kVoltsPerDivMin = 0.002f;
constexpr float kVoltsPerDivMax = 5.0f;
constexpr float kSecondsPerDivMin = 1e-8f;
constexpr float kSecondsPerDivMax = 50.0f;

constexpr int32_t kMinScreenPoints = 2000;
constexpr float kFastSweepThreshold = 1e-5f;    // seconds per division
constexpr float kRollModeThreshold = 0.999999f; // seconds per screen (10 divisions)

constexpr int kDivisionsPerScreen = 10;

// Fast sweep: at 10 µs/div and faster the device cannot average.
inline bool IsFastSweep(float secondsPerDiv) {
  return secondsPerDiv <= kFastSweepThreshold;
}
// Roll mode: one second or more per screen.
inline bool IsRollMode(float secondsPerDiv) {
  return secondsPerDiv * 10.0f >= kRollModeThreshold;
}

// The display takes positions as fractions of the screen.
inline double DivisionsToFraction(double divisions) {
  return divisions / 10.0 + 0.5;
}
inline double FractionToDivisions(double fraction) {
  return (fraction - 0.5) * 10.0;
}

} // namespace velmora

#endif
