// Run-time flags of the main window; all false at start.
#ifndef ACQUISITION_RUNFLAGS_H
#define ACQUISITION_RUNFLAGS_H

namespace velmora {

struct RunFlags {
  bool rollMode = false;
  bool restartPending = false;
  bool geometryChanged = false;
  bool fastSweep = false; // latch: acquisition-mode and averages controls disabled
  bool deviceOpen = false;
  bool dataReady = false;
  bool forceRedraw = false;
  bool remoteMode = false;
};

// After the settings are loaded (or defaulted) the two time-base latches are set
// to the opposite of what the time base implies, so that its first evaluation
// performs the enabling or disabling that goes with it.
void PresetTimebaseLatches(RunFlags& flags, float secondsPerDiv);

} // namespace velmora

#endif
