/*
 * Keeps a number rounded to a chosen count of decimals and held between two bounds. New values
 * pass through Hold, and a change of bound or decimals runs the stored value through it again by
 * way of Reapply. The property interface can read the value but writes it only through the
 * set-value method, while user entry has its own path that also calls the onChanged_ handler.
 */
#include "ui/CKxindicatorctrl1.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr int16_t kMaxDecimals = 9;
constexpr int16_t kMaxDigits = 15;
} // namespace

CKxindicatorctrl1::CKxindicatorctrl1(CWnd* parent, int id)
    : CPanelControl(parent, id, {kColourText, kColourBackground}) {}

// One unit in the last decimal place: 2 decimals give 0.01, 0 decimals give 1.
double CKxindicatorctrl1::Step() const {
  return std::pow(10.0, -decimals_);
}

// Scales, rounds and scales back: with 2 decimals, 3.14159 becomes 314 and then 3.14. NaN would
// pass through both bounds unchanged, so callers filter it out first.
float CKxindicatorctrl1::Hold(double v) const {
  const double scale = std::pow(10.0, decimals_);
  float r = static_cast<float>(std::round(v * scale) / scale);
  // The bounds win over rounding: a value past a bound is held at the bound.
  r = std::min(r, maximum_);
  // Applied last, so the minimum wins if the bounds cross: with minimum 5 and maximum 3 the result
  // is 5.
  r = std::max(r, minimum_);
  return r;
}

// The old value is not remembered: 80 cut to 50 by a lower maximum stays 50 when the maximum is
// raised again. Notifies even if the value stands, because a bound or the decimals were set.
void CKxindicatorctrl1::Reapply() {
  const float held = Hold(value_);
  if (held != value_)
    value_ = held;
  NotifyChanged();
}

void CKxindicatorctrl1::SetValue(float v) {
  if (std::isnan(v))
    return;
  const float held = Hold(v);
  if (held == value_)
    return;
  value_ = held;
  NotifyChanged();
}

void CKxindicatorctrl1::SetMaximum(float v) {
  if (std::isnan(v))
    return;
  maximum_ = v;
  Reapply();
}

void CKxindicatorctrl1::SetMinimum(float v) {
  if (std::isnan(v))
    return;
  minimum_ = v;
  Reapply();
}

void CKxindicatorctrl1::SetDigits(int16_t digits) {
  digits_ = std::clamp<int16_t>(digits, 1, kMaxDigits);
  NotifyChanged();
}

void CKxindicatorctrl1::SetDecimals(int16_t decimals) {
  decimals_ = std::clamp<int16_t>(decimals, 0, kMaxDecimals);
  Reapply();
}

// The handler runs even when the entry leaves the value as it was, and it gets the held value:
// with a maximum of 100, an entry of 250 reports 100.
bool CKxindicatorctrl1::UserSetValue(float v) {
  if (!IsWindowEnabled() || !IsWindowVisible() || std::isnan(v))
    return false;
  SetValue(v);
  if (onChanged_) {
    auto handler = onChanged_;
    handler(value_);
  }
  return true;
}

DispStatus CKxindicatorctrl1::GetProperty(int dispid, DispValue& out) const {
  switch (dispid) {
  case kDispValue:
    out = static_cast<double>(value_);
    return DispStatus::Ok;
  case kDispMaximum:
    out = static_cast<double>(maximum_);
    return DispStatus::Ok;
  case kDispMinimum:
    out = static_cast<double>(minimum_);
    return DispStatus::Ok;
  case kDispDigits:
    out = static_cast<int64_t>(digits_);
    return DispStatus::Ok;
  case kDispDecimals:
    out = static_cast<int64_t>(decimals_);
    return DispStatus::Ok;
  default:
    return CPanelControl::GetProperty(dispid, out);
  }
}

DispStatus CKxindicatorctrl1::SetProperty(int dispid, const DispValue& value) {
  switch (dispid) {
  case kDispMaximum:
  case kDispMinimum: {
    auto v = AsReal(value);
    if (!v)
      return DispStatus::BadArgument;
    if (dispid == kDispMaximum)
      SetMaximum(static_cast<float>(*v));
    else
      SetMinimum(static_cast<float>(*v));
    return DispStatus::Ok;
  }
  case kDispDigits:
  case kDispDecimals: {
    auto v = AsInteger(value);
    // Checked before narrowing, since 70000 would wrap to 4464 as int16_t. Numbers that fit but
    // exceed the limits, such as 20 digits, are accepted and clamped by the setter.
    if (!v || *v < INT16_MIN || *v > INT16_MAX)
      return DispStatus::BadArgument;
    if (dispid == kDispDigits)
      SetDigits(static_cast<int16_t>(*v));
    else
      SetDecimals(static_cast<int16_t>(*v));
    return DispStatus::Ok;
  }
  case kDispValue:
    return DispStatus::BadArgument; // set through the method
  default:
    return CPanelControl::SetProperty(dispid, value);
  }
}

DispStatus CKxindicatorctrl1::Invoke(int dispid, const std::vector<DispValue>& args,
                                     DispValue* result) {
  if (dispid != kMethodSetValue)
    return CPanelControl::Invoke(dispid, args, result);
  if (args.size() != 1)
    return DispStatus::BadArgument;
  auto v = AsReal(args[0]);
  if (!v)
    return DispStatus::BadArgument;
  // Goes past UserSetValue, so a disabled or hidden control still takes the value and onChanged_
  // does not run.
  SetValue(static_cast<float>(*v));
  if (result)
    *result = std::monostate{};
  return DispStatus::Ok;
}

} // namespace ui
