// The main window: the display, the five columns of the front panel and the
// function buttons, and everything the oscilloscope owns for the whole run
// (settings, geometry, buffers, scale tables, the device, the layouts and the
// colour scheme). Written against the toolkit-free window model, so a test can
// start it on the headless back end and drive it by its widgets.
#ifndef PANEL_CKXOSCILLOGRAPHDLG_H
#define PANEL_CKXOSCILLOGRAPHDLG_H

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <plotra/DPlotra.h>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CDisplayCaptions.h"
#include "acquisition/CDisplaySync.h"
#include "acquisition/CScopeDisplay.h"
#include "acquisition/CDeviceAccess.h"
#include "acquisition/CScaleTable.h"
#include "acquisition/DisplayColours.h"
#include "acquisition/IDeviceReporter.h"
#include "acquisition/IRestartHooks.h"
#include "acquisition/ITickHooks.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/SignalConditioning.h"
#include "acquisition/ScopeKnobs.h"
#include "acquisition/SweepControl.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "analysis/CHMeasureField.h"
#include "analysis/CMeasureCalc.h"
#include "analysis/CMeasureReader.h"
#include "path/CDOrlixPath.h"
#include "panel/CCtrlResize.h"
#include "panel/IPanelExtensions.h"
#include "panel/PanelColourScheme.h"
#include "panel/PanelLayout.h"
#include "panel/PanelTexts.h"
#include "ui/CDialog.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxindicatorctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"

