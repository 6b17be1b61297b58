// The handlers of every panel event: buttons, lists and knobs, Run/Stop, the
// time base with roll mode and the fast-sweep latch, and putting the stored
// settings back at start-up through the same handlers.
#include "panel/CKxOscillographDlg.h"

#include "acquisition/ScaleTables.h"
#include "panel/PanelIds.h"
#include "ui/UiBackend.h"

namespace velmora {

namespace {

size_t Ch(int ch) {
  return static_cast<size_t>(ch);
}

// Groups the control ids of one input channel, so that each handler is written once and serves
// both channels.
struct ColumnIds {
  int head, knob, volts, coupling, probe, invert;
  std::vector<int> captions;
};

// The tables are built on first use and live until the program ends, so the returned reference
// stays valid. Any number other than kChannel2 gives channel 1's ids, so callers must deal with
// the math channel before they ask.
const ColumnIds& Column(int ch) {
  static const ColumnIds c1{kIdChannel1, kIdPosition1, kIdVolts1, kIdCoupling1, kIdProbe1,
                            kIdInvert1,
                            {kIdCapPosition1, kIdCapVolts1, kIdCapCoupling1, kIdCapProbe1}};
  static const ColumnIds c2{kIdChannel2, kIdPosition2, kIdVolts2, kIdCoupling2, kIdProbe2,
                            kIdInvert2,
                            {kIdCapPosition2, kIdCapVolts2, kIdCapCoupling2, kIdCapProbe2}};
  return ch == kChannel2 ? c2 : c1;
}

} // namespace

// The handlers look up the button's state themselves, so code that sets a state and then calls the
// handler gets the same effect as a click.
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
    // The device and settings are dealt with before the dialog ends. Exit ends it with IDOK,
    // cancelling with IDCANCEL.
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

// Serves clicks as well as calls from the program: start-up, ReleaseRun and OnRecord all set the
// button first and then come here. RunPressed returns 0 for a successful start and an error code
// otherwise.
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

// A channel that is switched off has its whole column disabled, captions included. The math
// channel has its own short set of controls and returns early, because Column() would answer with
// channel 1's ids.
void CKxOscillographDlg::OnChannelButton(int ch) {
  const int id = ch == kMathChannel ? kIdMath : Column(ch).head;
  const int on = Button(id)->GetState();
  scope_.ShowChannel(ch, on != 0);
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
  // The level marker belongs to the trigger source's trace, so inverting the other channel leaves
  // it where it is.
  if (ch == TriggerSourceChannel(settings_))
    sweep_.PlaceLevelMarker();
}

// Releasing the button does nothing here. If the dialog can't be opened, the button is put back
// up, since otherwise it would look as if the dialog were open.
void CKxOscillographDlg::OnMeasure() {
  if (!Button(kIdMeasure)->GetState())
    return;
  if (!ext_->OpenMeasureDialog(*this)) {
    Button(kIdMeasure)->SetState(0);
    if (ui::UiBackend* b = ui::CurrentBackend())
      b->ShowMessageBox(this, kStrDialogFailed, texts_.windowTitle, ui::MB_OK | ui::MB_ICONERROR);
  }
}

// Works as a momentary button. Run is released first, so that the acquisition is stopped while
// WriteSignal works, and pressed again afterwards whatever its state was before. Both changes go
// through OnRunStop, which handles device errors in the usual way.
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

// The scale is derived anew each time the window is shown; spectrumOn records whether it is open.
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

// Another momentary button: the release at the end of this handler makes the next press count
// again.
void CKxOscillographDlg::OnView() {
  if (!Button(kIdView)->GetState())
    return;
  ext_->EditColours(*this);
  Button(kIdView)->SetState(0);
}

// A pressed button means the enlarged view, the opposite sense of settings_.fullPanel.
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
  // A negative index means that no entry is selected. This handler and the other list handlers
  // then leave settings and device untouched.
  if (index < 0)
    return;
  // The new scale is applied before the captions are rewritten, because they show it. The trigger
  // caption is rewritten too, as its text depends on the volts per division of the source channel.
  conditioning_.ChangeVoltsPerDiv(ch, index, list->GetCurrentText());
  captions_.ScaleCaption(ch);
  captions_.TriggerCaption();
  display_->Refresh();
}

void CKxOscillographDlg::OnCoupling(int ch) {
  const int index = List(Column(ch).coupling)->GetSelectedIndex();
  if (index >= 0)
    conditioning_.ChangeCoupling(ch, index);
}

void CKxOscillographDlg::OnProbe(int ch) {
  const int index = List(Column(ch).probe)->GetSelectedIndex();
  // The volts list goes along because the volts per division table depends on the probe factor.
  if (index >= 0)
    conditioning_.ChangeProbe(ch, index, *List(Column(ch).volts));
}

void CKxOscillographDlg::OnInterpolation() {
  const int index = List(kIdInterpolation)->GetSelectedIndex();
  if (index < 0)
    return;
  // Reapplying the time base is passed in as a callback, so conditioning_ decides when it happens
  // without having to know cycle_.
  conditioning_.ChangeInterpolation(index, [this] { cycle_.ApplyTimebase(); });
  ext_->RederiveSpectrumScale(*this);
}

void CKxOscillographDlg::OnPersistence() {
  const int index = List(kIdPersistence)->GetSelectedIndex();
  if (index >= 0)
    scope_.ApplyPersistence(index);
}

