#include "panel/CRemoteControl.h"

#include <cmath>

#include "analysis/CMeasureDlg.h"
#include "analysis/FrequencyWindowDlg.h"
#include "analysis/CursorReadoutTexts.h"
#include "analysis/MeasureMode.h"
#include "analysis/MeasureType.h"
#include "panel/CKxOscillographDlg.h"
#include "panel/PanelIds.h"
#include "ui/TopLevelShow.h"

namespace velmora {

namespace {

int HeadButton(int sel) {
  return sel == kChannel1 ? kIdChannel1 : sel == kChannel2 ? kIdChannel2 : kIdMath;
}
int PositionKnob(int sel) {
  return sel == kChannel1 ? kIdPosition1 : sel == kChannel2 ? kIdPosition2 : kIdPositionMath;
}
// Controls of the input channels only; 0 for the math channel, which has none.
int InputControl(int sel, int forChannel1, int forChannel2) {
  return sel == kChannel1 ? forChannel1 : sel == kChannel2 ? forChannel2 : 0;
}

} // namespace

CRemoteControl::CRemoteControl(CKxOscillographDlg& dlg, std::string socketPath)
    : dlg_(dlg), server_(std::move(socketPath)),
      export_(dlg.Settings(), dlg.Geometry(), dlg.Buffers(), dlg.VoltsTables()) {
  // From the server's reader thread: posting is the one thing it may do.
  server_.SetNotify([this] { dlg_.PostMessage(kMsgRemoteCommand); });
}

CRemoteControl::~CRemoteControl() {
  server_.Disconnect();
}

int CRemoteControl::Connect() {
  const int status = server_.Connect();
  if (status == 0)
    hidden_.Begin(dlg_);
  return status;
}

void CRemoteControl::Disconnect() {
  server_.Disconnect();
}

void CRemoteControl::OnCommandMessage() {
  for (bool show = false; server_.TakeShowRequest(&show);)
    ui::ShowTopLevelWindow(dlg_, show);
  RemoteCommand c;
  if (reader_.Read(server_, &c))
    Execute(c);
  if (!server_.IsConnected() && dlg_.Flags().remoteMode) {
    // What the host sent before it went is still carried out, in order:
    // ending remote mode empties the server's queue. Every read takes one
    // command off it, whatever becomes of it; the bound is the queue's.
    int32_t size = 0;
    for (int i = 0; i < 4096 && server_.GetPendingSize(&size) == 0; ++i)
      if (reader_.Read(server_, &c))
        Execute(c);
    EndRemoteMode();
  }
}

void CRemoteControl::EndRemoteMode() {
  server_.Disconnect();
  dlg_.Flags().remoteMode = false;
  dlg_.Buffers().exportWaveform.clear();
  hidden_.End();
  ui::ShowTopLevelWindow(dlg_, true);
}

void CRemoteControl::Select(int listId, int index) {
  ui::CKxregulatorctrl1* list = listId ? dlg_.List(listId) : nullptr;
  if (list && index >= 0 && index < list->GetItemCount())
    list->SetSelectedIndex(index); // runs the list's handler
}

void CRemoteControl::Press(int buttonId, int state) {
  ui::CKxbuttonctrl1* button = buttonId ? dlg_.Button(buttonId) : nullptr;
  if (!button)
    return;
  button->SetState(state);
  dlg_.OnButton(buttonId);
}

void CRemoteControl::Turn(int knobId, float value) {
  ui::CKxindicatorctrl1* knob = dlg_.Knob(knobId);
  if (!knob)
    return;
  knob->SetValue(value);
  // The handler gets what the knob holds, as after a user's turn: the value
  // within the knob's range and steps.
  dlg_.OnKnob(knobId, knob->GetValue());
}

void CRemoteControl::Execute(const RemoteCommand& c) {
  lastCommand_ = c.code;
  lastValue_ = c.v;
  const int n = c.n;
  switch (c.code) {
  case 0:
    if (n == kChannel1 || n == kChannel2)
      sel_ = n;
    break;
  case 1: Press(HeadButton(sel_), n); break;
  case 2:
    // A NaN is nearest to no step, and Select ignores that.
    if (sel_ == kChannel1 || sel_ == kChannel2)
      Select(InputControl(sel_, kIdVolts1, kIdVolts2), dlg_.VoltsTable(sel_).FindNearestIndex(c.f));
    break;
  case 3: Select(InputControl(sel_, kIdCoupling1, kIdCoupling2), n); break;
  case 4: Select(InputControl(sel_, kIdProbe1, kIdProbe2), n); break;
  case 5: Press(InputControl(sel_, kIdInvert1, kIdInvert2), n); break;
  case 6: Turn(PositionKnob(sel_), c.f); break;
  case 10: Press(kIdMath, n); break;
  case 11: Turn(kIdPositionMath, c.f); break;
  case 12: Select(kIdMathOperation, n); break;
  case 20: Turn(kIdHorizontalPosition, c.f); break;
  case 21: Select(kIdTimebase, dlg_.SecondsTable().FindNearestIndex(c.f)); break;
  case 22: Turn(kIdLevel, c.f); break;
  case 23: Select(kIdTriggerSource, n); break;
  case 24: Select(kIdSlope, n); break;
  case 25: Select(kIdTriggerMode, n); break;
  case 26: Select(kIdInterpolation, n); break;
  case 27: Select(kIdPersistence, n); break;
  case 28: Select(kIdAcquisition, n); break;
  case 29: Select(kIdAverages, n); break;
  case 30: Press(kIdExpand, n); break;
  case 41:
    if (n >= 0 && n <= 4)
      fld_ = n;
    break;
  case 42: MeasureSource(n); break;
  case 43: MeasureType(n); break;
  case 44: MeasureDisplayMode(n); break;
  case 45: CloseMeasureDialog(n); break;
  case 50: Press(kIdSpectrum, n); break;
  case 51: SpectrumChannel(n); break;
  case 52: SpectrumWindowFunction(n); break;
  case 255:
    // A run request: 0 runs, anything else stops, through the Run button.
    dlg_.Button(kIdRun)->SetState(n == 0 ? 1 : 0);
    dlg_.OnRunStop();
    break;
  default:
    break; // unknown codes and codes above 255
  }
}

void CRemoteControl::MeasureSource(int n) {
  if (CMeasureDlg* open = OpenMeasureDialog()) {
    open->SelectSource(fld_, n);
    return;
  }
  CHMeasureField& f = dlg_.MeasureFields()[static_cast<size_t>(fld_)];
  if (n < 0 || n >= static_cast<int>(kMeasureSourceTexts.size()))
    return;
  switch (dlg_.MeasureMode()) {
  case MeasureAuto: f.autoSource = n; break;
  case MeasureVertCursors: f.vertSource = n; break;
  case MeasureHorzCursors: f.horzSource = n; break;
  default: return;
  }
  ApplyMeasureFields();
}

void CRemoteControl::MeasureType(int n) {
  if (CMeasureDlg* open = OpenMeasureDialog()) {
    open->SelectType(fld_, n);
    return;
  }
  CHMeasureField& f = dlg_.MeasureFields()[static_cast<size_t>(fld_)];
  // Each mode has its own list of what a field can show.
  switch (dlg_.MeasureMode()) {
  case MeasureAuto:
    if (n < 0 || n >= static_cast<int>(kMeasureTypeTexts.size()))
      return;
    f.autoType = n;
    break;
  case MeasureVertCursors:
    if (n < 0 || n >= static_cast<int>(kCursorReadoutTexts.size()))
      return;
    f.vertType = n;
    break;
  case MeasureHorzCursors:
    if (n < 0 || n >= static_cast<int>(kLevelReadoutTexts.size()))
      return;
    f.horzType = n;
    break;
  default:
    return;
  }
  ApplyMeasureFields();
}

void CRemoteControl::MeasureDisplayMode(int n) {
  if (CMeasureDlg* open = OpenMeasureDialog()) {
    open->SelectMode(n); // 1, 2 or 3 through the dialog's two buttons
    return;
  }
  if (n < MeasureAuto || n > MeasureHorzCursors)
    return;
  dlg_.MeasureMode() = n;
  ApplyMeasureFields();
}

void CRemoteControl::CloseMeasureDialog(int n) {
  CMeasureDlg* open = OpenMeasureDialog();
  if (open && (n == 0 || n == 1))
    open->Close(n == 1);
}

void CRemoteControl::SpectrumChannel(int n) {
  CSpectrDlg* spectrum = ShownSpectrumWindow();
  ui::CKxbuttonctrl1* b = spectrum ? spectrum->ChannelButton(sel_) : nullptr;
  if (!b || !b->IsWindowEnabled() || !b->IsWindowVisible())
    return;
  // Pressed to n's state, then the button's handling, as the click of a user
  // who finds it in the other state.
  b->SetState(n != 0 ? 0 : 1);
  spectrum->ClickChannelButton(sel_);
}

void CRemoteControl::SpectrumWindowFunction(int n) {
  CSpectrDlg* spectrum = ShownSpectrumWindow();
  ui::CKxregulatorctrl1* list = spectrum ? spectrum->WindowList() : nullptr;
  if (list && n >= 0 && n < list->GetItemCount())
    spectrum->SelectWindow(n);
}

void CRemoteControl::ApplyMeasureFields() {
  const int32_t mode = dlg_.MeasureMode();
  dlg_.Display().put_VisibleMarkerX(mode == MeasureVertCursors ? 1 : 0);
  dlg_.Display().put_VisibleMarkerY(mode == MeasureHorzCursors ? 1 : 0);
  dlg_.MeasureReader().LabelMeasureFields();
  dlg_.MeasureReader().RefreshMeasureFields();
}

void CRemoteControl::SendWaveform() {
  const std::vector<float>& w = export_.ExportWaveform();
  server_.SendValues(kRemoteWaveform, static_cast<uint32_t>(w.size()), w.data());
}

void CRemoteControl::SendMeasurements(const std::array<float, kExportValueCount>& values) {
  server_.SendValues(kRemoteMeasurements, kExportValueCount, values.data());
}

void CRemoteControl::SendDeviceError(int code) {
  server_.Report(kRemoteDeviceError, static_cast<float>(code));
}

} // namespace velmora
