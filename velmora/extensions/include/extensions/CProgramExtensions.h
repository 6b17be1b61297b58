// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

#include <memory>

#include "analysis/CMeasureDlg.h"
#include "analysis/FrequencyWindowDlg.h"
#include "panel/CRemoteControl.h"
#include "panel/IPanelExtensions.h"
#include "settings/CGlobalSaves.h"
#include "settings/CheckSaves.h"
#include "settings/CSignalRecorder.h"
#include "settings/CWriteSignalSaves.h"
// --- colour sheet ---
#include "ui/ColourChooser.h"

namespace velmora {

class CProgramExtensions : public IPanelExtensions {
 public:
  CProgramExtensions();
  ~CProgramExtensions() override;
  CProgramExtensions(const CProgramExtensions&) = delete;
  CProgramExtensions& operator=(const CProgramExtensions&) = delete;

  // --- measurement dialog ---
  bool OpenMeasureDialog(CKxOscillographDlg& dlg) override;
  // The measurement dialog while it is open (remote control drives it then),
  // else null.
  CMeasureDlg* OpenMeasureDlg() const;

  // --- spectrum window ---
  void ShowSpectrum(CKxOscillographDlg& dlg, bool show) override;
  void RederiveSpectrumScale(CKxOscillographDlg& dlg) override;
  void ResizeSpectrumBuffers(CKxOscillographDlg& dlg) override;
  void UpdateSpectrum(CKxOscillographDlg& dlg) override;
  // The window object lives for the whole run; its window is made on the
  // first show (the settings file hands it its kept settings before that).
  CSpectrDlg& SpectrumWindow() { return spectrum_; }

  // --- recording ---
  // "ЗАПИСЬ": the save dialog, then the displayed signals into the file.
  void WriteSignal(CKxOscillographDlg& dlg) override;
  // The three recording strings; their first-run values come from the result
  // folder unless set here first (the settings file does).
  CWriteSignalSaves& RecordStrings() { return recordStrings_; }
  void SetRecordStrings(const CWriteSignalSaves& strings);
  // The clock of the file's date and time lines (local time by default).
  void SetRecordClock(CSignalRecorder::Clock clock) { recordClock_ = std::move(clock); }

  // --- colour sheet ---
  // "ВИД": the colour sheet on a copy of the scheme; OK applies what changed.
  void EditColours(CKxOscillographDlg& dlg) override;
  // The colour chooser's custom colours, one set for the whole run.
  const ui::CustomColours& CustomColours() const { return customColours_; }

  // --- settings file ---
  // "Velmora.cfg" in the configuration folder: read once before the panel is
  // set (the defaults when it is missing, damaged or rejected), written once
  // at shutdown.
  bool LoadSettings(CKxOscillographDlg& dlg) override;
  void SaveSettings(CKxOscillographDlg& dlg) override;
  static std::string SettingsPath(const CKxOscillographDlg& dlg);
  // The corrections the last accepted file needed.
  const SettingsCheck& LastSettingsCheck() const { return lastCheck_; }

  // --- remote control ---
  int ConnectDataUnitServer(CKxOscillographDlg& dlg) override;
  void DisconnectDataUnitServer(CKxOscillographDlg& dlg) override;
  void SendDeviceError(CKxOscillographDlg& dlg, int code) override;
  void OnRemoteCommand(CKxOscillographDlg& dlg) override;
  void ExportWaveform(CKxOscillographDlg& dlg) override;
  void SendMeasurements(CKxOscillographDlg& dlg,
                        const std::array<float, kExportValueCount>& values) override;
  // Remote mode's state while it lasts, else null.
  CRemoteControl* Remote() const { return remote_.get(); }

 private:
  // --- measurement dialog ---
  // Made at the first opening, for the main window it belongs to.
  std::unique_ptr<CMeasureDlg> measureDlg_;
  CKxOscillographDlg* measureOwner_ = nullptr;

  // --- spectrum window ---
  CSpectrDlg spectrum_;
  bool spectrumPrepared_ = false;

  // --- recording ---
  CWriteSignalSaves recordStrings_;
  bool recordStringsSet_ = false;
  CSignalRecorder::Clock recordClock_;

  // --- colour sheet ---
  ui::CustomColours customColours_{};

  // --- settings file ---
  void ApplySaves(CKxOscillographDlg& dlg, const CGlobalSaves& saves);
  void ApplyDefaults(CKxOscillographDlg& dlg);
  CGlobalSaves FillSaves(CKxOscillographDlg& dlg);
  static SettingsLimits LimitsOf(CKxOscillographDlg& dlg);
  SettingsCheck lastCheck_;

  // --- remote control ---
  std::unique_ptr<CRemoteControl> remote_;
};

} // namespace velmora

#endif
