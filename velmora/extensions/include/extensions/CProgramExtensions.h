// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

#include "analysis/CSpectrDlg.h"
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
  void ShowSpectrum(CKxOscillographDlg& dlg, bool show) override;
  void RederiveSpectrumScale(CKxOscillographDlg& dlg) override;
  void ResizeSpectrumBuffers(CKxOscillographDlg& dlg) override;
  void UpdateSpectrum(CKxOscillographDlg& dlg) override;
  // The window object lives for the whole run; its window is made on the
  // first show (the settings file hands it its kept settings before that).
  CSpectrDlg& SpectrumWindow() { return spectrum_; }

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---

 private:
  // --- measurement dialog ---

  // --- spectrum window ---
  CSpectrDlg spectrum_;
  bool spectrumPrepared_ = false;

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---
};

} // namespace velmora

#endif
