// The display's set-up and captions, colours and enabling, and the two
// layouts with their relayout on every size change.
#include "panel/CKxOscillographDlg.h"

#include <com/PropertyBag.h>

#include "acquisition/ScopeConstants.h"
#include "panel/CAboutDlg.h"
#include "panel/DisplayCaptions.h"
#include "panel/PanelIds.h"

namespace velmora {

namespace {

// Text that isn't valid UTF-8 is widened byte by byte, one wide character for each byte, so that a
// caption shows something rather than nothing.
plotra::OleString Wide(const std::string& utf8) {
  std::wstring w;
  if (!com::FromUtf8(utf8, &w))
    w.assign(utf8.begin(), utf8.end());
  return w;
}

size_t Ch(int ch) {
  return static_cast<size_t>(ch);
}

} // namespace

// Prepares borders, channels and cursors. The cursor settings are kept in divisions, while the
// display wants fractions of the plot, hence the conversion of all four.
void CKxOscillographDlg::SetupDisplay() {
  plotra::_DPlotra& d = *display_;
  d.put_TopBorder(kDisplayBorderTop);
  d.put_LeftBorder(kDisplayBorderLeft);
  d.put_RightBorder(kDisplayBorderRight);
  d.put_BottomBorder(kDisplayBorderBottom);
  d.put_ChannelCount(kChannelCount);
  for (int k = kMathChannel; k <= kChannel2; ++k) {
    d.SetChannelColor(k, colours_.display[Ch(k)]);
    d.SetChannelTxtColor(k, 0);
    d.SetChannelLabel(k, Wide(kChannelLabels[Ch(k)]));
  }
  // No cursor readouts until the measurement dialog chooses them.
  d.put_VisibleMarkerX(0);
  d.put_VisibleMarkerY(0);
  d.put_MarkerX1Pos(DivisionsToFraction(settings_.cursorX1));
  d.put_MarkerX2Pos(DivisionsToFraction(settings_.cursorX2));
  d.put_MarkerY1Pos(DivisionsToFraction(settings_.cursorY1));
  d.put_MarkerY2Pos(DivisionsToFraction(settings_.cursorY2));
  // The positions are read back instead of reusing the values just written, so storedMarkers_
  // holds them as the display reports them, with any rounding it makes.
  storedMarkers_ = {d.get_MarkerX1Pos(), d.get_MarkerX2Pos(), d.get_MarkerY1Pos(),
                    d.get_MarkerY2Pos()};
}

// Positions are fractions of the plot: 0 to 1 lies inside it, below 0 in the bottom border and
// above 1 in the top or right border. The texts are only blanks here; WriteAllCaptions fills in
// most of them.
void CKxOscillographDlg::SetupTextFields() {
  plotra::_DPlotra& d = *display_;
  d.put_NumFields(kDisplayTextFields);
  const double right = kDisplayBorderRight, top = kDisplayBorderTop, bottom = kDisplayBorderBottom;
  // The measurement rows run down the middle of the right border, 1/15 of the plot height apart.
  // Row 0 sits at 29/30, about 0.967, row 1 at 0.9 and row 14 at 1/30, so fifteen rows fit beside
  // the plot.
  for (int i = 0; i < kFieldMeasureCount; ++i) {
    d.SetTextFieldVisible(i, 1);
    d.SetTextFieldX(i, right * 0.5 + 1.0);
    d.SetTextFieldY(i, 29.0 / 30.0 - i / 15.0);
    d.SetTextFieldText(i, L"");
    d.SetTextFieldTxtColor(i, colours_.display[kDispChannel1]);
    d.SetTextFieldAlign(i, 3);
  }
  // The offsets scale with the borders. With a bottom border of 0.2, the scale and time base
  // captions would sit at -0.05 and the position message at -0.12; with a top border of 0.1, the
  // trigger and delay texts would sit at 1.05.
  struct Field {
    int index;
    double x, y;
    ui::OleColor colour;
    bool visible;
  };
  // Captions of hidden channels and the trigger and delay texts in roll mode stay
  // hidden: the handlers that ran before this decided so.
  const Field fields[] = {
      {kFieldScale1, 0.0, bottom * -0.25, colours_.display[kDispChannel1],
       settings_.channelOn[kChannel1] != 0},
      {kFieldScale2, 0.4, bottom * -0.25, colours_.display[kDispChannel2],
       settings_.channelOn[kChannel2] != 0},
      {kFieldTimebase, 0.9, bottom * -0.25, colours_.display[kDispCaptions], true},
      {kFieldTrigger, 0.6, top * 0.5 + 1.0, colours_.display[kDispChannel1], !flags_.rollMode},
      {kFieldDelay, 0.0, top * 0.5 + 1.0, colours_.display[kDispCaptions], !flags_.rollMode},
      {kFieldPosition, 0.0, bottom * -3.0 / 5.0, colours_.display[kDispCaptions], true},
  };
  for (const Field& f : fields) {
    d.SetTextFieldVisible(f.index, f.visible ? 1 : 0);
    d.SetTextFieldX(f.index, f.x);
    d.SetTextFieldY(f.index, f.y);
    d.SetTextFieldText(f.index, L" ");
    d.SetTextFieldTxtColor(f.index, f.colour);
    d.SetTextFieldAlign(f.index, 2);
  }
}

// The scale and time base captions copy the current text of their lists, so the lists must be
// filled and have their entries selected before this call.
void CKxOscillographDlg::WriteAllCaptions() {
  ext_->WriteMeasureCaptions(*this);
  ScaleCaption(kChannel1);
  ScaleCaption(kChannel2);
  TimebaseCaption();
  TriggerCaption();
  DelayCaption();
}

// The math channel has no scale caption, so anything but an input channel is ignored. The colour
// is asked of the display, which keeps the caption in step with the trace it describes.
void CKxOscillographDlg::ScaleCaption(int ch) {
  if (!IsInputChannel(ch))
    return;
  const int field = ch == kChannel1 ? kFieldScale1 : kFieldScale2;
  const ui::CKxregulatorctrl1* list = List(ch == kChannel1 ? kIdVolts1 : kIdVolts2);
  display_->SetTextFieldText(field, Wide(ScaleCaptionText(ch, list->GetCurrentText())));
  display_->SetTextFieldTxtColor(field, display_->GetChannelColor(ch));
}

void CKxOscillographDlg::TimebaseCaption() {
  display_->SetTextFieldText(kFieldTimebase,
                             Wide(TimebaseCaptionText(List(kIdTimebase)->GetCurrentText())));
}

// One channel number selects the volts table, the volts per division and the colour, so the level
// is always shown in the scale of the channel that triggers. The decimals come from the knob, to
// match what it shows.
void CKxOscillographDlg::TriggerCaption() {
  const int k = TriggerChannel(settings_);
  display_->SetTextFieldText(
      kFieldTrigger, Wide(TriggerCaptionText(k, voltsTable_[Ch(k)], settings_.voltsPerDiv[Ch(k)],
                                             settings_.triggerLevel, KnobDecimals(kIdLevel))));
  display_->SetTextFieldTxtColor(kFieldTrigger, display_->GetChannelColor(k));
}

// The text depends on both the time base and the horizontal position, so a change of either makes
// it out of date.
void CKxOscillographDlg::DelayCaption() {
  display_->SetTextFieldText(
      kFieldDelay, Wide(DelayCaptionText(secondsTable_, settings_.secondsPerDiv,
                                         settings_.horizontalPosition,
                                         KnobDecimals(kIdHorizontalPosition))));
}

// The decimals are taken from channel 1's knob for every channel, which works because
// CreateControls gives all knobs the same number.
void CKxOscillographDlg::PositionMessage(int ch) {
  display_->SetTextFieldText(
      kFieldPosition, Wide(PositionMessageText(ch, settings_.position[Ch(ch)],
                                               KnobDecimals(kIdPosition1))));
  display_->SetTextFieldTxtColor(kFieldPosition, display_->GetChannelColor(ch));
  display_->SetTextFieldVisible(kFieldPosition, 1);
  // A second change within the three seconds starts them again.
  SetTimer(kPositionMessageTimerId, kPositionMessageMs);
}

// An id that was never created counts as Hidden and, like the display itself, ends in the Buttons
// group. Callers must sort such ids out themselves: SetControlColours does it by its cast,
// ApplyColours by the kind.
ColourGroup CKxOscillographDlg::GroupOf(int id) const {
  auto it = kinds_.find(id);
  const PanelControlKind kind = it == kinds_.end() ? PanelControlKind::Hidden : it->second;
  switch (kind) {
  case PanelControlKind::HeadButton: return ColourGroup::HeadButtons;
  case PanelControlKind::Knob: return ColourGroup::Knobs;
  case PanelControlKind::List: return ColourGroup::Lists;
  case PanelControlKind::Caption: return ColourGroup::Labels;
  default: return ColourGroup::Buttons;
  }
}

// Each control class has its own colour slots, so the group decides both the palette and the slot
// constants. Windows that aren't panel controls fail the cast and are left alone.
void CKxOscillographDlg::SetControlColours(int id, bool enabled) {
  auto* w = dynamic_cast<ui::CPanelControl*>(GetDlgItem(id));
  if (!w)
    return;
  const PanelColourScheme& s = colours_;
  switch (GroupOf(id)) {
  case ColourGroup::HeadButtons:
  case ColourGroup::Buttons: {
    // Both button groups share one control class and its slots; only the palette differs.
    const bool head = GroupOf(id) == ColourGroup::HeadButtons;
    const ButtonColours& c = head ? (enabled ? s.headButtons : s.headButtonsDisabled)
                                  : (enabled ? s.buttons : s.buttonsDisabled);
    w->SetColour(ui::CKxbuttonctrl1::kColourText, c.text);
    w->SetColour(ui::CKxbuttonctrl1::kColourBackground, c.background);
    w->SetColour(ui::CKxbuttonctrl1::kColourPressed, c.pressed);
    break;
  }
  case ColourGroup::Knobs: {
    const ControlColours& c = enabled ? s.knobs : s.knobsDisabled;
    w->SetColour(ui::CKxindicatorctrl1::kColourText, c.text);
    w->SetColour(ui::CKxindicatorctrl1::kColourBackground, c.background);
    break;
  }
  case ColourGroup::Lists: {
    const ControlColours& c = enabled ? s.lists : s.listsDisabled;
    w->SetColour(ui::CKxregulatorctrl1::kColourText, c.text);
    w->SetColour(ui::CKxregulatorctrl1::kColourBackground, c.background);
    break;
  }
  case ColourGroup::Labels: {
    const ControlColours& c = enabled ? s.labels : s.labelsDisabled;
    w->SetColour(ui::CTextdispctrl1::kColourText, c.text);
    w->SetColour(ui::CTextdispctrl1::kColourBackground, c.background);
    break;
  }
  }
}

// The disabled look comes from a separate palette, so colour and state have to change together;
// calling EnableWindow alone would leave the old colours. The colours go first, so a repaint
// caused by the state change already finds them.
void CKxOscillographDlg::EnableControl(int id, bool enable) {
  ui::CWnd* w = GetDlgItem(id);
  if (!w)
    return;
  SetControlColours(id, enable);
  w->EnableWindow(enable);
}

// Each control keeps its present enabled state and gets the palette that fits it, so this can run
// at any time after the controls exist. Channel colours aren't covered here; SetupDisplay sets
// those.
void CKxOscillographDlg::ApplyColours() {
  for (const auto& [id, kind] : kinds_) {
    if (kind == PanelControlKind::Display || kind == PanelControlKind::Hidden)
      continue;
    SetControlColours(id, GetDlgItem(id)->IsWindowEnabled());
  }
  display_->put_ClrBgr(colours_.display[kDispBackground]);
  display_->put_ClrGrid(colours_.display[kDispGrid]);
  display_->put_ClrDelay(colours_.display[kDispDelay]);
  display_->put_ClrMarkerX(colours_.display[kDispMarkerX]);
  display_->put_ClrMarkerY(colours_.display[kDispMarkerY]);
}

// Hides the full panel, widens the display to the window's right edge, spreads seven buttons in a
// row and makes that arrangement the new basis of the enlarged layout.
void CKxOscillographDlg::SwitchToEnlarged() {
  fullLayout_.ShowAll(false);
  const ui::Rect client = GetWindowRect();
  ui::CWnd* display = GetDlgItem(kIdDisplay);
  ui::Rect r = display->GetWindowRect();
  // Only the right edge moves, so the display keeps its left, top and bottom.
  r.right = client.Width();
  display->MoveWindow(r);

  const ui::Rect first = GetDlgItem(kIdExpand)->GetWindowRect();
  const ui::Rect last = GetDlgItem(kIdExit)->GetWindowRect();
  const int width = last.Width();
  // The row spans from the left edge of Expand to the right edge of Exit, both read before any
  // button moves. With edges at 10 and 710 the step is 100 and the buttons start at 10, 110 and so
  // on up to 610. Every button takes the width of Exit; the division drops any remainder.
  const int step = (last.right - first.left) / 7;
  const int order[] = {kIdExpand, kIdMeasure, kIdRun, kIdRecord, kIdSpectrum, kIdView, kIdExit};
  for (int i = 0; i < 7; ++i) {
    const int left = first.left + i * step;
    GetDlgItem(order[i])->MoveWindow(ui::Rect{left, first.top, left + width, first.bottom});
  }
  // Must follow the moves above: later relayouts work from what is captured here, and without it
  // they would go back to the places recorded at start-up.
  enlargedLayout_.Capture();
  enlargedLayout_.Relayout();
  enlargedLayout_.ShowAll(true);
  // OnSize and OnPaint choose the active layout by this flag, and RestorePanel uses it to set the
  // Expand button.
  settings_.fullPanel = 0;
}

// There is no new capture here. The full layout still has its places from RegisterLayouts, and
// relaying it out from those undoes the moves made for the enlarged view.
void CKxOscillographDlg::SwitchToFullPanel() {
  enlargedLayout_.ShowAll(false);
  fullLayout_.Relayout();
  fullLayout_.ShowAll(true);
  settings_.fullPanel = 1;
}

// The window takes its new size before the layout is computed from it. The inactive layout can be
// left as it is, because both switching methods call Relayout themselves.
void CKxOscillographDlg::OnSize(int width, int height) {
  MoveWindow(ui::Rect{0, 0, width, height});
  if (settings_.fullPanel)
    fullLayout_.Relayout();
  else
    enlargedLayout_.Relayout();
}

void CKxOscillographDlg::OnPaint() {
  if (firstPaint_) {
    // Cleared before the switch, so that a paint caused by the switch itself can't start it a
    // second time.
    firstPaint_ = false;
    if (!settings_.fullPanel) {
      Button(kIdExpand)->SetState(1);
      SwitchToEnlarged();
    }
  }
  if (settings_.fullPanel)
    fullLayout_.RedrawAll();
  else
    enlargedLayout_.RedrawAll();
}

void CKxOscillographDlg::ShowAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

} // namespace velmora
