// Trigger and sweep on the display and the panel: where the trigger-level and
// delay markers sit, roll mode (slow time bases, no trigger) entered and left,
// and the fast-sweep latch that takes acquisition mode and averaging away at
// 10 µs/div and faster.
//
// The panel handlers call these after storing the new value in the settings.
// Controls are enabled and disabled through a function the main window gives,
// which also applies the scheme's active or inactive colours.
#ifndef ACQUISITION_SWEEPCONTROL_H
#define ACQUISITION_SWEEPCONTROL_H

#include <functional>
#include <optional>
#include <vector>

#include <plotra/DPlotra.h>

#include "acquisition/RunFlags.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "ui/CWnd.h"

namespace velmora {

// Text fields of the display that roll mode hides.
constexpr int kTriggerCaptionField = 18;
constexpr int kDelayCaptionField = 19;

// Level marker place (fraction of the screen height) for the trigger source:
// (position ± level) / 10 + 0.5, minus for an inverted source. None when the
// trigger source is no channel.
std::optional<double> LevelMarkerFraction(const ScopeSettings& s);
// Delay marker place (fraction of the screen width).
double DelayMarkerFraction(const ScopeSettings& s);

class CSweepControl {
 public:
  using EnableControl = std::function<void(ui::CWnd& control, bool enable)>;

  // The controls roll mode and the fast-sweep latch act on. Null entries are skipped.
  struct Controls {
    // Horizontal position knob and caption, persistence list and caption, and
    // the trigger column: level knob, source, edge and mode lists, four captions.
    std::vector<ui::CWnd*> rollDisabled;
    ui::CWnd* acquisitionModeList = nullptr;
    ui::CWnd* acquisitionModeCaption = nullptr;
    ui::CWnd* averagesList = nullptr;
    ui::CWnd* averagesCaption = nullptr;
  };

  CSweepControl(ScopeSettings& settings, SweepGeometry& geometry, RunFlags& flags,
                plotra::_DPlotra& display, EnableControl enable);

  void SetControls(Controls controls) { controls_ = std::move(controls); }

  // Moves the level marker by the rule above; returns the fraction set (and
  // remembered), or none when there is no source channel.
  std::optional<double> PlaceLevelMarker();
  // Moves the delay marker; returns the fraction set (and remembered).
  double PlaceDelayMarker();
  // The fractions last set here, which show later whether the user dragged.
  double StoredLevelFraction() const { return storedLevel_; }
  double StoredDelayFraction() const { return storedDelay_; }

  // Time base changed (settings.secondsPerDiv already set): enters or leaves
  // roll mode when the threshold is crossed. Returns true when it changed.
  bool EvaluateRollMode();
  // Time base changed: sets or clears the fast-sweep latch with its controls.
  void EvaluateFastSweep();
  // Acquisition mode changed: averages follow (Average and no fast sweep).
  void ApplyAveragesEnabling();

 private:
  void EnterRollMode();
  void LeaveRollMode();
  void Enable(ui::CWnd* control, bool enable);

  ScopeSettings& settings_;
  SweepGeometry& geometry_;
  RunFlags& flags_;
  plotra::_DPlotra& display_;
  EnableControl enable_;
  Controls controls_;
  double storedLevel_ = 0.0;
  double storedDelay_ = 0.5;
};

}  // namespace velmora

#endif
