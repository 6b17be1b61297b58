// The program's own windows and files behind the front panel's function
// buttons, handed to the main window as its IPanelExtensions. Each part keeps
// its state in its own member and its handlers in its own source file
// (CProgramExtensions<Part>.cpp); this class only joins them to the panel.
#ifndef EXTENSIONS_CPROGRAMEXTENSIONS_H
#define EXTENSIONS_CPROGRAMEXTENSIONS_H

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

 private:
  // --- measurement dialog ---

  // --- spectrum window ---

  // --- recording ---

  // --- colour sheet ---

  // --- settings file ---

  // --- remote control ---
};

} // namespace velmora

#endif
