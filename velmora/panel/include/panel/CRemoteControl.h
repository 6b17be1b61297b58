// Remote mode: the program as a measurement unit of a larger system. Connects
// to the data-unit server, keeps the window hidden until the system shows it,
// operates the front panel by the command table exactly as a user would, and
// sends the waveforms (kind 0), the five measurement values (kind 3) and the
// device errors (kind 2). A host that goes away ends remote mode quietly: the
// window shows and the program runs on as a normal front panel.
#ifndef PANEL_CREMOTECONTROL_H
#define PANEL_CREMOTECONTROL_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/CWaveformExport.h"
#include "acquisition/SampleBuffers.h"
#include "dunit/CDUnitSrv.h"
#include "panel/CHiddenStart.h"
#include "panel/CRemoteCommandReader.h"

namespace velmora {

class CKxOscillographDlg;
class CMeasureDlg;
class CSpectrDlg;

// Kinds of the outgoing messages.
constexpr int32_t kRemoteWaveform = 0;
constexpr int32_t kRemoteDeviceError = 2;
constexpr int32_t kRemoteMeasurements = 3;

class CRemoteControl {
 public:
  // socketPath empty: $VELMORA_DUNIT_SOCKET, else the user's runtime place.
  explicit CRemoteControl(CKxOscillographDlg& dlg, std::string socketPath = {});
  ~CRemoteControl();
  CRemoteControl(const CRemoteControl&) = delete;
  CRemoteControl& operator=(const CRemoteControl&) = delete;

  // The measurement dialog while it is open, else null: commands 42 to 45 go
  // through it then.
  void SetMeasureDialog(std::function<CMeasureDlg*()> openDialog) { measureDialog_ = std::move(openDialog); }

  // The spectrum window while it is shown, else null: commands 51 and 52 act
  // on it then.
  void SetSpectrumWindow(std::function<CSpectrDlg*()> shownWindow) { spectrumWindow_ = std::move(shownWindow); }

  // Server method 1; on 0 the hidden start begins.
  int Connect();
  // Server method 2.
  void Disconnect();

  // Message 0x498: show requests, then one pending command; or, when the host
  // has gone, the end of remote mode.
  void OnCommandMessage();
  // One command of the table; codes it does not know are ignored.
  void Execute(const RemoteCommand& c);

  // The acquisition tick's two sends.
  void SendWaveform();
  void SendMeasurements(const std::array<float, kExportValueCount>& values);
  // Instead of the error message box.
  void SendDeviceError(int code);

  int Sel() const { return sel_; }
  int Fld() const { return fld_; }
  int LastCommand() const { return lastCommand_; }
  double LastValue() const { return lastValue_; }
  const CHiddenStart& HiddenStart() const { return hidden_; }
  CRemoteCommandReader& Reader() { return reader_; }
  dunit::CDUnitSrv& Server() { return server_; }

 private:
  void Select(int listId, int index);
  void Press(int buttonId, int state);
  void Turn(int knobId, float value);
  void EndRemoteMode();
  void MeasureSource(int n);
  void MeasureType(int n);
  void MeasureDisplayMode(int n);
  void CloseMeasureDialog(int n);
  // What the dialog's "Установить" does after changing the table.
  void ApplyMeasureFields();
  CMeasureDlg* OpenMeasureDialog() const { return measureDialog_ ? measureDialog_() : nullptr; }
  void SpectrumChannel(int n);
  void SpectrumWindowFunction(int n);
  CSpectrDlg* ShownSpectrumWindow() const { return spectrumWindow_ ? spectrumWindow_() : nullptr; }

  CKxOscillographDlg& dlg_;
  dunit::CDUnitSrv server_;
  CRemoteCommandReader reader_;
  CWaveformExport export_;
  CHiddenStart hidden_;
  std::function<CMeasureDlg*()> measureDialog_;
  std::function<CSpectrDlg*()> spectrumWindow_;
  int sel_ = 0;
  int fld_ = 0;
  int lastCommand_ = -1;
  double lastValue_ = 0.0;
};

} // namespace velmora

#endif
