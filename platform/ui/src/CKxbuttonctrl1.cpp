/*
 * Keeps a button's on/off state and caption and offers both as numbered properties. Program writes
 * go through the setters, which notify only on a real change, while a user's click also runs the
 * onClick_ handler. Property numbers not handled here go on to CPanelControl, which treats them as
 * colours.
 */
#include "ui/CKxbuttonctrl1.h"

namespace ui {

CKxbuttonctrl1::CKxbuttonctrl1(CWnd* parent, int id)
    : CPanelControl(parent, id, {kColourText, kColourBackground, kColourPressed}) {}

void CKxbuttonctrl1::SetState(int state) {
  // Folding to 0 or 1 first means a state of 5 on a button already at 1 counts as no change.
  const int s = state != 0 ? 1 : 0;
  if (s == state_)
    return;
  state_ = s;
  NotifyChanged();
}

void CKxbuttonctrl1::SetCaption(const std::string& caption) {
  if (caption == caption_)
    return;
  caption_ = caption;
  NotifyChanged();
}

// A disabled or hidden button refuses the click. Otherwise the state flips and observers hear of
// it before the handler runs, so the handler sees the new state.
bool CKxbuttonctrl1::Click() {
  if (!IsWindowEnabled() || !IsWindowVisible())
    return false;
  state_ = state_ ? 0 : 1;
  NotifyChanged();
  if (onClick_) {
    auto handler = onClick_; // the handler may replace itself
    handler();
  }
  return true;
}

DispStatus CKxbuttonctrl1::GetProperty(int dispid, DispValue& out) const {
  switch (dispid) {
  case kDispState:
    out = static_cast<int64_t>(state_);
    return DispStatus::Ok;
  case kDispCaption:
    out = caption_;
    return DispStatus::Ok;
  default:
    return CPanelControl::GetProperty(dispid, out);
  }
}

DispStatus CKxbuttonctrl1::SetProperty(int dispid, const DispValue& value) {
  switch (dispid) {
  case kDispState: {
    auto v = AsInteger(value);
    if (!v)
      return DispStatus::BadArgument;
    SetState(*v != 0 ? 1 : 0);
    return DispStatus::Ok;
  }
  case kDispCaption: {
    auto t = AsText(value);
    if (!t)
      return DispStatus::BadArgument;
    SetCaption(*t);
    return DispStatus::Ok;
  }
  default:
    return CPanelControl::SetProperty(dispid, value);
  }
}

} // namespace ui
