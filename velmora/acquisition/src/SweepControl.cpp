/*
 * Keeps the trigger and delay markers, and the controls that depend on the time base, in step with
 * the settings. The marker methods compute a screen fraction, send it to the display and remember
 * it. The two Evaluate methods compare the time base with latches in the shared RunFlags and act
 * only when the state flips, so repeated calls change nothing. All enabling goes through Enable,
 * which prefers the callback over the window itself.
 */
#include "acquisition/SweepControl.h"

#include "acquisition/ScopeConstants.h"

namespace velmora {

std::optional<double> LevelMarkerFraction(const ScopeSettings& s) {
  const int k = TriggerSourceChannel(s);
  // With no channel to trigger on there is no marker position, and PlaceLevelMarker leaves the
  // display and the stored level as they were.
  if (k < 0) return std::nullopt;
  const double position = s.position[k];
  // Inversion mirrors the trace about its own zero line, so the level changes sign but the
  // position does not: position 1 and level 2 put the marker at -1.
  const double level = s.inverted[k] ? -s.triggerLevel : s.triggerLevel;
  return DivisionsToFraction(position + level);
}

double DelayMarkerFraction(const ScopeSettings& s) { return DivisionsToFraction(s.horizontalPosition); }

CSweepControl::CSweepControl(ScopeSettings& settings, SweepGeometry& geometry, RunFlags& flags,
                             plotra::_DPlotra& display, EnableControl enable)
    : settings_(settings),
      geometry_(geometry),
      flags_(flags),
      display_(display),
      enable_(std::move(enable)) {}

std::optional<double> CSweepControl::PlaceLevelMarker() {
  const auto f = LevelMarkerFraction(settings_);
  if (f) {
    display_.put_SynchLevelPos(*f);
    storedLevel_ = *f;
  }
  return f;
}

double CSweepControl::PlaceDelayMarker() {
  storedDelay_ = DelayMarkerFraction(settings_);
  display_.put_DelayPos(storedDelay_);
  return storedDelay_;
}

bool CSweepControl::EvaluateRollMode() {
  const bool roll = IsRollMode(settings_.secondsPerDiv);
  if (roll == flags_.rollMode) return false;
  flags_.rollMode = roll;
  if (roll)
    EnterRollMode();
  else
    LeaveRollMode();
  return true;
}

void CSweepControl::EnterRollMode() {
  display_.put_AfterGlowGraphs(1);
  display_.put_VisibleDelay(0);
  display_.SetTextFieldVisible(kDelayCaptionField, 0);
  for (ui::CWnd* c : controls_.rollDisabled) Enable(c, false);
  display_.put_VisibleSynchLevel(0);
  display_.SetTextFieldVisible(kTriggerCaptionField, 0);
  display_.Refresh();
}

// Undoes EnterRollMode step by step, so whatever is hidden or disabled there must be restored
// here. The glow count comes from the geometry, which must be current by now.
void CSweepControl::LeaveRollMode() {
  display_.put_AfterGlowGraphs(geometry_.glowGraphs);
  display_.put_VisibleDelay(1);
  display_.SetTextFieldVisible(kDelayCaptionField, 1);
  for (ui::CWnd* c : controls_.rollDisabled) Enable(c, true);
  display_.put_VisibleSynchLevel(1);
  display_.SetTextFieldVisible(kTriggerCaptionField, 1);
  display_.Refresh();
}

void CSweepControl::EvaluateFastSweep() {
  const bool fast = IsFastSweep(settings_.secondsPerDiv);
  if (fast && !flags_.fastSweep) {
    Enable(controls_.acquisitionModeCaption, false);
    Enable(controls_.averagesCaption, false);
    Enable(controls_.acquisitionModeList, false);
    Enable(controls_.averagesList, false);
    flags_.fastSweep = true;
  } else if (!fast && flags_.fastSweep) {
    Enable(controls_.acquisitionModeCaption, true);
    Enable(controls_.acquisitionModeList, true);
    // The averages controls come back only in averaging mode, the same rule as in
    // ApplyAveragesEnabling.
    if (settings_.acquisitionMode == AcquireAverage) {
      Enable(controls_.averagesList, true);
      Enable(controls_.averagesCaption, true);
    }
    flags_.fastSweep = false;
  }
}

void CSweepControl::ApplyAveragesEnabling() {
  // Fast sweep wins over averaging. This reads the latch, not the time base, so after a time base
  // change EvaluateFastSweep has to run first.
  const bool on = settings_.acquisitionMode == AcquireAverage && !flags_.fastSweep;
  Enable(controls_.averagesList, on);
  Enable(controls_.averagesCaption, on);
}

void CSweepControl::Enable(ui::CWnd* control, bool enable) {
  // Null entries are skipped, so the control set may be partly filled.
  if (control == nullptr) return;
  if (enable_)
    enable_(*control, enable);
  else
    control->EnableWindow(enable);
}

}  // namespace velmora
