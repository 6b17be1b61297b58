#include "panel/CKxOscillographApp.h"

#include <cstdio>

#include "panel/PanelTexts.h"
#include "ui/UiBackend.h"

namespace velmora {

CKxOscillographApp::CKxOscillographApp(PanelEnvironment env, DisplayFactory displayFactory)
    : env_(std::move(env)), displayFactory_(std::move(displayFactory)) {}

int CKxOscillographApp::InitInstance() {
  // Common controls, the application base and sockets need nothing here; a
  // failed socket start-up (string 103) cannot happen on this platform.
  if (setRegistryKey_)
    setRegistryKey_(kRegistryKey);

  plotra::_DPlotra* display = displayFactory_ ? displayFactory_() : nullptr;
  if (!display) {
    std::string text = kStrDialogFailed;
    const std::string reason = displayFailureReason_ ? displayFailureReason_() : std::string();
    if (!reason.empty()) {
      text += "\n\n" + reason;
      std::fprintf(stderr, "velmora: %s\n", reason.c_str());
    }
    ui::ShowMessageBox(text, "Velmora", ui::MB_OK | ui::MB_ICONERROR);
    return kStartupFailed;
  }
  int result;
  {
    CKxOscillographDlg dlg(*display, env_);
    display->Release(); // the window holds its own reference
    if (onMainWindow_)
      onMainWindow_(&dlg);
    result = dlg.DoModal();
    // A start-up that ended the program is a failed run, not a normal exit.
    if (dlg.StartupFailed())
      result = kStartupFailed;
    if (onMainWindow_)
      onMainWindow_(nullptr);
  }
  return result;
}

} // namespace velmora
