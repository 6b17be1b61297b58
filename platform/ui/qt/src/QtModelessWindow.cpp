// Modeless windows of the Qt back end: the presenter's window for the dialog,
// a tool window of its owner's window, shown and hidden with the dialog.
#include <QWidget>

#include "ui/CDialog.h"
#include "ui_qt/QtDialogView.h"
#include "ui_qt/QtUiBackend.h"

namespace ui {

QWidget* QtUiBackend::WindowOf(const CWnd* wnd) const {
  if (!wnd)
    return nullptr;
  for (const Modal& m : modal_)
    if (m.dlg == wnd)
      return m.window;
  auto it = modeless_.find(wnd);
  return it == modeless_.end() ? nullptr : it->second.data();
}

bool QtUiBackend::CreateModeless(CDialog& dlg, CWnd* owner, const ModelessStyle& style) {
  std::unique_ptr<QWidget> made = presenter_ ? presenter_(dlg) : nullptr;
  if (!made)
    return false;
  QWidget* window = made.release();
  Qt::WindowFlags flags = (style.exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
  flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  // With an owner the window stays above it and goes with it; Qt then deletes
  // it with the owner's window, which the QPointer notices.
  QWidget* ownerWindow = WindowOf(owner);
  window->setParent(ownerWindow, flags);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  modeless_[&dlg] = window;
  if (auto* view = dynamic_cast<QtDialogView*>(window))
    view->FollowVisibility();
  dlg.OnInitDialog();
  window->setVisible(dlg.IsWindowVisible());
  return true;
}

QWidget* QtUiBackend::ModelessWindow(const CDialog& dlg) const {
  auto it = modeless_.find(&dlg);
  return it == modeless_.end() ? nullptr : it->second.data();
}

void QtUiBackend::ForgetModeless(CWnd& wnd) {
  auto it = modeless_.find(&wnd);
  if (it == modeless_.end())
    return;
  QPointer<QWidget> window = it->second;
  modeless_.erase(it);
  delete window.data();
}

} // namespace ui
