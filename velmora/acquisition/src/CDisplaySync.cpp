/*
 * Carries markers and traces dragged on the display back into the settings. Each position read is
 * compared with the one last stored; a difference goes through the knob into the settings, and the
 * marker is then placed again from the knob's value. Level and delay changes are also written to
 * the device record and raise restartPending, so the device takes them up at its next restart.
 */
#include "acquisition/CDisplaySync.h"

#include "acquisition/ScopeConstants.h"

namespace velmora {

CDisplaySync::CDisplaySync(plotra::_DPlotra& display, ScopeSettings& settings, RunFlags& flags,
                           const ScopeKnobs& knobs, CScopeDisplay& scope, CSweepControl& sweep,
                           CDisplayCaptions& captions, CDeviceAccess& device)
    : display_(display),
      settings_(settings),
      flags_(flags),
      knobs_(knobs),
      scope_(scope),
      sweep_(sweep),
      captions_(captions),
      device_(device) {}

void CDisplaySync::SyncFromDisplay() {
  // Channels go first because SyncLevel measures from the source channel's place on the display,
  // which must already match its knob.
  bool moved = SyncChannels();
  // The call stands left of the || so that it runs even when something has already moved.
  moved = SyncLevel() || moved;
  moved = SyncDelay() || moved;
  SyncCursors();
  // The traces and markers now sit where the knobs say; show it.
  if (moved) display_.Refresh();
}

bool CDisplaySync::SyncChannels() {
  bool moved = false;
  DisplayState& state = scope_.State();
  for (int k = kMathChannel; k <= kChannel2; ++k) {
    const double fraction = display_.GetChannelPos(k);
    if (fraction == state.channel[k]) continue;
    // WriteKnob's result, not the raw drag, becomes the position, and the trace is then moved to
    // match it.
    settings_.position[k] = WriteKnob(knobs_.position[k], FractionToDivisions(fraction));
    if (k == TriggerSourceChannel(settings_)) sweep_.PlaceLevelMarker();
    state.channel[k] = DivisionsToFraction(settings_.position[k]);
    display_.SetChannelPos(k, state.channel[k]);
    captions_.PositionMessage(k);
    display_.ResetAfterGlow();
    moved = true;
  }
  return moved;
}

// The level is the marker's distance from the source trace, with the sign turned for an inverted
// channel. A trace at 1 division and a marker at 3 give 2, or -2 when inverted.
bool CDisplaySync::SyncLevel() {
  const double marker = display_.get_SynchLevelPos();
  if (marker == sweep_.StoredLevelFraction()) return false;
  const int source = TriggerSourceChannel(settings_);
  if (source < 0) return false;
  const double s = FractionToDivisions(display_.GetChannelPos(source));
  const double m = FractionToDivisions(marker);
  const double level = settings_.inverted[source] ? -(m - s) : m - s;
  settings_.triggerLevel = WriteKnob(knobs_.level, level);
  sweep_.PlaceLevelMarker();
  captions_.TriggerCaption();
  device_.WriteTriggerLevel();
  flags_.restartPending = true;
  return true;
}

bool CDisplaySync::SyncDelay() {
  const double delay = display_.get_DelayPos();
  if (delay == sweep_.StoredDelayFraction()) return false;
  settings_.horizontalPosition = WriteKnob(knobs_.horizontal, FractionToDivisions(delay));
  sweep_.PlaceDelayMarker();
  device_.WriteTriggerDelay();
  flags_.restartPending = true;
  // The measurement captions are optional and may not be attached.
  if (measureCaptions_ != nullptr) measureCaptions_->RefreshMeasureFields();
  captions_.DelayCaption();
  return true;
}

// Cursors have no knob, so the raw positions are stored and nothing is moved back. Either cursor
// of a pair moving updates both.
void CDisplaySync::SyncCursors() {
  DisplayState& state = scope_.State();
  const double x1 = display_.get_MarkerX1Pos();
  const double x2 = display_.get_MarkerX2Pos();
  if (x1 != state.markerX1 || x2 != state.markerX2) {
    settings_.cursorX1 = static_cast<float>(FractionToDivisions(x1));
    settings_.cursorX2 = static_cast<float>(FractionToDivisions(x2));
    state.markerX1 = x1;
    state.markerX2 = x2;
    // While stopped no new data would recompute the time-cursor readouts.
    if (!settings_.running) flags_.dataReady = true;
  }
  const double y1 = display_.get_MarkerY1Pos();
  const double y2 = display_.get_MarkerY2Pos();
  if (y1 != state.markerY1 || y2 != state.markerY2) {
    settings_.cursorY1 = static_cast<float>(FractionToDivisions(y1));
    settings_.cursorY2 = static_cast<float>(FractionToDivisions(y2));
    state.markerY1 = y1;
    state.markerY2 = y2;
    if (settings_.running) flags_.dataReady = true;
  }
}

}  // namespace velmora
