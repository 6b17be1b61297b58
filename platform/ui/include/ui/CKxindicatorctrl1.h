// The panel's numeric knob.
//
// The knob holds a value inside [minimum, maximum], rounded to its decimals;
// whatever it is given, it keeps the nearest value it can hold, and callers read
// that value back. Setting the value from the program raises nothing; a user
// turn raises value-changed with the value held.
#ifndef UI_CKXINDICATORCTRL1_H
#define UI_CKXINDICATORCTRL1_H

#include <cstdint>
#include <functional>

#include "ui/CPanelControl.h"

namespace ui {

class CKxindicatorctrl1 : public CPanelControl {
 public:
  static constexpr int kDispMaximum = 10;    // f32
  static constexpr int kDispMinimum = 11;    // f32
  static constexpr int kDispValue = 12;      // f32, get
  static constexpr int kMethodSetValue = 13; // (f32)
  static constexpr int kDispDigits = 14;     // i16
  static constexpr int kDispDecimals = 15;   // i16
  static constexpr int kColourText = 5;
  static constexpr int kColourBackground = 6;
  static constexpr int kEventValueChanged = 1; // (f32, the new value)

  explicit CKxindicatorctrl1(CWnd* parent = nullptr, int id = 0);

  float GetValue() const { return value_; }
  // Clamps to the range and rounds to the decimals; a NaN is refused.
  void SetValue(float v);
  float GetMaximum() const { return maximum_; }
  float GetMinimum() const { return minimum_; }
  // Changing the range or the decimals brings the held value into line.
  void SetMaximum(float v);
  void SetMinimum(float v);
  int16_t GetDigits() const { return digits_; }
  void SetDigits(int16_t digits);
  int16_t GetDecimals() const { return decimals_; }
  void SetDecimals(int16_t decimals);
  // The smallest step the knob can make: 10^-decimals.
  double Step() const;

  // A user turn to v: ignored while disabled or hidden, otherwise the value is
  // set and value-changed raised with the value held.
  bool UserSetValue(float v);
  void SetOnValueChanged(std::function<void(float)> handler) { onChanged_ = std::move(handler); }

  DispStatus GetProperty(int dispid, DispValue& out) const override;
  DispStatus SetProperty(int dispid, const DispValue& value) override;
  DispStatus Invoke(int dispid, const std::vector<DispValue>& args, DispValue* result) override;

 private:
  float Hold(double v) const;
  void Reapply();

  float value_ = 0.0f;
  float minimum_ = -99.99f;
  float maximum_ = 99.99f;
  int16_t digits_ = 4;
  int16_t decimals_ = 2;
  std::function<void(float)> onChanged_;
};

} // namespace ui

#endif
