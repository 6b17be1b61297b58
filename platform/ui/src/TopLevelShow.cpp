/*
 * Shows or hides a window by first sending it WM_SHOWWINDOW and then WM_WINDOWPOSCHANGING. A
 * handler of the second message can veto the change by clearing the flag in the WindowPos it is
 * passed.
 */
#include "ui/TopLevelShow.h"

#include "ui/CDialog.h"
#include "ui/WindowMessages.h"

namespace ui {

void ShowTopLevelWindow(CWnd& wnd, bool show) {
  if (wnd.IsWindowVisible() == show)
    return;
  wnd.SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
  WindowPos pos;
  pos.flags = show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  wnd.SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
  if (pos.flags & (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW))
    wnd.ShowWindow(show);
}

// The second call acts only if the first left the dialog hidden, for instance after a veto.
void PresentDialog(CDialog& dlg) {
  ShowTopLevelWindow(dlg, true);
  ShowTopLevelWindow(dlg, true);
}

} // namespace ui
