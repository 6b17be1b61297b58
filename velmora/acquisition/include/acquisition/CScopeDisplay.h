// The display control as the oscilloscope sets it up at start and as it
// follows the panel: channel visibility, channel positions, persistence. It
// keeps the channel and cursor-marker places it last set, so that a drag on
// the display can be told apart (CDisplaySync).
#ifndef ACQUISITION_CSCOPEDISPLAY_H
#define ACQUISITION_CSCOPEDISPLAY_H

#include <array>

#include <plotra/DPlotra.h>

#include "acquisition/CDisplayCaptions.h"
#include "acquisition/DisplayColours.h"
#include "acquisition/RunFlags.h"
#include "acquisition/IMeasureCaptions.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepControl.h"
#include "acquisition/SweepGeometry.h"

namespace velmora {

// Places last given to the display (fractions of the screen).
struct DisplayState {
  std::array<double, kChannelCount> channel = {0.5, 0.5, 0.5};
  double markerX1 = 0.25, markerX2 = 0.75;
  double markerY1 = 0.25, markerY2 = 0.75;
};

class CScopeDisplay {
 public:
  CScopeDisplay(plotra::_DPlotra& display, ScopeSettings& settings, SweepGeometry& geometry,
                const RunFlags& flags, const IDisplayColours& colours, CDisplayCaptions& captions, CSweepControl& sweep);
  CScopeDisplay(const CScopeDisplay&) = delete;
  CScopeDisplay& operator=(const CScopeDisplay&) = delete;

  // Once at start, after the settings are loaded: borders, three channels with
  // colours and labels at their stored positions (with the level and delay
  // markers), the cursor markers for the measurement mode (and at the stored
  // cursors), the text fields and every caption. No position message: nobody
  // has moved anything yet.
  void SetUp(int measureMode, IMeasureCaptions* measureCaptions);
  // Time markers for mode 2 (vertical cursors), level markers for mode 3,
  // neither otherwise.
  void ShowCursorMarkers(int measureMode);

  // Channel k shown or hidden; an input's scale caption goes with it.
  void ShowChannel(int k, bool on);
  // Channel k's position knob turned to settings.position[k] (divisions): the
  // trace moves, the level marker follows its source, the message shows.
  void ApplyChannelPosition(int k);
  // The trace (and the level marker of the source) at settings.position[k],
  // without the message: a stored position put back, not a user's turn.
  void PlaceChannel(int k);
  // Persistence choice: graphs kept and afterglow style (roll mode keeps one
  // graph on the display until it ends).
  void ApplyPersistence(int choice);

  DisplayState& State() { return state_; }
  const DisplayState& State() const { return state_; }

 private:
  void SetUpTextFields();

  plotra::_DPlotra& display_;
  ScopeSettings& settings_;
  SweepGeometry& geometry_;
  const RunFlags& flags_;
  const IDisplayColours& colours_;
  CDisplayCaptions& captions_;
  CSweepControl& sweep_;
  DisplayState state_;
};

}  // namespace velmora

#endif
