// Showing and hiding a top-level window the way the framework does it, so a
// window can keep itself hidden: a change of visibility is first told to the
// window (WM_SHOWWINDOW), then offered to it as a placement change
// (WM_WINDOWPOSCHANGING with SWP_SHOWWINDOW or SWP_HIDEWINDOW); the window's
// visibility changes only when the flag survives. A request that changes
// nothing sends nothing.
#ifndef UI_TOPLEVELSHOW_H
#define UI_TOPLEVELSHOW_H

namespace ui {

class CWnd;
class CDialog;

void ShowTopLevelWindow(CWnd& wnd, bool show);

// What every back end does once a dialog's OnInitDialog has run: the window is
// shown as one whose template is visible (shown when it is made, and once more
// by the modal loop when it is still not visible). A dialog that hid itself in
// OnInitDialog and refuses both stays hidden.
void PresentDialog(CDialog& dlg);

} // namespace ui

#endif
