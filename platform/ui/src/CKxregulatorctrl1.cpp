/*
 * Keeps a list of texts and the index of the selected one, with -1 for no selection. User,
 * property and direct selection all meet in SetSelectedIndex, which checks the range, notifies
 * observers and then calls onChanged_. The list itself is changed through the clear and add
 * methods, which leave that handler alone.
 */
#include "ui/CKxregulatorctrl1.h"

namespace ui {

CKxregulatorctrl1::CKxregulatorctrl1(CWnd* parent, int id)
    : CPanelControl(parent, id, {kColourBackground, kColourText}) {}

void CKxregulatorctrl1::Clear() {
  items_.clear();
  // The selection must go with the items: GetCurrentText treats any index that is not negative as
  // valid and would read past the emptied list.
  selected_ = -1;
  NotifyChanged();
}

void CKxregulatorctrl1::AddItem(const std::string& text) {
  items_.push_back(text);
  NotifyChanged();
}

// Selecting the current index again still notifies and calls the handler. A bad index changes
// nothing, so -1 cannot be used here to drop the selection; Clear does that.
bool CKxregulatorctrl1::SetSelectedIndex(int index) {
  if (index < 0 || index >= GetItemCount())
    return false;
  selected_ = index;
  NotifyChanged();
  if (onChanged_) {
    // The copy keeps the running handler alive if it replaces onChanged_.
    auto handler = onChanged_;
    handler(items_[static_cast<size_t>(index)]);
  }
  return true;
}

std::string CKxregulatorctrl1::GetCurrentText() const {
  return selected_ < 0 ? std::string() : items_[static_cast<size_t>(selected_)];
}

bool CKxregulatorctrl1::UserSelect(int index) {
  if (!IsWindowEnabled() || !IsWindowVisible())
    return false;
  return SetSelectedIndex(index);
}

DispStatus CKxregulatorctrl1::GetProperty(int dispid, DispValue& out) const {
  switch (dispid) {
  case kDispSelectedIndex:
    out = static_cast<int64_t>(selected_);
    return DispStatus::Ok;
  case kDispCurrentText:
    out = GetCurrentText();
    return DispStatus::Ok;
  case kDispItemCount:
    out = static_cast<int64_t>(items_.size());
    return DispStatus::Ok;
  default:
    return CPanelControl::GetProperty(dispid, out);
  }
}

DispStatus CKxregulatorctrl1::SetProperty(int dispid, const DispValue& value) {
  switch (dispid) {
  case kDispSelectedIndex: {
    auto v = AsInteger(value);
    if (!v)
      return DispStatus::BadArgument;
    // Compared as a 64-bit number before the cast to int, so 4294967296 cannot turn into index 0.
    // An index outside the list leaves the selection alone and still answers Ok; BadArgument is
    // kept for values that are not whole numbers.
    if (*v >= 0 && *v < GetItemCount())
      SetSelectedIndex(static_cast<int>(*v));
    return DispStatus::Ok;
  }
  case kDispCurrentText:
  case kDispItemCount:
    return DispStatus::BadArgument; // read only
  default:
    return CPanelControl::SetProperty(dispid, value);
  }
}

DispStatus CKxregulatorctrl1::Invoke(int dispid, const std::vector<DispValue>& args,
                                     DispValue* result) {
  switch (dispid) {
  case kMethodClear:
    if (!args.empty())
      return DispStatus::BadArgument;
    Clear();
    break;
  case kMethodAddItem: {
    if (args.size() != 1)
      return DispStatus::BadArgument;
    auto t = AsText(args[0]);
    if (!t)
      return DispStatus::BadArgument;
    AddItem(*t);
    break;
  }
  default:
    return CPanelControl::Invoke(dispid, args, result);
  }
  // Reached only after a method has succeeded; the caller may pass null when it wants no result.
  if (result)
    *result = std::monostate{};
  return DispStatus::Ok;
}

} // namespace ui
