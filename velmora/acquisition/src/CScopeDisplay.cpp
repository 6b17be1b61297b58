/*
 * Lays out the display at start and applies later changes of channel visibility, position and
 * persistence. SetUp places traces and markers from the saved settings, prepares the text fields
 * and only then has the captions filled in. The fractions written to the display are also kept in
 * state_, against which later marker movements are recognised.
 */
#include "acquisition/CScopeDisplay.h"

#include "acquisition/AfterglowTable.h"
#include "acquisition/DisplayTextFields.h"
#include "acquisition/OleText.h"
#include "acquisition/ScopeConstants.h"

namespace velmora {

// Each pair of constants must name the same text field; changing just one of them stops the build.
static_assert(kTriggerCaptionFieldIndex == kTriggerCaptionField, "one trigger caption field");
static_assert(kDelayCaptionFieldIndex == kDelayCaptionField, "one delay caption field");

namespace {

constexpr int kModeVertCursors = 2;
constexpr int kModeHorzCursors = 3;

}  // namespace

CScopeDisplay::CScopeDisplay(plotra::_DPlotra& display, ScopeSettings& settings,
                             SweepGeometry& geometry, const RunFlags& flags,
                             const IDisplayColours& colours,
                             CDisplayCaptions& captions, CSweepControl& sweep)
    : display_(display),
      settings_(settings),
      geometry_(geometry),
      flags_(flags),
      colours_(colours),
      captions_(captions),
      sweep_(sweep) {}

// measureCaptions may be null, in which case the measurement fields stay empty.
void CScopeDisplay::SetUp(int measureMode, IMeasureCaptions* measureCaptions) {
  display_.put_TopBorder(kDisplayBorderTop);
  display_.put_LeftBorder(kDisplayBorderLeft);
  display_.put_RightBorder(kDisplayBorderRight);
  display_.put_BottomBorder(kDisplayBorderBottom);
  display_.put_ChannelCount(kChannelCount);
  for (int k = kMathChannel; k <= kChannel2; ++k) {
    display_.SetChannelColor(k, colours_.ChannelColour(k));
    display_.SetChannelTxtColor(k, 0);
    display_.SetChannelLabel(k, ToOleString(kChannelLabels[k]));
  }

  ShowCursorMarkers(measureMode);
  // The cursors come back where they were saved.
  state_.markerX1 = DivisionsToFraction(settings_.cursorX1);
  // Kept in state_ as well as sent to the display, so that the first synchronisation does not take
  // the restored cursors for a drag.
  state_.markerX2 = DivisionsToFraction(settings_.cursorX2);
  state_.markerY1 = DivisionsToFraction(settings_.cursorY1);
  state_.markerY2 = DivisionsToFraction(settings_.cursorY2);
  display_.put_MarkerX1Pos(state_.markerX1);
  display_.put_MarkerX2Pos(state_.markerX2);
  display_.put_MarkerY1Pos(state_.markerY1);
  display_.put_MarkerY2Pos(state_.markerY2);
  // The stored places before any caption is drawn.
  for (int k = kMathChannel; k <= kChannel2; ++k) PlaceChannel(k);
  sweep_.PlaceDelayMarker();
  sweep_.PlaceLevelMarker();

  // Must come before the captions, because it resets the text and colour of every field.
  SetUpTextFields();
  if (measureCaptions != nullptr) {
    measureCaptions->LabelMeasureFields();
    measureCaptions->RefreshMeasureFields();
  }
  captions_.ScaleCaption(kChannel1);
  captions_.ScaleCaption(kChannel2);
  captions_.TimebaseCaption();
  captions_.TriggerCaption();
  captions_.DelayCaption();
}

// Creates the fields, then gives each its place, colour and starting text. Positions are fractions
// of the plot area, so values below 0 or above 1 lie in the borders.
void CScopeDisplay::SetUpTextFields() {
  display_.put_NumFields(kDisplayTextFieldCount);
  const double right = kDisplayBorderRight;
  const double top = kDisplayBorderTop;
  const double bottom = kDisplayBorderBottom;
  const plotra::OLE_COLOR ch1 = colours_.ChannelColour(kChannel1);
  const plotra::OLE_COLOR caption = colours_.CaptionColour();
  struct Place {
    double x, y;
    int32_t align;
    plotra::OLE_COLOR colour;
  };
  auto place = [&](int i) -> Place {
    // Centres each line in one of 15 equal rows, from the top down: field 0 is at 29/30, field 1
    // at 27/30. Horizontally it sits in the middle of the right border.
    if (i < kMeasureTextFieldCount) return {right * 0.5 + 1.0, 29.0 / 30.0 - i / 15.0, kAlignCentre, ch1};
    switch (i) {
      case 15: return {0.0, bottom * -0.25, kAlignLeft, ch1};
      case 16: return {0.4, bottom * -0.25, kAlignLeft, colours_.ChannelColour(kChannel2)};
      case kTimebaseCaptionField: return {0.9, bottom * -0.25, kAlignLeft, caption};
      case kTriggerCaptionFieldIndex: return {0.6, top * 0.5 + 1.0, kAlignLeft, ch1};
      case kDelayCaptionFieldIndex: return {0.0, top * 0.5 + 1.0, kAlignLeft, caption};
      case kWaitingField: return {0.5, 0.5, kAlignCentre, caption};
      default: return {0.0, bottom * -3.0 / 5.0, kAlignLeft, caption};
    }
  };
  const plotra::OleString blank = L" ";
  for (int i = 0; i < kDisplayTextFieldCount; ++i) {
    const Place p = place(i);
    display_.SetTextFieldVisible(i, 1);
    display_.SetTextFieldX(i, p.x);
    display_.SetTextFieldY(i, p.y);
    display_.SetTextFieldText(i, i < kMeasureTextFieldCount ? plotra::OleString() : blank);
    display_.SetTextFieldTxtColor(i, p.colour);
    display_.SetTextFieldAlign(i, p.align);
  }
  display_.SetTextFieldText(kWaitingField, ToOleString(kWaitingText));
  // The loop made every field visible, so the waiting text has to be hidden after it.
  display_.SetTextFieldVisible(kWaitingField, 0);
}

// The two cursor pairs exclude each other, and any other mode hides both.
void CScopeDisplay::ShowCursorMarkers(int measureMode) {
  display_.put_VisibleMarkerX(measureMode == kModeVertCursors ? 1 : 0);
  display_.put_VisibleMarkerY(measureMode == kModeHorzCursors ? 1 : 0);
}

void CScopeDisplay::ShowChannel(int k, bool on) {
  if (k < kMathChannel || k > kChannel2) return;
  settings_.channelOn[k] = on ? 1 : 0;
  display_.SetChannelVisible(k, on ? 1 : 0);
  // Only input channels have a scale caption to show or hide along with the trace.
  if (IsInputChannel(k)) display_.SetTextFieldVisible(ScaleCaptionField(k), on ? 1 : 0);
  display_.Refresh();
}

// Moves the trace without a message or refresh, so SetUp can use it before the captions exist. The
// level marker is measured from the source trace and must follow when that trace moves.
void CScopeDisplay::PlaceChannel(int k) {
  if (k < kMathChannel || k > kChannel2) return;
  state_.channel[k] = DivisionsToFraction(settings_.position[k]);
  display_.SetChannelPos(k, state_.channel[k]);
  if (k == TriggerSourceChannel(settings_)) sweep_.PlaceLevelMarker();
}

// The full response to a position change: the old afterglow is cleared because it was drawn at the
// previous place.
void CScopeDisplay::ApplyChannelPosition(int k) {
  if (k < kMathChannel || k > kChannel2) return;
  PlaceChannel(k);
  captions_.PositionMessage(k);
  display_.ResetAfterGlow();
  display_.Refresh();
}

void CScopeDisplay::ApplyPersistence(int choice) {
  settings_.persistence = choice;
  const Afterglow glow = AfterglowFor(choice);
  geometry_.glowGraphs = glow.graphs;
  display_.put_AfterGlowStyle(glow.style);
  // In roll mode the display keeps its current graph count; the chosen one is only remembered in
  // geometry_.glowGraphs.
  if (!flags_.rollMode) display_.put_AfterGlowGraphs(glow.graphs);
  display_.Refresh();
}

}  // namespace velmora
