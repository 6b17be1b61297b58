/*
 * Finds the index at which the screen should begin so that a trigger crossing lands at the chosen
 * delay point. SoftTrigger picks a starting sample, converts the trigger settings with
 * DisplayedTriggerFor, passes both to FindCrossing and clamps the crossing it gets back to a first
 * visible point. Nothing is kept between calls.
 */
#include "acquisition/TriggerSearch.h"

#include <algorithm>

namespace velmora {

int FindCrossing(ConstSamples a, int start, double level, int slope, int window) {
  const int n = a.size();
  if (start < 0 || start >= n) return -1;
  const bool rising = slope == 0;
  const double first = a[start];
  // A start sample already past the level means the crossing lies earlier, so the search walks
  // back to the nearest sample at or before it.
  const bool backwards = rising ? first > level : first < level;
  if (backwards) {
    const int w = start < window ? start - 1 : window;
    // A crossing at distance d counts only while d < w.
    for (int d = 1; d < w; ++d) {
      const double x = a[start - d];
      if (rising ? x <= level : x >= level) return start - d;
    }
    return -1;
  }
  const long long farEnd = static_cast<long long>(start) + window + 1;
  const int w = farEnd > n - 1 ? n - start - 1 : window;
  for (int d = 0; d < w; ++d) {
    const double x = a[start + d];
    if (rising ? x >= level : x <= level) return start + d;
  }
  return -1;
}

DisplayedTrigger DisplayedTriggerFor(double triggerLevel, int triggerSlope, bool sourceInverted) {
  DisplayedTrigger t;
  t.level = triggerLevel / 10.0;
  t.slope = triggerSlope;
  if (sourceInverted) {
    // Inversion mirrors the trace about zero: a rising trigger at 20 becomes a falling one at
    // -2.0.
    t.level = -t.level;
    t.slope = t.slope == 0 ? 1 : 0;
  }
  return t;
}

int SoftTrigger(ConstSamples display, const SoftTriggerInput& in) {
  const double delayPoints = in.screenPoints * in.delayPos;
  int start = static_cast<int>(delayPoints + in.centreStart);
  start = std::clamp(start, 0, std::max(in.interpFrameLength - 1, 0));
  const int window = in.frameCount * in.interpFactor * 3;

  const DisplayedTrigger t = DisplayedTriggerFor(in.triggerLevel, in.triggerSlope, in.sourceInverted);
  const int crossing = FindCrossing(display, start, t.level, t.slope, window);

  // With no crossing (-1) and a delay of zero or more, this is negative and becomes 0.
  int result = static_cast<int>(crossing - delayPoints);
  if (result < 0) result = 0;
  if (in.screenPoints + result >= in.interpFrameLength) result = in.interpFrameLength - in.screenPoints - 1;
  // A screen as long as the buffer has only one place: the start.
  return std::max(result, 0);
}

}  // namespace velmora
