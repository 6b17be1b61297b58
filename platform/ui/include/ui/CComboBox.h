// A drop-down list of texts on a dialog page. Choosing an item, as the user
// does, raises the selection change; the program's SetCurSel does not.
#ifndef UI_CCOMBOBOX_H
#define UI_CCOMBOBOX_H

#include <functional>
#include <string>
#include <vector>

#include "ui/CWnd.h"

namespace ui {

class CComboBox : public CWnd {
 public:
  explicit CComboBox(CWnd* parent = nullptr, int id = 0);

  void AddString(const std::string& text);
  void ResetContent();
  int GetCount() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& Items() const { return items_; }

  // -1 when nothing is selected.
  int GetCurSel() const { return selected_; }
  // False, and nothing changes, for an index outside the list.
  bool SetCurSel(int index);
  // A user choice: ignored while disabled or hidden, or outside the list.
  bool UserSelect(int index);
  void SetOnSelChange(std::function<void()> handler) { onSelChange_ = std::move(handler); }

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
  std::function<void()> onSelChange_;
};

} // namespace ui

#endif