// The new value goes into settings_ first, since none of the later steps receives it as an
// argument. The delay caption is refreshed as well, because its text depends on the time base and
// not only on the horizontal knob.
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
  captions_.TimebaseCaption();
  captions_.DelayCaption();
  device_.WriteTriggerDelay();
  display_->Refresh();
  sweep_.EvaluateFastSweep();
}

void CKxOscillographDlg::OnAcquisitionMode() {
  const int index = List(kIdAcquisition)->GetSelectedIndex();
  if (index < 0)
    return;
  conditioning_.ChangeAcquisitionMode(index);
  // Comes after the mode change, so that the averages list is enabled or disabled for the new
  // mode.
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
  // Stored first, because the marker's colour and position and the caption below all depend on the
  // source now in settings_.
  settings_.triggerSource = index;
  display_->put_ClrSynchLevel(display_->GetChannelColor(TriggerSourceChannel(settings_)));
  sweep_.PlaceLevelMarker();
  captions_.TriggerCaption();
  display_->Refresh();
  device_.WriteTriggerSource();
  flags_.restartPending = true;
}

// Follows the pattern of the other trigger handlers: store the choice, write it to the device,
// then flag a restart.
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

// Unlike the horizontal position and the level, a channel's position causes no device write and no
// restart request here.
void CKxOscillographDlg::OnPosition(int ch, float v) {
  settings_.position[Ch(ch)] = v;
  scope_.ApplyChannelPosition(ch);
}

// The setting is stored before the marker, the device and the caption are updated, as none of
// those calls is given the value.
void CKxOscillographDlg::OnHorizontalPosition(float v) {
  settings_.horizontalPosition = v;
  sweep_.PlaceDelayMarker();
  device_.WriteTriggerDelay();
  captions_.DelayCaption();
  flags_.restartPending = true;
}

void CKxOscillographDlg::OnLevel(float v) {
  settings_.triggerLevel = v;
  sweep_.PlaceLevelMarker();
  captions_.TriggerCaption();
  device_.WriteTriggerLevel();
  flags_.restartPending = true;
}

// Puts the stored settings back by way of the controls, so that enabling, captions and device
// follow as if a user had set them. The lists must be filled and sweep_ must have its controls
// before this runs.
void CKxOscillographDlg::RestorePanel() {
  for (int ch : {kChannel1, kChannel2, kMathChannel}) {
    const int id = ch == kMathChannel ? kIdMath : Column(ch).head;
    Button(id)->SetState(settings_.channelOn[Ch(ch)]);
    // Called explicitly after SetState, so that the trace and the column's enabling follow the
    // restored button.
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
    // The index is looked up from the stored volts value in the table for the stored probe, and is
    // set before the probe is selected so that OnProbe finds a matching pair. The volts list isn't
    // selected here; OnProbe hands it to ChangeProbe.
    settings_.voltsPerDivIndex[Ch(ch)] =
        MakeVoltsPerDivTable(probe).FindNearestIndex(settings_.voltsPerDiv[Ch(ch)]);
    // The probe value doubles as the list index, so the order of kProbeTexts must match the probe
    // constants. A stored value other than Probe10x was turned into Probe1x above.
    List(Column(ch).probe)->SetSelectedIndex(probe);
    List(Column(ch).coupling)->SetSelectedIndex(settings_.coupling[Ch(ch)]);
  }
  List(kIdMathOperation)->SetSelectedIndex(settings_.mathOperation);
  List(kIdInterpolation)->SetSelectedIndex(settings_.interpolation);
  List(kIdPersistence)->SetSelectedIndex(settings_.persistence);
  // The entry is found by the nearest value instead of a stored index, so a time base that isn't
  // exactly in the table still selects its closest neighbour.
  List(kIdTimebase)->SetSelectedIndex(secondsTable_.FindNearestIndex(settings_.secondsPerDiv));
  List(kIdAcquisition)->SetSelectedIndex(settings_.acquisitionMode);
  List(kIdAverages)->SetSelectedIndex(settings_.averagesIndex);
  List(kIdTriggerSource)->SetSelectedIndex(settings_.triggerSource);
  List(kIdSlope)->SetSelectedIndex(settings_.triggerSlope);
  List(kIdTriggerMode)->SetSelectedIndex(settings_.triggerMode);

  // Stored positions go back onto their knobs (which clamp and round) and
  // the traces, without the position message: nobody has turned anything.
  for (int ch : {kMathChannel, kChannel1, kChannel2}) {
    const int id = ch == kMathChannel ? kIdPositionMath : Column(ch).knob;
    ui::CKxindicatorctrl1* knob = Knob(id);
    knob->SetValue(settings_.position[Ch(ch)]);
    settings_.position[Ch(ch)] = knob->GetValue();
    scope_.PlaceChannel(ch);
  }
  const std::pair<int, float> knobs[] = {
      {kIdHorizontalPosition, settings_.horizontalPosition},
      {kIdLevel, settings_.triggerLevel},
  };
  // These two go through OnKnob with the value the knob accepted, so markers, captions and device
  // get the clamped figure. They follow the lists because the delay text needs the restored time
  // base and the level text the restored trigger source.
  for (const auto& [id, value] : knobs) {
    ui::CKxindicatorctrl1* knob = Knob(id);
    knob->SetValue(value);
    OnKnob(id, knob->GetValue());
  }

  // Run starts released here. OnInitDialog presses it only after the device has been connected.
  for (int id : {kIdMeasure, kIdRecord, kIdSpectrum, kIdView, kIdRun})
    Button(id)->SetState(0);
  // The enlarged layout itself follows at the first paint.
  Button(kIdExpand)->SetState(settings_.fullPanel ? 0 : 1);
}

} // namespace velmora
