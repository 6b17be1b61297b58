/*
 * Brings loaded settings into range: an unknown window becomes 0, and channel 1 is shown if
 * neither is.
 */
#include "analysis/FrequencyWindowSaves.h"

#include "analysis/FftWindows.h"

namespace velmora {

void CSpectrSaves::Correct() {
  if (windowIndex < 0 || windowIndex >= kSpectrumWindowCount)
    windowIndex = 0;
  if (shown[kChannel1] + shown[kChannel2] < 1)
    shown[kChannel1] = 1;
}

} // namespace velmora
