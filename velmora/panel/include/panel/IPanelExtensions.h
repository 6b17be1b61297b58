// What the front panel hands to the parts of the program that come with their
// own windows and files: the measurement dialog, the spectrum window, recording,
// the colour sheet, the settings file and the data-unit server. Every entry has
// a neutral default, so the panel runs before those parts exist.
#ifndef PANEL_IPANELEXTENSIONS_H
#define PANEL_IPANELEXTENSIONS_H

#include <array>

#include "acquisition/SampleBuffers.h"

namespace velmora {

class CKxOscillographDlg;

class IPanelExtensions {
 public:
  virtual ~IPanelExtensions() = default;

  // "ИЗМЕРЕНИЯ" pressed: copy the selections into the dialog and show it; false
  // when the dialog cannot be created. It posts 0x435 when it closes.
  virtual bool OpenMeasureDialog(CKxOscillographDlg& /*dlg*/) { return true; }
  // "СПЕКТР": show (created once) or hide the spectrum window.
  virtual void ShowSpectrum(CKxOscillographDlg& /*dlg*/, bool /*show*/) {}
  virtual void RederiveSpectrumScale(CKxOscillographDlg& /*dlg*/) {}
  virtual void ResizeSpectrumBuffers(CKxOscillographDlg& /*dlg*/) {}
  virtual void UpdateSpectrum(CKxOscillographDlg& /*dlg*/) {}
  // "ЗАПИСЬ": the displayed signals into a file (acquisition is stopped meanwhile).
  virtual void WriteSignal(CKxOscillographDlg& /*dlg*/) {}
  // "ВИД": the colour sheet, modal; applies the scheme on OK.
  virtual void EditColours(CKxOscillographDlg& /*dlg*/) {}
  // The settings file: Load fills the settings and scheme and answers whether a
  // file was accepted (the defaults stay otherwise); Save runs once at shutdown.
  virtual bool LoadSettings(CKxOscillographDlg& /*dlg*/) { return false; }
  virtual void SaveSettings(CKxOscillographDlg& /*dlg*/) {}

  // Remote control: 0 = connected.
  virtual int ConnectDataUnitServer(CKxOscillographDlg& /*dlg*/) { return -1; }
  virtual void DisconnectDataUnitServer(CKxOscillographDlg& /*dlg*/) {}
  virtual void SendDeviceError(CKxOscillographDlg& /*dlg*/, int /*code*/) {}
  virtual void OnRemoteCommand(CKxOscillographDlg& /*dlg*/) {}
  // The acquisition tick in remote mode: the visible waveforms (a tick that
  // read blocks) and the five measurement values (once data is ready).
  virtual void ExportWaveform(CKxOscillographDlg& /*dlg*/) {}
  virtual void SendMeasurements(CKxOscillographDlg& /*dlg*/,
                                const std::array<float, kExportValueCount>& /*values*/) {}
};

} // namespace velmora

#endif
