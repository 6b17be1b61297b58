// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

#include "panel/IPanelExtensions.h"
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

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---
  // "ВИД": the colour sheet on a copy of the scheme; OK applies what changed.
  void EditColours(CKxOscillographDlg& dlg) override;
  // The colour chooser's custom colours, one set for the whole run.
  const ui::CustomColours& CustomColours() const { return customColours_; }

  // --- settings file ---

  // --- remote control ---

 private:
  // --- measurement dialog ---

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---
  ui::CustomColours customColours_{};

  // --- settings file ---

  // --- remote control ---
};

} // namespace velmora

#endif
