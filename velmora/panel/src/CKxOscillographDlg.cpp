// Creation, start-up, shutdown and the window's own messages.
#include "panel/CKxOscillographDlg.h"

#include <dlfcn.h>

#include <algorithm>

#include "acquisition/DeviceErrors.h"
#include "acquisition/ScaleTables.h"
#include "kxadc/kxadc.h"
#include "acquisition/ScopeConstants.h"
#include "panel/PanelIds.h"
#include "panel/ProgramDirectory.h"
#include "settings/CWriteSignalSaves.h"
#include "settings/SettingsFormat.h"
#include "ui/DialogUnits.h"
#include "ui/UiBackend.h"
#include "ui/WindowMessages.h"

namespace velmora {

// The parts built here are all handed the dialog's own settings_, geometry_, buffers_ and flags_
// members. C++ initialises members in the order the class declares them, not the order written
// here, so device_ must stay declared before cycle_, which needs device_.Current(). After the move
// only env_ may be read, never env. ext_ falls back to defaultExtensions_ when the caller supplies
// none, so it can be called without a null check.
CKxOscillographDlg::CKxOscillographDlg(plotra::_DPlotra& display, PanelEnvironment env)
    : display_(&display), env_(std::move(env)),
      ext_(env_.extensions ? env_.extensions : &defaultExtensions_),
      device_(settings_, geometry_, buffers_, flags_, *this, *this, *this),
      cycle_(settings_, geometry_, buffers_, flags_, device_.Current(), secondsTable_, display,
             *this),
      displayColours_(colours_),
      sweep_(settings_, geometry_, flags_, display,
             [this](ui::CWnd& control, bool enable) { EnableControl(control.GetDlgCtrlID(), enable); }),
      conditioning_(settings_, buffers_, flags_, device_, display, voltsTable_),
      captions_(display, settings_, secondsTable_, voltsTable_, knobs_, displayColours_, *this),
      scope_(display, settings_, geometry_, flags_, displayColours_, captions_, sweep_),
      sync_(display, settings_, flags_, knobs_, scope_, sweep_, captions_, device_),
      measureFields_(MakeMeasureFieldTable()),
      measureReader_(measureFields_, measureMode_, measureCalc_, settings_, geometry_, buffers_,
                     secondsTable_, voltsTable_, display, displayColours_),
      fullLayout_(this), enlargedLayout_(this) {
  // The dialog holds its own reference to the display, given back by the last statement of the
  // destructor.
  display_->AddRef();
  // Window creation: the default scheme, then the panel's texts.
  colours_.SetDefaultColours();
  // The controls must exist before the lines below, because Knob() looks them up by id and gives
  // null for an id that has no control yet.
  CreateControls();
  // The knobs stand in channel order, math first and then the two inputs, the order in which
  // SetupDisplay also walks the channels.
  knobs_.position = {Knob(kIdPositionMath), Knob(kIdPosition1), Knob(kIdPosition2)};
  knobs_.level = Knob(kIdLevel);
  knobs_.horizontal = Knob(kIdHorizontalPosition);
  FillTextTable();
  BindMessages();
  // A successful QueryInterface hands over a counted reference, which eventSource_ keeps until the
  // destructor releases it. A display without an event source is accepted, and the panel then gets
  // no events from it.
  void* source = nullptr;
  if (display_->QueryInterface(com::IID_IEventSource, &source) == com::S_OK && source) {
    eventSource_ = static_cast<com::IEventSource*>(source);
    sink_ = std::make_unique<plotra::DPlotraEventsSink>(*static_cast<plotra::_DPlotraEvents*>(this));
    // A cookie of 0 stands for "not connected" and makes the destructor skip Unadvise.
    if (eventSource_->Advise(sink_.get(), &eventCookie_) != com::S_OK)
      eventCookie_ = 0;
  }
}

CKxOscillographDlg::~CKxOscillographDlg() {
  if (!shutdownDone_) {
    // Destroyed without its shutdown (a window that never ran): release what
    // the device and the library hold, but store nothing.
    if (settings_.running)
      device_.StopAcquisition();
    // Runs after StopAcquisition, so that the device is closed only once it has been told to stop.
    if (flags_.deviceOpen)
      device_.CloseDevice();
    if (libraryHandle_)
      ::dlclose(libraryHandle_);
  }
  // The sink must be disconnected while it still exists. sink_ is a member and is destroyed only
  // after this body ends, so Unadvise here comes early enough.
  if (eventSource_) {
    if (eventCookie_)
      eventSource_->Unadvise(eventCookie_);
    eventSource_->Release();
  }
  // Children go before the display they may point at.
  controls_.clear();
  display_->Release();
}

// Builds one control for each entry of MainWindowLayout(). The switch chooses the class and wires
// its callback; the lines after it are shared and place the control, note its kind and hand
// ownership to controls_. A new kind of control needs a case here and, if it has colours, one in
// GroupOf as well.
void CKxOscillographDlg::CreateControls() {
  const ui::DialogBaseUnits base = ui::CurrentDialogBaseUnits();
  // The window and its controls are converted from dialog units with the same base values, which
  // keeps their proportions whatever the dialog font.
  MoveWindow(ui::DialogRectToPixels(0, 0, kMainWindowWidthDu, kMainWindowHeightDu, base));
  for (const PanelControlPlace& place : MainWindowLayout()) {
    std::unique_ptr<ui::CWnd> w;
    // The callbacks below capture this copy by value, so they don't depend on the loop's place
    // reference after the loop has moved on.
    const int id = place.id;
    switch (place.kind) {
    case PanelControlKind::HeadButton:
    case PanelControlKind::Button: {
      auto b = std::make_unique<ui::CKxbuttonctrl1>(this, id);
      b->SetOnClick([this, id] { OnButton(id); });
      w = std::move(b);
      break;
    }
    case PanelControlKind::Knob: {
      // All knobs get the same range and number of decimals, the level and horizontal position
      // knobs included. PositionMessage relies on this when it takes the decimals from one knob
      // for every channel.
      auto k = std::make_unique<ui::CKxindicatorctrl1>(this, id);
      k->SetMinimum(kPositionKnobMin);
      k->SetMaximum(kPositionKnobMax);
      k->SetDigits(kPositionKnobDigits);
      k->SetDecimals(kPositionKnobDecimals);
      k->SetOnValueChanged([this, id](float v) { OnKnob(id, v); });
      w = std::move(k);
      break;
    }
    case PanelControlKind::List: {
      auto l = std::make_unique<ui::CKxregulatorctrl1>(this, id);
      // The text passed by the list is dropped, because the handlers read the selected index from
      // the list themselves.
      l->SetOnValueChanged([this, id](const std::string&) { OnList(id); });
      w = std::move(l);
      break;
    }
    case PanelControlKind::Caption:
      w = std::make_unique<ui::CTextdispctrl1>(this, id);
      break;
    case PanelControlKind::Display:
      w = std::make_unique<ui::CWnd>(this, id);
      break;
    // The window exists, so GetDlgItem can find it, but it isn't shown. RegisterLayouts leaves
    // this kind out, so that showing a layout can't bring it up.
    case PanelControlKind::Hidden:
      w = std::make_unique<ui::CWnd>(this, id);
      w->ShowWindow(false);
      break;
    }
    w->MoveWindow(ui::DialogRectToPixels(place.x, place.y, place.width, place.height, base));
    // GroupOf and ApplyColours later use the recorded kind to choose the colour group.
    kinds_[id] = place.kind;
    controls_.push_back(std::move(w));
  }
}

// An id in the text table with no matching control is skipped, since Label() and Button() return
// null for it. The table may therefore hold more ids than the panel has.
void CKxOscillographDlg::FillTextTable() {
  texts_ = MakePanelTextTable();
  SetWindowText(texts_.windowTitle);
  for (const auto& [id, text] : texts_.captions)
    if (auto* l = Label(id))
      l->SetText(text);
  for (const auto& [id, text] : texts_.buttonCaptions)
    if (auto* b = Button(id))
      b->SetCaption(text);
}

void CKxOscillographDlg::BindMessages() {
  // A minimised window reports a size that is no use for layout, so the controls keep their last
  // places until the window is restored.
  OnMessage(ui::WM_SIZE, [this](uintptr_t type, intptr_t l) {
    if (type != ui::SIZE_MINIMIZED)
      OnSize(ui::SizeParamWidth(l), ui::SizeParamHeight(l));
    return intptr_t{0};
  });
  OnMessage(ui::WM_PAINT, [this](uintptr_t, intptr_t) {
    OnPaint();
    return intptr_t{0};
  });
  // The message carries a pointer to a structure that the receiver fills in place; the fields not
  // set here keep the system's values.
  OnMessage(ui::WM_GETMINMAXINFO, [](uintptr_t, intptr_t l) {
    if (auto* info = reinterpret_cast<ui::MinMaxInfo*>(l)) {
      info->minTrackWidth = kMinTrackWidth;
      info->minTrackHeight = kMinTrackHeight;
    }
    return intptr_t{0};
  });
  OnMessage(ui::WM_SYSCOMMAND, [this](uintptr_t cmd, intptr_t l) {
    // In Win32 the low four bits of a system command are used by the system itself, so 16 to 31 is
    // the single command 0x10 with any low bits. Everything else, such as moving or closing the
    // window, must go on to DefWindowProc or it would stop working.
    if (cmd >= 16 && cmd <= 31) {
      ShowAbout();
      return intptr_t{0};
    }
    return DefWindowProc(ui::WM_SYSCOMMAND, cmd, l);
  });
  OnMessage(ui::WM_CLOSE, [this](uintptr_t, intptr_t) {
    OnClose();
    return intptr_t{0};
  });
  // Leaves the same state as releasing the Spectrum button in OnSpectrum: window hidden,
  // spectrumOn 0, button up.
  OnMessage(kMsgSpectrumClosed, [this](uintptr_t, intptr_t) {
    ext_->ShowSpectrum(*this, false);
    settings_.spectrumOn = 0;
    Button(kIdSpectrum)->SetState(0);
    return intptr_t{0};
  });
  // The Measure button stays down while its dialog is open, and this message is what releases it.
  OnMessage(kMsgMeasureClosed, [this](uintptr_t, intptr_t) {
    Button(kIdMeasure)->SetState(0);
    return intptr_t{0};
  });
  OnMessage(kMsgRemoteCommand, [this](uintptr_t, intptr_t) {
    if (flags_.remoteMode)
      ext_->OnRemoteCommand(*this);
    return intptr_t{0};
  });
}

// These four lookups return null both for an unknown id and for a control of another class. Code
// that uses the result without a test counts on CreateControls having made that id with the
// matching kind.
ui::CKxbuttonctrl1* CKxOscillographDlg::Button(int id) const {
  return dynamic_cast<ui::CKxbuttonctrl1*>(GetDlgItem(id));
}
ui::CKxregulatorctrl1* CKxOscillographDlg::List(int id) const {
  return dynamic_cast<ui::CKxregulatorctrl1*>(GetDlgItem(id));
}
ui::CKxindicatorctrl1* CKxOscillographDlg::Knob(int id) const {
  return dynamic_cast<ui::CKxindicatorctrl1*>(GetDlgItem(id));
}
ui::CTextdispctrl1* CKxOscillographDlg::Label(int id) const {
  return dynamic_cast<ui::CTextdispctrl1*>(GetDlgItem(id));
}

// Values already set by the caller win. The program directory has to be settled first, because it
// is the last resort for the configuration directory when the path service has no "DirConfig"
// entry.
void CKxOscillographDlg::DirectoriesFromPathService() {
  if (env_.programDirectory.empty())
    env_.programDirectory = ProgramDirectory();
  if (env_.configDirectory.empty())
    env_.configDirectory = pathService_.GetDirectory("DirConfig");
  if (env_.configDirectory.empty())
    env_.configDirectory = env_.programDirectory;
  if (env_.resultDirectory.empty())
    env_.resultDirectory = DefaultResultFolder(pathService_);
}

// Runs the start-up in a fixed order: directories, layouts, tables and lists, stored settings,
// colours, display, panel, timer and at last the device. Each stage uses what the earlier ones set
// up; RestorePanel, for instance, selects entries in lists that BuildTablesAndLists has filled.
// The Step() calls name the stages as they pass.
bool CKxOscillographDlg::OnInitDialog() {
  Step("base");
  settingsFile_ = kSettingsFileName;
  DirectoriesFromPathService();
  Step("directories");
  SetWindowText(texts_.windowTitle);
  Step("title");

  // Remote mode needs both the "-u" argument and a connection call that returns 0; if the
  // connection fails, the panel runs as an ordinary local one.
  flags_.remoteMode = false;
  if (std::find(env_.arguments.begin(), env_.arguments.end(), "-u") != env_.arguments.end()) {
    Step("remote");
    flags_.remoteMode = ext_->ConnectDataUnitServer(*this) == 0;
  }

  flags_.restartPending = true;
  flags_.geometryChanged = true;
  scope_.State() = DisplayState();
  // Lets OnPaint switch to the enlarged layout exactly once, if the stored settings ask for it.
  firstPaint_ = true;
  geometry_.frameCount = 1;
  Step("state");

  CSweepControl::Controls sweepControls;
  // The captions are listed beside their controls so that both change together. This must come
  // before RestorePanel, whose time base step leads to sweep_.EvaluateRollMode().
  for (int id : {kIdHorizontalPosition, kIdCapHorizontalPosition, kIdPersistence, kIdCapPersistence,
                 kIdLevel, kIdTriggerSource, kIdSlope, kIdTriggerMode, kIdCapLevel,
                 kIdCapTriggerSource, kIdCapSlope, kIdCapTriggerMode})
    sweepControls.rollDisabled.push_back(GetDlgItem(id));
  sweepControls.acquisitionModeList = GetDlgItem(kIdAcquisition);
  sweepControls.acquisitionModeCaption = GetDlgItem(kIdCapAcquisition);
  sweepControls.averagesList = GetDlgItem(kIdAverages);
  sweepControls.averagesCaption = GetDlgItem(kIdCapAverages);
  sweep_.SetControls(std::move(sweepControls));
  RegisterLayouts();
  Step("layouts");
  BuildTablesAndLists();
  Step("lists");

  // A failed load may have filled some fields already, so the whole structure is replaced by
  // defaults rather than kept half read.
  if (!ext_->LoadSettings(*this))
    settings_ = ScopeSettings();
  // The spectrum window isn't opened at start-up, whatever was stored. RestorePanel releases its
  // button, so flag and button agree.
  settings_.spectrumOn = 0;
  // Uses the stored time base, and so has to follow the loading and precede RestorePanel, which
  // evaluates the sweep modes.
  PresetTimebaseLatches(flags_, settings_.secondsPerDiv);
  Step("settings");
  ApplyColours();
  Step("colours");
  // The display with its text fields and captions first: the handlers that put
  // the settings back then find every field in place.
  sync_.SetMeasureCaptions(&measureReader_);
  scope_.SetUp(measureMode_, &measureReader_);
  Step("display");
  RestorePanel();
  Step("restore");

  // The display is fed once from cleared buffers, so it has defined contents before the first
  // acquisition.
  buffers_.ClearDisplay();
  cycle_.FeedDisplay();
  buffers_.scale[kMathChannel] = 1.0;
  for (int ch : {kChannel1, kChannel2})
    buffers_.scale[static_cast<size_t>(ch)] = ChannelScale(settings_.inverted[static_cast<size_t>(ch)] != 0);
  recordPrefix_ = kRecordPrefix;
  Step("feed");

  // Linked already; loading it by name keeps it for the program's life.
  libraryHandle_ = ::dlopen(env_.acquisitionLibrary.c_str(), RTLD_NOW);
  Step("library");
  // The ticks reach cycle_.TickAcquire through OnTimer. If the device can't be connected below,
  // Shutdown stops this timer again.
  SetTimer(CAcquisitionCycle::kTickTimerId, CAcquisitionCycle::kTickPeriodMs);
  Step("timer");

  flags_.deviceOpen = false;
  flags_.dataReady = false;
  flags_.forceRedraw = true;
  // Shutdown comes before EndDialog so that whatever a partial connection took is given back. The
  // return value is true here as well; startupFailed_ is what tells a failed start from a normal
  // one.
  if (!device_.ConnectAtStartup()) {
    Step("no device");
    startupFailed_ = true;
    Shutdown();
    EndDialog(ui::IDCANCEL);
    return true;
  }
  Step("device");
  // OnRunStop decides by the button's state, so the button has to be set before the call.
  Button(kIdRun)->SetState(1);
  OnRunStop();
  Step("run");
  return true;
}

// Both volts tables start out for the 1x probe. RestorePanel applies the stored probe afterwards.
void CKxOscillographDlg::BuildTablesAndLists() {
  secondsTable_ = MakeSecondsPerDivTable();
  for (int ch : {kChannel1, kChannel2})
    voltsTable_[static_cast<size_t>(ch)] = MakeVoltsPerDivTable(Probe1x);
  frequencyTable_ = MakeFrequencyTable();
  degreesTable_ = MakeDegreesTable();

  auto texts = [](const auto& list) { return std::vector<std::string>(list.begin(), list.end()); };
  FillList(kIdTimebase, secondsTable_.Labels());
  FillList(kIdVolts1, voltsTable_[kChannel1].Labels());
  FillList(kIdVolts2, voltsTable_[kChannel2].Labels());
  FillList(kIdCoupling1, texts(kCouplingTexts));
  FillList(kIdCoupling2, texts(kCouplingTexts));
  FillList(kIdProbe1, texts(kProbeTexts));
  FillList(kIdProbe2, texts(kProbeTexts));
  FillList(kIdMathOperation, texts(kMathOperationTexts));
  FillList(kIdTriggerSource, texts(kTriggerSourceTexts));
  FillList(kIdSlope, texts(kTriggerSlopeTexts));
  FillList(kIdTriggerMode, texts(kTriggerModeTexts));
  FillList(kIdAcquisition, texts(kAcquisitionModeTexts));
  FillList(kIdAverages, texts(kAveragesTexts));
  FillList(kIdPersistence, texts(kPersistenceTexts));
  FillList(kIdInterpolation, texts(kInterpolationTexts));
  // Captions once more, as the start-up writes them with the lists.
  for (const auto& [id, text] : texts_.captions)
    if (auto* l = Label(id))
      l->SetText(text);
}

// Clearing first means that filling a list again replaces its entries instead of doubling them.
void CKxOscillographDlg::FillList(int id, const std::vector<std::string>& items) {
  ui::CKxregulatorctrl1* l = List(id);
  if (!l)
    return;
  l->Clear();
  for (const std::string& item : items)
    l->AddItem(item);
}

// The full layout holds every control that isn't hidden; the enlarged one only the display and the
// seven buttons that stay visible with it. The first capture of the enlarged layout still records
// the full panel's places, and SwitchToEnlarged replaces it.
void CKxOscillographDlg::RegisterLayouts() {
  for (const PanelControlPlace& place : MainWindowLayout())
    if (place.kind != PanelControlKind::Hidden)
      fullLayout_.Register(place.id, kAnchorAll);
  for (int id : {kIdRun, kIdMeasure, kIdExit, kIdExpand, kIdRecord, kIdSpectrum, kIdView, kIdDisplay})
    enlargedLayout_.Register(id, kAnchorAll);
  fullLayout_.Capture();
  enlargedLayout_.Capture();
}

// Reached from Exit, cancel, close and a failed start. The first call does the work and later ones
// return at once, so callers needn't check whether it has already run.
void CKxOscillographDlg::Shutdown() {
  if (shutdownDone_)
    return;
  shutdownDone_ = true;
  ++shutdownRuns_;
  if (settings_.running)
    device_.StopAcquisition();
  // The timers go before the buffers, so that no later tick works on released memory.
  KillTimer(CAcquisitionCycle::kTickTimerId);
  KillTimer(kPositionMessageTimerId);
  buffers_.Release();
  if (flags_.deviceOpen) {
    device_.CloseDevice();
  } else if (device_.Current().type >= 1) {
    // An opening that failed half-way still holds the module (the probe
    // opening, perhaps the ownership or the ring): give all of it back.
    device_.CloseDevice();
    KxClose(device_.Current().type, device_.Current().number);
  }
  if (libraryHandle_) {
    ::dlclose(libraryHandle_);
    libraryHandle_ = nullptr;
  }
  // Settings are stored on every path through here, a failed start included. The destructor's own
  // clean-up, by contrast, stores nothing.
  ext_->SaveSettings(*this);
  if (flags_.remoteMode) {
    ext_->DisconnectDataUnitServer(*this);
    flags_.remoteMode = false;
    buffers_.exportWaveform.clear();
  }
}

void CKxOscillographDlg::OnOK() {
  // Enter does nothing in the main window.
}

void CKxOscillographDlg::OnCancel() {
  Shutdown();
  EndDialog(ui::IDCANCEL);
}

// If the base class's closing leads to OnCancel, the second Shutdown there has no effect.
void CKxOscillographDlg::OnClose() {
  Shutdown();
  ui::CDialog::OnClose();
}

// The panel's handlers only set flags_.restartPending and don't restart the acquisition
// themselves; ApplyPendingRestart is called from here, on the supervision timer.
void CKxOscillographDlg::OnTimer(uintptr_t id) {
  switch (id) {
  case CAcquisitionCycle::kTickTimerId:
    cycle_.TickAcquire();
    break;
  case CDeviceAccess::kSupervisionTimerId:
    device_.ApplyPendingRestart();
    break;
  default:
    break;
  }
}

// Releases Run as a click would: state first, then the handler that reads it. On a failed start
// this is the inner call that takes OnRunStop through its released branch, which reports no error,
// so the recursion ends there.
void CKxOscillographDlg::ReleaseRun() {
  Button(kIdRun)->SetState(0);
  OnRunStop();
}

// In remote mode only the code is sent. The text is dropped and no message box opens, as it would
// wait for someone at the panel.
void CKxOscillographDlg::ShowDeviceError(int code, const std::string& text) {
  if (flags_.remoteMode) {
    ext_->SendDeviceError(*this, code);
    return;
  }
  if (ui::UiBackend* b = ui::CurrentBackend())
    b->ShowMessageBox(this, text, texts_.windowTitle, ui::MB_OK | ui::MB_ICONERROR);
}

// The short methods from here on are callbacks for the parts that were given *this in the
// constructor. They pass each request to the display, the cycle, the measurement reader or the
// extensions, so those parts needn't know one another.
void CKxOscillographDlg::ResetAfterGlow() {
  display_->ResetAfterGlow();
}
void CKxOscillographDlg::ApplyTimebase() {
  cycle_.ApplyTimebase();
}
void CKxOscillographDlg::RederiveSpectrumScale() {
  ext_->RederiveSpectrumScale(*this);
}
void CKxOscillographDlg::CentreWindow() {
  cycle_.CentreWindow();
}
void CKxOscillographDlg::ExportWaveform() {
  ext_->ExportWaveform(*this);
}
void CKxOscillographDlg::SendMeasurements(const std::array<float, kExportValueCount>& values) {
  ext_->SendMeasurements(*this, values);
}
float CKxOscillographDlg::MeasureField(int i) {
  return measureReader_.MeasureField(i);
}
void CKxOscillographDlg::UpdateSpectrum() {
  ext_->UpdateSpectrum(*this);
}
void CKxOscillographDlg::ResizeSpectrumBuffers() {
  ext_->ResizeSpectrumBuffers(*this);
}
void CKxOscillographDlg::ReadPositionLost() {
  // As a failing supervision restart: Run released, stopped, error 2.
  device_.ReportDeviceError(DeviceErrorData);
}
void CKxOscillographDlg::OnParametersChanged() {
  SyncFromDisplay();
}
void CKxOscillographDlg::OnRClickField(int32_t) {}

} // namespace velmora
