// The application object: prepares the process and runs the main window
// modally; the program ends when that window ends.
#ifndef PANEL_CKXOSCILLOGRAPHAPP_H
#define PANEL_CKXOSCILLOGRAPHAPP_H

#include <functional>
#include <string>

#include <plotra/DPlotra.h>

#include "panel/CKxOscillographDlg.h"

namespace velmora {

// The application profile's key (the Qt organisation name on this platform).
inline constexpr const char* kRegistryKey = "Tessarin";

class CKxOscillographApp {
 public:
  // Returns a new reference to a display control, or null when none can be made.
  using DisplayFactory = std::function<plotra::_DPlotra*()>;

  CKxOscillographApp(PanelEnvironment env, DisplayFactory displayFactory);

  // Called with the registry key during start-up.
  void SetRegistryKeyHandler(std::function<void(const std::string&)> handler) {
    setRegistryKey_ = std::move(handler);
  }
  // Called with the main window once it exists, before its modal run (so a
  // shell can add its views) and with null after the run.
  void SetMainWindowHandler(std::function<void(CKxOscillographDlg*)> handler) {
    onMainWindow_ = std::move(handler);
  }

  // Asked, when no display control could be made, for the line that says why
  // (shown under the dialog failure and on standard error).
  void SetDisplayFailureReason(std::function<std::string()> reason) {
    displayFailureReason_ = std::move(reason);
  }

  // What InitInstance returns when the program could not start: the main
  // window could not be created, or its start-up found no module or could
  // not open it (the error has been shown). The shell exits non-zero on it.
  static constexpr int kStartupFailed = -1;

  // Runs the program; returns the main window's result (IDOK after "ВЫХОД",
  // IDCANCEL otherwise), or kStartupFailed.
  int InitInstance();

 private:
  PanelEnvironment env_;
  DisplayFactory displayFactory_;
  std::function<void(const std::string&)> setRegistryKey_;
  std::function<void(CKxOscillographDlg*)> onMainWindow_;
  std::function<std::string()> displayFailureReason_;
};

} // namespace velmora

#endif
