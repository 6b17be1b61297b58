// Software trigger: the crossing search and the window slide that puts the
// crossing under the delay marker when the screen is interpolated.
#ifndef ACQUISITION_TRIGGER_SEARCH_H
#define ACQUISITION_TRIGGER_SEARCH_H

#include "acquisition/SampleSpan.h"

namespace velmora {

// Index of the sample at or beyond `level` on the given edge (0 rising,
// anything else falling), searched from `start` towards the side where the
// crossing must lie: backwards when samples[start] is already past the level
// (above it for rising, below it for falling), forwards otherwise. Only
// crossings strictly closer than the window are found; near the ends the
// window shrinks to start - 1 (backwards) or size - start - 1 (forwards).
// -1 when there is none, or when start lies outside the samples.
int FindCrossing(ConstSamples samples, int start, double level, int slope, int window);

// Level (screen heights) and edge to search for in a channel's display
// buffer for the trigger set as level divisions and slope. The display holds
// the inverted signal of an inverted channel while the module triggers on the
// plain one, so both are mirrored for it.
struct DisplayedTrigger {
  double level = 0.0;
  int slope = 0;
};
DisplayedTrigger DisplayedTriggerFor(double triggerLevel, int triggerSlope, bool sourceInverted);

// What the window slide needs from the settings, the geometry and the display.
struct SoftTriggerInput {
  int screenPoints = 0;       // points on screen
  int centreStart = 0;        // window start that centres the screen
  int interpFrameLength = 0;  // length of the display buffer
  int frameCount = 1;         // N, frames kept per channel
  int interpFactor = 1;       // L
  double delayPos = 0.5;      // DelayPos of the display: trigger point, fraction of the screen width
  double triggerLevel = 0.0;  // divisions, relative to the source channel's position
  int triggerSlope = 0;       // 0 rising, 1 falling
  bool sourceInverted = false;
};

// The new windowStart for the source channel's display buffer. The display
// holds the inverted signal of an inverted source while the module triggers
// on the plain one, so level and edge are mirrored for it. Pass an empty span
// when the trigger source is no channel. Without a crossing the window starts
// at 0; the result always leaves the whole screen inside the buffer.
int SoftTrigger(ConstSamples sourceDisplay, const SoftTriggerInput& in);

}  // namespace velmora

#endif
