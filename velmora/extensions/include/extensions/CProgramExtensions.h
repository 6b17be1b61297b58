// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

#include <memory>

#include "panel/CRemoteControl.h"
#include "panel/IPanelExtensions.h"

namespace velmora {

class CProgramExtensions : public IPanelExtensions {
 public:
  CProgramExtensions();
  ~CProgramExtensions() override;
  CProgramExtensions(const CProgramExtensions&) = delete;
  CProgramExtensions& operator=(const CProgramExtensions&) = delete;

  // --- measurement dialog ---

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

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

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---
  std::unique_ptr<CRemoteControl> remote_;
};

} // namespace velmora

#endif
