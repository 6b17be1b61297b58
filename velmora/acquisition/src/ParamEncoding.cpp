/*
 * Converts scope settings into the numeric forms used for device parameters.
 */
#include "acquisition/ParamEncoding.h"

#include <algorithm>
#include <cmath>

namespace velmora {

int16_t EncodeTriggerLevel(float level) {
  if (std::isnan(level))
    return 0;
  if (level >= 5.0f)
    return 0x7FFF;
  if (level <= -5.0f)
    return static_cast<int16_t>(-0x8000);
  // Ten units span the 16-bit range, so 2.5 gives 16384. The limits above come first because 5.0
  // would give 32768, one more than int16_t holds.
  return static_cast<int16_t>(std::trunc(65536.0f * level / 10.0f));
}

float EncodeInputRange(float voltsPerDiv, int probe) {
  const float range = voltsPerDiv * 10.0f;
  return probe == 1 ? range / 10.0f : range;
}

float EncodeWindowSeconds(float secondsPerDiv) {
  return secondsPerDiv * 1.15f * 10.0f;
}

float EncodeTriggerDelay(float horizontalPosition, float secondsPerDiv) {
  return horizontalPosition * secondsPerDiv;
}

uint16_t EncodeAverages(int averagesIndex) {
  const int i = std::clamp(averagesIndex, 0, 4);
  // Indices 0 to 4 give 4, 8, 16, 32 and 64.
  return static_cast<uint16_t>(1u << (i + 2));
}

} // namespace velmora
