/*
 * Gives panel controls their colours, stored under the same numbers that serve as property ids.
 * The list passed to the constructor decides which numbers a control accepts. Derived controls
 * handle their own ids first and pass the rest here, where an unlisted number ends as
 * UnknownMember.
 */
#include "ui/CPanelControl.h"

#include <algorithm>

namespace ui {

CPanelControl::CPanelControl(CWnd* parent, int id, std::vector<int> colourNumbers)
    : CWnd(parent, id), colourNumbers_(std::move(colourNumbers)) {}

bool CPanelControl::IsColourNumber(int number) const {
  return std::find(colourNumbers_.begin(), colourNumbers_.end(), number) != colourNumbers_.end();
}

bool CPanelControl::SetColour(int number, OleColor colour) {
  if (!IsColourNumber(number))
    return false;
  auto it = colours_.find(number);
  if (it != colours_.end() && it->second == colour)
    return true;
  colours_[number] = colour;
  NotifyChanged();
  return true;
}

// A colour that was never set reads as 0, the same as one set to 0.
OleColor CPanelControl::GetColour(int number) const {
  auto it = colours_.find(number);
  return it == colours_.end() ? 0 : it->second;
}

DispStatus CPanelControl::GetProperty(int dispid, DispValue& out) const {
  if (!IsColourNumber(dispid))
    return DispStatus::UnknownMember;
  out = static_cast<int64_t>(GetColour(dispid));
  return DispStatus::Ok;
}

DispStatus CPanelControl::SetProperty(int dispid, const DispValue& value) {
  if (!IsColourNumber(dispid))
    return DispStatus::UnknownMember;
  auto c = AsInteger(value);
  // The value must fit 32 bits before the cast: -1 is refused instead of becoming 0xFFFFFFFF.
  if (!c || *c < 0 || *c > 0xFFFFFFFFll)
    return DispStatus::BadArgument;
  SetColour(dispid, static_cast<OleColor>(*c));
  return DispStatus::Ok;
}

DispStatus CPanelControl::Invoke(int, const std::vector<DispValue>&, DispValue*) {
  return DispStatus::UnknownMember;
}

} // namespace ui
