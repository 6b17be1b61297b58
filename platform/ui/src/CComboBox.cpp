/*
 * Keeps a list of texts and the chosen index, where -1 means none. The program chooses through
 * SetCurSel, the user through UserSelect, which also calls the handler.
 */
#include "ui/CComboBox.h"

namespace ui {

CComboBox::CComboBox(CWnd* parent, int id) : CWnd(parent, id) {}

void CComboBox::AddString(const std::string& text) {
  items_.push_back(text);
  NotifyChanged();
}

void CComboBox::ResetContent() {
  items_.clear();
  selected_ = -1;
  NotifyChanged();
}

bool CComboBox::SetCurSel(int index) {
  if (index < 0 || index >= GetCount())
    return false;
  // A repeated choice succeeds without a notice.
  if (selected_ != index) {
    selected_ = index;
    NotifyChanged();
  }
  return true;
}

bool CComboBox::UserSelect(int index) {
  // The state is tested first, so a disabled or hidden list keeps its choice.
  if (!IsWindowEnabled() || !IsWindowVisible() || !SetCurSel(index))
    return false;
  if (onSelChange_) {
    auto handler = onSelChange_; // the handler may replace itself
    handler();
  }
  return true;
}

} // namespace ui