namespace velmora {

// Custom messages of the main window.
constexpr uint32_t kMsgSpectrumClosed = 0x432;
constexpr uint32_t kMsgMeasureClosed = 0x435;
constexpr uint32_t kMsgRemoteCommand = 0x498;
// System-menu command of the About box (the framework masks the low four bits).
constexpr uintptr_t kCmdAbout = 16;

// Timers of the main window: the acquisition tick (1), the position message
// (3) and the supervision tick (4).
constexpr uintptr_t kPositionMessageTimerId = CDisplayCaptions::kPositionMessageTimerId;

struct PanelEnvironment {
  std::vector<std::string> arguments;  // the command line, without the program name
  std::string programDirectory;        // with a trailing '/'; from /proc/self/exe when empty
  // Both folders come from the path service when left empty here.
  std::string configDirectory;         // "DirConfig"; the program directory when that is empty
  std::string resultDirectory;         // "DirResult"; $HOME/tavrix/result when that is empty
  std::string acquisitionLibrary = "libkxadc.so"; // loaded by file name at start-up
  IPanelExtensions* extensions = nullptr;         // null: the neutral defaults
};

class CKxOscillographDlg : public ui::CDialog,
                           private IDeviceReporter,
                           private IRestartHooks,
                           private ITickHooks,
                           private plotra::_DPlotraEvents {
 public:
  // The window holds a reference to the display control until it is destroyed.
  CKxOscillographDlg(plotra::_DPlotra& display, PanelEnvironment env);
  ~CKxOscillographDlg() override;

  // ui::CDialog.
  bool OnInitDialog() override;
  void OnOK() override;     // Enter: ignored
  void OnCancel() override; // shutdown, then IDCANCEL
  void OnClose() override;  // the close box: shutdown, then the base close

  // The shutdown sequence; runs once, later calls do nothing.
  void Shutdown();
  int ShutdownCount() const { return shutdownRuns_; }

  // Widgets by id (null when the id is of another kind).
  ui::CKxbuttonctrl1* Button(int id) const;
  ui::CKxregulatorctrl1* List(int id) const;
  ui::CKxindicatorctrl1* Knob(int id) const;
  ui::CTextdispctrl1* Label(int id) const;
  ui::CWnd* Control(int id) const { return GetDlgItem(id); }
  plotra::_DPlotra& Display() const { return *display_; }

  ScopeSettings& Settings() { return settings_; }
  const ScopeSettings& Settings() const { return settings_; }
  SweepGeometry& Geometry() { return geometry_; }
  SampleBuffers& Buffers() { return buffers_; }
  RunFlags& Flags() { return flags_; }
  const RunFlags& Flags() const { return flags_; }
  CDeviceAccess& Device() { return device_; }
  CAcquisitionCycle& Cycle() { return cycle_; }
  CSweepControl& Sweep() { return sweep_; }
  PanelColourScheme& Colours() { return colours_; }
  const PanelTextTable& Texts() const { return texts_; }
  const CScaleTable& SecondsTable() const { return secondsTable_; }
  const CScaleTable& VoltsTable(int ch) const { return voltsTable_[static_cast<size_t>(ch)]; }
  const std::array<CScaleTable, kChannelCount>& VoltsTables() const { return voltsTable_; }
  const CCtrlResize& FullLayout() const { return fullLayout_; }
  const CCtrlResize& EnlargedLayout() const { return enlargedLayout_; }
  const PanelEnvironment& Environment() const { return env_; }
  // The path service (hidden control 1267).
  const path::CDOrlixPath& PathService() const { return pathService_; }
  const std::string& SettingsFileName() const { return settingsFile_; }
  const std::string& RecordPrefix() const { return recordPrefix_; }
  bool AcquisitionLibraryLoaded() const { return libraryHandle_ != nullptr; }
  // Names of the start-up steps in the order they ran.
  const std::vector<std::string>& StartupSteps() const { return startupSteps_; }
  // The start-up ended the program (no module, or it could not be opened).
  bool StartupFailed() const { return startupFailed_; }

  // Enabling and disabling with the group's colours.
  void EnableControl(int id, bool enable);
  // The enabled colours of every widget of its group, then the display's.
  void ApplyColours();
  // One colour number on every widget of the group whose enabled state is
  // `enabled`; the others keep theirs.
  void SetGroupColour(ColourGroup group, int number, ui::OleColor colour, bool enabled);

  CDisplayCaptions& Captions() { return captions_; }
  CScopeDisplay& ScopeDisplay() { return scope_; }
  MeasureFieldTable& MeasureFields() { return measureFields_; }
  int32_t& MeasureMode() { return measureMode_; }
  CMeasureReader& MeasureReader() { return measureReader_; }
  // The display control reported a user drag.
  void SyncFromDisplay() { sync_.SyncFromDisplay(); }

  // Panel events (the widgets' events are bound to these).
  void OnButton(int id);
  void OnList(int id);
  void OnKnob(int id, float value);
  void OnRunStop();

 protected:
  void OnTimer(uintptr_t id) override;

 private:
  // IDeviceReporter.
  void ReleaseRun() override;
  void ShowDeviceError(int code, const std::string& text) override;
  // IRestartHooks.
  void ResetAfterGlow() override;
  void ApplyTimebase() override;
  void RederiveSpectrumScale() override;
  void CentreWindow() override;
  // ITickHooks.
  void ExportWaveform() override;
  void SendMeasurements(const std::array<float, kExportValueCount>& values) override;
  float MeasureField(int i) override;
  void UpdateSpectrum() override;
  void ResizeSpectrumBuffers() override;
  void ReadPositionLost() override;
  // _DPlotraEvents.
  void OnParametersChanged() override;
  void OnRClickField(int32_t field) override;

  void CreateControls();
  void FillTextTable();
  void BindMessages();
  void RegisterLayouts();
  void BuildTablesAndLists();
  void FillList(int id, const std::vector<std::string>& items);
  void RestorePanel();
  void Step(const char* name) { startupSteps_.push_back(name); }
  void DirectoriesFromPathService();

  // Handlers.
  void OnChannelButton(int ch);
  void OnInvert(int ch);
  void OnMeasure();
  void OnRecord();
  void OnSpectrum();
  void OnView();
  void OnExpand();
  void OnVolts(int ch);
  void OnCoupling(int ch);
  void OnProbe(int ch);
  void OnInterpolation();
  void OnPersistence();
  void OnTimebase();
  void OnAcquisitionMode();
  void OnAverages();
  void OnTriggerSource();
  void OnSlope();
  void OnTriggerMode();
  void OnPosition(int ch, float v);
  void OnHorizontalPosition(float v);
  void OnLevel(float v);
  void SwitchToEnlarged();
  void SwitchToFullPanel();
  void OnSize(int width, int height);
  void OnPaint();
  void ShowAbout();

  ColourGroup GroupOf(int id) const;
  void SetControlColours(int id, bool enabled);

  plotra::_DPlotra* display_;
  com::IEventSource* eventSource_ = nullptr;
  uint32_t eventCookie_ = 0;
  std::unique_ptr<plotra::DPlotraEventsSink> sink_;
  PanelEnvironment env_;
  IPanelExtensions defaultExtensions_;
  IPanelExtensions* ext_;

  ScopeSettings settings_;
  SweepGeometry geometry_;
  SampleBuffers buffers_;
  RunFlags flags_;
  CScaleTable secondsTable_;
  std::array<CScaleTable, kChannelCount> voltsTable_;
  CScaleTable frequencyTable_;
  CScaleTable degreesTable_;
  PanelColourScheme colours_;
  PanelTextTable texts_;
  CDeviceAccess device_;
  CAcquisitionCycle cycle_;
  // The scheme's display colours as the display side reads them.
  struct SchemeColours final : IDisplayColours {
    explicit SchemeColours(const PanelColourScheme& s) : scheme(s) {}
    plotra::OLE_COLOR ChannelColour(int k) const override {
      return k >= 0 && k < kChannelCount ? scheme.display[static_cast<size_t>(k)]
                                         : CaptionColour();
    }
    plotra::OLE_COLOR CaptionColour() const override { return scheme.display[kDispCaptions]; }
    const PanelColourScheme& scheme;
  };
  SchemeColours displayColours_;
  ScopeKnobs knobs_;
  CSweepControl sweep_;
  CSignalConditioning conditioning_;
  CDisplayCaptions captions_;
  CScopeDisplay scope_;
  CDisplaySync sync_;
  MeasureFieldTable measureFields_;
  int32_t measureMode_ = 1; // automatic, until the measurement dialog changes it
  CMeasureCalc measureCalc_;
  CMeasureReader measureReader_;
  CCtrlResize fullLayout_;
  CCtrlResize enlargedLayout_;

  std::vector<std::unique_ptr<ui::CWnd>> controls_;
  std::map<int, PanelControlKind> kinds_;

  path::CDOrlixPath pathService_;
  std::string settingsFile_;
  std::string recordPrefix_;
  std::vector<std::string> startupSteps_;
  void* libraryHandle_ = nullptr;
  bool firstPaint_ = true;
  bool startupFailed_ = false;
  bool shutdownDone_ = false;
  int shutdownRuns_ = 0;
};

} // namespace velmora

#endif
