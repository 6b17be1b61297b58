// The panel's list selector (a list of texts, one selected).
//
// Selecting an item, by the user or by setting the selected index, raises the
// value-changed event with the item's text, so that putting a stored index back
// runs the same handler as a user choice.
#ifndef UI_CKXREGULATORCTRL1_H
#define UI_CKXREGULATORCTRL1_H

#include <functional>
#include <string>
#include <vector>

#include "ui/CPanelControl.h"

namespace ui {

class CKxregulatorctrl1 : public CPanelControl {
 public:
  static constexpr int kMethodClear = 1;
  static constexpr int kMethodAddItem = 2;      // (text)
  static constexpr int kDispSelectedIndex = 12; // i32, get and set
  static constexpr int kDispCurrentText = 13;   // text, get
  static constexpr int kDispItemCount = 14;     // i32, get
  static constexpr int kColourBackground = 7;
  static constexpr int kColourText = 8;
  static constexpr int kEventValueChanged = 1; // (text)

  explicit CKxregulatorctrl1(CWnd* parent = nullptr, int id = 0);

  // Removes every item; nothing is selected afterwards.
  void Clear();
  void AddItem(const std::string& text);
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& Items() const { return items_; }

  // -1 when nothing is selected.
  int GetSelectedIndex() const { return selected_; }
  // Selects index and raises the event, also when it was already selected. An
  // index outside the list changes nothing and raises nothing; returns false.
  bool SetSelectedIndex(int index);
  // Text of the selected item; empty when nothing is selected.
  std::string GetCurrentText() const;

  // A user choice: ignored while disabled or hidden.
  bool UserSelect(int index);
  void SetOnValueChanged(std::function<void(const std::string&)> handler) {
    onChanged_ = std::move(handler);
  }

  DispStatus GetProperty(int dispid, DispValue& out) const override;
  DispStatus SetProperty(int dispid, const DispValue& value) override;
  DispStatus Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result) override;

 private:
  std::vector<std::string> items_;
  int selected_ = -1;
  std::function<void(const std::string&)> onChanged_;
};

} // namespace ui

#endif
