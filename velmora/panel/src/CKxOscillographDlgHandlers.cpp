// The handlers of every panel event: buttons, lists and knobs, Run/Stop, the
// time base with roll mode and the fast-sweep latch, and putting the stored
// settings back at start-up through the same handlers.
#include "panel/CKxOscillographDlg.h"

#include "acquisition/ScaleTables.h"
#include "acquisition/ScopeConstants.h"
#include "panel/DisplayCaptions.h"
#include "panel/PanelIds.h"
#include "ui/UiBackend.h"

namespace velmora {

namespace {

size_t Ch(int ch) {
  return static_cast<size_t>(ch);
}

struct ColumnIds {
  int head, knob, volts, coupling, probe, invert;
  std::vector<int> captions;
};

const ColumnIds& Column(int ch) {
  static const ColumnIds c1{kIdChannel1, kIdPosition1, kIdVolts1, kIdCoupling1, kIdProbe1,
                            kIdInvert1,
                            {kIdCapPosition1, kIdCapVolts1, kIdCapCoupling1, kIdCapProbe1}};
  static const ColumnIds c2{kIdChannel2, kIdPosition2, kIdVolts2, kIdCoupling2, kIdProbe2,
                            kIdInvert2,
                            {kIdCapPosition2, kIdCapVolts2, kIdCapCoupling2, kIdCapProbe2}};
  return ch == kChannel2 ? c2 : c1;
}

int PositionKnobOf(int ch) {
  return ch == kMathChannel ? kIdPositionMath : Column(ch).knob;
}

// Afterglow graphs and style of each persistence choice; Off for any other.
void GlowFor(int persistence, int16_t& graphs, int16_t& style) {
  switch (persistence) {
  case Persistence1s: graphs = 10; style = 0; break;
  case Persistence2s: graphs = 20; style = 0; break;
  case Persistence5s: graphs = 50; style = 0; break;
  case PersistenceInfinite: graphs = 10; style = 1; break;
  case PersistenceDigital: graphs = 10; style = 2; break;
  default: graphs = 1; style = 0; break;
  }
}


} // namespace

void CKxOscillographDlg::OnButton(int id) {
  switch (id) {
  case kIdChannel1: OnChannelButton(kChannel1); break;
  case kIdChannel2: OnChannelButton(kChannel2); break;
  case kIdMath: OnChannelButton(kMathChannel); break;
  case kIdInvert1: OnInvert(kChannel1); break;
  case kIdInvert2: OnInvert(kChannel2); break;
  case kIdRun: OnRunStop(); break;
  case kIdMeasure: OnMeasure(); break;
  case kIdExit:
    Shutdown();
    EndDialog(ui::IDOK);
    break;
  case kIdExpand: OnExpand(); break;
  case kIdRecord: OnRecord(); break;
  case kIdSpectrum: OnSpectrum(); break;
  case kIdView: OnView(); break;
  default: break; // ГОРИЗОНТ and ЗАПУСК do nothing
  }
}

void CKxOscillographDlg::OnList(int id) {
  switch (id) {
  case kIdVolts1: OnVolts(kChannel1); break;
  case kIdVolts2: OnVolts(kChannel2); break;
  case kIdCoupling1: OnCoupling(kChannel1); break;
  case kIdCoupling2: OnCoupling(kChannel2); break;
  case kIdProbe1: OnProbe(kChannel1); break;
  case kIdProbe2: OnProbe(kChannel2); break;
  case kIdMathOperation:
    settings_.mathOperation = List(id)->GetSelectedIndex(); // used from the next tick
    break;
  case kIdInterpolation: OnInterpolation(); break;
  case kIdPersistence: OnPersistence(); break;
  case kIdTimebase: OnTimebase(); break;
  case kIdAcquisition: OnAcquisitionMode(); break;
  case kIdAverages: OnAverages(); break;
  case kIdTriggerSource: OnTriggerSource(); break;
  case kIdSlope: OnSlope(); break;
  case kIdTriggerMode: OnTriggerMode(); break;
  default: break;
  }
}

void CKxOscillographDlg::OnKnob(int id, float value) {
  switch (id) {
  case kIdPosition1: OnPosition(kChannel1, value); break;
  case kIdPosition2: OnPosition(kChannel2, value); break;
  case kIdPositionMath: OnPosition(kMathChannel, value); break;
  case kIdHorizontalPosition: OnHorizontalPosition(value); break;
  case kIdLevel: OnLevel(value); break;
  default: break;
  }
}

void CKxOscillographDlg::OnRunStop() {
  ui::CKxbuttonctrl1* run = Button(kIdRun);
  run->SetCaption("ПУСК");
  if (run->GetState()) {
    const int error = device_.RunPressed();
    if (error != 0)
      device_.ReportDeviceError(error); // releases Run and comes back here
  } else {
    device_.RunReleased();
  }
}

void CKxOscillographDlg::OnChannelButton(int ch) {
  const int id = ch == kMathChannel ? kIdMath : Column(ch).head;
  const int on = Button(id)->GetState();
  settings_.channelOn[Ch(ch)] = on;
  display_->SetChannelVisible(ch, on);
  if (IsInputChannel(ch))
    display_->SetTextFieldVisible(ch == kChannel1 ? kFieldScale1 : kFieldScale2, on ? 1 : 0);
  display_->Refresh();
  if (ch == kMathChannel) {
    for (int c : {kIdPositionMath, kIdMathOperation, kIdCapPositionMath, kIdCapMathOperation})
      EnableControl(c, on != 0);
    return;
  }
  const ColumnIds& col = Column(ch);
  for (int c : {col.knob, col.volts, col.coupling, col.probe, col.invert})
    EnableControl(c, on != 0);
  for (int c : col.captions)
    EnableControl(c, on != 0);
}

void CKxOscillographDlg::OnInvert(int ch) {
  conditioning_.ChangeInversion(ch, Button(Column(ch).invert)->GetState() != 0);
  if (ch == TriggerChannel(settings_))
    PlaceLevelMarker();
}

void CKxOscillographDlg::OnMeasure() {
  if (!Button(kIdMeasure)->GetState())
    return;
  if (!ext_->OpenMeasureDialog(*this)) {
    Button(kIdMeasure)->SetState(0);
    if (ui::UiBackend* b = ui::CurrentBackend())
      b->ShowMessageBox(this, kStrDialogFailed, texts_.windowTitle, ui::MB_OK | ui::MB_ICONERROR);
  }
}

void CKxOscillographDlg::OnRecord() {
  if (!Button(kIdRecord)->GetState())
    return;
  Button(kIdRun)->SetState(0);
  OnRunStop();
  ext_->WriteSignal(*this);
  Button(kIdRecord)->SetState(0);
  Button(kIdRun)->SetState(1);
  OnRunStop();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnSpectrum() {
  if (Button(kIdSpectrum)->GetState()) {
    ext_->ShowSpectrum(*this, true);
    ext_->RederiveSpectrumScale(*this);
    settings_.spectrumOn = 1;
  } else {
    ext_->ShowSpectrum(*this, false);
    settings_.spectrumOn = 0;
  }
}

void CKxOscillographDlg::OnView() {
  if (!Button(kIdView)->GetState())
    return;
  ext_->EditColours(*this);
  Button(kIdView)->SetState(0);
}

void CKxOscillographDlg::OnExpand() {
  ui::CKxbuttonctrl1* b = Button(kIdExpand);
  if (b->GetState())
    SwitchToEnlarged();
  else
    SwitchToFullPanel();
  b->SetCaption("РАЗВЕРНУТЬ");
}

void CKxOscillographDlg::OnVolts(int ch) {
  ui::CKxregulatorctrl1* list = List(Column(ch).volts);
  const int index = list->GetSelectedIndex();
  if (index < 0)
    return;
  conditioning_.ChangeVoltsPerDiv(ch, index, list->GetCurrentText());
  ScaleCaption(ch);
  TriggerCaption();
  display_->Refresh();
}

void CKxOscillographDlg::OnCoupling(int ch) {
  const int index = List(Column(ch).coupling)->GetSelectedIndex();
  if (index >= 0)
    conditioning_.ChangeCoupling(ch, index);
}

void CKxOscillographDlg::OnProbe(int ch) {
  const int index = List(Column(ch).probe)->GetSelectedIndex();
  if (index >= 0)
    conditioning_.ChangeProbe(ch, index, *List(Column(ch).volts));
}

void CKxOscillographDlg::OnInterpolation() {
  const int index = List(kIdInterpolation)->GetSelectedIndex();
  if (index < 0)
    return;
  conditioning_.ChangeInterpolation(index, [this] { cycle_.ApplyTimebase(); });
  ext_->RederiveSpectrumScale(*this);
}

void CKxOscillographDlg::OnPersistence() {
  const int index = List(kIdPersistence)->GetSelectedIndex();
  if (index < 0)
    return;
  settings_.persistence = index;
  int16_t graphs = 1, style = 0;
  GlowFor(index, graphs, style);
  geometry_.glowGraphs = graphs;
  display_->put_AfterGlowStyle(style);
  // Roll mode keeps a single graph until it is left.
  display_->put_AfterGlowGraphs(flags_.rollMode ? int16_t{1} : graphs);
  display_->Refresh();
}

void CKxOscillographDlg::OnTimebase() {
  const int index = List(kIdTimebase)->GetSelectedIndex();
  if (index < 0)
    return;
  settings_.secondsPerDivIndex = index;
  settings_.secondsPerDiv = secondsTable_.ValueAtIndex(index);
  sweep_.EvaluateRollMode();
  device_.WriteWindow();
  flags_.restartPending = true;
  flags_.geometryChanged = true;
  TimebaseCaption();
  DelayCaption();
  device_.WriteTriggerDelay();
  display_->Refresh();
  sweep_.EvaluateFastSweep();
}

void CKxOscillographDlg::OnAcquisitionMode() {
  const int index = List(kIdAcquisition)->GetSelectedIndex();
  if (index < 0)
    return;
  conditioning_.ChangeAcquisitionMode(index);
  sweep_.ApplyAveragesEnabling();
}

void CKxOscillographDlg::OnAverages() {
  const int index = List(kIdAverages)->GetSelectedIndex();
  if (index >= 0)
    conditioning_.ChangeAverages(index);
}

void CKxOscillographDlg::OnTriggerSource() {
  const int index = List(kIdTriggerSource)->GetSelectedIndex();
  if (index < 0)
    return;
  settings_.triggerSource = index;
  display_->put_ClrSynchLevel(display_->GetChannelColor(TriggerChannel(settings_)));
  PlaceLevelMarker();
  TriggerCaption();
  display_->Refresh();
  device_.WriteTriggerSource();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnSlope() {
  const int index = List(kIdSlope)->GetSelectedIndex();
  if (index < 0)
    return;
  settings_.triggerSlope = index;
  device_.WriteTriggerSlope();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnTriggerMode() {
  const int index = List(kIdTriggerMode)->GetSelectedIndex();
  if (index < 0)
    return;
  settings_.triggerMode = index;
  device_.WriteTriggerMode();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnPosition(int ch, float v) {
  settings_.position[Ch(ch)] = v;
  display_->SetChannelPos(ch, DivisionsToFraction(v));
  storedChannelPos_[Ch(ch)] = display_->GetChannelPos(ch);
  if (ch == TriggerChannel(settings_))
    PlaceLevelMarker();
  PositionMessage(ch);
  display_->ResetAfterGlow();
  display_->Refresh();
}

void CKxOscillographDlg::OnHorizontalPosition(float v) {
  settings_.horizontalPosition = v;
  sweep_.PlaceDelayMarker();
  storedDelayPos_ = display_->get_DelayPos();
  device_.WriteTriggerDelay();
  DelayCaption();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnLevel(float v) {
  settings_.triggerLevel = v;
  PlaceLevelMarker();
  TriggerCaption();
  device_.WriteTriggerLevel();
  flags_.restartPending = true;
}

void CKxOscillographDlg::PlaceLevelMarker() {
  sweep_.PlaceLevelMarker();
  // What the display holds, so that a later drag compares against it.
  storedLevelPos_ = display_->get_SynchLevelPos();
}

void CKxOscillographDlg::SyncFromDisplay() {
  for (int k = kMathChannel; k <= kChannel2; ++k) {
    const double f = display_->GetChannelPos(k);
    if (f == storedChannelPos_[Ch(k)])
      continue;
    ui::CKxindicatorctrl1* knob = Knob(PositionKnobOf(k));
    knob->SetValue(static_cast<float>(FractionToDivisions(f)));
    settings_.position[Ch(k)] = knob->GetValue();
    if (k == TriggerChannel(settings_))
      PlaceLevelMarker();
    display_->SetChannelPos(k, DivisionsToFraction(knob->GetValue()));
    storedChannelPos_[Ch(k)] = display_->GetChannelPos(k);
    PositionMessage(k);
    display_->ResetAfterGlow();
  }

  const double level = display_->get_SynchLevelPos();
  if (level != storedLevelPos_) {
    const int src = TriggerChannel(settings_);
    const double s = FractionToDivisions(display_->GetChannelPos(src));
    const double m = FractionToDivisions(level);
    double v = m - s;
    if (settings_.inverted[Ch(src)])
      v = -v;
    ui::CKxindicatorctrl1* knob = Knob(kIdLevel);
    knob->SetValue(static_cast<float>(v));
    settings_.triggerLevel = knob->GetValue();
    PlaceLevelMarker();
    TriggerCaption();
    device_.WriteTriggerLevel();
    flags_.restartPending = true;
  }

  const double delay = display_->get_DelayPos();
  if (delay != storedDelayPos_) {
    ui::CKxindicatorctrl1* knob = Knob(kIdHorizontalPosition);
    knob->SetValue(static_cast<float>(FractionToDivisions(delay)));
    settings_.horizontalPosition = knob->GetValue();
    display_->put_DelayPos(DivisionsToFraction(knob->GetValue()));
    storedDelayPos_ = display_->get_DelayPos();
    device_.WriteTriggerDelay();
    flags_.restartPending = true;
    ext_->WriteMeasureCaptions(*this);
    DelayCaption();
  }

  const double x1 = display_->get_MarkerX1Pos(), x2 = display_->get_MarkerX2Pos();
  if (x1 != storedMarkers_[0] || x2 != storedMarkers_[1]) {
    settings_.cursorX1 = static_cast<float>(FractionToDivisions(x1));
    settings_.cursorX2 = static_cast<float>(FractionToDivisions(x2));
    storedMarkers_[0] = x1;
    storedMarkers_[1] = x2;
    if (!settings_.running)
      flags_.dataReady = true;
  }
  const double y1 = display_->get_MarkerY1Pos(), y2 = display_->get_MarkerY2Pos();
  if (y1 != storedMarkers_[2] || y2 != storedMarkers_[3]) {
    settings_.cursorY1 = static_cast<float>(FractionToDivisions(y1));
    settings_.cursorY2 = static_cast<float>(FractionToDivisions(y2));
    storedMarkers_[2] = y1;
    storedMarkers_[3] = y2;
    if (settings_.running)
      flags_.dataReady = true;
  }
  display_->Refresh();
}

void CKxOscillographDlg::RestorePanel() {
  inRestore_ = true;
  for (int ch : {kChannel1, kChannel2, kMathChannel}) {
    const int id = ch == kMathChannel ? kIdMath : Column(ch).head;
    Button(id)->SetState(settings_.channelOn[Ch(ch)]);
    OnChannelButton(ch);
  }
  Button(kIdHorizontal)->SetState(0);
  Button(kIdTrigger)->SetState(0);
  for (int ch : {kChannel1, kChannel2}) {
    Button(Column(ch).invert)->SetState(settings_.inverted[Ch(ch)]);
    OnInvert(ch);
  }
  for (int ch : {kChannel1, kChannel2}) {
    // The stored volts per division names the list index for its probe.
    const int probe = settings_.probe[Ch(ch)] == Probe10x ? Probe10x : Probe1x;
    settings_.voltsPerDivIndex[Ch(ch)] =
        MakeVoltsPerDivTable(probe).FindNearestIndex(settings_.voltsPerDiv[Ch(ch)]);
    List(Column(ch).probe)->SetSelectedIndex(probe);
    List(Column(ch).coupling)->SetSelectedIndex(settings_.coupling[Ch(ch)]);
  }
  List(kIdMathOperation)->SetSelectedIndex(settings_.mathOperation);
  List(kIdInterpolation)->SetSelectedIndex(settings_.interpolation);
  List(kIdPersistence)->SetSelectedIndex(settings_.persistence);
  List(kIdTimebase)->SetSelectedIndex(secondsTable_.FindNearestIndex(settings_.secondsPerDiv));
  List(kIdAcquisition)->SetSelectedIndex(settings_.acquisitionMode);
  List(kIdAverages)->SetSelectedIndex(settings_.averagesIndex);
  List(kIdTriggerSource)->SetSelectedIndex(settings_.triggerSource);
  List(kIdSlope)->SetSelectedIndex(settings_.triggerSlope);
  List(kIdTriggerMode)->SetSelectedIndex(settings_.triggerMode);

  const std::pair<int, float> knobs[] = {
      {kIdPosition1, settings_.position[kChannel1]},
      {kIdPosition2, settings_.position[kChannel2]},
      {kIdPositionMath, settings_.position[kMathChannel]},
      {kIdHorizontalPosition, settings_.horizontalPosition},
      {kIdLevel, settings_.triggerLevel},
  };
  for (const auto& [id, value] : knobs) {
    ui::CKxindicatorctrl1* knob = Knob(id);
    knob->SetValue(value);
    OnKnob(id, knob->GetValue());
  }

  for (int id : {kIdMeasure, kIdRecord, kIdSpectrum, kIdView, kIdRun})
    Button(id)->SetState(0);
  // The enlarged layout itself follows at the first paint.
  Button(kIdExpand)->SetState(settings_.fullPanel ? 0 : 1);
  inRestore_ = false;
}

int CKxOscillographDlg::KnobDecimals(int id) const {
  const ui::CKxindicatorctrl1* k = Knob(id);
  return k ? k->GetDecimals() : kPositionKnobDecimals;
}

} // namespace velmora
