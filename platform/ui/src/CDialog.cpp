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

void CDialog::EndDialog(int result) {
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
