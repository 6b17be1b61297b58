/*
 * Runs a dialog through the current backend, modally or modeless. A modal run lasts until the
 * backend returns from RunModal, which EndDialog asks for. The two flags running_ and created_
 * keep a dialog from being opened twice.
 */
#include "ui/CDialog.h"

namespace ui {

int CDialog::DoModal() {
  UiBackend* b = CurrentBackend();
  if (!b || running_)
    return -1;
  running_ = true;
  ended_ = false;
  result_ = 0;
  int r = b->RunModal(*this);
  running_ = false;
  return r;
}

bool CDialog::CreateModeless(CWnd* owner, const ModelessStyle& style) {
  UiBackend* b = CurrentBackend();
  if (!b || created_ || running_)
    return false;
  // Hidden until the program shows it.
  ShowWindow(false);
  created_ = true;
  if (!b->CreateModeless(*this, owner, style)) {
    created_ = false;
    return false;
  }
  return true;
}

void CDialog::DestroyWindow() {
  if (!created_)
    return;
  // Cleared first, so a second call returns at once.
  created_ = false;
  ShowWindow(false);
  if (UiBackend* b = CurrentBackend())
    b->ForgetWindow(*this);
}

void CDialog::EndDialog(int result) {
  // Outside a modal run, or once it has ended, only the result is stored and the backend is not
  // asked again.
  if (!running_ || ended_) {
    result_ = result;
    return;
  }
  ended_ = true;
  result_ = result;
  if (UiBackend* b = CurrentBackend())
    b->EndModal(*this);
}

} // namespace ui
