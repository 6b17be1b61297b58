// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

#include <memory>

#include "analysis/CMeasureDlg.h"
#include "panel/IPanelExtensions.h"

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

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---

 private:
  // --- measurement dialog ---
  // Made at the first opening, for the main window it belongs to.
  std::unique_ptr<CMeasureDlg> measureDlg_;
  CKxOscillographDlg* measureOwner_ = nullptr;

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---
};

} // namespace velmora

#endif
