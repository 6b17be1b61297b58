/*
 * Sets both latches opposite to the current time base, so that the next evaluation in
 * CSweepControl sees a change and acts.
 */
#include "acquisition/RunFlags.h"

#include "acquisition/ScopeConstants.h"

namespace velmora {

void PresetTimebaseLatches(RunFlags& flags, float secondsPerDiv) {
  flags.rollMode = !IsRollMode(secondsPerDiv);
  flags.fastSweep = !IsFastSweep(secondsPerDiv);
}

} // namespace velmora
