// Takes back what the user dragged on the display (its OnParametersChanged
// event): channel traces, the trigger-level marker, the delay marker and the
// cursor markers. A dragged place goes through its knob, which clamps and
// rounds it, and the display is then put where the knob says.
#ifndef ACQUISITION_CDISPLAYSYNC_H
#define ACQUISITION_CDISPLAYSYNC_H

#include <plotra/DPlotra.h>

#include "acquisition/CDeviceAccess.h"
#include "acquisition/CDisplayCaptions.h"
#include "acquisition/CScopeDisplay.h"
#include "acquisition/IMeasureCaptions.h"
#include "acquisition/RunFlags.h"
#include "acquisition/ScopeKnobs.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepControl.h"

namespace velmora {

class CDisplaySync {
 public:
  CDisplaySync(plotra::_DPlotra& display, ScopeSettings& settings, RunFlags& flags,
               const ScopeKnobs& knobs, CScopeDisplay& scope, CSweepControl& sweep,
               CDisplayCaptions& captions, CDeviceAccess& device);
  CDisplaySync(const CDisplaySync&) = delete;
  CDisplaySync& operator=(const CDisplaySync&) = delete;

  // The measurement captions to renew after a delay drag (may stay unset).
  void SetMeasureCaptions(IMeasureCaptions* captions) { measureCaptions_ = captions; }

  void SyncFromDisplay();

 private:
  bool SyncChannels();
  bool SyncLevel();
  bool SyncDelay();
  void SyncCursors();

  plotra::_DPlotra& display_;
  ScopeSettings& settings_;
  RunFlags& flags_;
  const ScopeKnobs& knobs_;
  CScopeDisplay& scope_;
  CSweepControl& sweep_;
  CDisplayCaptions& captions_;
  CDeviceAccess& device_;
  IMeasureCaptions* measureCaptions_ = nullptr;
};

}  // namespace velmora

#endif
